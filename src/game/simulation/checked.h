#pragma once

#include <cstddef>

namespace simulation {

// A side, fighter or drone index other than 0 or 1 is a broken invariant: the program ends.
[[noreturn]] void index_out_of_bounds(std::size_t index, std::size_t length);

inline std::size_t checked_side(std::size_t index) {
  if (index > 1) index_out_of_bounds(index, 2);
  return index;
}

template <class Array>
auto& at(Array& array, std::size_t index) {
  if (index >= array.size()) index_out_of_bounds(index, array.size());
  return array[index];
}

}  // namespace simulation
