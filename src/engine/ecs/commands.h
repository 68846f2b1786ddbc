#pragma once

#include <utility>

#include "engine/ecs/command_queue.h"
#include "engine/ecs/event.h"
#include "engine/ecs/world.h"

namespace ecs {

class Commands;

// Deferred changes to one entity. The entity id exists at once (reserved); the entity itself and the
// changes appear when the queue applies.
class EntityCommands {
 public:
  EntityCommands(Commands& commands, Entity e) : commands_(&commands), entity_(e) {}
  Entity id() const { return entity_; }

  template <class... C>
  EntityCommands& insert(C&&... components);
  template <class T>
  EntityCommands& remove();
  EntityCommands& despawn();
  EntityCommands& despawn_recursive();
  EntityCommands& despawn_descendants();
  EntityCommands& set_parent(Entity parent);
  EntityCommands& remove_parent();
  EntityCommands& add_child(Entity child);
  // Runs `build` now with a builder whose spawns become children of this entity, in order.
  template <class F>
  EntityCommands& with_children(F&& build);
  // Attaches an observer (first parameter Trigger<E>) that runs only for events targeting this entity.
  template <class F>
  EntityCommands& observe(F&& observer);

 private:
  Commands* commands_;
  Entity entity_;
};

// Structural changes of a system: spawns, despawns, inserts and removals go through the system's
// queue, applied right after the system (observers' right after each observer), never while it runs.
class Commands {
 public:
  Commands(World& world, CommandQueue& queue) : world_(&world), queue_(&queue) {}

  // The id is reserved now; the entity appears (with its components) when the queue applies.
  template <class... C>
  EntityCommands spawn(C&&... components) {
    EntityCommands ec(*this, world_->reserve_entity());
    if constexpr (sizeof...(C) > 0) ec.insert(std::forward<C>(components)...);
    return ec;
  }
  EntityCommands entity(Entity e) { return EntityCommands(*this, e); }

  template <class T>
  void insert_resource(T value) {
    push([v = std::move(value)](World& w) mutable { w.insert_resource<T>(std::move(v)); });
  }
  template <class T>
  void init_resource() {
    push([](World& w) { w.init_resource<T>(); });
  }
  template <class T>
  void remove_resource() {
    push([](World& w) { w.remove_resource<T>(); });
  }
  template <class E>
  void send_event(E event) {
    push([e = std::move(event)](World& w) mutable { w.resource_mut<Events<E>>()->send(std::move(e)); });
  }
  template <class E>
  void trigger(E event) {
    push([e = std::move(event)](World& w) { w.trigger(e); });
  }
  template <class E>
  void trigger_targets(E event, Entity target) {
    push([e = std::move(event), target](World& w) { w.trigger_targets(e, target); });
  }
  // Any deferred change: fn(World&).
  template <class F>
  void push(F&& fn) {
    queue_->push(std::forward<F>(fn));
  }

 private:
  World* world_;
  CommandQueue* queue_;
};

// Spawns children of one parent inside EntityCommands::with_children.
class ChildBuilder {
 public:
  ChildBuilder(Commands& commands, Entity parent) : commands_(&commands), parent_(parent) {}
  template <class... C>
  EntityCommands spawn(C&&... components) {
    EntityCommands child = commands_->spawn(std::forward<C>(components)...);
    child.set_parent(parent_);
    return child;
  }
  Entity parent() const { return parent_; }
  Commands& commands() { return *commands_; }

 private:
  Commands* commands_;
  Entity parent_;
};

template <class... C>
EntityCommands& EntityCommands::insert(C&&... components) {
  commands_->push([e = entity_, ... c = std::forward<C>(components)](World& w) mutable { w.insert(e, std::move(c)...); });
  return *this;
}
template <class T>
EntityCommands& EntityCommands::remove() {
  commands_->push([e = entity_](World& w) { w.remove<T>(e); });
  return *this;
}
inline EntityCommands& EntityCommands::despawn() {
  commands_->push([e = entity_](World& w) { w.despawn(e); });
  return *this;
}
inline EntityCommands& EntityCommands::despawn_recursive() {
  commands_->push([e = entity_](World& w) { w.despawn_recursive(e); });
  return *this;
}
inline EntityCommands& EntityCommands::despawn_descendants() {
  commands_->push([e = entity_](World& w) { w.despawn_descendants(e); });
  return *this;
}
inline EntityCommands& EntityCommands::set_parent(Entity parent) {
  commands_->push([e = entity_, parent](World& w) { w.set_parent(e, parent); });
  return *this;
}
inline EntityCommands& EntityCommands::remove_parent() {
  commands_->push([e = entity_](World& w) { w.remove_parent(e); });
  return *this;
}
inline EntityCommands& EntityCommands::add_child(Entity child) {
  commands_->push([e = entity_, child](World& w) { w.set_parent(child, e); });
  return *this;
}
template <class F>
EntityCommands& EntityCommands::with_children(F&& build) {
  ChildBuilder builder(*commands_, entity_);
  build(builder);
  return *this;
}

}  // namespace ecs
