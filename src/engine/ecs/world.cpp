#include "engine/ecs/world.h"

#include <algorithm>
#include <string>

#include "engine/ecs/hierarchy.h"

namespace ecs {

// A child linked to or cut from a parent keeps its local transform, but its global placement is stale:
// marking its GlobalTransform changed sends propagation down that subtree.
void World::mark_placement_stale(Entity child) {
  ComponentPool* globals = pool(type_index<GlobalTransform>());
  if (!globals) return;
  const std::uint32_t row = globals->row_of(child);
  if (row != ComponentPool::no_row) globals->changed[row] = tick_;
}

World::World() = default;

World::~World() {
  for (ResourceSlot& slot : resources_)
    if (slot.value) slot.destroy(slot.value);
}

void World::missing_resource(std::string_view name) { fail("ecs: missing resource " + std::string(name)); }

Entity World::reserve_entity() {
  const std::int64_t n = free_cursor_.fetch_sub(1, std::memory_order_relaxed) - 1;
  if (n >= 0) {
    const std::uint32_t index = free_[static_cast<std::size_t>(n)];
    return Entity{index, generations_[index]};
  }
  return Entity{static_cast<std::uint32_t>(generations_.size() + static_cast<std::size_t>(-n - 1)), 0};
}

void World::flush_reserved() {
  const std::int64_t cursor = free_cursor_.load(std::memory_order_relaxed);
  if (cursor == static_cast<std::int64_t>(free_.size())) return;
  const std::size_t kept = cursor > 0 ? static_cast<std::size_t>(cursor) : 0;
  for (std::size_t i = kept; i < free_.size(); ++i) live_[free_[i]] = true;
  live_count_ += free_.size() - kept;
  free_.resize(kept);
  if (cursor < 0) {
    const auto fresh = static_cast<std::size_t>(-cursor);
    generations_.resize(generations_.size() + fresh, 0);
    live_.resize(live_.size() + fresh, true);
    live_count_ += fresh;
  }
  free_cursor_.store(static_cast<std::int64_t>(free_.size()), std::memory_order_relaxed);
}

Entity World::spawn_empty() {
  flush_reserved();
  std::uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(generations_.size());
    generations_.push_back(0);
    live_.push_back(false);
  }
  live_[index] = true;
  ++live_count_;
  free_cursor_.store(static_cast<std::int64_t>(free_.size()), std::memory_order_relaxed);
  return Entity{index, generations_[index]};
}

std::vector<Entity> World::all_entities() const {
  std::vector<Entity> out;
  out.reserve(live_count_);
  for (std::uint32_t i = 0; i < generations_.size(); ++i)
    if (live_[i]) out.push_back(Entity{i, generations_[i]});
  return out;
}

void World::despawn_one(Entity e) {
  // Observers may look at the components they lose, so every OnRemove runs before anything goes. They
  // may also add pools (pools_ grows and moves): walk by index over the pools present now; the pools
  // themselves stay where they are.
  const std::size_t pool_count = pools_.size();
  for (std::size_t i = 0; i < pool_count; ++i) {
    ComponentPool* p = pools_[i].get();
    if (p && p->contains(e)) fire(p->info->on_remove_event, nullptr, e);
  }
  if (!alive(e)) return;  // an observer despawned it already
  detach_from_parent(e);
  orphan_children(e);
  // Every pool, including those the observers added: what they put on the entity goes with it.
  for (auto& p : pools_)
    if (p) p->erase(e);
  if (e.index < entity_observers_.size() && !entity_observers_[e.index].empty()) {
    for (std::unique_ptr<ObserverEntry>& o : entity_observers_[e.index]) {
      o->dead = true;
      --observer_counts_[o->event];
      retired_observers_.push_back(std::move(o));
    }
    entity_observers_[e.index].clear();
  }
  flush_reserved();  // the free list is about to change under the reservations
  live_[e.index] = false;
  ++generations_[e.index];
  free_.push_back(e.index);
  free_cursor_.store(static_cast<std::int64_t>(free_.size()), std::memory_order_relaxed);
  --live_count_;
  if (firing_ == 0) retired_observers_.clear();
}

void World::despawn(Entity e) {
  if (alive(e)) despawn_one(e);
}

void World::despawn_descendants(Entity e) {
  const Children* children = get<Children>(e);
  if (!children) return;
  const std::vector<Entity> list = children->list;
  for (Entity c : list) despawn_recursive(c);
}

void World::despawn_recursive(Entity e) {
  if (!alive(e)) return;
  despawn_descendants(e);
  despawn_one(e);
}

void World::detach_from_parent(Entity child) {
  const Parent* parent = get<Parent>(child);
  if (!parent) return;
  mark_placement_stale(child);
  if (ComponentPool* cp = pool(type_index<Children>())) {
    const std::uint32_t row = cp->row_of(parent->entity);
    if (row != ComponentPool::no_row) {
      std::erase(cp->get<Children>(row).list, child);
      cp->changed[row] = tick_;
    }
  }
}

void World::orphan_children(Entity parent) {
  const Children* children = get<Children>(parent);
  if (!children) return;
  const std::vector<Entity> list = children->list;
  for (Entity c : list) {
    if (!has<Parent>(c)) continue;
    mark_placement_stale(c);
    fire(type_info<Parent>().on_remove_event, nullptr, c);
    if (ComponentPool* pp = pool(type_index<Parent>())) pp->erase(c);
  }
}

void World::set_parent(Entity child, Entity parent) {
  if (!alive(child) || !alive(parent)) return;
  for (Entity up = parent;;) {
    if (up == child) fail("ecs: an entity cannot become its own ancestor");
    const Parent* p = get<Parent>(up);
    if (!p) break;
    up = p->entity;
  }
  bool fresh = false;
  if (Parent* old = get<Parent>(child)) {
    if (old->entity == parent) return;
    detach_from_parent(child);
    *get_mut<Parent>(child) = Parent{parent};
  } else {
    ComponentPool& p = pool_of<Parent>();
    Parent value{parent};
    p.push(child, &value, tick_);
    fresh = true;
  }
  ComponentPool& cp = pool_of<Children>();
  std::uint32_t row = cp.row_of(parent);
  if (row == ComponentPool::no_row) {
    Children value{{child}};
    cp.push(parent, &value, tick_);
    fire(type_info<Children>().on_add_event, nullptr, parent);
  } else {
    cp.get<Children>(row).list.push_back(child);
    cp.changed[row] = tick_;
  }
  mark_placement_stale(child);
  if (fresh) fire(type_info<Parent>().on_add_event, nullptr, child);
}

void World::remove_parent(Entity child) { remove<Parent>(child); }

void World::add_observer(std::uint32_t event, Entity watch, System system) {
  if (!watch.is_null() && !alive(watch)) return;  // it would never hear anything
  auto entry = std::make_unique<ObserverEntry>(ObserverEntry{event, watch, std::move(system)});
  if (watch.is_null()) {
    if (event >= global_observers_.size()) global_observers_.resize(event + 1);
    global_observers_[event].push_back(std::move(entry));
  } else {
    if (watch.index >= entity_observers_.size()) entity_observers_.resize(std::max<std::size_t>(watch.index + 1, entity_observers_.size() * 2));
    entity_observers_[watch.index].push_back(std::move(entry));
  }
  if (event >= observer_counts_.size()) observer_counts_.resize(event + 1, 0);
  ++observer_counts_[event];
}

void World::fire(std::uint32_t event, const void* payload, Entity target) {
  if (event >= observer_counts_.size() || observer_counts_[event] == 0) return;
  ++firing_;
  // Observers added while firing wait for the next trigger: walk only the entries present now. The
  // lists may grow (and move) meanwhile, so every step indexes them afresh; entries never move.
  if (event < global_observers_.size()) {
    const std::size_t count = global_observers_[event].size();
    for (std::size_t i = 0; i < count; ++i) run_system(global_observers_[event][i]->system, *this, payload, target);
  }
  if (!target.is_null()) {
    // An observer may despawn the target (its list empties into the retired ones) or give it more
    // observers (the list grows and moves): index it afresh each step, within the entries present now.
    const std::size_t count = target.index < entity_observers_.size() ? entity_observers_[target.index].size() : 0;
    for (std::size_t i = 0; i < count && i < entity_observers_[target.index].size(); ++i) {
      ObserverEntry& o = *entity_observers_[target.index][i];
      if (!o.dead && o.event == event && o.watch == target) run_system(o.system, *this, payload, target);
    }
  }
  if (--firing_ == 0) retired_observers_.clear();
}

void World::clamp_old_ticks() {
  // A full pass costs a walk over every component: do it only when ticks could be getting old.
  if (Tick(tick_ - last_clamp_) < max_tick_age / 2) return;
  last_clamp_ = tick_;
  for (auto& p : pools_)
    if (p) p->clamp_ticks(tick_);
  for (ResourceSlot& slot : resources_) {
    if (!slot.value) continue;
    for (Tick* t : {&slot.added, &slot.changed})
      if (Tick(tick_ - *t) > max_tick_age) *t = tick_ - max_tick_age;
  }
}

bool conflicts(const Access& a, const Access& b) {
  if (a.world || b.world) return true;
  auto meets = [](const std::vector<std::uint32_t>& x, const std::vector<std::uint32_t>& y) {
    return std::any_of(x.begin(), x.end(), [&](std::uint32_t t) { return std::find(y.begin(), y.end(), t) != y.end(); });
  };
  return meets(a.writes, b.writes) || meets(a.writes, b.reads) || meets(b.writes, a.reads);
}

bool run_system(System& system, World& world, const void* event, Entity target) {
  // A system idle for longer than the world keeps ticks apart sees what changed within that span (the
  // world clamped older ticks to its edge). Counted in 64 bits: after 2^32 idle ticks the 32-bit
  // difference wraps and would hide recent changes.
  if (world.change_ticks_total() - system.last_run_total > max_tick_age) system.last_run = world.change_tick() - max_tick_age;
  SystemContext ctx{&world, system.last_run, world.increment_change_tick(), &system.commands, event, target};
  const std::uint64_t this_run_total = world.change_ticks_total();
  const bool result = system.run(ctx);
  system.last_run = ctx.this_run;
  system.last_run_total = this_run_total;
  if (!system.commands.empty()) {
    world.increment_change_tick();
    CommandQueue queue = std::move(system.commands);
    system.commands = CommandQueue{};
    queue.apply(world);
  }
  // Writes made outside systems from here on must look newer than this run.
  world.increment_change_tick();
  return result;
}

void CommandQueue::apply(World& world) {
  // Entities reserved by the queued spawns appear first, so the commands find them alive.
  world.flush_reserved();
  // Index loop: a command may queue further commands on this same queue (a nested command scope).
  for (std::size_t i = 0; i < commands_.size(); ++i) {
    Command& c = commands_[i];
    auto fn = std::move(c.fn);
    c.apply(fn.get(), world);
  }
  commands_.clear();
}

void CommandQueue::append(CommandQueue&& other) {
  for (Command& c : other.commands_) commands_.push_back(std::move(c));
  other.commands_.clear();
}

}  // namespace ecs
