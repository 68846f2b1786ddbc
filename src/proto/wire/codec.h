#pragma once

// The one mapping between records and JSON. Each record type gets a `wire::Table` specialisation: its
// shape, its name for refusal texts and its fields in declaration order (key, codec, presence rule,
// when the writer leaves it out). The same table drives the direct writer (keys in declaration order),
// the sorted writer (keys in ascending byte order: the exact text of the record's document tree), the
// tree builder and the reader of both the text path and the tree path, so the four cannot drift apart.
// Defaults are the record's own default member values.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "proto/wire/enums.h"
#include "proto/wire/fixed_point.h"
#include "proto/wire/result.h"
#include "proto/wire/text.h"
#include "proto/wire/value.h"

namespace wire {

// ---------------------------------------------------------------------------------------------------
// Reading context and refusal texts

struct ReadContext {
  // Inside a kind-tagged message the fields are read from the message's held-back entries, which changes
  // two details: an enumeration also accepts {"word":{}}, and a surplus array element is reported as
  // "N elements in sequence" rather than "fewer elements in array".
  bool tagged = false;
  // The input tree is the reader's own temporary (a freshly parsed datagram): a field holding any JSON
  // value may take its subtree instead of copying it.
  bool owns_input = false;
  std::string error;
};

// How the refused value is named in "invalid type" and "invalid value" texts ("integer `7`", "map").
std::string describe_found(const Value& found);

// Each sets the refusal text and returns false, so readers can `return invalid_type(...)`.
bool refuse(ReadContext& ctx, std::string text);
bool invalid_type(ReadContext& ctx, const Value& found, std::string_view expected);
bool invalid_value(ReadContext& ctx, const Value& found, std::string_view expected);
bool invalid_length(ReadContext& ctx, std::size_t length, std::string_view expected);
bool missing_field(ReadContext& ctx, std::string_view key);
bool duplicate_field(ReadContext& ctx, std::string_view key);
bool unknown_variant(ReadContext& ctx, std::string_view received, std::span<const std::string_view> words);
// An array with `total` elements where only `expected` are taken.
bool too_many_elements(ReadContext& ctx, std::size_t total, std::size_t expected);

// Reads an enumeration value by its word; `index` receives the word's position.
bool read_enum_index(const Value& in, std::span<const std::string_view> words, std::size_t& index, ReadContext& ctx);

// The value of a JSON number as a 32-bit float (an infinity when out of the float range).
float narrow_to_float(double value);

enum class KeyOrder : std::uint8_t { Declared, Sorted };

// ---------------------------------------------------------------------------------------------------
// Codecs of the value forms. Each has `type`, `write<KeyOrder>`, `to_value`, `read` and `same` (equal as
// written, which the left-out rules compare against the record's default).

template <class T>
constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
  if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
  if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
  if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
  if constexpr (std::is_same_v<T, std::int8_t>) return "i8";
  if constexpr (std::is_same_v<T, std::int16_t>) return "i16";
  if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
  if constexpr (std::is_same_v<T, std::int64_t>) return "i64";
}

// A JSON integer within T's range; fractions and exponents are refused even when whole.
template <class T>
bool read_integer(const Value& in, T& out, ReadContext& ctx) {
  switch (in.kind()) {
    case Value::Kind::Unsigned: {
      const std::uint64_t u = in.as_unsigned();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        return invalid_value(ctx, in, integer_name<T>());
      }
      out = static_cast<T>(u);
      return true;
    }
    case Value::Kind::Signed: {
      const std::int64_t i = in.as_signed();
      if constexpr (std::is_signed_v<T>) {
        if (i >= static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
          out = static_cast<T>(i);
          return true;
        }
      }
      return invalid_value(ctx, in, integer_name<T>());
    }
    default: return invalid_type(ctx, in, integer_name<T>());
  }
}

// The longest text a formatted scalar takes ("-9223372036854775808", "false").
inline constexpr std::size_t SCALAR_TEXT = 24;

template <class T>
struct Integer {
  using type = T;
  // Formats into a buffer of at least SCALAR_TEXT bytes and returns the end: the writers gather a
  // field's key and number, or a point's three numbers, into one append.
  static char* format(char* p, T v) { return std::to_chars(p, p + SCALAR_TEXT, v).ptr; }
  template <KeyOrder>
  static void write(std::string& out, T v) {
    if constexpr (std::is_signed_v<T>) {
      append_signed(out, v);
    } else {
      append_unsigned(out, v);
    }
  }
  static Value to_value(T v) {
    if constexpr (std::is_signed_v<T>) {
      return Value::signed_integer(v);
    } else {
      return Value::unsigned_integer(v);
    }
  }
  static bool read(const Value& in, T& out, ReadContext& ctx) { return read_integer(in, out, ctx); }
  static bool same(T a, T b) { return a == b; }
};

using U8 = Integer<std::uint8_t>;
using U16 = Integer<std::uint16_t>;
using U32 = Integer<std::uint32_t>;
using U64 = Integer<std::uint64_t>;
using I8 = Integer<std::int8_t>;
using I32 = Integer<std::int32_t>;

struct Float32 {
  using type = float;
  template <KeyOrder>
  static void write(std::string& out, float v) {
    append_float32(out, v);
  }
  static Value to_value(float v) { return Value::number32(v); }
  static bool read(const Value& in, float& out, ReadContext& ctx) {
    switch (in.kind()) {
      case Value::Kind::Unsigned:
      case Value::Kind::Signed:
      case Value::Kind::Float: out = narrow_to_float(in.as_double()); return true;
      default: return invalid_type(ctx, in, "f32");
    }
  }
  static bool same(float a, float b) { return a == b || (a != a && b != b); }
};

struct Bool {
  using type = bool;
  static char* format(char* p, bool v) {
    const std::string_view text = v ? "true" : "false";
    return std::copy(text.begin(), text.end(), p);
  }
  template <KeyOrder>
  static void write(std::string& out, bool v) {
    out += v ? "true" : "false";
  }
  static Value to_value(bool v) { return Value::boolean(v); }
  static bool read(const Value& in, bool& out, ReadContext& ctx) {
    if (in.kind() != Value::Kind::Bool) return invalid_type(ctx, in, "a boolean");
    out = in.as_bool();
    return true;
  }
  static bool same(bool a, bool b) { return a == b; }
};

struct Text {
  using type = std::string;
  template <KeyOrder>
  static void write(std::string& out, const std::string& v) {
    append_string(out, v);
  }
  static Value to_value(const std::string& v) { return Value::string(v); }
  static bool read(const Value& in, std::string& out, ReadContext& ctx) {
    if (!in.is_string()) return invalid_type(ctx, in, "a string");
    out = in.as_string();
    return true;
  }
  static bool same(const std::string& a, const std::string& b) { return a == b; }
};

// An enumeration value, travelling as its word.
template <class E>
struct Enum {
  using type = E;
  template <KeyOrder>
  static void write(std::string& out, E v) {
    out += '"';
    out += word(v);
    out += '"';
  }
  static Value to_value(E v) { return Value::string(std::string(word(v))); }
  static bool read(const Value& in, E& out, ReadContext& ctx) {
    std::size_t index = 0;
    if (!read_enum_index(in, words<E>(), index, ctx)) return false;
    out = static_cast<E>(index);
    return true;
  }
  static bool same(E a, E b) { return a == b; }
};

// The angle in [-π, π) that a heading is wrapped into before it is scaled.
float wrap_pi(float angle);

// A simulation float travelling as a fixed-point integer of type Int: × Scale, rounded half away from
// zero, saturated to [Lo, Hi]. Reading takes any integer within Int's range and divides by Scale.
template <class Int, int Scale, long long Lo = std::numeric_limits<Int>::min(),
          long long Hi = std::numeric_limits<Int>::max(), bool WrapPi = false>
struct Fixed {
  using type = float;
  static Int encode(float v) {
    if constexpr (WrapPi) v = wrap_pi(v);
    return to_fixed<Int>(v, Scale, Lo, Hi);
  }
  template <KeyOrder O>
  static void write(std::string& out, float v) {
    Integer<Int>::template write<O>(out, encode(v));
  }
  static Value to_value(float v) { return Integer<Int>::to_value(encode(v)); }
  static bool read(const Value& in, float& out, ReadContext& ctx) {
    Int fixed{};
    if (!read_integer(in, fixed, ctx)) return false;
    out = from_fixed(fixed, Scale);
    return true;
  }
  static bool same(float a, float b) { return encode(a) == encode(b); }
  static char* format(char* p, float v) { return Integer<Int>::format(p, encode(v)); }
};

template <std::size_t N>
std::string array_of_length() {
  return "an array of length " + std::to_string(N);
}

// A JSON array of exactly N elements.
template <class C, std::size_t N>
struct FixedArray {
  using type = std::array<typename C::type, N>;
  template <KeyOrder O>
  static void write(std::string& out, const type& v) {
    if constexpr (requires(char* p, typename C::type e) { C::format(p, e); }) {
      char text[N * (SCALAR_TEXT + 1) + 2];
      out.append(text, format(text, v));
    } else {
      out += '[';
      for (std::size_t i = 0; i < N; ++i) {
        if (i != 0) out += ',';
        C::template write<O>(out, v[i]);
      }
      out += ']';
    }
  }
  static char* format(char* p, const type& v)
    requires requires(char* q, typename C::type e) { C::format(q, e); }
  {
    *p++ = '[';
    for (std::size_t i = 0; i < N; ++i) {
      if (i != 0) *p++ = ',';
      p = C::format(p, v[i]);
    }
    *p++ = ']';
    return p;
  }
  static Value to_value(const type& v) {
    Array elements;
    elements.reserve(N);
    for (const auto& e : v) elements.push_back(C::to_value(e));
    return Value::array(std::move(elements));
  }
  static bool read(const Value& in, type& out, ReadContext& ctx) {
    if (!in.is_array()) return invalid_type(ctx, in, array_of_length<N>());
    const Array& elements = in.as_array();
    for (std::size_t i = 0; i < N; ++i) {
      if (i >= elements.size()) return invalid_length(ctx, i, array_of_length<N>());
      if (!C::read(elements[i], out[i], ctx)) return false;
    }
    if (elements.size() > N) return too_many_elements(ctx, elements.size(), N);
    return true;
  }
  static bool same(const type& a, const type& b) {
    for (std::size_t i = 0; i < N; ++i) {
      if (!C::same(a[i], b[i])) return false;
    }
    return true;
  }
};

// A JSON array of any length.
template <class C>
struct List {
  using type = std::vector<typename C::type>;
  template <KeyOrder O>
  static void write(std::string& out, const type& v) {
    out += '[';
    bool first = true;
    for (const auto& e : v) {
      if (!first) out += ',';
      first = false;
      C::template write<O>(out, e);
    }
    out += ']';
  }
  static Value to_value(const type& v) {
    Array elements;
    elements.reserve(v.size());
    for (const auto& e : v) elements.push_back(C::to_value(e));
    return Value::array(std::move(elements));
  }
  static bool read(const Value& in, type& out, ReadContext& ctx) {
    if (!in.is_array()) return invalid_type(ctx, in, "a sequence");
    const Array& elements = in.as_array();
    out.clear();
    out.resize(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (!C::read(elements[i], out[i], ctx)) return false;
    }
    return true;
  }
  static bool same(const type& a, const type& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!C::same(a[i], b[i])) return false;
    }
    return true;
  }
};

// A value or its absence: null when absent; a null or (by the field's presence rule) a missing key reads
// as absent.
template <class C>
struct Optional {
  using type = std::optional<typename C::type>;
  template <KeyOrder O>
  static void write(std::string& out, const type& v) {
    if (v) {
      C::template write<O>(out, *v);
    } else {
      out += "null";
    }
  }
  static Value to_value(const type& v) { return v ? C::to_value(*v) : Value(); }
  static bool read(const Value& in, type& out, ReadContext& ctx) {
    if (in.is_null()) {
      out.reset();
      return true;
    }
    out.emplace();
    return C::read(in, *out, ctx);
  }
  static bool same(const type& a, const type& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || C::same(*a, *b);
  }
};

// Any JSON value, held as a document tree and written out unchanged.
struct Any {
  using type = Value;
  template <KeyOrder>
  static void write(std::string& out, const Value& v) {
    append_document(out, v);
  }
  static Value to_value(const Value& v) { return v; }
  static bool read(const Value& in, Value& out, ReadContext& ctx) {
    if (ctx.owns_input) {
      out = std::move(const_cast<Value&>(in));  // the tree is not const: see ReadContext::owns_input
    } else {
      out = in;
    }
    out.make_document();
    return true;
  }
  static bool same(const Value& a, const Value& b) { return a == b; }
};

// ---------------------------------------------------------------------------------------------------
// Record tables

enum class Shape : std::uint8_t {
  Struct,         // an object, or an array by position: "struct Name"
  StructVariant,  // the fields of a tagged message's variant: "struct variant Family::Name" (named bare)
  TupleStruct,    // always an array of exactly its length: "tuple struct Name"
};

enum class Presence : std::uint8_t {
  Required,   // a missing key refuses the record
  Defaulted,  // a missing key reads as the record's default member value (absence for an Optional)
};

enum class Emit : std::uint8_t {
  Always,
  UnlessDefault,  // left out when the value is written the same as the record's default
};

template <auto Member, class C>
struct Field {
  using codec = C;
  static constexpr auto member = Member;
  std::string_view key;
  Presence presence;
  Emit emit;
};

template <auto M, class C>
constexpr Field<M, C> required(std::string_view key) {
  return {key, Presence::Required, Emit::Always};
}
template <auto M, class C>
constexpr Field<M, C> defaulted(std::string_view key, Emit emit = Emit::Always) {
  return {key, Presence::Defaulted, emit};
}
// A field left out by the writer when at its default (zero, false, empty, none, or the record's default).
template <auto M, class C>
constexpr Field<M, C> omitted_when_default(std::string_view key) {
  return {key, Presence::Defaulted, Emit::UnlessDefault};
}
// An element of a tuple record.
template <auto M, class C>
constexpr Field<M, C> element() {
  return {"", Presence::Required, Emit::Always};
}

// Specialised for every record: `shape`, `name` and the tuple `fields`.
template <class R>
struct Table;

template <class R>
using FieldsOf = std::remove_cvref_t<decltype(Table<R>::fields)>;
template <class R>
inline constexpr std::size_t FIELD_COUNT = std::tuple_size_v<FieldsOf<R>>;

template <class R>
const R& record_defaults() {
  static const R defaults{};
  return defaults;
}

// A variant record is named after the family that reads it (`family`), so one record may serve in
// several families and each refusal still names the family of the message.
template <class R>
std::string record_description(std::string_view family = {}) {
  switch (Table<R>::shape) {
    case Shape::Struct: return "struct " + std::string(Table<R>::name);
    case Shape::StructVariant: return "struct variant " + std::string(family) + "::" + std::string(Table<R>::name);
    case Shape::TupleStruct: return "tuple struct " + std::string(Table<R>::name);
  }
  return {};
}

template <class R>
std::string record_length_description(std::string_view family = {}) {
  const std::size_t n = FIELD_COUNT<R>;
  return record_description<R>(family) + " with " + std::to_string(n) + (n == 1 ? " element" : " elements");
}

// The record's keys with their field positions, sorted by key bytes: the tree's member order.
template <class R>
constexpr auto make_sorted_keys() {
  std::array<std::pair<std::string_view, std::size_t>, FIELD_COUNT<R>> keys{};
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((keys[I] = {std::get<I>(Table<R>::fields).key, I}), ...);
  }(std::make_index_sequence<FIELD_COUNT<R>>{});
  std::sort(keys.begin(), keys.end());
  return keys;
}
template <class R>
inline constexpr auto SORTED_KEYS = make_sorted_keys<R>();

// A key of at most 8 bytes packed left-aligned into an integer (the keys of the frequent records are
// one to three letters): integer order is then the keys' byte order, and with the length beside it
// equal pairs mean equal keys.
constexpr std::uint64_t pack_key(std::string_view key) {
  if (key.empty() || key.size() > 8) return 0;
  std::uint64_t packed = 0;
  for (const char ch : key) packed = (packed << 8) | static_cast<unsigned char>(ch);
  return packed << (8 * (8 - key.size()));
}

struct PackedKey {
  std::uint64_t packed;
  std::size_t length;
  std::size_t field;
  constexpr bool before(std::uint64_t p, std::size_t n) const { return packed < p || (packed == p && length < n); }
  constexpr bool matches(std::uint64_t p, std::size_t n) const { return packed == p && length == n; }
};

template <class R>
constexpr auto make_packed_keys() {
  std::array<PackedKey, FIELD_COUNT<R>> keys{};
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((keys[I] = {pack_key(std::get<I>(Table<R>::fields).key), std::get<I>(Table<R>::fields).key.size(), I}), ...);
  }(std::make_index_sequence<FIELD_COUNT<R>>{});
  std::sort(keys.begin(), keys.end(), [](const PackedKey& a, const PackedKey& b) { return a.before(b.packed, b.length); });
  return keys;
}
template <class R>
inline constexpr auto PACKED_KEYS = make_packed_keys<R>();

// The field position of a key, or -1.
template <class R>
int field_index(std::string_view key) {
  if (key.size() <= 8) {
    const std::uint64_t packed = pack_key(key);
    const auto& keys = PACKED_KEYS<R>;
    std::size_t low = 0;
    std::size_t high = keys.size();
    while (low < high) {
      const std::size_t mid = (low + high) / 2;
      if (keys[mid].before(packed, key.size())) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    if (low < keys.size() && keys[low].matches(packed, key.size())) return static_cast<int>(keys[low].field);
    return -1;
  }
  const auto& keys = SORTED_KEYS<R>;
  const auto it = std::lower_bound(keys.begin(), keys.end(), key,
                                   [](const auto& entry, std::string_view k) { return entry.first < k; });
  if (it == keys.end() || it->first != key) return -1;
  return static_cast<int>(it->second);
}

template <class R, std::size_t I>
bool read_field(const Value& in, R& record, ReadContext& ctx) {
  using F = std::tuple_element_t<I, FieldsOf<R>>;
  return F::codec::read(in, record.*(F::member), ctx);
}

template <class R>
inline constexpr auto FIELD_READERS = []<std::size_t... I>(std::index_sequence<I...>) {
  return std::array<bool (*)(const Value&, R&, ReadContext&), sizeof...(I)>{&read_field<R, I>...};
}(std::make_index_sequence<FIELD_COUNT<R>>{});

template <class R>
inline constexpr auto FIELD_KEYS = []<std::size_t... I>(std::index_sequence<I...>) {
  return std::array<std::string_view, sizeof...(I)>{std::get<I>(Table<R>::fields).key...};
}(std::make_index_sequence<FIELD_COUNT<R>>{});

template <class R>
inline constexpr auto FIELD_REQUIRED = []<std::size_t... I>(std::index_sequence<I...>) {
  return std::array<bool, sizeof...(I)>{(std::get<I>(Table<R>::fields).presence == Presence::Required)...};
}(std::make_index_sequence<FIELD_COUNT<R>>{});

// Reads a record's fields from an object's members in the order met: unknown keys are skipped, a field
// given twice is refused, then the first missing required field in declaration order is refused.
template <class R>
bool read_record_members(const Members& members, R& out, ReadContext& ctx) {
  static_assert(FIELD_COUNT<R> <= 64);
  std::uint64_t seen = 0;
  for (const Member& m : members) {
    const int i = field_index<R>(m.key);
    if (i < 0) continue;
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (seen & bit) return duplicate_field(ctx, m.key);
    seen |= bit;
    if (!FIELD_READERS<R>[i](m.value, out, ctx)) return false;
  }
  for (std::size_t i = 0; i < FIELD_COUNT<R>; ++i) {
    if (FIELD_REQUIRED<R>[i] && !(seen & (std::uint64_t{1} << i))) return missing_field(ctx, FIELD_KEYS<R>[i]);
  }
  return true;
}

// Reads a record from the elements of an array from `offset` on, by position in declaration order.
// `family` names the family of a variant record.
template <class R>
bool read_record_elements(const Array& elements, std::size_t offset, R& out, ReadContext& ctx,
                          std::string_view family = {}) {
  const std::size_t count = elements.size() - offset;
  for (std::size_t i = 0; i < FIELD_COUNT<R>; ++i) {
    if (i >= count) {
      if (FIELD_REQUIRED<R>[i]) return invalid_length(ctx, i, record_length_description<R>(family));
      continue;
    }
    if (!FIELD_READERS<R>[i](elements[offset + i], out, ctx)) return false;
  }
  if (count > FIELD_COUNT<R>) return too_many_elements(ctx, count, FIELD_COUNT<R>);
  return true;
}

// Reads a record into `out`, which holds the record's defaults.
template <class R>
bool read_record(const Value& in, R& out, ReadContext& ctx) {
  if (Table<R>::shape != Shape::TupleStruct && in.is_object()) return read_record_members(in.members(), out, ctx);
  if (in.is_array()) return read_record_elements(in.as_array(), 0, out, ctx);
  return invalid_type(ctx, in, record_description<R>());
}

// Writes one field unless its left-out rule holds. A tag entry (`tag_key`, `tag_word`) not yet written
// goes in before the first key that sorts after it, so a tagged record's sorted text stays sorted.
struct TagEntry {
  std::string_view key;
  std::string_view word;
};

inline void write_tag(std::string& out, const TagEntry& tag, bool& first) {
  append_key(out, tag.key, !first);
  first = false;
  out += '"';
  out += tag.word;
  out += '"';
}

template <KeyOrder O, class R, std::size_t I>
void write_field(std::string& out, const R& record, bool& first, const TagEntry* tag, bool& tag_written) {
  using F = std::tuple_element_t<I, FieldsOf<R>>;
  constexpr const auto& field = std::get<I>(Table<R>::fields);
  if (tag != nullptr && !tag_written && field.key > tag->key) {
    write_tag(out, *tag, first);
    tag_written = true;
  }
  const auto& value = record.*(F::member);
  if (field.emit == Emit::UnlessDefault && F::codec::same(value, record_defaults<R>().*(F::member))) return;
  constexpr bool keyed = Table<R>::shape != Shape::TupleStruct;
  if constexpr (requires(char* p) { F::codec::format(p, value); }) {
    // A short key and a formatted scalar or point go out in one append.
    char text[64 + 4 * (SCALAR_TEXT + 1) + 2];
    char* p = text;
    if (!first) *p++ = ',';
    if constexpr (keyed) {
      static_assert(field.key.size() <= 60);
      *p++ = '"';
      p = std::copy(field.key.begin(), field.key.end(), p);
      *p++ = '"';
      *p++ = ':';
    }
    first = false;
    out.append(text, F::codec::format(p, value));
    return;
  }
  if constexpr (keyed) {
    append_key(out, field.key, !first);
  } else if (!first) {
    out += ',';
  }
  first = false;
  F::codec::template write<O>(out, value);
}

template <KeyOrder O, class R>
void write_record_fields(std::string& out, const R& record, bool& first, const TagEntry* tag = nullptr) {
  bool tag_written = false;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    if constexpr (O == KeyOrder::Declared) {
      (write_field<O, R, I>(out, record, first, nullptr, tag_written), ...);
    } else {
      (write_field<O, R, SORTED_KEYS<R>[I].second>(out, record, first, tag, tag_written), ...);
    }
  }(std::make_index_sequence<FIELD_COUNT<R>>{});
  if (tag != nullptr && O == KeyOrder::Sorted && !tag_written) write_tag(out, *tag, first);
}

template <KeyOrder O, class R>
void write_record(std::string& out, const R& record) {
  constexpr bool tuple = Table<R>::shape == Shape::TupleStruct;
  out += tuple ? '[' : '{';
  bool first = true;
  write_record_fields<O>(out, record, first);
  out += tuple ? ']' : '}';
}

// The record's members in ascending key order, left-out fields missing (or its elements, for a tuple).
template <class R>
void record_members(const R& record, Members& members) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          constexpr std::size_t index = SORTED_KEYS<R>[I].second;
          using F = std::tuple_element_t<index, FieldsOf<R>>;
          constexpr const auto& field = std::get<index>(Table<R>::fields);
          const auto& value = record.*(F::member);
          if (field.emit == Emit::UnlessDefault && F::codec::same(value, record_defaults<R>().*(F::member))) return;
          members.push_back(Member{std::string(field.key), F::codec::to_value(value)});
        }(),
        ...);
  }(std::make_index_sequence<FIELD_COUNT<R>>{});
}

template <class R>
Value record_to_value(const R& record) {
  if constexpr (Table<R>::shape == Shape::TupleStruct) {
    Array elements;
    elements.reserve(FIELD_COUNT<R>);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (elements.push_back(std::tuple_element_t<I, FieldsOf<R>>::codec::to_value(
           record.*(std::tuple_element_t<I, FieldsOf<R>>::member))),
       ...);
    }(std::make_index_sequence<FIELD_COUNT<R>>{});
    return Value::array(std::move(elements));
  } else {
    Value object = Value::object();
    object.members().reserve(FIELD_COUNT<R>);
    record_members(record, object.members());
    return object;
  }
}

template <class R>
bool same_record(const R& a, const R& b) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (std::tuple_element_t<I, FieldsOf<R>>::codec::same(a.*(std::tuple_element_t<I, FieldsOf<R>>::member),
                                                                b.*(std::tuple_element_t<I, FieldsOf<R>>::member)) &&
            ...);
  }(std::make_index_sequence<FIELD_COUNT<R>>{});
}

// A nested record.
template <class R>
struct Record {
  using type = R;
  template <KeyOrder O>
  static void write(std::string& out, const R& v) {
    write_record<O>(out, v);
  }
  static Value to_value(const R& v) { return record_to_value(v); }
  static bool read(const Value& in, R& out, ReadContext& ctx) {
    R fresh{};
    if (!read_record(in, fresh, ctx)) return false;
    out = std::move(fresh);
    return true;
  }
  static bool same(const R& a, const R& b) { return same_record(a, b); }
};

// ---------------------------------------------------------------------------------------------------
// Kind-tagged messages. A family names `type` (a std::variant of its variant records in declaration
// order), `name`, its tag key `tag` and the tag `words` of the variants in the same order.

template <class F>
struct Tagged {
  using type = typename F::type;
  static constexpr std::size_t COUNT = std::variant_size_v<type>;

  template <KeyOrder O>
  static void write(std::string& out, const type& v) {
    std::visit(
        [&](const auto& variant) {
          const TagEntry tag{F::tag, F::words[v.index()]};
          out += '{';
          bool first = true;
          if constexpr (O == KeyOrder::Declared) {
            write_tag(out, tag, first);
            write_record_fields<O>(out, variant, first);
          } else {
            write_record_fields<O>(out, variant, first, &tag);
          }
          out += '}';
        },
        v);
  }

  static Value to_value(const type& v) {
    Value object = std::visit([](const auto& variant) { return record_to_value(variant); }, v);
    object.set(std::string(F::tag), Value::string(std::string(F::words[v.index()])));
    return object;
  }

  static bool identify(const Value& tag, std::size_t& index, ReadContext& ctx) {
    if (!tag.is_string()) return invalid_type(ctx, tag, "variant identifier");
    for (std::size_t i = 0; i < COUNT; ++i) {
      if (F::words[i] == tag.as_string()) {
        index = i;
        return true;
      }
    }
    return unknown_variant(ctx, tag.as_string(), F::words);
  }

  template <std::size_t I>
  static bool read_variant(const Value& in, type& out, ReadContext& ctx) {
    std::variant_alternative_t<I, type> variant{};
    const bool ok = in.is_object() ? read_record_members(in.members(), variant, ctx)
                                   : read_record_elements(in.as_array(), 1, variant, ctx, F::name);
    if (ok) out.template emplace<I>(std::move(variant));
    return ok;
  }

  static bool read_body(const Value& in, type& out, ReadContext& ctx) {
    std::size_t index = 0;
    if (in.is_object()) {
      bool found = false;
      for (const Member& m : in.members()) {
        if (m.key != F::tag) continue;
        if (found) return duplicate_field(ctx, F::tag);
        found = true;
        if (!identify(m.value, index, ctx)) return false;
      }
      if (!found) return missing_field(ctx, F::tag);
    } else if (in.is_array()) {
      if (in.as_array().empty()) return missing_field(ctx, F::tag);
      if (!identify(in.as_array().front(), index, ctx)) return false;
    } else {
      return invalid_type(ctx, in, "internally tagged enum " + std::string(F::name));
    }
    // The variant's reader, picked by index from a table built at compile time.
    using Reader = bool (*)(const Value&, type&, ReadContext&);
    static constexpr auto READERS = []<std::size_t... I>(std::index_sequence<I...>) {
      return std::array<Reader, COUNT>{&read_variant<I>...};
    }(std::make_index_sequence<COUNT>{});
    return READERS[index](in, out, ctx);
  }

  static bool read(const Value& in, type& out, ReadContext& ctx) {
    const bool outer = ctx.tagged;
    ctx.tagged = true;
    const bool ok = read_body(in, out, ctx);
    ctx.tagged = outer;
    return ok;
  }

  static bool same(const type& a, const type& b) { return to_value(a) == to_value(b); }
};

// ---------------------------------------------------------------------------------------------------
// Entry points over a codec

template <class C>
std::string write_text(const typename C::type& value, KeyOrder order = KeyOrder::Declared) {
  std::string out;
  out.reserve(128);
  if (order == KeyOrder::Declared) {
    C::template write<KeyOrder::Declared>(out, value);
  } else {
    C::template write<KeyOrder::Sorted>(out, value);
  }
  return out;
}

template <class C>
Result<typename C::type> read_value(const Value& in, bool tagged = false, bool owns_input = false) {
  ReadContext ctx;
  ctx.tagged = tagged;
  ctx.owns_input = owns_input;
  try {
    typename C::type out{};
    if (!C::read(in, out, ctx)) return Refusal{std::move(ctx.error)};
    return out;
  } catch (const std::bad_alloc&) {
    return Refusal{"out of memory"};  // readers never throw past their boundary
  }
}

// The text path: one datagram, its keys given twice refused.
template <class C>
Result<typename C::type> read_text(std::string_view text) {
  Result<Value> parsed = parse_text(text);
  if (!parsed) return Refusal{parsed.error()};
  return read_value<C>(*parsed, false, /*owns_input=*/true);
}

}  // namespace wire
