#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/ecs/entity.h"

namespace ecs {

// Names a system (by its function) or a system set (by an enumerator or an empty set type), so that
// ordering constraints can refer to either.
struct Label {
  enum class Kind : std::uint8_t { None, Function, Enum, Type };
  Kind kind = Kind::None;
  std::uint32_t type = 0;
  std::uint64_t value = 0;

  constexpr Label() = default;
  template <class R, class... A>
  Label(R (*fn)(A...)) : kind(Kind::Function), value(reinterpret_cast<std::uintptr_t>(fn)) {}
  template <class E>
    requires std::is_enum_v<E>
  Label(E e) : kind(Kind::Enum), type(type_index<E>()), value(static_cast<std::uint64_t>(e)) {}

  // A label for a type: a lambda system or an empty set struct.
  template <class T>
  static Label of_type() {
    Label l;
    l.kind = Kind::Type;
    l.type = type_index<T>();
    return l;
  }
  bool operator==(const Label&) const = default;
};

}  // namespace ecs
