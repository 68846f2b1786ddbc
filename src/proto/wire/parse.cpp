// The JSON reader of the wire: a strict RFC 8259 parser written for datagram sizes. It keeps integers,
// negative integers and floats apart, keeps every repeated key in the order met (the text path refuses
// fields given twice), validates UTF-8, and limits nesting. A general-purpose JSON library tokenises
// several times slower than the snapshot budget allows; the fuzz targets hold this reader to
// nlohmann's on every input.
#include <charconv>
#include <cstdint>
#include <cstring>

#include "base/text/utf8.h"
#include "proto/wire/text.h"
#include "proto/wire/value.h"

namespace wire {

namespace {

// Arrays and objects may nest this deep; one more level is refused.
constexpr int MAX_DEPTH = 127;

// Whether any of eight bytes ends a plain run of string text: a quotation mark, a reverse solidus, a
// control character or a byte of a multi-byte sequence. Padding fields run to hundreds of bytes, so
// strings are scanned a word at a time.
bool word_ends_run(std::uint64_t word) {
  constexpr std::uint64_t ONES = 0x0101010101010101ULL;
  constexpr std::uint64_t HIGHS = 0x8080808080808080ULL;
  const auto zero_byte = [](std::uint64_t v) { return (v - ONES) & ~v & HIGHS; };
  const std::uint64_t quote = zero_byte(word ^ (ONES * '"'));
  const std::uint64_t solidus = zero_byte(word ^ (ONES * '\\'));
  // Bytes below 0x20 (high bit clear) borrow when 0x20 is taken from them.
  const std::uint64_t control = (word - ONES * 0x20) & ~word & HIGHS;
  return ((quote | solidus | control) != 0) || (word & HIGHS) != 0;
}

}  // namespace

class TextParser {
 public:
  explicit TextParser(std::string_view text) : p_(text.data()), begin_(text.data()), end_(text.data() + text.size()) {}

  Result<Value> run() {
    Value root;
    skip_space();
    if (!parse_value(root, 0)) return Refusal{std::move(error_)};
    skip_space();
    if (p_ != end_) return Refusal{"trailing characters"};
    return root;
  }

 private:
  const char* p_;
  const char* begin_;
  const char* end_;
  std::string error_;
  std::vector<Member>& member_stack_ = scratch_members();
  std::vector<Value>& element_stack_ = scratch_elements();

  // Each thread keeps its scratch stacks between datagrams, so they stop allocating after the first.
  static std::vector<Member>& scratch_members() {
    thread_local std::vector<Member> stack;
    stack.clear();
    return stack;
  }
  static std::vector<Value>& scratch_elements() {
    thread_local std::vector<Value> stack;
    stack.clear();
    return stack;
  }

  // `out` is a fresh null value: a scalar needs only its kind and its bits.
  static Value::Storage& set_scalar(Value& out, Value::Kind kind) {
    out.kind_ = kind;
    return out.data_;
  }

  bool fail(std::string_view what) {
    error_ = std::string(what) + " at byte " + std::to_string(p_ - begin_);
    return false;
  }

  void skip_space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) {
      return fail("invalid literal");
    }
    p_ += word.size();
    return true;
  }

  bool parse_value(Value& out, int depth) {
    if (p_ == end_) return fail("EOF while parsing a value");
    switch (*p_) {
      case '{': return parse_object(out, depth + 1);
      case '[': return parse_array(out, depth + 1);
      case '"': return parse_string(out.become_string());
      case 't':
        set_scalar(out, Value::Kind::Bool).b = true;
        return literal("true");
      case 'f':
        set_scalar(out, Value::Kind::Bool).b = false;
        return literal("false");
      case 'n':
        return literal("null");
      default:
        if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return parse_number(out);
        return fail("expected value");
    }
  }

  // Parses the value of stack[slot] (through `part`). A scalar goes straight into the slot; an array or
  // object is built aside, since building it pushes onto the same stack and may move the slot.
  template <class Entry, class Part>
  bool parse_element(std::vector<Entry>& stack, std::size_t slot, Part part, int depth) {
    if (p_ != end_ && (*p_ == '{' || *p_ == '[')) {
      Value nested;
      if (!parse_value(nested, depth)) return false;
      part_of(stack[slot], part) = std::move(nested);
      return true;
    }
    return parse_value(part_of(stack[slot], part), depth);
  }
  static Value& part_of(Member& m, Value Member::*part) { return m.*part; }
  static Value& part_of(Value& v, int) { return v; }

  bool parse_object(Value& out, int depth) {
    if (depth > MAX_DEPTH) {
      error_ = "recursion limit exceeded";
      return false;
    }
    ++p_;
    Members& members = out.become_object();
    skip_space();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      out.document_ = true;
      return true;
    }
    // Members gather on the parser's stack, so each object gets one allocation of its exact size.
    const std::size_t base = member_stack_.size();
    while (true) {
      skip_space();
      if (p_ == end_ || *p_ != '"') return fail("expected object key");
      const std::size_t slot = member_stack_.size();
      if (!parse_string(member_stack_.emplace_back().key)) return false;
      skip_space();
      if (p_ == end_ || *p_ != ':') return fail("expected `:`");
      ++p_;
      skip_space();
      if (!parse_element(member_stack_, slot, &Member::value, depth)) return false;
      skip_space();
      if (p_ == end_) return fail("EOF while parsing an object");
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ == '}') {
        ++p_;
        members.reserve(member_stack_.size() - base);
        bool document = true;
        for (std::size_t i = base; i < member_stack_.size(); ++i) {
          Member& m = member_stack_[i];
          document = document && m.value.in_document_form() && (i == base || members.back().key < m.key);
          members.push_back(std::move(m));
        }
        out.document_ = document;
        member_stack_.resize(base);
        return true;
      }
      return fail("expected `,` or `}`");
    }
  }

  bool parse_array(Value& out, int depth) {
    if (depth > MAX_DEPTH) {
      error_ = "recursion limit exceeded";
      return false;
    }
    ++p_;
    Array& elements = out.become_array();
    skip_space();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      out.document_ = true;
      return true;
    }
    const std::size_t base = element_stack_.size();
    while (true) {
      skip_space();
      const std::size_t slot = element_stack_.size();
      element_stack_.emplace_back();
      if (!parse_element(element_stack_, slot, 0, depth)) return false;
      skip_space();
      if (p_ == end_) return fail("EOF while parsing a list");
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ == ']') {
        ++p_;
        elements.reserve(element_stack_.size() - base);
        bool document = true;
        for (std::size_t i = base; i < element_stack_.size(); ++i) {
          document = document && element_stack_[i].in_document_form();
          elements.push_back(std::move(element_stack_[i]));
        }
        out.document_ = document;
        element_stack_.resize(base);
        return true;
      }
      return fail("expected `,` or `]`");
    }
  }

  bool parse_number(Value& out) {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_) return fail("invalid number");
    // The integer part is accumulated while it is scanned: up to 19 digits cannot overflow.
    std::uint64_t magnitude = 0;
    const char* digits = p_;
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') magnitude = magnitude * 10 + static_cast<unsigned>(*p_++ - '0');
    } else {
      return fail("invalid number");
    }
    const bool short_integer = p_ - digits <= 19;
    bool integer = true;
    if (p_ != end_ && *p_ == '.') {
      integer = false;
      ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') return fail("invalid number");
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    bool negative_exponent = false;
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      integer = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) negative_exponent = *p_++ == '-';
      if (p_ == end_ || *p_ < '0' || *p_ > '9') return fail("invalid number");
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (integer && short_integer) {
      if (!negative) {
        set_scalar(out, Value::Kind::Unsigned).u = magnitude;
        return true;
      }
      if (magnitude == 0) {
        set_scalar(out, Value::Kind::Unsigned).u = 0;  // "-0"
        return true;
      }
      if (magnitude <= std::uint64_t{1} << 63) {
        set_scalar(out, Value::Kind::Signed).i = static_cast<std::int64_t>(0 - magnitude);
        return true;
      }
    }
    if (integer) {
      // Integers beyond 64 bits fall through to a float, as other JSON readers do.
      if (negative) {
        std::int64_t i = 0;
        if (std::from_chars(start, p_, i).ec == std::errc()) {
          if (i >= 0) {
            set_scalar(out, Value::Kind::Unsigned).u = static_cast<std::uint64_t>(i);  // "-0"
          } else {
            set_scalar(out, Value::Kind::Signed).i = i;
          }
          return true;
        }
      } else {
        std::uint64_t u = 0;
        if (std::from_chars(start, p_, u).ec == std::errc()) {
          set_scalar(out, Value::Kind::Unsigned).u = u;
          return true;
        }
      }
    }
    double f = 0.0;
    const auto result = std::from_chars(start, p_, f);
    if (result.ec == std::errc::result_out_of_range) {
      // Too small to represent reads as zero; too large has no value.
      if (!negative_exponent) return fail("number out of range");
      f = *start == '-' ? -0.0 : 0.0;
    } else if (result.ec != std::errc() || result.ptr != p_) {
      return fail("invalid number");
    }
    set_scalar(out, Value::Kind::Float).f = f;
    return true;
  }

  bool parse_hex4(unsigned& code) {
    if (end_ - p_ < 4) return fail("EOF while parsing a string");
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = text::hex_digit(p_[i]);
      if (digit < 0) return fail("invalid escape");
      code = code * 16 + static_cast<unsigned>(digit);
    }
    p_ += 4;
    return true;
  }

  bool parse_string(std::string& out) {
    ++p_;  // the opening quotation mark
    while (true) {
      const char* run = p_;
      while (end_ - p_ >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p_, 8);
        if (word_ends_run(word)) break;
        p_ += 8;
      }
      while (p_ != end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++p_;
      }
      out.append(run, static_cast<std::size_t>(p_ - run));
      if (p_ == end_) return fail("EOF while parsing a string");
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return fail("control character in string");
      if (c >= 0x80) {
        const std::size_t length = text::utf8_sequence_length({p_, static_cast<std::size_t>(end_ - p_)});
        if (length == 0) return fail("invalid UTF-8");
        out.append(p_, length);
        p_ += length;
        continue;
      }
      ++p_;  // the reverse solidus
      if (p_ == end_) return fail("EOF while parsing a string");
      const char letter = *p_++;
      if (const int plain = text::unescape_letter(letter); plain >= 0) {
        out += static_cast<char>(plain);
        continue;
      }
      if (letter != 'u') {
        --p_;
        return fail("invalid escape");
      }
      unsigned code = 0;
      if (!parse_hex4(code)) return false;
      if (text::is_low_surrogate(code)) return fail("lone trailing surrogate");
      if (text::is_high_surrogate(code)) {
        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return fail("lone leading surrogate");
        p_ += 2;
        unsigned low = 0;
        if (!parse_hex4(low)) return false;
        if (!text::is_low_surrogate(low)) return fail("invalid surrogate pair");
        code = text::join_surrogates(code, low);
      }
      text::append_utf8(out, code);
    }
  }
};

namespace {

Result<Value> parse(std::string_view text, std::size_t max_bytes) {
  if (text.size() > max_bytes) {
    return Refusal{"datagram of " + std::to_string(text.size()) + " bytes is too long"};
  }
  try {
    return TextParser(text).run();
  } catch (const std::exception&) {
    return Refusal{"out of memory"};
  }
}

}  // namespace

Result<Value> parse_text(std::string_view text, std::size_t max_bytes) { return parse(text, max_bytes); }

Result<Value> parse_document(std::string_view text, std::size_t max_bytes) {
  Result<Value> parsed = parse(text, max_bytes);
  if (parsed) parsed->make_document();
  return parsed;
}

}  // namespace wire
