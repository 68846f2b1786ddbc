#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/ecs/world.h"

namespace ecs {

// Query terms. Data terms hand a value to the visitor; filter terms only select entities.
//   const T   -> const T&          T        -> Mut<T> (marks changed on write)
//   Ref<T>    -> Ref<T> (with is_added / is_changed)
//   Opt<const T> -> const T* (may be null)   Opt<T> -> Mut<T> (may be empty)
//   Entity    -> the entity
//   With<T>, Without<T>, Added<T>, Changed<T>, Or<filters...>
template <class T>
struct Opt {};
template <class T>
struct With {};
template <class T>
struct Without {};
template <class T>
struct Added {};
template <class T>
struct Changed {};
template <class... F>
struct Or {};

struct QueryTicks {
  Tick last_run = 0;
  Tick this_run = 0;
};

namespace detail {

struct NoItem {};

// Each term: `required` pool (or null), `matches` for one entity (remembering its row), `fetch`.

// The matching of a required component, shared by its read and write terms: the entity's row in the pool.
template <class T>
struct RowTerm {
  static constexpr bool data = true;
  ComponentPool* pool;
  // Wider than a Tick on purpose: a change-tick store through Mut cannot alias it, so the compiler
  // keeps it in a register across the visitor.
  std::size_t row = 0;
  explicit RowTerm(World& w) : pool(w.pool(type_index<T>())) {}
  ComponentPool* required() const { return pool; }
  bool needs_pool() const { return true; }
  bool matches(Entity e, std::uint32_t hint, const QueryTicks&) {
    row = pool->row_of(e, hint);
    return row != ComponentPool::no_row;
  }
  bool at(Entity, std::uint32_t r, const QueryTicks&) {
    row = r;
    return true;
  }
};

template <class T>
struct Term : RowTerm<T> {  // mutable component
  using RowTerm<T>::RowTerm;
  void refresh() {
    base = this->pool->column.template data<T>();
    changed = this->pool->changed.data();
  }
  Mut<T> fetch(Entity, const QueryTicks& t) { return Mut<T>(base + this->row, changed + this->row, t.this_run); }
  T* base = nullptr;
  Tick* changed = nullptr;
};

template <class T>
struct Term<const T> : RowTerm<T> {
  using RowTerm<T>::RowTerm;
  void refresh() {
    base = this->pool->column.template data<T>();
    added = this->pool->added.data();
    changed = this->pool->changed.data();
  }
  const T& fetch(Entity, const QueryTicks&) { return base[this->row]; }
  const T* base = nullptr;
  const Tick* added = nullptr;
  const Tick* changed = nullptr;
};

template <class T>
struct Term<Ref<T>> : Term<const T> {
  using Term<const T>::Term;
  Ref<T> fetch(Entity, const QueryTicks& t) {
    const std::uint32_t r = this->row;
    return Ref<T>(this->base + r, this->added[r], this->changed[r], t.last_run, t.this_run);
  }
};

template <>
struct Term<Entity> {
  static constexpr bool data = true;
  explicit Term(World&) {}
  ComponentPool* required() const { return nullptr; }
  bool needs_pool() const { return false; }
  bool matches(Entity, std::uint32_t, const QueryTicks&) { return true; }
  bool at(Entity e, std::uint32_t r, const QueryTicks& t) { return matches(e, r, t); }
  Entity fetch(Entity e, const QueryTicks&) { return e; }
  void refresh() {}
};

template <class T>
struct Term<Opt<const T>> {
  static constexpr bool data = true;
  ComponentPool* pool;
  explicit Term(World& w) : pool(w.pool(type_index<T>())) {}
  ComponentPool* required() const { return nullptr; }
  bool needs_pool() const { return false; }
  bool matches(Entity, std::uint32_t, const QueryTicks&) { return true; }
  bool at(Entity e, std::uint32_t r, const QueryTicks& t) { return matches(e, r, t); }
  const T* fetch(Entity e, const QueryTicks&) {
    if (!pool) return nullptr;
    const std::uint32_t row = pool->row_of(e);
    return row == ComponentPool::no_row ? nullptr : &pool->get<T>(row);
  }
  void refresh() {}
};

template <class T>
struct Term<Opt<T>> {
  static constexpr bool data = true;
  ComponentPool* pool;
  explicit Term(World& w) : pool(w.pool(type_index<T>())) {}
  ComponentPool* required() const { return nullptr; }
  bool needs_pool() const { return false; }
  bool matches(Entity, std::uint32_t, const QueryTicks&) { return true; }
  bool at(Entity e, std::uint32_t r, const QueryTicks& t) { return matches(e, r, t); }
  Mut<T> fetch(Entity e, const QueryTicks& t) {
    if (!pool) return {};
    const std::uint32_t row = pool->row_of(e);
    if (row == ComponentPool::no_row) return {};
    return Mut<T>(&pool->get<T>(row), &pool->changed[row], t.this_run);
  }
  void refresh() {}
};

template <class T>
struct Term<With<T>> {
  static constexpr bool data = false;
  ComponentPool* pool;
  explicit Term(World& w) : pool(w.pool(type_index<T>())) {}
  ComponentPool* required() const { return pool; }
  bool needs_pool() const { return true; }
  bool matches(Entity e, std::uint32_t hint, const QueryTicks&) { return pool->row_of(e, hint) != ComponentPool::no_row; }
  bool at(Entity, std::uint32_t, const QueryTicks&) { return true; }
  NoItem fetch(Entity, const QueryTicks&) { return {}; }
  void refresh() {}
};

template <class T>
struct Term<Without<T>> {
  static constexpr bool data = false;
  ComponentPool* pool;
  explicit Term(World& w) : pool(w.pool(type_index<T>())) {}
  ComponentPool* required() const { return nullptr; }
  bool needs_pool() const { return false; }
  bool at(Entity e, std::uint32_t r, const QueryTicks& t) { return matches(e, r, t); }
  bool matches(Entity e, std::uint32_t, const QueryTicks&) { return !pool || !pool->contains(e); }
  NoItem fetch(Entity, const QueryTicks&) { return {}; }
  void refresh() {}
};

template <class T, bool added>
struct TickTerm {
  static constexpr bool data = false;
  ComponentPool* pool;
  explicit TickTerm(World& w) : pool(w.pool(type_index<T>())) {}
  ComponentPool* required() const { return pool; }
  bool needs_pool() const { return true; }
  bool matches(Entity e, std::uint32_t hint, const QueryTicks& t) {
    const std::uint32_t row = pool->row_of(e, hint);
    if (row == ComponentPool::no_row) return false;
    return is_newer(added ? pool->added[row] : pool->changed[row], t.last_run, t.this_run);
  }
  bool at(Entity, std::uint32_t row, const QueryTicks& t) {
    return is_newer(added ? pool->added[row] : pool->changed[row], t.last_run, t.this_run);
  }
  void refresh() {}
  NoItem fetch(Entity, const QueryTicks&) { return {}; }
};
template <class T>
struct Term<Added<T>> : TickTerm<T, true> {
  using TickTerm<T, true>::TickTerm;
};
template <class T>
struct Term<Changed<T>> : TickTerm<T, false> {
  using TickTerm<T, false>::TickTerm;
};

// Or: matches when any member filter matches; requires no single pool.
template <class... F>
struct Term<Or<F...>> {
  static constexpr bool data = false;
  std::tuple<Term<F>...> terms;
  explicit Term(World& w) : terms(Term<F>(w)...) {}
  ComponentPool* required() const { return nullptr; }
  bool needs_pool() const { return false; }
  bool matches(Entity e, std::uint32_t, const QueryTicks& t) {
    return std::apply(
        [&](auto&... term) {
          return ((term.needs_pool() ? (term.pool && term.matches(e, ComponentPool::no_row, t)) : term.matches(e, ComponentPool::no_row, t)) || ...);
        },
        terms);
  }
  bool at(Entity e, std::uint32_t, const QueryTicks& t) { return matches(e, ComponentPool::no_row, t); }
  NoItem fetch(Entity, const QueryTicks&) { return {}; }
  void refresh() {}
};

// What each term reads or writes, for the executor's conflict test.
template <class T>
struct TermAccess {
  static void add(Access& a) { a.writes.push_back(type_index<T>()); }
};
template <class T>
struct TermAccess<const T> {
  static void add(Access& a) { a.reads.push_back(type_index<T>()); }
};
template <class T>
struct TermAccess<Ref<T>> : TermAccess<const T> {};
template <class T>
struct TermAccess<Opt<T>> : TermAccess<T> {};
template <>
struct TermAccess<Entity> {
  static void add(Access&) {}
};
template <class T>
struct TermAccess<With<T>> {
  static void add(Access&) {}
};
template <class T>
struct TermAccess<Without<T>> {
  static void add(Access&) {}
};
template <class T>
struct TermAccess<Added<T>> : TermAccess<const T> {};
template <class T>
struct TermAccess<Changed<T>> : TermAccess<const T> {};
template <class... F>
struct TermAccess<Or<F...>> {
  static void add(Access& a) { (TermAccess<F>::add(a), ...); }
};

template <class T>
auto as_tuple(T&& item) {
  if constexpr (std::is_same_v<std::decay_t<T>, NoItem>)
    return std::tuple<>{};
  else
    return std::tuple<T>(std::forward<T>(item));
}

}  // namespace detail

// A view of the entities that carry the query's data terms and pass its filters.
template <class... Q>
class Query {
 public:
  using Item = decltype(std::tuple_cat(detail::as_tuple(std::declval<detail::Term<Q>&>().fetch(Entity{}, QueryTicks{}))...));

  Query(World& world, QueryTicks ticks) : world_(&world), ticks_(ticks) {}

  // Calls fn with the data items of every matching entity, in the order of the driving pool.
  template <class F>
  void each(F&& fn) {
    std::tuple<detail::Term<Q>...> terms{detail::Term<Q>(*world_)...};
    const QueryTicks ticks = ticks_;  // a local copy: stores through Mut cannot alias it
    walk(terms, [&](Entity e) {
      std::apply([&](auto&... term) { std::apply(fn, std::tuple_cat(detail::as_tuple(term.fetch(e, ticks))...)); }, terms);
      return true;
    });
  }

  // The items of one entity, when it matches.
  std::optional<Item> get(Entity e) {
    std::tuple<detail::Term<Q>...> terms{detail::Term<Q>(*world_)...};
    if (!world_->alive(e) || !pools_present(terms) || !matches(terms, e, ComponentPool::no_row)) return std::nullopt;
    std::apply([](auto&... term) { (term.refresh(), ...); }, terms);
    return std::apply([&](auto&... term) { return Item(std::tuple_cat(detail::as_tuple(term.fetch(e, ticks_))...)); }, terms);
  }
  bool contains(Entity e) { return get(e).has_value(); }

  // The items of the only matching entity; empty when there are none or several.
  std::optional<Item> single() {
    Entity found = Entity::null();
    int count = 0;
    std::tuple<detail::Term<Q>...> terms{detail::Term<Q>(*world_)...};
    walk(terms, [&](Entity e) {
      found = e;
      return ++count < 2;
    });
    if (count != 1) return std::nullopt;
    return get(found);
  }

  std::size_t count() {
    std::size_t n = 0;
    std::tuple<detail::Term<Q>...> terms{detail::Term<Q>(*world_)...};
    walk(terms, [&](Entity) {
      ++n;
      return true;
    });
    return n;
  }
  bool empty() { return count() == 0; }
  std::vector<Entity> entities() {
    std::vector<Entity> out;
    std::tuple<detail::Term<Q>...> terms{detail::Term<Q>(*world_)...};
    walk(terms, [&](Entity e) {
      out.push_back(e);
      return true;
    });
    return out;
  }

 private:
  using Terms = std::tuple<detail::Term<Q>...>;

  // A term that needs a pool of a type never inserted matches nothing.
  static bool pools_present(Terms& terms) {
    return std::apply([](auto&... term) { return ((!term.needs_pool() || term.required()) && ...); }, terms);
  }

  bool matches(Terms& terms, Entity e, std::uint32_t hint) {
    return std::apply([&](auto&... term) { return (term.matches(e, hint, ticks_) && ...); }, terms);
  }

  // Visits matching entities until `visit` returns false.
  template <class V>
  void walk(Terms& terms, V&& visit) {
    if (!pools_present(terms)) return;
    ComponentPool* driver = nullptr;
    std::apply(
        [&](auto&... term) {
          ((term.required() && (!driver || term.required()->size() < driver->size()) ? (driver = term.required()) : nullptr), ...);
        },
        terms);
    if (!driver) {
      for (Entity e : world_->all_entities())
        if (matches(terms, e, ComponentPool::no_row) && !visit(e)) return;
      return;
    }
    ComponentPool* others[sizeof...(Q) + 1];
    std::size_t other_count = 0;
    std::apply([&](auto&... term) { ((term.required() && term.required() != driver ? (others[other_count++] = term.required()) : nullptr), ...); }, terms);
    // Pools filled in the same order hold the same entities at the same rows. In blocks of rows that
    // agree in every pool (cached per pool pair until either changes) rows are used directly.
    const std::vector<bool>* blocks[sizeof...(Q) + 1];
    std::uint64_t versions[sizeof...(Q) + 1];
    for (std::size_t k = 0; k < other_count; ++k) {
      blocks[k] = &driver->aligned_blocks(*others[k]);
      versions[k] = others[k]->version;
    }
    const std::uint64_t driver_version = driver->version;
    constexpr std::size_t block = ComponentPool::block_rows;
    // The rows present now: entities a visitor spawns are not visited by this walk (else a visitor that
    // spawns one per visit never ends). Rows a visitor removes shorten it.
    const std::size_t rows = driver->size();
    for (std::size_t start = 0; start < rows && start < driver->size(); start += block) {
      const std::size_t end = std::min(rows, start + block);
      std::apply([](auto&... term) { (term.refresh(), ...); }, terms);
      bool aligned = driver->version == driver_version;
      for (std::size_t k = 0; k < other_count && aligned; ++k)
        aligned = others[k]->version == versions[k] && (*blocks[k])[start / block];
      std::size_t i = start;
      if (aligned) {
        // Rows agree in every pool: no lookups. The pools' versions are the only thing re-read per row.
        for (; i < end; ++i) {
          const Entity e = driver->dense[i];
          const auto row = static_cast<std::uint32_t>(i);
          if (!at(terms, e, row)) continue;
          if (!visit(e)) return;
          if (changed_since(driver, driver_version, others, versions, other_count)) {
            std::apply([](auto&... term) { (term.refresh(), ...); }, terms);
            aligned = false;
            ++i;
            break;
          }
        }
      }
      for (; i < end && i < driver->size(); ++i) {
        const Entity e = driver->dense[i];
        const auto row = static_cast<std::uint32_t>(i);
        const bool ok = aligned ? at(terms, e, row) : matches(terms, e, row);
        if (!ok) continue;
        if (!visit(e)) return;
        // A visitor that changed the pools' rows (it should queue commands instead) may have moved their
        // storage: re-read it and look every row up from here on.
        bool moved = driver->version != driver_version;
        for (std::size_t k = 0; k < other_count; ++k) moved = moved || others[k]->version != versions[k];
        if (moved) {
          std::apply([](auto&... term) { (term.refresh(), ...); }, terms);
          aligned = false;
        }
      }
    }
  }

  static bool changed_since(const ComponentPool* driver, std::uint64_t driver_version, ComponentPool* const* others,
                            const std::uint64_t* versions, std::size_t other_count) {
    bool moved = driver->version != driver_version;
    for (std::size_t k = 0; k < other_count; ++k) moved = moved || others[k]->version != versions[k];
    return moved;
  }

  bool at(Terms& terms, Entity e, std::uint32_t row) {
    return std::apply([&](auto&... term) { return (term.at(e, row, ticks_) && ...); }, terms);
  }

  World* world_;
  QueryTicks ticks_;
};

template <class... Q>
Query<Q...> World::query() {
  return Query<Q...>(*this, QueryTicks{0, tick_});
}

}  // namespace ecs
