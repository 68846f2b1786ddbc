#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace ecs {

class World;

// Deferred world changes, applied in the order queued. Each command is a move-only closure, so that
// components without copies (buffers, handles) can travel through the queue.
class CommandQueue {
 public:
  CommandQueue() = default;
  CommandQueue(CommandQueue&&) = default;
  CommandQueue& operator=(CommandQueue&&) = default;

  template <class F>
  void push(F&& fn) {
    using Fn = std::decay_t<F>;
    commands_.push_back(Command{new Fn(std::forward<F>(fn)), [](void* f, World& w) { (*static_cast<Fn*>(f))(w); },
                                [](void* f) { delete static_cast<Fn*>(f); }});
  }
  bool empty() const { return commands_.empty(); }
  std::size_t size() const { return commands_.size(); }
  // Applies and drops every queued command; commands queued meanwhile (by observers) are applied too.
  void apply(World& world);
  void append(CommandQueue&& other);

 private:
  struct Deleter {
    void (*drop)(void*);
    void operator()(void* p) const { drop(p); }
  };
  struct Command {
    Command(void* f, void (*a)(void*, World&), void (*d)(void*)) : fn(f, Deleter{d}), apply(a) {}
    std::unique_ptr<void, Deleter> fn;
    void (*apply)(void*, World&);
  };
  std::vector<Command> commands_;
};

}  // namespace ecs
