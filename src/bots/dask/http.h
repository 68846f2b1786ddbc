#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bots/dask/endpoint.h"

// The client's own HTTP/1.1 exchange with the decision service: one POST per fresh connection, the reply
// head and body read under fixed limits. Every failure is one of the fixed failure texts, so no reply, however
// long, malformed or slow, can crash the server, allocate without bound or hold the worker past its deadline.
namespace dask {

inline constexpr std::size_t HEAD_LIMIT = 16384;
inline constexpr std::size_t BODY_LIMIT = 65536;
inline constexpr std::size_t CHUNK_LINE_LIMIT = 128;
inline constexpr std::size_t READ_SIZE = 4096;

// A failure of the exchange: one of the fixed texts, or an operation with the system's text.
struct Failure {
  std::string text;
  bool operator==(const Failure&) const = default;
};

// Appends at most READ_SIZE bytes to the buffer: how many (0 at the end of the stream), or a failure text.
using ReadMore = std::function<std::variant<std::size_t, Failure>(std::string& buffer)>;

struct ReplyHead {
  std::uint32_t status = 0;
  std::optional<std::uint64_t> content_length;  // saturated at the largest value: beyond any limit
  bool chunked = false;
};

struct Reply {
  std::uint32_t status = 0;
  std::string body;
};

// The head's text without its terminator.
std::variant<ReplyHead, Failure> parse_head(std::string_view head);
// Reads until the head's terminator; on success the buffer keeps the bytes after it.
std::variant<ReplyHead, Failure> read_head(const ReadMore& read_more, std::string& buffer);
// The chunked body, starting with the buffered bytes; stops at the size-0 line without reading on.
std::variant<std::string, Failure> read_chunked(const ReadMore& read_more, std::string& buffer);
// The body by the head's framing: chunked, by length, or to the end of the stream.
std::variant<std::string, Failure> read_body(const ReadMore& read_more, const ReplyHead& head, std::string& buffer);

// The request exactly as it goes on the wire (the secret inside: never log it).
std::string request_bytes(const Endpoint& endpoint, std::string_view secret, std::string_view body);

// "timeout" for an expired socket time-out, else "<operation>: <system text>".
std::string io_error_text(std::string_view operation, int error);

struct ExchangeLimits {
  std::chrono::milliseconds connect_timeout{300};
  std::chrono::milliseconds operation_timeout{1500};
  std::chrono::steady_clock::time_point deadline;  // of the whole exchange; reads and writes stop there
};

// One POST on a fresh connection to the first loopback candidate that accepts it.
std::variant<Reply, Failure> post(const Endpoint& endpoint, std::string_view secret, std::string_view body,
                                  const ExchangeLimits& limits);

}  // namespace dask
