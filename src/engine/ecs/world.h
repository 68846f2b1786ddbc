#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/storage.h"
#include "engine/ecs/system_core.h"

namespace ecs {

// Write access to one value that records a change only when the value is touched for writing:
// `->`, `*`, `write` and `set` mark it changed; `get`, `read` and `->` / `*` through a const Mut only
// read; `set_if_neq` marks only a real difference. A visitor that mostly reads takes `const Mut<T>&`
// and writes where it decides to (the handle's constness guards the reads, not the value):
//   q.each([](const ecs::Mut<Pos>& p) { if (p->y < 0) p.write().y = 0; });
template <class T>
class Mut {
 public:
  Mut() = default;
  Mut(T* value, Tick* changed, Tick tick) : value_(value), changed_(changed), tick_(tick) {}

  explicit operator bool() const { return value_ != nullptr; }
  const T& get() const { return *value_; }
  const T& read() const { return *value_; }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_; }
  T& operator*() {
    *changed_ = tick_;
    return *value_;
  }
  T* operator->() {
    *changed_ = tick_;
    return value_;
  }
  T& write() const {
    *changed_ = tick_;
    return *value_;
  }
  void set(T value) const {
    *value_ = std::move(value);
    *changed_ = tick_;
  }
  // Writes only when the value differs, so that change detection downstream sees only real changes.
  bool set_if_neq(const T& value) const {
    if (*value_ == value) return false;
    *value_ = value;
    *changed_ = tick_;
    return true;
  }
  // Write access that leaves the change tick alone (caches, counters nobody watches).
  T& bypass() const { return *value_; }
  void set_changed() const { *changed_ = tick_; }

 private:
  T* value_ = nullptr;
  Tick* changed_ = nullptr;
  Tick tick_ = 0;
};

// Read access to one value together with its change state, as seen by the reading system.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(const T* value, Tick added, Tick changed, Tick last_run, Tick this_run)
      : value_(value), added_(added), changed_(changed), last_run_(last_run), this_run_(this_run) {}

  explicit operator bool() const { return value_ != nullptr; }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_; }
  const T& get() const { return *value_; }
  bool is_added() const { return is_newer(added_, last_run_, this_run_); }
  bool is_changed() const { return is_newer(changed_, last_run_, this_run_); }

 private:
  const T* value_ = nullptr;
  Tick added_ = 0, changed_ = 0, last_run_ = 0, this_run_ = 0;
};

// The hierarchy: a child names its parent; a parent lists its children in order. Both are kept by
// set_parent / remove_parent / despawn (insert a Parent to link; never write Children yourself).
struct Parent {
  Entity entity;
  bool operator==(const Parent&) const = default;
};
struct Children {
  std::vector<Entity> list;
  bool operator==(const Children&) const = default;
};

struct ResourceSlot {
  void* value = nullptr;
  void (*destroy)(void*) = nullptr;
  Tick added = 0;
  Tick changed = 0;
};

template <class... Q>
class Query;

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // ---- entities
  Entity spawn_empty();
  // An entity id for a spawn that a command will make: reserving changes nothing in the world (no
  // entity appears, no list moves), so a running system may reserve while others read. The entity
  // appears, empty, at the next flush: every command application and every spawn or despawn flushes.
  Entity reserve_entity();
  void flush_reserved();
  template <class... C>
  Entity spawn(C&&... components) {
    const Entity e = spawn_empty();
    insert(e, std::forward<C>(components)...);
    return e;
  }
  bool alive(Entity e) const { return e.index < generations_.size() && generations_[e.index] == e.generation && live_[e.index]; }
  std::size_t entity_count() const { return live_count_; }
  // Removes the entity and its components (OnRemove observers see them first). Its children become
  // roots and it leaves its parent's child list.
  void despawn(Entity e);
  // Despawns the entity and every descendant, deepest first.
  void despawn_recursive(Entity e);
  void despawn_descendants(Entity e);
  std::vector<Entity> all_entities() const;

  // ---- components
  // Adds or replaces each component; OnAdd observers run once all of them are in place.
  template <class... C>
  void insert(Entity e, C&&... components) {
    if constexpr (sizeof...(C) > 0) {
      if (!alive(e)) return;
      const bool fresh[] = {insert_one(e, std::forward<C>(components))...};
      std::size_t i = 0;
      ((fresh[i++] ? fire(type_info<std::decay_t<C>>().on_add_event, nullptr, e) : void()), ...);
    }
  }
  template <class T>
  bool remove(Entity e) {
    ComponentPool* p = pool(type_index<T>());
    if (!p || !p->contains(e)) return false;
    fire(type_info<T>().on_remove_event, nullptr, e);
    if constexpr (std::is_same_v<T, Parent>) detach_from_parent(e);
    if constexpr (std::is_same_v<T, Children>) orphan_children(e);
    p->erase(e);
    return true;
  }
  template <class T>
  bool has(Entity e) const {
    const ComponentPool* p = pool(type_index<T>());
    return p && p->contains(e);
  }
  template <class T>
  T* get(Entity e) {
    ComponentPool* p = pool(type_index<T>());
    if (!p) return nullptr;
    const std::uint32_t row = p->row_of(e);
    return row == ComponentPool::no_row ? nullptr : &p->get<T>(row);
  }
  template <class T>
  const T* get(Entity e) const {
    return const_cast<World*>(this)->get<T>(e);
  }
  template <class T>
  Mut<T> get_mut(Entity e) {
    ComponentPool* p = pool(type_index<T>());
    if (!p) return {};
    const std::uint32_t row = p->row_of(e);
    if (row == ComponentPool::no_row) return {};
    return Mut<T>(&p->get<T>(row), &p->changed[row], tick_);
  }
  template <class... Q>
  Query<Q...> query();

  // ---- resources
  // Puts the value in, replacing one of the same type.
  template <class T>
  void insert_resource(T value) {
    ResourceSlot& slot = resource_slot(type_index<T>());
    if (slot.value) {
      *static_cast<T*>(slot.value) = std::move(value);
    } else {
      slot.value = new T(std::move(value));
      slot.destroy = [](void* p) { delete static_cast<T*>(p); };
      slot.added = tick_;
    }
    slot.changed = tick_;
  }
  // Adds the value only when no value of the type exists yet.
  template <class T, class... A>
  void init_resource(A&&... args) {
    if (!has_resource<T>()) insert_resource<T>(T(std::forward<A>(args)...));
  }
  template <class T>
  bool remove_resource() {
    const std::uint32_t i = type_index<T>();
    if (i >= resources_.size() || !resources_[i].value) return false;
    ResourceSlot slot = std::exchange(resources_[i], ResourceSlot{});
    slot.destroy(slot.value);
    return true;
  }
  template <class T>
  bool has_resource() const {
    const std::uint32_t i = type_index<T>();
    return i < resources_.size() && resources_[i].value != nullptr;
  }
  // Read access; a missing resource is a broken invariant.
  template <class T>
  const T& resource() const {
    const T* value = get_resource<T>();
    if (!value) missing_resource(type_name<T>());
    return *value;
  }
  template <class T>
  Mut<T> resource_mut() {
    ResourceSlot* slot = find_resource(type_index<T>());
    if (!slot) missing_resource(type_name<T>());
    return Mut<T>(static_cast<T*>(slot->value), &slot->changed, tick_);
  }
  template <class T>
  const T* get_resource() const {
    const std::uint32_t i = type_index<T>();
    return i < resources_.size() ? static_cast<const T*>(resources_[i].value) : nullptr;
  }
  ResourceSlot* find_resource(std::uint32_t type) {
    return type < resources_.size() && resources_[type].value ? &resources_[type] : nullptr;
  }

  // ---- observers
  // Runs every observer of E now, each followed by its own commands.
  template <class E>
  void trigger(const E& event) {
    fire(type_index<E>(), &event, Entity::null());
  }
  // As trigger, with a target: global observers of E run, then the target's own observers (each group
  // in the order added).
  template <class E>
  void trigger_targets(const E& event, Entity target) {
    fire(type_index<E>(), &event, target);
  }
  // Observers are systems whose first parameter is Trigger<E>; see observe() in system.h.
  void add_observer(std::uint32_t event, Entity watch, System system);
  void fire(std::uint32_t event, const void* payload, Entity target);

  // ---- hierarchy
  void set_parent(Entity child, Entity parent);
  void remove_parent(Entity child);

  // ---- ticks and storage
  Tick change_tick() const { return tick_; }
  // Ticks since the world began, without wrapping: tells how long a system has been idle.
  std::uint64_t change_ticks_total() const { return ticks_total_; }
  Tick increment_change_tick() {
    ++ticks_total_;
    return ++tick_;
  }
  // Re-bases ticks that grew older than max_tick_age (call now and then; the app does it every frame).
  void clamp_old_ticks();
  ComponentPool* pool(std::uint32_t type) { return type < pools_.size() ? pools_[type].get() : nullptr; }
  const ComponentPool* pool(std::uint32_t type) const { return type < pools_.size() ? pools_[type].get() : nullptr; }
  template <class T>
  ComponentPool& pool_of() {
    const TypeInfo& info = type_info<T>();
    if (info.index >= pools_.size()) pools_.resize(info.index + 1);
    if (!pools_[info.index]) pools_[info.index] = std::make_unique<ComponentPool>(info);
    return *pools_[info.index];
  }

 private:
  template <class C>
  bool insert_one(Entity e, C&& component) {
    using T = std::decay_t<C>;
    if constexpr (std::is_same_v<T, Parent>) {
      set_parent(e, component.entity);
      return false;  // set_parent fired OnAdd itself when the link was new
    } else {
      ComponentPool& p = pool_of<T>();
      const std::uint32_t row = p.row_of(e);
      if (row != ComponentPool::no_row) {
        p.get<T>(row) = std::forward<C>(component);
        p.changed[row] = tick_;
        return false;
      }
      T value(std::forward<C>(component));
      p.push(e, &value, tick_);
      return true;
    }
  }
  ResourceSlot& resource_slot(std::uint32_t type) {
    if (type >= resources_.size()) resources_.resize(type + 1);
    return resources_[type];
  }
  [[noreturn]] static void missing_resource(std::string_view name);
  void detach_from_parent(Entity child);
  void mark_placement_stale(Entity child);
  // The children of `parent` lose their Parent and become roots.
  void orphan_children(Entity parent);
  void despawn_one(Entity e);

  struct ObserverEntry {
    std::uint32_t event;
    Entity watch;
    System system;
    bool dead = false;
  };
  using ObserverList = std::vector<std::unique_ptr<ObserverEntry>>;

  std::vector<std::uint32_t> generations_;
  std::vector<bool> live_;
  std::vector<std::uint32_t> free_;
  // free_[0 .. free_cursor_) are not reserved; a negative cursor counts reserved ids past the table.
  std::atomic<std::int64_t> free_cursor_{0};
  std::size_t live_count_ = 0;
  std::vector<std::unique_ptr<ComponentPool>> pools_;
  std::vector<ResourceSlot> resources_;
  // Observers indexed so that a trigger costs what its own observers cost and a despawn what the
  // entity's own observers cost: global ones by event type, entity ones by the entity they watch.
  std::vector<ObserverList> global_observers_;
  std::vector<ObserverList> entity_observers_;  // by entity index; entries name their entity
  // Observers of despawned entities, kept until no observer runs (one of them may be running now).
  ObserverList retired_observers_;
  std::vector<std::uint32_t> observer_counts_;  // per event type, to skip firing cheaply
  int firing_ = 0;
  Tick tick_ = 1;
  std::uint64_t ticks_total_ = 1;
  Tick last_clamp_ = 1;
};

}  // namespace ecs
