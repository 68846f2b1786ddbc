#pragma once

// The one reader of the authored documents: maps a JSON text onto fixed records, by key (object
// form) or by position (array form). Unknown keys are skipped at any depth, every declared field is
// required unless it has a default, a repeated key fails, and only white space may follow the root
// value. A failure is a value carrying one line of description and the line and column it met.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace authored {

struct ReadError {
  std::string description;
  std::size_t line = 0;
  std::size_t column = 0;

  // "<description> at line L column C"
  std::string text() const;
};

template <class T>
struct Parsed {
  std::optional<T> value;
  ReadError error;

  explicit operator bool() const { return value.has_value(); }
};

// One declared field of a record: its key, its member and whether an absent key reads as the
// member's default.
template <class R, class M>
struct Field {
  std::string_view key;
  M R::*member;
  bool defaulted = false;
};

template <class R, class M>
constexpr Field<R, M> field(std::string_view key, M R::*member) {
  return {key, member, false};
}
template <class R, class M>
constexpr Field<R, M> field_or_empty(std::string_view key, M R::*member) {
  return {key, member, true};
}

// Specialised for each record type with `NAME` ("struct X") and `FIELDS` (a tuple of Field).
template <class R>
struct Record;

namespace detail {

// The fault raised inside the reader; caught at the top and returned as a value.
struct Fault {
  std::string description;
  std::size_t at;
};

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  void skip_ws();
  bool at_end() const { return pos_ >= text_.size(); }
  char peek();  // after white space; '\0' at the end
  std::size_t pos() const { return pos_; }
  void advance() { ++pos_; }

  [[noreturn]] void fail(std::string description) const;
  [[noreturn]] void fail_at(std::string description, std::size_t at) const;
  // "invalid type: <what is here>, expected <expectation>"
  [[noreturn]] void fail_type(std::string_view expectation);

  void enter();
  void leave() { ++budget_; }

  std::string read_text();
  float read_f32();
  std::uint64_t read_unsigned(std::uint64_t max, std::string_view name);
  bool read_bool();
  void skip_value();

  // Sequence handling shared by lists, fixed arrays and records in array form.
  void open(char bracket, std::string_view expectation);
  // Before element `index`: true when another element follows, false at the closing bracket.
  bool next_element(std::size_t index);
  void close_array();  // after the last expected element: only "]" may follow

  // Object handling: call after '{' was consumed. Returns false at '}'.
  bool next_key(std::size_t index, std::string& key);

  void finish();  // only white space may remain
  void read_generic(nlohmann::json& out);

  ReadError error_at(const Fault& fault) const;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int budget_ = 128;
};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};

template <class T>
void read_into(Cursor& c, T& out);

template <class R, class Fields, std::size_t... Is>
bool read_field_by_index(Cursor& c, R& record, const Fields& fields, std::size_t index,
                         std::index_sequence<Is...>) {
  return ((index == Is ? (read_into(c, record.*(std::get<Is>(fields).member)), true) : false) || ...);
}

template <class R>
void read_record(Cursor& c, R& record) {
  constexpr auto& fields = Record<R>::FIELDS;
  constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
  constexpr auto indices = std::make_index_sequence<count>{};
  const char first = c.peek();
  if (first == '{') {
    c.enter();
    c.advance();
    std::array<bool, count> seen{};
    std::string key;
    for (std::size_t n = 0; c.next_key(n, key); ++n) {
      std::size_t index = count;
      std::apply([&](const auto&... f) {
        std::size_t i = 0;
        ((index == count && f.key == key ? (index = i) : 0, ++i), ...);
      }, fields);
      if (index == count) {
        c.skip_value();
      } else if (seen[index]) {
        c.fail("duplicate field `" + key + "`");
      } else {
        seen[index] = true;
        read_field_by_index(c, record, fields, index, indices);
      }
    }
    c.leave();
    std::size_t i = 0;
    std::apply([&](const auto&... f) {
      ((!seen[i] && !f.defaulted ? c.fail("missing field `" + std::string(f.key) + "`") : void(), ++i), ...);
    }, fields);
  } else if (first == '[') {
    c.open('[', Record<R>::NAME);
    std::size_t i = 0;
    bool ended = false;
    std::apply([&](const auto&... f) {
      auto one = [&](const auto& fd) {
        if (!ended && !c.next_element(i)) ended = true;
        if (ended) {
          if (!fd.defaulted) {
            c.fail("invalid length " + std::to_string(i) + ", expected " + std::string(Record<R>::NAME) +
                   " with " + std::to_string(count) + " elements");
          }
        } else {
          read_into(c, record.*(fd.member));
        }
        ++i;
      };
      (one(f), ...);
    }, fields);
    if (!ended) c.close_array();
    c.leave();
  } else {
    c.fail_type(Record<R>::NAME);
  }
}

template <class T>
void read_into(Cursor& c, T& out) {
  if constexpr (std::is_same_v<T, std::string>) {
    out = c.read_text();
  } else if constexpr (std::is_same_v<T, float>) {
    out = c.read_f32();
  } else if constexpr (std::is_same_v<T, bool>) {
    out = c.read_bool();
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    out = static_cast<std::uint32_t>(c.read_unsigned(UINT32_MAX, "u32"));
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    out = c.read_unsigned(UINT64_MAX, "u64");
  } else if constexpr (IsArray<T>::value) {
    constexpr std::size_t n = std::tuple_size_v<T>;
    const std::string expectation = "an array of length " + std::to_string(n);
    c.open('[', expectation);
    for (std::size_t i = 0; i < n; ++i) {
      if (!c.next_element(i)) c.fail("invalid length " + std::to_string(i) + ", expected " + expectation);
      read_into(c, out[i]);
    }
    c.close_array();
    c.leave();
  } else if constexpr (IsVector<T>::value) {
    c.open('[', "a sequence");
    out.clear();
    for (std::size_t i = 0; c.next_element(i); ++i) read_into(c, out.emplace_back());
    c.leave();
  } else {
    read_record(c, out);
  }
}

}  // namespace detail

// Reads the whole `text` as one value of record type R.
template <class R>
Parsed<R> read(std::string_view text) {
  detail::Cursor c(text);
  Parsed<R> result;
  try {
    R record{};
    detail::read_into(c, record);
    c.finish();
    result.value = std::move(record);
  } catch (const detail::Fault& fault) {
    result.error = c.error_at(fault);
  }
  return result;
}

// Reads the whole `text` as one generic JSON value by the same syntax rules (white space, one
// value, the nesting budget). A repeated key keeps its last value.
Parsed<nlohmann::json> read_value(std::string_view text);

}  // namespace authored
