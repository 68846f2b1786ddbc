#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/ecs/label.h"
#include "engine/ecs/system.h"

namespace ecs {

// A run condition shared by the systems it guards; evaluated at most once per schedule run (each run
// of each schedule evaluates it afresh).
struct ConditionState {
  System system;
  std::uint64_t evaluated_in = UINT64_MAX;
  bool verdict = false;
};
using Condition = std::shared_ptr<ConditionState>;

template <class F>
Condition make_condition(F&& fn) {
  if constexpr (std::is_same_v<std::decay_t<F>, Condition>)
    return fn;
  else
    return std::make_shared<ConditionState>(ConditionState{make_system(std::forward<F>(fn))});
}

// Systems with their grouping, ordering and conditions, as handed to App::add_systems.
// A leaf holds one system; a group holds members (leaves or groups).
struct SystemConfigs {
  std::shared_ptr<System> system;  // set for a leaf
  std::vector<SystemConfigs> members;
  bool chained = false;
  std::vector<Label> after_labels, before_labels, sets;
  std::vector<Condition> conditions;

  // A readable name for a single system (diagnostics such as ordering cycles).
  SystemConfigs named(std::string name) && {
    if (system) system->name = std::move(name);
    return std::move(*this);
  }
  // Members run strictly in the listed order, each seeing the commands of the one before.
  SystemConfigs chain() && {
    chained = true;
    return std::move(*this);
  }
  SystemConfigs after(Label l) && {
    after_labels.push_back(l);
    return std::move(*this);
  }
  SystemConfigs before(Label l) && {
    before_labels.push_back(l);
    return std::move(*this);
  }
  SystemConfigs in_set(Label l) && {
    sets.push_back(l);
    return std::move(*this);
  }
  // One condition for the whole group, tested once per schedule run.
  template <class F>
  SystemConfigs run_if(F&& condition) && {
    conditions.push_back(make_condition(std::forward<F>(condition)));
    return std::move(*this);
  }
  // A separate copy of the condition for every member, each tested on its own.
  template <class F>
  SystemConfigs distributive_run_if(const F& condition) && {
    if (system) {
      conditions.push_back(make_condition(condition));
    } else {
      for (SystemConfigs& m : members) m = std::move(m).distributive_run_if(condition);
    }
    return std::move(*this);
  }
};

template <class F>
SystemConfigs into_configs(F&& fn) {
  if constexpr (std::is_same_v<std::decay_t<F>, SystemConfigs>) {
    return std::forward<F>(fn);
  } else {
    SystemConfigs c;
    c.system = std::make_shared<System>(make_system(std::forward<F>(fn)));
    return c;
  }
}

// One system (a leaf) or a group of systems and groups.
template <class... F>
SystemConfigs systems(F&&... fns) {
  if constexpr (sizeof...(F) == 1) {
    return into_configs(std::forward<F>(fns)...);
  } else {
    SystemConfigs c;
    (c.members.push_back(into_configs(std::forward<F>(fns))), ...);
    return c;
  }
}

// Ordering and conditions of system sets.
struct SetConfig {
  Label set;
  std::vector<Label> after_labels, before_labels, parents;
  std::vector<Condition> conditions;
};
struct SetConfigs {
  std::vector<SetConfig> sets;
  bool chained = false;

  SetConfigs chain() && {
    chained = true;
    return std::move(*this);
  }
  SetConfigs after(Label l) && {
    for (SetConfig& s : sets) s.after_labels.push_back(l);
    return std::move(*this);
  }
  SetConfigs before(Label l) && {
    for (SetConfig& s : sets) s.before_labels.push_back(l);
    return std::move(*this);
  }
  SetConfigs in_set(Label parent) && {
    for (SetConfig& s : sets) s.parents.push_back(parent);
    return std::move(*this);
  }
  template <class F>
  SetConfigs run_if(F&& condition) && {
    Condition c = make_condition(std::forward<F>(condition));
    for (SetConfig& s : sets) s.conditions.push_back(c);
    return std::move(*this);
  }
};
template <class... L>
SetConfigs sets(L... labels) {
  SetConfigs c;
  (c.sets.push_back(SetConfig{Label(labels), {}, {}, {}, {}}), ...);
  return c;
}

// ---- common run conditions
template <class T>
bool resource_exists_fn(OptRes<T> r) {
  return static_cast<bool>(r);
}
template <class T>
auto resource_exists() {
  return &resource_exists_fn<T>;
}
template <class T>
auto resource_absent() {
  return +[](OptRes<T> r) { return !r; };
}
template <class T>
auto resource_changed() {
  return +[](OptRes<T> r) { return r && r.is_changed(); };
}
template <class T>
auto any_with_component() {
  return +[](Query<With<T>> q) { return !q.empty(); };
}
// The opposite verdict of a condition.
template <class F>
Condition not_(F&& condition) {
  auto inner = make_condition(std::forward<F>(condition));
  System s;
  s.name = "not " + inner->system.name;
  s.run = [inner](SystemContext& ctx) { return !run_system(inner->system, *ctx.world); };
  return std::make_shared<ConditionState>(ConditionState{std::move(s)});
}

// Names a schedule or a sub-application.
struct ScheduleLabel {
  std::string_view name;
  bool operator==(const ScheduleLabel& o) const { return name == o.name; }
};

// The systems of one schedule and the order they run in, built from the constraints on first run.
class Schedule {
 public:
  explicit Schedule(ScheduleLabel label) : label_(label) {}

  ScheduleLabel label() const { return label_; }
  void add(SystemConfigs configs);
  void configure(SetConfigs configs);
  void run(World& world);
  bool empty() const { return nodes_.empty(); }
  // System names in run order (builds the order when needed).
  std::vector<std::string> order_names();
  // System labels in run order: tests compare them with Label(&some_system).
  std::vector<Label> order_labels();

 private:
  struct Node {
    std::shared_ptr<System> system;
    std::vector<Label> after_labels, before_labels, sets;
    std::vector<std::uint32_t> after_nodes;
    std::vector<Condition> conditions;
  };
  std::uint32_t flatten(SystemConfigs& c, const std::vector<Label>& sets, const std::vector<Condition>& conditions,
                        std::vector<std::uint32_t>& out);
  void build();
  std::vector<Label> all_sets_of(const Node& n) const;
  std::vector<std::uint32_t> members(const Label& l) const;
  bool evaluate(Condition& c, World& world);

  ScheduleLabel label_;
  std::vector<Node> nodes_;
  std::vector<SetConfig> set_configs_;
  std::vector<std::uint32_t> order_;
  std::vector<std::vector<Condition>> effective_conditions_;
  bool dirty_ = true;
  std::uint64_t runs_ = 0;  // the number of the current run, unique in the process
};

}  // namespace ecs
