/*
 * Turns an ordinary function or lambda into a type-erased System by reading its parameter types.
 * Each type selects a Param specialisation that declares what it accesses when the system is
 * built, makes its persistent state on the first run, and fetches a fresh handle from the
 * SystemContext on every run. The handles hold pointers into the world or into that state, so they
 * are meant for the duration of one run. Observers take the same path, with the event type deduced
 * from their first parameter.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/ecs/commands.h"
#include "engine/ecs/event.h"
#include "engine/ecs/query.h"
#include "engine/ecs/world.h"

namespace ecs {

// ---- system parameters: a system is a plain function whose parameters say what it uses.

// Read access to a resource that must exist.
template <class T>
class Res {
 public:
  // A default handle has no value and no slot. The tick tests read the slot unchecked, so an
  // optional resource must be tested with operator bool before is_added() or is_changed().
  Res() = default;
  Res(const T* value, const ResourceSlot* slot, Tick last_run, Tick this_run)
      : value_(value), slot_(slot), last_run_(last_run), this_run_(this_run) {}
  explicit operator bool() const { return value_ != nullptr; }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_; }
  const T& get() const { return *value_; }
  bool is_added() const { return is_newer(slot_->added, last_run_, this_run_); }
  bool is_changed() const { return is_newer(slot_->changed, last_run_, this_run_); }

 private:
  const T* value_ = nullptr;
  const ResourceSlot* slot_ = nullptr;
  Tick last_run_ = 0, this_run_ = 0;
};

// Write access to a resource that must exist; marks it changed only on write (see Mut).
template <class T>
class ResMut : public Mut<T> {
 public:
  ResMut() = default;
  // The base class gets the address of the slot's changed tick along with this run's tick, so a
  // write is recorded directly in the world's slot.
  ResMut(T* value, ResourceSlot* slot, Tick last_run, Tick this_run)
      : Mut<T>(value, &slot->changed, this_run), slot_(slot), last_run_(last_run), this_run_(this_run) {}
  bool is_added() const { return is_newer(slot_->added, last_run_, this_run_); }
  bool is_changed() const { return is_newer(slot_->changed, last_run_, this_run_); }

 private:
  ResourceSlot* slot_ = nullptr;
  Tick last_run_ = 0, this_run_ = 0;
};

// The same, for resources that may be absent (test with `if (res)`).
template <class T>
struct OptRes : Res<T> {
  using Res<T>::Res;
};
template <class T>
struct OptResMut : ResMut<T> {
  using ResMut<T>::ResMut;
};

// State private to one system, kept between its runs (starts value-initialised).
template <class T>
class Local {
 public:
  explicit Local(T* value) : value_(value) {}
  T& operator*() { return *value_; }
  T* operator->() { return value_; }

 private:
  T* value_;
};

template <class E>
class EventWriter {
 public:
  explicit EventWriter(Events<E>* events) : events_(events) {}
  void send(E event) { events_->send(std::move(event)); }

 private:
  Events<E>* events_;
};

// The cursor is held by pointer and lives in the system's state, so reading progress carries over
// to the next run, and copies of a reader share one position.
template <class E>
class EventReader {
 public:
  EventReader(const Events<E>* events, std::uint64_t* cursor) : events_(events), cursor_(cursor) {}
  // Visits each event this reader has not seen yet.
  template <class F>
  void read(F&& fn) {
    events_->read(*cursor_, std::forward<F>(fn));
  }
  // Copies the events instead of moving them: they stay in the shared store, where other readers
  // with their own cursors may still need them.
  std::vector<E> drain() {
    std::vector<E> out;
    read([&](const E& e) { out.push_back(e); });
    return out;
  }
  bool empty() const { return events_->next_id == *cursor_ || events_->empty(); }
  // Skips to the id the next event will get, so whatever is pending is passed over without a
  // visit.
  void clear() { *cursor_ = events_->next_id; }

 private:
  const Events<E>* events_;
  std::uint64_t* cursor_;
};

// The event and target that made an observer run.
template <class E>
class Trigger {
 public:
  Trigger(const E* event, Entity target) : event_(event), target_(target) {}
  const E& event() const { return *event_; }
  Entity target() const { return target_; }

 private:
  const E* event_;
  Entity target_;
};

// The running system's ticks: what it saw last time and now (for systems that test change ticks by hand).
struct SystemTicks {
  Tick last_run = 0;
  Tick this_run = 0;
};

// Param<P>: `State init(World&)` once, then `P fetch(State&, SystemContext&)` at each run.
template <class P>
struct Param;

template <>
struct Param<World&> {
  static constexpr bool exclusive = true;
  // Makes conflicts() report a clash with every other system, whatever its own lists hold.
  static void access(Access& a) { a.world = true; }
  struct State {};
  static State init(World&) { return {}; }
  static World& fetch(State&, SystemContext& ctx) { return *ctx.world; }
};
template <>
struct Param<Commands> {
  static constexpr bool exclusive = false;
  static void access(Access&) {}
  struct State {};
  static State init(World&) { return {}; }
  // Commands go into the system's own queue, which run_system applies after the body has returned.
  // The body therefore doesn't see their effects during the same run.
  static Commands fetch(State&, SystemContext& ctx) { return Commands(*ctx.world, *ctx.commands); }
};
template <class T>
struct Param<Res<T>> {
  static constexpr bool exclusive = false;
  static void access(Access& a) { a.reads.push_back(type_index<T>()); }
  struct State {};
  static State init(World&) { return {}; }
  static Res<T> fetch(State&, SystemContext& ctx) {
    // The slot is looked up at each run, so a resource inserted after the system was built is
    // found. fail() does not return, so the slot is non-null below.
    ResourceSlot* slot = ctx.world->find_resource(type_index<T>());
    if (!slot) fail("ecs: missing resource " + std::string(type_name<T>()));
    return Res<T>(static_cast<const T*>(slot->value), slot, ctx.last_run, ctx.this_run);
  }
};
template <class T>
struct Param<ResMut<T>> {
  static constexpr bool exclusive = false;
  static void access(Access& a) { a.writes.push_back(type_index<T>()); }
  struct State {};
  static State init(World&) { return {}; }
  static ResMut<T> fetch(State&, SystemContext& ctx) {
    ResourceSlot* slot = ctx.world->find_resource(type_index<T>());
    if (!slot) fail("ecs: missing resource " + std::string(type_name<T>()));
    return ResMut<T>(static_cast<T*>(slot->value), slot, ctx.last_run, ctx.this_run);
  }
};
template <class T>
struct Param<OptRes<T>> {
  static constexpr bool exclusive = false;
  static void access(Access& a) { a.reads.push_back(type_index<T>()); }
  struct State {};
  static State init(World&) { return {}; }
  static OptRes<T> fetch(State&, SystemContext& ctx) {
    ResourceSlot* slot = ctx.world->find_resource(type_index<T>());
    // Absence is a normal case here: the empty handle tests false instead of ending the program.
    if (!slot) return {};
    return OptRes<T>(static_cast<const T*>(slot->value), slot, ctx.last_run, ctx.this_run);
  }
};
template <class T>
struct Param<OptResMut<T>> {
  static constexpr bool exclusive = false;
  static void access(Access& a) { a.writes.push_back(type_index<T>()); }
  struct State {};
  static State init(World&) { return {}; }
  static OptResMut<T> fetch(State&, SystemContext& ctx) {
    ResourceSlot* slot = ctx.world->find_resource(type_index<T>());
    if (!slot) return {};
    return OptResMut<T>(static_cast<T*>(slot->value), slot, ctx.last_run, ctx.this_run);
  }
};
template <>
struct Param<SystemTicks> {
  static constexpr bool exclusive = false;
  static void access(Access&) {}
  struct State {};
  static State init(World&) { return {}; }
  static SystemTicks fetch(State&, SystemContext& ctx) { return SystemTicks{ctx.last_run, ctx.this_run}; }
};
template <class T>
struct Param<Local<T>> {
  static constexpr bool exclusive = false;
  static void access(Access&) {}
  using State = T;
  static State init(World&) { return T{}; }
  // Points into the state tuple, which is allocated once and stays put, so values written through
  // the handle are there at the next run.
  static Local<T> fetch(State& s, SystemContext&) { return Local<T>(&s); }
};
template <class... Q>
struct Param<Query<Q...>> {
  static constexpr bool exclusive = false;
  // Each query term adds its own reads or writes to the same access lists that resources use.
  static void access(Access& a) { (detail::TermAccess<Q>::add(a), ...); }
  struct State {};
  static State init(World&) { return {}; }
  static Query<Q...> fetch(State&, SystemContext& ctx) { return Query<Q...>(*ctx.world, QueryTicks{ctx.last_run, ctx.this_run}); }
};
template <class E>
struct Param<EventWriter<E>> {
  static constexpr bool exclusive = false;
  // Sending counts as writing the whole Events<E> resource, so two systems that send the same
  // event type conflict.
  static void access(Access& a) { a.writes.push_back(type_index<Events<E>>()); }
  struct State {};
  static State init(World&) { return {}; }
  static EventWriter<E> fetch(State&, SystemContext& ctx) {
    return EventWriter<E>(&*ctx.world->resource_mut<Events<E>>());
  }
};
template <class E>
struct Param<EventReader<E>> {
  static constexpr bool exclusive = false;
  // Only a read, although reading moves the cursor: the cursor belongs to this system, so several
  // readers of one event type don't conflict.
  static void access(Access& a) { a.reads.push_back(type_index<Events<E>>()); }
  using State = std::uint64_t;
  // A new reader starts at the oldest event still held, as every reader of the frame would.
  static State init(World& w) { return w.resource<Events<E>>().oldest_id(); }
  static EventReader<E> fetch(State& cursor, SystemContext& ctx) {
    return EventReader<E>(&ctx.world->resource<Events<E>>(), &cursor);
  }
};
template <class E>
struct Param<Trigger<E>> {
  static constexpr bool exclusive = false;
  static void access(Access&) {}
  struct State {};
  static State init(World&) { return {}; }
  static Trigger<E> fetch(State&, SystemContext& ctx) {
    // The world fires lifecycle events such as OnAdd<T> with a null payload. That is accepted for
    // an empty E, where the static instance below stands in, while an E with data has nothing to
    // refer to and fails.
    if (!ctx.event && !std::is_empty_v<E>) fail("ecs: a Trigger parameter outside an observer");
    // Instantiated for every E, so even an event type with data must be constructible from empty
    // braces.
    static const E empty_event{};
    const E* event = ctx.event ? static_cast<const E*>(ctx.event) : &empty_event;
    return Trigger<E>(event, ctx.target);
  }
};

namespace detail {

// A lambda or functor is reduced to the type of its operator(), and the specialisations below
// strip that to a plain function pointer type. A generic lambda or an overloaded operator() has no
// single address to take and doesn't compile.
template <class F>
struct Signature : Signature<decltype(&F::operator())> {};
template <class R, class... A>
struct Signature<R (*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
};
template <class R, class... A>
struct Signature<R(A...)> : Signature<R (*)(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R (*)(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...)> : Signature<R (*)(A...)> {};

// Functions with the same signature share one type, so a function pointer is labelled by its
// value. A lambda has a type of its own, which is enough to identify it.
template <class F>
Label label_of(const F& fn) {
  if constexpr (std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>)
    return Label(fn);
  else
    return Label::of_type<F>();
}

// Decay lets a parameter written as const Res<T>& find Param<Res<T>>. World& is kept as a
// reference because only that form has a specialisation; World by value or const World& fails to
// compile.
template <class A>
using ParamFor = Param<std::conditional_t<std::is_same_v<A, World&>, World&, std::decay_t<A>>>;

// Parameters that hold nothing of the world, and so may sit beside World& in an exclusive system.
template <class P>
inline constexpr bool kWorldFree = false;
template <class T>
inline constexpr bool kWorldFree<Local<T>> = true;
template <class E>
inline constexpr bool kWorldFree<Trigger<E>> = true;
template <>
inline constexpr bool kWorldFree<SystemTicks> = true;

// Without World& any list passes. With it, every other parameter must be world-free: (World&,
// Local<int>) is valid, (World&, Res<int>) is not.
template <class... A>
inline constexpr bool kValidParams =
    !(std::is_same_v<A, World&> || ...) || ((std::is_same_v<A, World&> || kWorldFree<std::decay_t<A>>) && ...);

// The tuple pointer is null and never read; it only carries the parameter types into the deduction
// of A.
template <class F, class... A>
System make_system_from(F fn, std::tuple<A...>*) {
  static_assert(kValidParams<A...>,
                "ecs: an exclusive system takes World& alone (besides Local<T>, Trigger<E> and SystemTicks): resources, queries, "
                "events and commands fetched beside it point into the world and dangle once the system changes it");
  using Result = typename Signature<F>::Result;
  System s;
  s.name = std::string(type_name<F>());
  s.label = label_of(fn);
  s.exclusive = (ParamFor<A>::exclusive || ... || false);
  (ParamFor<A>::access(s.access), ...);
  using States = std::tuple<typename ParamFor<A>::State...>;
  // std::function needs a copyable callable, so the state sits behind a shared_ptr. Copies of the
  // callable made after the first run share that state, while copies made before it each create
  // their own.
  s.run = [fn = std::move(fn), states = std::shared_ptr<States>()](SystemContext& ctx) mutable -> bool {
    // State is created at the first run, when a world is at hand, so an event reader starts from
    // the oldest event held then, not when the system was built. Events<E> must exist by that
    // time.
    if (!states)
      states = std::make_shared<States>(ParamFor<A>::init(*ctx.world)...);
    // The index pairs each parameter with its own state. C++ leaves the order in which arguments
    // are evaluated open, so no fetch may rely on another having come first.
    return [&]<std::size_t... I>(std::index_sequence<I...>) -> bool {
      if constexpr (std::is_void_v<Result>) {
        fn(ParamFor<A>::fetch(std::get<I>(*states), ctx)...);
        return true;
      } else {
        // Any other return type must convert to bool; this is the verdict that run conditions
        // give.
        return static_cast<bool>(fn(ParamFor<A>::fetch(std::get<I>(*states), ctx)...));
      }
    }(std::index_sequence_for<A...>{});
  };
  return s;
}

template <class T>
struct TriggerEvent;
template <class E>
struct TriggerEvent<Trigger<E>> {
  using type = E;
};

}  // namespace detail

// Wraps a function (or lambda) into a runnable system; its parameters are fetched at every run.
template <class F>
System make_system(F fn) {
  using Fn = std::decay_t<F>;
  return detail::make_system_from<Fn>(std::move(fn), static_cast<typename detail::Signature<Fn>::Args*>(nullptr));
}

// Only a first parameter that decays to Trigger<E> has an event type, so a function with any other
// first parameter, or none, is rejected at compile time.
template <class F>
using ObservedEvent = typename detail::TriggerEvent<std::decay_t<std::tuple_element_t<0, typename detail::Signature<std::decay_t<F>>::Args>>>::type;

// Registers a global observer: a system whose first parameter is Trigger<E>.
template <class F>
void observe(World& world, F&& observer) {
  // The null entity registers the observer for every target of the event.
  world.add_observer(type_index<ObservedEvent<F>>(), Entity::null(), make_system(std::forward<F>(observer)));
}

template <class F>
EntityCommands& EntityCommands::observe(F&& observer) {
  // The system is built now but registered when the queue is applied. The entity may have been
  // despawned by then, in which case the observer is dropped. The system is moved out, so the
  // command can register it only once.
  commands_->push([e = entity_, sys = std::make_shared<System>(make_system(std::forward<F>(observer)))](World& w) mutable {
    if (w.alive(e)) w.add_observer(type_index<ObservedEvent<F>>(), e, std::move(*sys));
  });
  return *this;
}

// Runs a function as a one-off system on the world (tests, start-up helpers).
template <class F>
auto run_once(World& world, F&& fn) {
  // Each call builds a new system, so Local values and event cursors start afresh every time. The
  // result is a bool whatever fn returns: a void function gives true, and one returning 5 gives
  // true as well.
  System s = make_system(std::forward<F>(fn));
  return run_system(s, world);
}

}  // namespace ecs
