/*
 * Flattens nested system groups into graph nodes, sorts them by their constraints and runs them
 * one by one against a World. Adding systems or configuring sets only records data and marks the
 * order stale; the next run or order query rebuilds it, so a label may refer to systems or sets
 * registered later. A node is known by its index in nodes_, which the edges, order_ and
 * effective_conditions_ share. Each run takes a fresh number, under which systems sharing a
 * condition also share its verdict.
 */
#include "engine/ecs/schedule.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <queue>

namespace ecs {

// Sets and conditions are handed down to the leaves, while ordering labels are added to a group's
// nodes as the recursion returns, so a leaf collects those of every enclosing group. Conditions
// are copied as shared pointers, which keeps one verdict for the whole group.
std::uint32_t Schedule::flatten(SystemConfigs& c, const std::vector<Label>& sets, const std::vector<Condition>& conditions,
                                std::vector<std::uint32_t>& out) {
  std::vector<Label> my_sets = sets;
  my_sets.insert(my_sets.end(), c.sets.begin(), c.sets.end());
  std::vector<Condition> my_conditions = conditions;
  my_conditions.insert(my_conditions.end(), c.conditions.begin(), c.conditions.end());
  const std::size_t first = out.size();
  if (c.system) {
    const auto index = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back(Node{c.system, c.after_labels, c.before_labels, my_sets, {}, my_conditions});
    out.push_back(index);
    return 1;
  }
  std::vector<std::vector<std::uint32_t>> parts;
  for (SystemConfigs& m : c.members) {
    std::vector<std::uint32_t> part;
    flatten(m, my_sets, my_conditions, part);
    for (std::uint32_t n : part) {
      Node& node = nodes_[n];
      node.after_labels.insert(node.after_labels.end(), c.after_labels.begin(), c.after_labels.end());
      node.before_labels.insert(node.before_labels.end(), c.before_labels.begin(), c.before_labels.end());
      // Every node of a part waits for every node of the part before it. Chaining a, (b, c), d
      // puts b and c after a, and d after both, but leaves b and c unordered between themselves.
      if (c.chained && !parts.empty())
        node.after_nodes.insert(node.after_nodes.end(), parts.back().begin(), parts.back().end());
    }
    parts.push_back(part);
    out.insert(out.end(), part.begin(), part.end());
  }
  return static_cast<std::uint32_t>(out.size() - first);
}

void Schedule::add(SystemConfigs configs) {
  std::vector<std::uint32_t> added;
  flatten(configs, {}, {}, added);
  dirty_ = true;
}

void Schedule::configure(SetConfigs configs) {
  for (std::size_t i = 0; i < configs.sets.size(); ++i) {
    SetConfig s = configs.sets[i];
    if (configs.chained && i > 0) s.after_labels.push_back(configs.sets[i - 1].set);
    set_configs_.push_back(std::move(s));
  }
  dirty_ = true;
}

// Indexing is needed because out grows during the loop; the duplicate check also ends the walk
// when sets are nested in a circle.
std::vector<Label> Schedule::all_sets_of(const Node& n) const {
  std::vector<Label> out = n.sets;
  // Sets nested in sets: follow the parents until nothing new appears.
  for (std::size_t i = 0; i < out.size(); ++i)
    for (const SetConfig& s : set_configs_)
      if (s.set == out[i])
        for (const Label& p : s.parents)
          if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  return out;
}

std::vector<std::uint32_t> Schedule::members(const Label& l) const {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i].system->label == l) {
      out.push_back(i);
      continue;
    }
    const std::vector<Label> sets = all_sets_of(nodes_[i]);
    if (std::find(sets.begin(), sets.end(), l) != sets.end()) out.push_back(i);
  }
  return out;
}

void Schedule::build() {
  const std::size_t n = nodes_.size();
  std::vector<std::vector<std::uint32_t>> next(n);
  std::vector<std::uint32_t> incoming(n, 0);
  // Self-edges are dropped so that a system may be ordered against a set it belongs to. Duplicate
  // edges are harmless: each is counted in incoming and taken off again once.
  auto edge = [&](std::uint32_t from, std::uint32_t to) {
    if (from == to) return;
    next[from].push_back(to);
    ++incoming[to];
  };
  // A label that names nothing in this schedule constrains nothing.
  for (std::uint32_t i = 0; i < n; ++i) {
    const Node& node = nodes_[i];
    for (std::uint32_t a : node.after_nodes) edge(a, i);
    for (const Label& l : node.after_labels)
      for (std::uint32_t m : members(l)) edge(m, i);
    for (const Label& l : node.before_labels)
      for (std::uint32_t m : members(l)) edge(i, m);
  }
  for (const SetConfig& s : set_configs_) {
    const std::vector<std::uint32_t> inside = members(s.set);
    for (const Label& l : s.after_labels)
      for (std::uint32_t m : members(l))
        for (std::uint32_t i : inside) edge(m, i);
    for (const Label& l : s.before_labels)
      for (std::uint32_t m : members(l))
        for (std::uint32_t i : inside) edge(i, m);
  }
  // Kahn's order, ties broken by registration: the same constraints always give the same order.
  std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> ready;
  // The smallest ready index goes first: with nodes 0, 1, 2 and 0 after 2, the order is 1, 2, 0.
  for (std::uint32_t i = 0; i < n; ++i)
    if (incoming[i] == 0) ready.push(i);
  order_.clear();
  while (!ready.empty()) {
    const std::uint32_t i = ready.top();
    ready.pop();
    order_.push_back(i);
    for (std::uint32_t t : next[i])
      if (--incoming[t] == 0) ready.push(t);
  }
  if (order_.size() != n) {
    std::string names;
    // Systems that merely wait behind the cycle also keep a count above zero, so they are listed
    // too.
    for (std::uint32_t i = 0; i < n; ++i)
      if (incoming[i] > 0) names += " " + nodes_[i].system->name;
    fail("ecs: ordering cycle in schedule " + std::string(label_.name) + " among" + names);
  }
  effective_conditions_.assign(n, {});
  for (std::uint32_t i = 0; i < n; ++i) {
    std::vector<Condition>& conds = effective_conditions_[i];
    conds = nodes_[i].conditions;
    for (const Label& set : all_sets_of(nodes_[i]))
      for (const SetConfig& s : set_configs_)
        if (s.set == set) conds.insert(conds.end(), s.conditions.begin(), s.conditions.end());
  }
  dirty_ = false;
}

namespace {
// Schedule runs are numbered across the whole process: a condition shared by two schedules (or two
// applications) is evaluated again in each run, never reused from another schedule's run.
std::uint64_t next_schedule_run() {
  // Numbers start at 1. Relaxed order suffices because only uniqueness matters.
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}
}  // namespace

// The verdict from the first use in a run stands for the rest of it, even if a system in between
// changes what the condition looks at.
bool Schedule::evaluate(Condition& c, World& world) {
  if (c->evaluated_in != runs_) {
    c->verdict = run_system(c->system, world);
    c->evaluated_in = runs_;
  }
  return c->verdict;
}

void Schedule::run(World& world) {
  if (dirty_) build();
  runs_ = next_schedule_run();
  // Single-threaded for now: each system's commands apply before the next system starts, which
  // satisfies every chain and before/after constraint at once.
  for (std::uint32_t i : order_) {
    bool go = true;
    for (Condition& c : effective_conditions_[i])
      if (!evaluate(c, world)) {
        go = false;
        // Later conditions are not evaluated for this system once one fails.
        break;
      }
    if (go) run_system(*nodes_[i].system, world);
  }
}

std::vector<std::string> Schedule::order_names() {
  if (dirty_) build();
  std::vector<std::string> out;
  for (std::uint32_t i : order_) out.push_back(nodes_[i].system->name);
  return out;
}

}  // namespace ecs

namespace ecs {

std::vector<Label> Schedule::order_labels() {
  if (dirty_) build();
  std::vector<Label> out;
  for (std::uint32_t i : order_) out.push_back(nodes_[i].system->label);
  return out;
}

}  // namespace ecs
