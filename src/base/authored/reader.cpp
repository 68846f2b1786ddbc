/*
 * Walks a JSON text with one byte offset that the typed reads, the skipping of values and the
 * generic reader share. The scan functions take an offset by reference, so a caller either
 * advances the cursor or passes a copy to look ahead. The container methods work in a loop: each
 * true answer must be followed by reading exactly one value, because the next call expects a
 * separator or a closing bracket. A syntax or type failure throws a Fault with an offset, and line
 * and column are worked out only once it is caught.
 */
#include "base/authored/reader.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "base/text/utf8.h"

namespace authored {

std::string ReadError::text() const {
  return description + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

namespace detail {
namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The shortest text of a double that reads back the same, as the descriptions show numbers.
std::string show_double(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  // A whole value such as 5 prints as "5" and gains ".0", so a message cannot show it as an
  // integer. Text with a point or an exponent stays as it is, and the "n" keeps "inf" and "nan"
  // unchanged.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

void Cursor::skip_ws() {
  while (pos_ < text_.size() && is_ws(text_[pos_])) ++pos_;
}

char Cursor::peek() {
  // Moves the cursor past white space for good, so a fail() right after a peek points at the
  // offending character. A NUL byte in the text also gives '\0'; callers use at_end() to tell the
  // two apart.
  skip_ws();
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

void Cursor::fail(std::string description) const { throw Fault{std::move(description), pos_}; }
void Cursor::fail_at(std::string description, std::size_t at) const { throw Fault{std::move(description), at}; }

// Spends one level of nesting: 128 containers may be open at once and the next one fails. It
// bounds the recursion of the readers, so each success needs a leave() once the container is
// closed. A fault skips leave(), which is harmless as the cursor is then abandoned.
void Cursor::enter() {
  if (budget_ == 0) fail("recursion limit exceeded");
  --budget_;
}

ReadError Cursor::error_at(const Fault& fault) const {
  ReadError error{fault.description, 1, 0};
  const std::size_t end = std::min(fault.at, text_.size());
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (text_[i] == '\n') {
      ++error.line;
      line_start = i + 1;
    }
  }
  // At the end of the text there is no character to point at, so the column is that of the last
  // byte of the line, or 0 when the line is empty.
  error.column = end - line_start + (end < text_.size() ? 1 : 0);
  return error;
}

namespace {

enum class NumberKind { Unsigned, Negative, Fraction };

struct Number {
  NumberKind kind;
  std::uint64_t magnitude = 0;  // for Unsigned and Negative
  bool overflow = false;        // the integer does not fit 64 bits
  std::string_view text;
};

}  // namespace

// Reads a number by the JSON grammar (no plus sign, no leading zeros) from `pos`.
static Number scan_number(const Cursor& c, std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  Number number{NumberKind::Unsigned, 0, false, {}};
  if (pos < text.size() && text[pos] == '-') {
    number.kind = NumberKind::Negative;
    ++pos;
  }
  // Reached by a lone "-" that ends the text; the check must come before text[pos] is read below.
  if (pos >= text.size()) c.fail_at("EOF while parsing a value", pos);
  if (text[pos] == '0') {
    ++pos;
    // After a leading zero only a point, an exponent or the end of the number may follow, so "01"
    // fails at the 1.
    if (pos < text.size() && is_digit(text[pos])) c.fail_at("invalid number", pos);
  } else if (is_digit(text[pos])) {
    while (pos < text.size() && is_digit(text[pos])) {
      const std::uint64_t digit = static_cast<std::uint64_t>(text[pos] - '0');
      // Tests before multiplying, since unsigned arithmetic would wrap silently. With
      // 1844674407370955161 read so far, a digit 5 still fits and gives UINT64_MAX, while a digit
      // 6 sets the flag. Scanning goes on either way so that the whole number is consumed.
      if (number.magnitude > (UINT64_MAX - digit) / 10) number.overflow = true;
      number.magnitude = number.magnitude * 10 + digit;
      ++pos;
    }
  } else {
    c.fail_at("invalid number", pos);
  }
  if (pos < text.size() && text[pos] == '.') {
    number.kind = NumberKind::Fraction;
    ++pos;
    if (pos >= text.size() || !is_digit(text[pos])) c.fail_at("invalid number", pos);
    while (pos < text.size() && is_digit(text[pos])) ++pos;
  }
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    number.kind = NumberKind::Fraction;
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    if (pos >= text.size() || !is_digit(text[pos])) c.fail_at("invalid number", pos);
    while (pos < text.size() && is_digit(text[pos])) ++pos;
  }
  number.text = text.substr(start, pos - start);
  // The wrapped magnitude is meaningless from here on; as a Fraction the number is converted again
  // from its text.
  if (number.overflow) number.kind = NumberKind::Fraction;  // read as a float, like any huge integer
  return number;
}

// The decimal exponent of a number's first significant digit (0 for "5", 2 for "120", -2 for "0.01");
// a number without one (zero) gives the lowest exponent.
static long long leading_exponent(std::string_view text) {
  const std::size_t start = text.front() == '-' ? 1 : 0;
  const std::size_t mark = text.find_first_of("eE");
  const std::string_view digits = text.substr(start, mark == std::string_view::npos ? std::string_view::npos : mark - start);
  const std::size_t point = digits.find('.');
  const std::string_view whole = digits.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : digits.substr(point + 1);
  long long exponent = 0;
  // Leading zeros are not counted, and the digits after the first significant one give the
  // exponent: "120" has size 3 and first 0, hence 2.
  if (const std::size_t first = whole.find_first_not_of('0'); first != std::string_view::npos) {
    exponent = static_cast<long long>(whole.size() - first) - 1;
  } else if (const std::size_t first_fraction = fraction.find_first_not_of('0'); first_fraction != std::string_view::npos) {
    // Zeros after the point push the exponent down: the fraction "01" has its first significant
    // digit at index 1, hence -2.
    exponent = -static_cast<long long>(first_fraction) - 1;
  } else {
    // Half the range leaves room to add a written exponent, even one clamped to a quarter of the
    // range below, without signed overflow.
    return LLONG_MIN / 2;
  }
  if (mark != std::string_view::npos) {
    const char* from = text.data() + mark + 1;
    // from_chars accepts a minus sign but not a plus sign, so the plus is stepped over by hand.
    if (*from == '+') ++from;
    long long written = 0;
    // An exponent too long for 64 bits is clamped to a huge value of its own sign, as only the
    // sign of the sum matters to number_value.
    if (std::from_chars(from, text.data() + text.size(), written).ec != std::errc()) written = *from == '-' ? LLONG_MIN / 4 : LLONG_MAX / 4;
    exponent += written;
  }
  return exponent;
}

static double number_value(const Cursor& c, const Number& number, std::size_t at) {
  double value = 0.0;
  const auto result = std::from_chars(number.text.data(), number.text.data() + number.text.size(), value);
  // from_chars reports the same error for both directions and leaves the value untouched, so the
  // size has to come from the text: "1e400" has exponent 400 and fails, "1e-400" has -400 and
  // becomes zero with its sign kept.
  if (result.ec == std::errc::result_out_of_range) {
    // Too small reads as zero; too large is refused.
    if (leading_exponent(number.text) > 0) c.fail_at("number out of range", at);
    return number.text.front() == '-' ? -0.0 : 0.0;
  }
  return value;
}

// Reads a JSON string whose opening quote is at `pos`, decoding escapes.
static std::string scan_string(const Cursor& c, std::string_view text, std::size_t& pos) {
  std::string out;
  // Steps over the opening quote without checking it; callers must have seen it. On return the
  // offset is just past the closing quote.
  ++pos;
  for (;;) {
    if (pos >= text.size()) c.fail_at("EOF while parsing a string", pos);
    const char ch = text[pos];
    if (ch == '"') {
      ++pos;
      return out;
    }
    // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 text, would
    // otherwise be negative and be refused as control characters.
    if (static_cast<unsigned char>(ch) < 0x20) {
      c.fail_at("control character (\\u0000-\\u001F) found while parsing a string", pos);
    }
    if (ch != '\\') {
      out += ch;
      ++pos;
      continue;
    }
    ++pos;
    if (pos >= text.size()) c.fail_at("EOF while parsing a string", pos);
    const char esc = text[pos++];
    if (const int plain = text::unescape_letter(esc); plain >= 0) {
      out += static_cast<char>(plain);
      continue;
    }
    if (esc != 'u') c.fail_at("invalid escape", pos - 1);
    // Reads exactly four hex digits and leaves the offset after them, so it serves both halves of
    // a surrogate pair.
    auto hex4 = [&]() {
      std::uint32_t value = 0;
      for (int i = 0; i < 4; ++i) {
        if (pos >= text.size()) c.fail_at("EOF while parsing a string", pos);
        const int h = text::hex_digit(text[pos]);
        if (h < 0) c.fail_at("invalid escape", pos);
        value = value * 16 + static_cast<std::uint32_t>(h);
        ++pos;
      }
      return value;
    };
    std::uint32_t cp = hex4();
    if (text::is_low_surrogate(cp)) c.fail_at("lone leading surrogate in hex escape", pos);
    if (text::is_high_surrogate(cp)) {
      if (pos + 1 >= text.size() || text[pos] != '\\' || text[pos + 1] != 'u') {
        c.fail_at("unexpected end of hex escape", pos);
      }
      pos += 2;
      const std::uint32_t low = hex4();
      if (!text::is_low_surrogate(low)) c.fail_at("lone leading surrogate in hex escape", pos);
      cp = text::join_surrogates(cp, low);
    }
    text::append_utf8(out, cp);
  }
}

static void expect_literal(const Cursor& c, std::string_view text, std::size_t& pos, std::string_view word) {
  for (char ch : word) {
    if (pos >= text.size()) c.fail_at("EOF while parsing a value", pos);
    if (text[pos] != ch) c.fail_at("expected ident", pos);
    ++pos;
  }
}

// Scans a scalar with a copy of the offset before naming its type, so a malformed one reports its
// syntax fault rather than a type mismatch. Maps and sequences are named by their bracket alone.
// The final fault points at the start of the value.
void Cursor::fail_type(std::string_view expectation) {
  const char c = peek();
  const std::size_t at = pos_;
  std::string found;
  std::size_t pos = pos_;
  switch (c) {
    case '"': found = "string \"" + scan_string(*this, text_, pos) + "\""; break;
    case '{': found = "map"; break;
    case '[': found = "sequence"; break;
    case 't': expect_literal(*this, text_, pos, "true"); found = "boolean `true`"; break;
    case 'f': expect_literal(*this, text_, pos, "false"); found = "boolean `false`"; break;
    case 'n': expect_literal(*this, text_, pos, "null"); found = "null"; break;
    case '\0':
      if (at_end()) fail("EOF while parsing a value");
      fail("expected value");
    default: {
      if (c != '-' && !is_digit(c)) fail("expected value");
      const Number number = scan_number(*this, text_, pos);
      if (number.kind == NumberKind::Fraction) {
        found = "floating point `" + show_double(number_value(*this, number, at)) + "`";
      } else {
        found = "integer `" + std::string(number.text) + "`";
      }
    }
  }
  fail_at("invalid type: " + found + ", expected " + std::string(expectation), at);
}

std::string Cursor::read_text() {
  if (peek() != '"') fail_type("a string");
  return scan_string(*this, text_, pos_);
}

float Cursor::read_f32() {
  const char c = peek();
  if (c != '-' && !is_digit(c)) fail_type("f32");
  const std::size_t at = pos_;
  const Number number = scan_number(*this, text_, pos_);
  return static_cast<float>(number_value(*this, number, at));
}

// Scans first and judges afterwards, so the message can quote the number. The kind decides, not
// the numeric value: 1.0 and 1e2 are refused as floating point, and so is an integer beyond 64
// bits.
std::uint64_t Cursor::read_unsigned(std::uint64_t max, std::string_view name) {
  const char c = peek();
  if (c != '-' && !is_digit(c)) fail_type(name);
  const std::size_t at = pos_;
  const Number number = scan_number(*this, text_, pos_);
  const std::string expected = std::string(", expected ") + std::string(name);
  switch (number.kind) {
    case NumberKind::Fraction:
      fail_at("invalid type: floating point `" + show_double(number_value(*this, number, at)) + "`" + expected, at);
    case NumberKind::Negative:
      if (number.magnitude == 0) return 0;  // "-0" is the integer zero
      fail_at("invalid value: integer `" + std::string(number.text) + "`" + expected, at);
    case NumberKind::Unsigned:
      if (number.magnitude > max) {
        fail_at("invalid value: integer `" + std::string(number.text) + "`" + expected, at);
      }
      return number.magnitude;
  }
  return 0;
}

bool Cursor::read_bool() {
  const char c = peek();
  // A misspelling such as "trux" falls through to fail_type, where expect_literal raises the fault
  // at the first wrong character.
  if (c == 't' && text_.substr(pos_, 4) == "true") {
    pos_ += 4;
    return true;
  }
  if (c == 'f' && text_.substr(pos_, 5) == "false") {
    pos_ += 5;
    return false;
  }
  fail_type("a boolean");
}

// Skips one well-formed value of any depth without spending the nesting budget.
void Cursor::skip_value() {
  // Holds the opening brackets of the containers not yet closed. This stack replaces recursion, so
  // depth uses heap memory and not the call stack.
  std::vector<char> open;
  for (;;) {
    const char c = peek();
    switch (c) {
      case '"': scan_string(*this, text_, pos_); break;
      case 't': expect_literal(*this, text_, pos_, "true"); break;
      case 'f': expect_literal(*this, text_, pos_, "false"); break;
      case 'n': expect_literal(*this, text_, pos_, "null"); break;
      case '[':
      case '{': {
        ++pos_;
        const char close = c == '[' ? ']' : '}';
        // An empty container is already a complete value, so it is never pushed and goes straight
        // to the closing step.
        if (peek() == close) {
          ++pos_;
          break;
        }
        open.push_back(c);
        if (c == '{') {
          if (peek() != '"') fail(at_end() ? "EOF while parsing an object" : "key must be a string");
          scan_string(*this, text_, pos_);
          if (peek() != ':') fail(at_end() ? "EOF while parsing an object" : "expected `:`");
          ++pos_;
        }
        // Continues the outer loop, past the closing step, since no value is complete yet. For an
        // object the first key and colon are consumed by now.
        continue;  // read the first element
      }
      case '\0':
        if (at_end()) fail("EOF while parsing a value");
        fail("expected value");
      default:
        if (c != '-' && !is_digit(c)) fail("expected value");
        scan_number(*this, text_, pos_);
    }
    // After a complete value: close containers or move to the next element.
    for (;;) {
      if (open.empty()) return;
      const bool object = open.back() == '{';
      const char close = object ? '}' : ']';
      const char next = peek();
      if (next == close) {
        ++pos_;
        open.pop_back();
        // The container just closed is itself a complete value of its parent, so the check
        // repeats: in "[[1]]" both brackets close here before the return.
        continue;
      }
      if (next == ',') {
        ++pos_;
        const char after = peek();
        if (after == close) fail("trailing comma");
        if (object) {
          if (after != '"') fail(at_end() ? "EOF while parsing an object" : "key must be a string");
          scan_string(*this, text_, pos_);
          if (peek() != ':') fail(at_end() ? "EOF while parsing an object" : "expected `:`");
          ++pos_;
        }
        // Leaves only the inner loop; the outer one then reads the value after the comma, or after
        // the key and colon.
        break;
      }
      if (at_end()) fail(object ? "EOF while parsing an object" : "EOF while parsing a list");
      fail(object ? "expected `,` or `}`" : "expected `,` or `]`");
    }
  }
}

// Takes a nesting level that the caller gives back with leave() after the closing bracket.
void Cursor::open(char bracket, std::string_view expectation) {
  if (peek() != bracket) fail_type(expectation);
  enter();
  ++pos_;
}

bool Cursor::next_element(std::size_t index) {
  const char c = peek();
  if (c == ']') {
    ++pos_;
    return false;
  }
  // The first element has no comma before it. A stray one, as in "[,1]", is left for the element's
  // own read to refuse.
  if (index == 0) {
    if (at_end()) fail("EOF while parsing a list");
    return true;
  }
  if (c == ',') {
    ++pos_;
    if (peek() == ']') fail("trailing comma");
    if (at_end()) fail("EOF while parsing a list");
    return true;
  }
  if (at_end()) fail("EOF while parsing a list");
  fail("expected `,` or `]`");
}

void Cursor::close_array() {
  const char c = peek();
  if (c == ']') {
    ++pos_;
    return;
  }
  // One element too many, as in [1,2,3] read into two places, fails at the 3 and not at the comma.
  if (c == ',') {
    ++pos_;
    if (peek() == ']') fail("trailing comma");
    fail("trailing characters");
  }
  if (at_end()) fail("EOF while parsing a list");
  fail("trailing characters");
}

// On true the key and its colon are consumed and the cursor stands before the value, which the
// caller must read or skip before asking again.
bool Cursor::next_key(std::size_t index, std::string& key) {
  char c = peek();
  if (c == '}') {
    ++pos_;
    return false;
  }
  if (index > 0) {
    if (c != ',') fail(at_end() ? "EOF while parsing an object" : "expected `,` or `}`");
    ++pos_;
    c = peek();
    if (c == '}') fail("trailing comma");
  }
  if (c != '"') fail(at_end() ? "EOF while parsing an object" : "key must be a string");
  key = scan_string(*this, text_, pos_);
  if (peek() != ':') fail(at_end() ? "EOF while parsing an object" : "expected `:`");
  ++pos_;
  return true;
}

void Cursor::finish() {
  skip_ws();
  if (!at_end()) fail("trailing characters");
}

void Cursor::read_generic(nlohmann::json& out) {
  const char c = peek();
  const std::size_t at = pos_;
  switch (c) {
    case '"': out = scan_string(*this, text_, pos_); return;
    case 't': expect_literal(*this, text_, pos_, "true"); out = true; return;
    case 'f': expect_literal(*this, text_, pos_, "false"); out = false; return;
    case 'n': expect_literal(*this, text_, pos_, "null"); out = nullptr; return;
    case '[': {
      enter();
      ++pos_;
      out = nlohmann::json::array();
      for (std::size_t i = 0; next_element(i); ++i) {
        nlohmann::json element;
        read_generic(element);
        out.push_back(std::move(element));
      }
      leave();
      return;
    }
    case '{': {
      enter();
      ++pos_;
      out = nlohmann::json::object();
      std::string key;
      // The reference from out[key] stays valid during the recursion, because nothing is added to
      // this object until the value is complete.
      for (std::size_t i = 0; next_key(i, key); ++i) read_generic(out[key]);
      leave();
      return;
    }
    case '\0':
      if (at_end()) fail("EOF while parsing a value");
      fail("expected value");
    default: {
      if (c != '-' && !is_digit(c)) fail("expected value");
      const Number number = scan_number(*this, text_, pos_);
      switch (number.kind) {
        case NumberKind::Unsigned: out = number.magnitude; return;
        case NumberKind::Negative:
          // Allows a magnitude of 2^63, one more than INT64_MAX, because INT64_MIN has it.
          // Subtracting from zero in unsigned arithmetic avoids signed overflow: 5 becomes 2^64 -
          // 5, which converts to -5. Larger magnitudes become doubles.
          if (number.magnitude <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
            out = static_cast<std::int64_t>(0 - number.magnitude);
            return;
          }
          out = number_value(*this, number, at);
          return;
        case NumberKind::Fraction: out = number_value(*this, number, at); return;
      }
    }
  }
}

}  // namespace detail

Parsed<nlohmann::json> read_value(std::string_view text) {
  detail::Cursor c(text);
  Parsed<nlohmann::json> result;
  try {
    nlohmann::json value;
    c.read_generic(value);
    // Must pass before the value is stored, so a text with trailing characters yields an error and
    // no value.
    c.finish();
    result.value = std::move(value);
  } catch (const detail::Fault& fault) {
    result.error = c.error_at(fault);
  }
  return result;
}

}  // namespace authored
