#pragma once

#include <string>
#include <utility>
#include <variant>

namespace wire {

// Why a reader refused its input: one line for the receiver's own diagnostics.
struct Refusal {
  std::string text;
};

// A value or the refusal that replaced it. Readers return this and never throw past their boundary.
template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Refusal refusal) : state_(std::move(refusal)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The refusal text; empty when there is a value.
  const std::string& error() const {
    static const std::string none;
    return has_value() ? none : std::get<1>(state_).text;
  }

 private:
  std::variant<T, Refusal> state_;
};

}  // namespace wire
