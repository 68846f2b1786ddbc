#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/ecs/event.h"
#include "engine/ecs/schedule.h"
#include "engine/ecs/system.h"
#include "engine/ecs/time.h"
#include "engine/ecs/world.h"

namespace ecs {

// The schedules of a frame, run in this order by App::update (the start-up ones once, first).
inline constexpr ScheduleLabel PreStartup{"PreStartup"};
inline constexpr ScheduleLabel Startup{"Startup"};
inline constexpr ScheduleLabel PostStartup{"PostStartup"};
inline constexpr ScheduleLabel First{"First"};
inline constexpr ScheduleLabel PreUpdate{"PreUpdate"};
inline constexpr ScheduleLabel FixedUpdate{"FixedUpdate"};
inline constexpr ScheduleLabel Update{"Update"};
inline constexpr ScheduleLabel PostUpdate{"PostUpdate"};
inline constexpr ScheduleLabel Last{"Last"};

// The render sub-application: after each main frame its extract step copies what it needs from the main
// world, then its Render schedule runs the sets below in order.
inline constexpr ScheduleLabel RenderApp{"RenderApp"};
inline constexpr ScheduleLabel Render{"Render"};
enum class RenderSet { Extract, Prepare, Queue, Render, Cleanup };

// Engine sets of the main schedules.
enum class TransformSystem { Propagate };

// Asks the application to end; the main loop returns the code (0 success, else the first error code).
struct AppExit {
  int code = 0;
  static AppExit success() { return {0}; }
  static AppExit error(int code) { return {code}; }
  bool is_error() const { return code != 0; }
};

class App;

// The extension point of the engine: a plugin adds resources, systems and sub-applications in build;
// finish runs once every plugin is built, before the first frame.
struct Plugin {
  virtual ~Plugin() = default;
  virtual void build(App& app) = 0;
  virtual void finish(App&) {}
};

// A world with its own schedules (the main application, the render world).
struct SubApp {
  World world;
  std::vector<std::unique_ptr<Schedule>> schedules;
  // Schedules run once per frame, in order.
  std::vector<ScheduleLabel> frame_schedules;
  // Copies from the main world before the frame schedules run.
  std::function<void(World& main, World& sub)> extract;

  Schedule& schedule(ScheduleLabel label);
  Schedule* find_schedule(ScheduleLabel label);
  void run_schedule(ScheduleLabel label);
};

// An ordered list of plugins whose members can be replaced or disabled before it is added.
class PluginGroup {
 public:
  template <class P>
  PluginGroup& add(P plugin) {
    entries_.push_back(Entry{type_index<P>(), std::make_shared<P>(std::move(plugin)), true});
    return *this;
  }
  template <class P>
  PluginGroup& set(P plugin) {
    for (Entry& e : entries_)
      if (e.type == type_index<P>()) e.plugin = std::make_shared<P>(std::move(plugin));
    return *this;
  }
  template <class P>
  PluginGroup& disable() {
    for (Entry& e : entries_)
      if (e.type == type_index<P>()) e.enabled = false;
    return *this;
  }

 private:
  friend class App;
  struct Entry {
    std::uint32_t type;
    std::shared_ptr<Plugin> plugin;
    bool enabled;
  };
  std::vector<Entry> entries_;
};

class App {
 public:
  // An application with the engine's core: clocks, frame count, app-exit events, hierarchy and
  // transform propagation.
  App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  World& world() { return main_.world; }

  template <class T>
  App& insert_resource(T value) {
    world().insert_resource<T>(std::move(value));
    return *this;
  }
  template <class T, class... A>
  App& init_resource(A&&... args) {
    world().init_resource<T>(std::forward<A>(args)...);
    return *this;
  }
  // Registers an event type: its buffers, and their swap at the start of each frame.
  template <class E>
  App& add_event() {
    if (world().has_resource<Events<E>>()) return *this;
    world().insert_resource(Events<E>{});
    event_updaters_.push_back([](World& w) { w.resource_mut<Events<E>>().bypass().update(); });
    return *this;
  }
  template <class F>
  App& add_systems(ScheduleLabel schedule, F&& configs) {
    main_.schedule(schedule).add(into_configs(std::forward<F>(configs)));
    return *this;
  }
  App& configure_sets(ScheduleLabel schedule, SetConfigs configs) {
    main_.schedule(schedule).configure(std::move(configs));
    return *this;
  }
  template <class F>
  App& add_observer(F&& observer) {
    observe(world(), std::forward<F>(observer));
    return *this;
  }

  // Adds plugins in order: Plugin records, plugin groups, or functions taking App&.
  template <class... P>
  App& add_plugins(P&&... plugins) {
    (add_one(std::forward<P>(plugins)), ...);
    return *this;
  }
  template <class P>
  bool has_plugin() const {
    for (std::uint32_t t : plugin_types_)
      if (t == type_index<P>()) return true;
    return false;
  }

  Schedule& schedule(ScheduleLabel label) { return main_.schedule(label); }
  void run_schedule(ScheduleLabel label) { main_.run_schedule(label); }
  SubApp& insert_sub_app(ScheduleLabel label);
  SubApp* sub_app(ScheduleLabel label);

  // One frame: start-up schedules on the first call, then clocks, events, the frame schedules with the
  // fixed-step loop, and the sub-applications.
  void update();
  // The exit code once some system asked to exit.
  std::optional<int> exit_code();
  // Runs frames until exit (or hands the app to the runner a window plugin set) and returns the code.
  int run();
  void set_runner(std::function<int(App&)> runner) { runner_ = std::move(runner); }

 private:
  template <class P>
  void add_one(P&& plugin) {
    using T = std::decay_t<P>;
    if constexpr (std::is_same_v<T, PluginGroup>) {
      for (auto& e : plugin.entries_)
        if (e.enabled) add_erased(e.type, e.plugin);
    } else if constexpr (std::is_base_of_v<Plugin, T>) {
      add_erased(type_index<T>(), std::make_shared<T>(std::forward<P>(plugin)));
    } else {
      plugin(*this);
    }
  }
  void add_erased(std::uint32_t type, std::shared_ptr<Plugin> plugin);
  void update_time();
  void run_fixed_loop();
  void finish_plugins();

  SubApp main_;
  std::vector<std::pair<ScheduleLabel, std::unique_ptr<SubApp>>> subs_;
  std::vector<std::shared_ptr<Plugin>> plugins_;
  std::vector<std::uint32_t> plugin_types_;
  std::vector<std::function<void(World&)>> event_updaters_;
  std::function<int(App&)> runner_;
  std::uint64_t exit_cursor_ = 0;
  std::optional<int> exit_;
  bool started_ = false;
  bool fixed_ran_ = false;
  bool game_clock_moved_ = false;
};

// Creates the render sub-application with its Render schedule and ordered sets.
SubApp& add_render_app(App& app);

}  // namespace ecs
