/*
 * Carries out one POST over a plain socket and returns the status and body, or a failure text.
 * post connects, sends the bytes from request_bytes, then hands a reading callback to read_head
 * and read_body, which know nothing of sockets. One buffer runs through both: what read_head took
 * in beyond the head is the start of the body. Waits for sending and receiving are cut by the
 * operation time-out and by the exchange's deadline, while each connection attempt has a time-out
 * of its own.
 */
#include "bots/dask/http.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <vector>

namespace dask {

namespace {

constexpr std::string_view HEAD_END = "\r\n\r\n";
constexpr std::string_view LINE_END = "\r\n";
constexpr std::size_t MAX_SEND = 2147483647;

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Folds ASCII letters only, so header names compare the same under any locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

int digit_value(char c, unsigned base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A number with one optional leading "+" in the base. Too large for 64 bits: `overflow` is set and the value
// saturates, so callers refuse it by their limit instead of wrapping around below it.
std::optional<std::uint64_t> parse_number(std::string_view text, unsigned base, bool& overflow) {
  overflow = false;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const int d = digit_value(c, base);
    if (d < 0) return std::nullopt;
    // Tests by division before multiplying, so the product itself never wraps. In base 10, with
    // 1844674407370955161 read so far, a further 5 still fits and a 6 overflows. Once saturated,
    // value takes this branch for each later digit, while a character that is no digit still makes
    // the whole text invalid.
    if (value > (UINT64_MAX - static_cast<std::uint64_t>(d)) / base) {
      overflow = true;
      value = UINT64_MAX;
    } else if (!overflow) {
      value = value * base + static_cast<std::uint64_t>(d);
    }
  }
  return value;
}

// Reads until the buffer holds at least `want` bytes; "short body" at the end of the stream.
std::optional<Failure> fill_to(const ReadMore& read_more, std::string& buffer, std::size_t want) {
  // Bytes already buffered count first, so no read happens when they suffice. The last read may
  // bring more than was wanted; the surplus stays in the buffer for the caller.
  while (buffer.size() < want) {
    auto got = read_more(buffer);
    if (auto* failure = std::get_if<Failure>(&got)) return *failure;
    if (std::get<std::size_t>(got) == 0) return Failure{"short body"};
  }
  return std::nullopt;
}

}  // namespace

std::variant<ReplyHead, Failure> parse_head(std::string_view head) {
  ReplyHead out;
  std::size_t line_start = 0;
  bool first = true;
  // The "<=" lets an empty head through once, so it fails as a status line without a code instead
  // of passing as a reply with status 0. After the last line line_start lies beyond the size and
  // the loop ends.
  while (line_start <= head.size()) {
    const std::size_t end = std::min(head.find(LINE_END, line_start), head.size());
    const std::string_view line = head.substr(line_start, end - line_start);
    line_start = end + LINE_END.size();
    if (first) {
      first = false;
      std::size_t i = 0;
      auto next_word = [&]() {
        while (i < line.size() && space(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !space(line[i])) ++i;
        return line.substr(start, i - start);
      };
      // The protocol word is skipped without being compared; "HTTP/1.1 200 OK" yields 200 from the
      // second word. If there is no second word, parse_number gets empty text and the reply is
      // refused.
      next_word();
      bool overflow = false;
      const auto code = parse_number(next_word(), 10, overflow);
      if (!code || overflow || *code > 65535) return Failure{"bad response"};
      out.status = static_cast<std::uint32_t>(*code);
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = trim(line.substr(0, colon));
    const std::string_view value = trim(line.substr(colon + 1));
    if (same_name(name, "content-length")) {
      // This overflow flag is left unread because the saturated length exceeds BODY_LIMIT:
      // read_body then answers "body too large", whereas a length that is not a number is a "bad
      // response" here.
      bool overflow = false;
      const auto length = parse_number(value, 10, overflow);
      if (!length) return Failure{"bad response"};
      out.content_length = *length;
    } else if (same_name(name, "transfer-encoding")) {
      std::string folded(value);
      std::transform(folded.begin(), folded.end(), folded.begin(), lower);
      // A substring search on the folded value, so "gzip, Chunked" counts as chunked too.
      out.chunked = folded.find("chunked") != std::string::npos;
    }
  }
  return out;
}

std::variant<ReplyHead, Failure> read_head(const ReadMore& read_more, std::string& buffer) {
  for (;;) {
    // Searches from the start after each read, since the terminator may be split between two
    // reads.
    const std::size_t at = buffer.find(HEAD_END);
    if (at != std::string::npos) {
      // The position needs its own test: a buffer of exactly 16384 bytes still allows one more
      // read of up to 4096, so a terminator can turn up beyond the limit.
      if (at > HEAD_LIMIT) return Failure{"bad response"};
      // Parsing must come before the erase, as the head is only a view into the buffer. ReplyHead
      // holds plain values and outlives it.
      auto head = parse_head(std::string_view(buffer).substr(0, at));
      buffer.erase(0, at + HEAD_END.size());
      return head;
    }
    if (buffer.size() > HEAD_LIMIT) return Failure{"bad response"};
    auto got = read_more(buffer);
    if (auto* failure = std::get_if<Failure>(&got)) return *failure;
    if (std::get<std::size_t>(got) == 0) return Failure{"bad response"};
  }
}

// At the top of each pass the buffer begins with a chunk's size line; the erase at the end of the
// pass restores that.
std::variant<std::string, Failure> read_chunked(const ReadMore& read_more, std::string& buffer) {
  std::string body;
  for (;;) {
    std::size_t line_end = buffer.find(LINE_END);
    while (line_end == std::string::npos) {
      // Tested before each further read, so a size line that never ends cannot keep the buffer
      // growing.
      if (buffer.size() > CHUNK_LINE_LIMIT) return Failure{"bad chunk"};
      auto got = read_more(buffer);
      if (auto* failure = std::get_if<Failure>(&got)) return *failure;
      if (std::get<std::size_t>(got) == 0) return Failure{"short body"};
      line_end = buffer.find(LINE_END);
    }
    std::string_view line = std::string_view(buffer).substr(0, line_end);
    // Drops a chunk extension: "1a;name=x" is read as hexadecimal 1a, which is 26 bytes.
    line = trim(line.substr(0, line.find(';')));
    bool overflow = false;
    const auto size = parse_number(line, 16, overflow);
    if (!size || overflow) return Failure{"bad chunk"};
    // Trailer lines may stay unread because the connection is not used for a second exchange.
    if (*size == 0) return body;
    // Compared as what is left under the limit: a size near 2^64 cannot wrap the sum below it.
    if (*size > BODY_LIMIT - body.size()) return Failure{"body too large"};
    // For "4\r\nabcd\r\n" line_end is 1, data_at 3 and data_end 7, and 9 bytes must be buffered.
    // From here on only these offsets may be used: fill_to can reallocate the buffer, which would
    // leave the line view dangling.
    const std::size_t data_at = line_end + LINE_END.size();
    const std::size_t data_end = data_at + static_cast<std::size_t>(*size);
    if (auto failure = fill_to(read_more, buffer, data_end + LINE_END.size())) return *failure;
    if (std::string_view(buffer).substr(data_end, LINE_END.size()) != LINE_END) return Failure{"bad chunk"};
    body.append(buffer, data_at, static_cast<std::size_t>(*size));
    buffer.erase(0, data_end + LINE_END.size());
  }
}

std::variant<std::string, Failure> read_body(const ReadMore& read_more, const ReplyHead& head, std::string& buffer) {
  // Chunked framing wins when the head also carries a length.
  if (head.chunked) return read_chunked(read_more, buffer);
  if (head.content_length) {
    if (*head.content_length > BODY_LIMIT) return Failure{"body too large"};
    const auto length = static_cast<std::size_t>(*head.content_length);
    if (auto failure = fill_to(read_more, buffer, length)) return *failure;
    // Cuts off bytes that arrived after the announced length.
    buffer.resize(length);
    return std::move(buffer);
  }
  for (;;) {
    // A body of exactly 65536 bytes passes if the next read reports the end. Here the end of the
    // stream completes the body, while under the other two framings it means a short one.
    if (buffer.size() > BODY_LIMIT) return Failure{"body too large"};
    auto got = read_more(buffer);
    if (auto* failure = std::get_if<Failure>(&got)) return *failure;
    if (std::get<std::size_t>(got) == 0) return std::move(buffer);
  }
}

std::string request_bytes(const Endpoint& endpoint, std::string_view secret, std::string_view body) {
  std::string out;
  out.reserve(160 + endpoint.path.size() + secret.size() + body.size());
  out += "POST ";
  // Path and secret go in as they are, so they must have passed parse_loopback_url and
  // secret_usable before: a line break in either would start a new header line.
  out += endpoint.path;
  out += " HTTP/1.1\r\nHost: ";
  out += host_header(endpoint);
  out += "\r\nAuthorization: Bearer ";
  out += secret;
  out += "\r\nContent-Type: application/json\r\nContent-Length: ";
  out += std::to_string(body.size());
  // Asking the service to close after its reply is what lets a body without a length or chunks
  // come to an end.
  out += "\r\nConnection: close\r\n\r\n";
  out += body;
  return out;
}

std::string io_error_text(std::string_view operation, int error) {
  // wait_ready reports an expired wait as EAGAIN, the same error that an expired socket time-out
  // gives, so both end in one text.
  if (error == EAGAIN || error == EWOULDBLOCK || error == ETIMEDOUT) return "timeout";
  return std::string(operation) + ": " + std::strerror(error);
}

namespace {

// Owns the descriptor and closes it on every way out of post. Ownership moves by swapping fd; a
// copy would close the same descriptor twice.
struct Socket {
  int fd = -1;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

struct Candidate {
  sockaddr_storage address{};
  socklen_t length = 0;
};

std::vector<Candidate> candidates(const Endpoint& endpoint) {
  std::vector<Candidate> out;
  auto add = [&](const char* literal) {
    Candidate c;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&c.address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&c.address);
    if (::inet_pton(AF_INET, literal, &v4->sin_addr) == 1) {
      v4->sin_family = AF_INET;
      v4->sin_port = htons(endpoint.port);
      c.length = sizeof(sockaddr_in);
      out.push_back(c);
    } else if (::inet_pton(AF_INET6, literal, &v6->sin6_addr) == 1) {
      v6->sin6_family = AF_INET6;
      v6->sin6_port = htons(endpoint.port);
      c.length = sizeof(sockaddr_in6);
      out.push_back(c);
    }
  };
  // Both addresses are written out instead of asking the resolver, so no host table or name server
  // can lead the name off the machine. IPv4 is tried first.
  if (same_name(endpoint.host, "localhost")) {
    add("127.0.0.1");
    add("::1");
  } else {
    add(endpoint.host.c_str());
  }
  return out;
}

// With 400 ms to the deadline and a cap of 1500 the result is 400; once the deadline has passed it
// is 0, since a negative value would make poll wait without end.
int millis_left(std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds cap) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp(left, std::chrono::milliseconds(0), cap).count());
}

// Connects within the time-out: 0, or the error number.
int connect_within(int fd, const Candidate& c, std::chrono::milliseconds timeout) {
  // The old flags are kept because non-blocking mode is wanted for the connect alone; they are put
  // back once the connection stands.
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return errno;
  int error = 0;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&c.address), c.length) < 0) {
    if (errno != EINPROGRESS) return errno;
    pollfd p{fd, POLLOUT, 0};
    int ready = 0;
    do {
      ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
    socklen_t length = sizeof error;
    // A writable socket only says that the attempt is over. SO_ERROR tells whether it succeeded
    // or, for instance, was refused.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0) return errno;
    if (error != 0) return error;
  }
  if (::fcntl(fd, F_SETFL, flags) < 0) return errno;
  return 0;
}

// Waits until the socket is ready for the direction, no longer than the per-operation time-out nor past the
// exchange's deadline: 0 when ready, else the error number (EAGAIN when the wait ran out).
int wait_ready(int fd, short events, const ExchangeLimits& limits) {
  pollfd p{fd, events, 0};
  for (;;) {
    // The time left is worked out anew on each pass, so a signal that interrupts the wait cannot
    // stretch it past the deadline.
    const int ready = ::poll(&p, 1, millis_left(limits.deadline, limits.operation_timeout));
    if (ready > 0) return 0;
    if (ready == 0) return EAGAIN;
    if (errno != EINTR) return errno;
  }
}

std::optional<Failure> send_all(int fd, std::string_view bytes, const ExchangeLimits& limits) {
  while (!bytes.empty()) {
    if (const int e = wait_ready(fd, POLLOUT, limits)) return Failure{io_error_text("write", e)};
    // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed connection into an error; otherwise SIGPIPE would by default end the whole process.
    const ssize_t sent = ::send(fd, bytes.data(), std::min(bytes.size(), MAX_SEND), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return Failure{io_error_text("write", errno)};
    }
    if (sent == 0) return Failure{"write: wrote nothing"};
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return std::nullopt;
}

}  // namespace

std::variant<Reply, Failure> post(const Endpoint& endpoint, std::string_view secret, std::string_view body,
                                  const ExchangeLimits& limits) {
  const std::vector<Candidate> list = candidates(endpoint);
  if (list.empty()) return Failure{"connect: no loopback address"};
  Socket socket;
  int last_error = 0;
  for (const Candidate& c : list) {
    Socket attempt;
    attempt.fd = ::socket(c.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (attempt.fd < 0) {
      last_error = errno;
      continue;
    }
    // Each candidate gets the full time-out, so localhost can spend 600 ms at the default of 300
    // before both have failed. The failure text then names the error of the last one tried.
    last_error = connect_within(attempt.fd, c, limits.connect_timeout);
    if (last_error == 0) {
      // The swap leaves -1 in attempt, so its destructor does not close the connection just won. A
      // failed attempt is closed at the end of its pass.
      std::swap(socket.fd, attempt.fd);
      break;
    }
  }
  if (socket.fd < 0) return Failure{"connect: " + std::string(std::strerror(last_error))};

  const auto ms = limits.operation_timeout.count();
  // 1500 ms becomes 1 s and 500000 microseconds. The socket is blocking again by now, and a send
  // larger than the free buffer space could still block after poll found it writable; these
  // time-outs bound that.
  const timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
  if (::setsockopt(socket.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) < 0 ||
      ::setsockopt(socket.fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) < 0) {
    return Failure{"socket: " + std::string(std::strerror(errno))};
  }
  // Sends small segments without delay. The result is ignored because the exchange works without
  // the option, only slower.
  const int one = 1;
  ::setsockopt(socket.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

  if (auto failure = send_all(socket.fd, request_bytes(endpoint, secret, body), limits)) return *failure;

  const int fd = socket.fd;
  // Holds limits by reference, which is sound because the callback does not outlive this call.
  const ReadMore read_more = [fd, &limits](std::string& buffer) -> std::variant<std::size_t, Failure> {
    std::array<char, READ_SIZE> chunk{};
    for (;;) {
      if (const int e = wait_ready(fd, POLLIN, limits)) return Failure{io_error_text("read", e)};
      const ssize_t got = ::recv(fd, chunk.data(), chunk.size(), 0);
      if (got >= 0) {
        buffer.append(chunk.data(), static_cast<std::size_t>(got));
        return static_cast<std::size_t>(got);
      }
      if (errno == EINTR) continue;
      if (errno == ESHUTDOWN) return std::size_t{0};
      return Failure{io_error_text("read", errno)};
    }
  };
  std::string buffer;
  auto head = read_head(read_more, buffer);
  if (auto* failure = std::get_if<Failure>(&head)) return *failure;
  auto reply_body = read_body(read_more, std::get<ReplyHead>(head), buffer);
  if (auto* failure = std::get_if<Failure>(&reply_body)) return *failure;
  // The status is passed on unjudged: a 404 or 500 is a Reply here, not a Failure.
  return Reply{std::get<ReplyHead>(head).status, std::move(std::get<std::string>(reply_body))};
}

}  // namespace dask
