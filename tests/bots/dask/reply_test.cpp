/*
 * Tests the reading of HTTP replies without a socket. A source function stands in for the
 * connection and hands out a fixed text in small pieces, so heads, chunk lines and bodies arrive
 * split at arbitrary places. The head reader and the body reader work on one shared buffer, and
 * results are folded into a single string so that a table can hold bodies and failures alike.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "bots/dask/http.h"

namespace {

using dask::Failure;

// Feeds the text in pieces of at most `piece` bytes, then the end of the stream.
dask::ReadMore source(std::string text, std::size_t piece = 7) {
  // The position lives behind a shared pointer, so copies of the returned function go on from the
  // same place instead of starting over.
  auto at = std::make_shared<std::size_t>(0);
  return [text, piece, at](std::string& buffer) -> std::variant<std::size_t, Failure> {
    // At the end of the text n becomes 0, which is how a reader is told that the stream has ended.
    const std::size_t n = std::min(piece, text.size() - *at);
    buffer.append(text, *at, n);
    *at += n;
    return n;
  };
}

std::variant<std::string, Failure> body_of(const std::string& reply) {
  // Reading the head can pull in the first bytes of the body. They stay in this buffer, so
  // read_body must get the same one.
  std::string buffer;
  auto read = source(reply);
  auto head = dask::read_head(read, buffer);
  if (auto* f = std::get_if<Failure>(&head)) return *f;
  return dask::read_body(read, std::get<dask::ReplyHead>(head), buffer);
}

// The "ok:" prefix keeps a body from being mistaken for a failure with the same text.
std::string failure_of(const std::variant<std::string, Failure>& r) {
  const auto* f = std::get_if<Failure>(&r);
  return f ? f->text : "ok:" + std::get<std::string>(r);
}

TEST(ReplyHead, StatusAndFraming) {
  struct Case {
    const char* head;
    std::uint32_t status;
    bool chunked;
    std::optional<std::uint64_t> length;
    const char* failure;
  };
  // Header names ignore case, and the last Content-Length wins (7, then 9, gives 9). The reply is
  // chunked only if the last coding named is chunked, so a later gzip line undoes it. A length too
  // large for 64 bits becomes the maximum instead of wrapping, while a negative one or one with
  // trailing text is refused. A line without a colon is skipped.
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 5", 200, false, 5, ""},
      {"HTTP/1.1 +204", 204, false, std::nullopt, ""},
      {"HTTP/1.1 200\r\ncontent-LENGTH:  +7 \r\nContent-Length: 9", 200, false, 9, ""},
      {"HTTP/1.1 200\r\nTransfer-Encoding: gzip, Chunked\r\nContent-Length: 5", 200, true, 5, ""},
      {"HTTP/1.1 200\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: gzip", 200, false, std::nullopt, ""},
      {"HTTP/1.1 200\r\nno colon here\r\nX: y", 200, false, std::nullopt, ""},
      {"HTTP/1.1 200\r\nContent-Length: 99999999999999999999999", 200, false, UINT64_MAX, ""},
      {"HTTP/1.1\r\n", 0, false, std::nullopt, "bad response"},
      {"HTTP/1.1 65536", 0, false, std::nullopt, "bad response"},
      {"HTTP/1.1 2x0", 0, false, std::nullopt, "bad response"},
      {"HTTP/1.1 200\r\nContent-Length: -5", 0, false, std::nullopt, "bad response"},
      {"HTTP/1.1 200\r\nContent-Length: 5 5", 0, false, std::nullopt, "bad response"},
  };
  for (const Case& c : cases) {
    const auto r = dask::parse_head(c.head);
    // An empty failure text marks a head that must parse.
    if (*c.failure) {
      ASSERT_TRUE(std::holds_alternative<Failure>(r)) << c.head;
      EXPECT_EQ(std::get<Failure>(r).text, c.failure);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<dask::ReplyHead>(r)) << c.head;
    const auto& h = std::get<dask::ReplyHead>(r);
    EXPECT_EQ(h.status, c.status) << c.head;
    EXPECT_EQ(h.chunked, c.chunked) << c.head;
    EXPECT_EQ(h.content_length, c.length) << c.head;
  }
}

TEST(ReplyBody, FramingAndLimits) {
  // Exactly the largest body allowed; the table tries it and one byte more, both with a stated
  // length and up to the end of the stream.
  const std::string max_body(65536, 'x');
  struct Case {
    std::string reply;
    std::string expected;
  };
  // Chunked framing takes precedence over Content-Length, and the stream may end right after the
  // zero chunk's line. Chunk sizes are hexadecimal: A is 10 bytes, and 10001 is 65537, one over
  // the cap. Sixteen f digits still fit 64 bits and fail by the cap, while 1 followed by sixteen
  // zeros does not fit and is a bad chunk. The length 18446744073709551621 is 2^64 + 5 and would
  // wrap to 5, matching "hello".
  const Case cases[] = {
      {"HTTP/1.1 200\r\nContent-Length: 5\r\n\r\nhello world", "ok:hello"},
      {"HTTP/1.1 200\r\nContent-Length: 5\r\n\r\nhel", "short body"},
      {"HTTP/1.1 200\r\nContent-Length: 65536\r\n\r\n" + max_body, "ok:" + max_body},
      {"HTTP/1.1 200\r\nContent-Length: 65537\r\n\r\n", "body too large"},
      // A length beyond 64 bits is refused by the cap, never wrapped to something small.
      {"HTTP/1.1 200\r\nContent-Length: 18446744073709551621\r\n\r\nhello", "body too large"},
      {"HTTP/1.1 200\r\n\r\n" + max_body, "ok:" + max_body},
      {"HTTP/1.1 200\r\n\r\n" + max_body + "y", "body too large"},
      {"HTTP/1.1 200\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n", "ok:abc"},
      {"HTTP/1.1 200\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nhello\r\n0\r\n", "ok:hello"},
      {"HTTP/1.1 200\r\nTransfer-Encoding: chunked\r\n\r\n+2\r\nab\r\nA\r\n0123456789\r\n0\r\n", "ok:ab0123456789"},
      {"HTTP/1.1 200\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhelloXX", "bad chunk"},
      {"HTTP/1.1 200\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "bad chunk"},
      {"HTTP/1.1 200\r\nTransfer-Encoding: chunked\r\n\r\n\r\n", "bad chunk"},
      {"HTTP/1.1 200\r\nTransfer-Encoding: chunked\r\n\r\n-\r\n", "bad chunk"},
      {"HTTP/1.1 200\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(129, '1'), "bad chunk"},
      {"HTTP/1.1 200\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000000\r\n", "bad chunk"},
      // Sizes near 2^64 would wrap a plain sum of body and size below the cap.
      {"HTTP/1.1 200\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\nffffffffffffffff\r\n", "body too large"},
      {"HTTP/1.1 200\r\nTransfer-Encoding: chunked\r\n\r\n10001\r\n", "body too large"},
      {"HTTP/1.1 200\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", "short body"},
      {"HTTP/1.1 200\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n", "short body"},
      {"HTTP/1.1 200\r\nContent-Length: 1\r\n", "bad response"},
      {"HTTP/1.1 200\r\nX: " + std::string(16400, 'a') + "\r\n\r\n", "bad response"},
  };
  // The message shows just the start of the reply, as some run to 64 KiB.
  for (const Case& c : cases) EXPECT_EQ(failure_of(body_of(c.reply)), c.expected) << c.reply.substr(0, 80);
}

TEST(IoErrors, TimeoutsAreNamedPlainly) {
  // EAGAIN is what a blocking socket reports when its time-out runs out, so it gets the plain word
  // without the operation's name; other errors keep that name as a prefix.
  EXPECT_EQ(dask::io_error_text("read", EAGAIN), "timeout");
  EXPECT_EQ(dask::io_error_text("write", EPIPE).rfind("write: ", 0), 0u);
}

}  // namespace
