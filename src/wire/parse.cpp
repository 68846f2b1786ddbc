// The only translation unit that sees nlohmann's parser: its SAX interface tokenises a datagram into
// our own tree, which keeps integers, negative integers and floats apart and every repeated key.
#include <cstring>
#include <nlohmann/json.hpp>

#include "wire/text.h"
#include "wire/value.h"

namespace wire {

namespace {

// Arrays and objects may nest this deep; one more level is refused.
constexpr std::size_t MAX_DEPTH = 127;

struct TreeBuilder {
  std::vector<Value> open;        // the arrays and objects not yet closed, innermost last
  std::vector<std::string> keys;  // the pending key of each open object, innermost last
  Value root;
  bool complete = false;  // the top-level value has ended
  bool too_deep = false;

  bool put(Value v) {
    if (open.empty()) {
      root = std::move(v);
      complete = true;
      return true;
    }
    Value& top = open.back();
    if (top.is_array()) {
      top.as_array().push_back(std::move(v));
    } else {
      top.members().push_back(Member{std::move(keys.back()), std::move(v)});
    }
    return true;
  }

  bool null() { return put(Value()); }
  bool boolean(bool b) { return put(Value::boolean(b)); }
  bool number_integer(std::int64_t i) { return put(Value::signed_integer(i)); }
  bool number_unsigned(std::uint64_t u) { return put(Value::unsigned_integer(u)); }
  bool number_float(double f, const std::string&) { return put(Value::number(f)); }
  bool string(std::string& s) { return put(Value::string(std::move(s))); }
  bool binary(nlohmann::json::binary_t&) { return false; }

  bool open_container(Value container) {
    if (open.size() >= MAX_DEPTH) {
      too_deep = true;
      return false;
    }
    open.push_back(std::move(container));
    return true;
  }
  bool start_object(std::size_t) {
    if (!open_container(Value::object())) return false;
    keys.emplace_back();
    return true;
  }
  bool key(std::string& k) {
    keys.back() = std::move(k);
    return true;
  }
  bool end_object() {
    Value closed = std::move(open.back());
    open.pop_back();
    keys.pop_back();
    return put(std::move(closed));
  }
  bool start_array(std::size_t) { return open_container(Value::array()); }
  bool end_array() {
    Value closed = std::move(open.back());
    open.pop_back();
    return put(std::move(closed));
  }

  std::size_t error_position = 0;
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
    error_position = position;
    return false;
  }
};

Result<Value> parse(std::string_view text) {
  if (text.size() > MAX_DATAGRAM_BYTES) {
    return Refusal{"datagram of " + std::to_string(text.size()) + " bytes is too long"};
  }
  // nlohmann stops at a NUL byte as if the input ended there; no valid text holds one.
  if (const void* nul = std::memchr(text.data(), 0, text.size())) {
    return Refusal{"invalid JSON: NUL byte at byte " +
                   std::to_string(static_cast<const char*>(nul) - text.data())};
  }
  TreeBuilder builder;
  try {
    const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                              /*strict=*/true, /*ignore_comments=*/false);
    if (ok) return std::move(builder.root);
  } catch (const std::exception&) {
    return Refusal{"invalid JSON"};
  }
  if (builder.too_deep) return Refusal{"recursion limit exceeded"};
  if (builder.complete) return Refusal{"trailing characters"};
  return Refusal{"invalid JSON at byte " + std::to_string(builder.error_position)};
}

}  // namespace

Result<Value> parse_text(std::string_view text) { return parse(text); }

Result<Value> parse_document(std::string_view text) {
  Result<Value> parsed = parse(text);
  if (parsed) parsed->make_document();
  return parsed;
}

}  // namespace wire
