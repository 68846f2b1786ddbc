/*
 * Carries one operation from settings to parsed reply. from_env reads two environment variables,
 * and settings_from with parse_endpoint turns down texts that could not go into a request
 * unchanged. post then encodes the body, tries the loopback addresses in turn, writes what
 * request_bytes built and passes the socket to read_response. That function gathers bytes until
 * the peer closes and leaves splitting them into status and body to parse_response. Errors return
 * as the string alternative of Outcome, and for the socket steps the text starts with the step's
 * name, such as "connect: " or "read ".
 */
#include "net/registry/transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/posix/env.h"

namespace registry {

namespace {

constexpr std::string_view SCHEME = "http://";
// Applies to each address tried, apart from the timeout given to post: localhost has two
// addresses, so connecting can use up to about 600 ms before post gives up.
constexpr int CONNECT_TIMEOUT_MS = 300;
constexpr std::size_t CHUNK_BYTES = 4096;

// A decimal number with an optional leading "+", digits only, within `max`.
std::optional<std::uint64_t> read_decimal(std::string_view text, std::uint64_t max) {
  // One sign at most is dropped: "+80" reads as 80, while "+" and "++80" give none.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so with a max of 65535 the text "70000" is refused at its fifth
    // digit.
    if (value > max) return std::nullopt;
  }
  return value;
}

// The casts matter: std::tolower is undefined for a negative char, and bytes from the network may
// be above 0x7F.
bool ascii_iequal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool is_localhost(std::string_view host) { return ascii_iequal(host, "localhost"); }

// The kind word of a system error in the transport's texts.
std::string error_word(int code) {
  switch (code) {
    case ECONNREFUSED: return "refused";
    case ECONNRESET:
    case EPIPE: return "reset";
    case ETIMEDOUT:
    case EAGAIN: return "timeout";
    case ECONNABORTED: return "connection aborted";
    case ENOTCONN: return "not connected";
    default: return "other error";
  }
}

// Owns a connected descriptor and closes it on whichever path leaves the scope. Copying is deleted
// because two owners would close the same number twice, and the second close could hit a
// descriptor opened in between.
class Connection {
 public:
  explicit Connection(int fd) : fd_(fd) {}
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// sockaddr_storage has room for either family; length holds the size of the one really stored,
// which connect needs.
struct Target {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

// Builds the addresses to try, in order, without asking a resolver: localhost becomes the IPv4
// loopback and then the IPv6 one, and other hosts must be numeric. A host that is neither yields
// an empty list, which post reports as "no loopback address".
std::vector<Target> addresses_of(const Endpoint& endpoint) {
  std::vector<Target> out;
  auto v4 = [&](const char* text) {
    Target t;
    auto* a = reinterpret_cast<sockaddr_in*>(&t.storage);
    a->sin_family = AF_INET;
    a->sin_port = htons(endpoint.port);
    // inet_pton returns 1 only for well-formed text, so a failed parse adds nothing and lets the
    // caller go on to IPv6.
    if (inet_pton(AF_INET, text, &a->sin_addr) != 1) return false;
    t.length = sizeof(sockaddr_in);
    out.push_back(t);
    return true;
  };
  auto v6 = [&](const char* text) {
    Target t;
    auto* a = reinterpret_cast<sockaddr_in6*>(&t.storage);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(endpoint.port);
    if (inet_pton(AF_INET6, text, &a->sin6_addr) != 1) return false;
    t.length = sizeof(sockaddr_in6);
    out.push_back(t);
    return true;
  };
  if (is_localhost(endpoint.host)) {
    v4("127.0.0.1");
    v6("::1");
  } else if (!v4(endpoint.host.c_str())) {
    v6(endpoint.host.c_str());
  }
  return out;
}

// A TCP connect that gives up after CONNECT_TIMEOUT_MS; the descriptor or the error description.
std::variant<int, std::string> connect_with_timeout(const Target& target) {
  // Opened non-blocking so that connect returns at once and poll can bound the wait. On success
  // the caller owns the descriptor; the failure paths after this point close it themselves.
  const int fd = ::socket(target.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return std::string(std::strerror(errno));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&target.storage), target.length) != 0) {
    if (errno != EINPROGRESS) {
      // The text is taken before close, which may overwrite errno.
      const std::string text = std::strerror(errno);
      ::close(fd);
      return text;
    }
    pollfd waiting{fd, POLLOUT, 0};
    const int ready = ::poll(&waiting, 1, CONNECT_TIMEOUT_MS);
    int error = 0;
    socklen_t length = sizeof error;
    // Writability only says that the attempt has ended, not how. A poll result of 0 is the time
    // limit, a negative one is poll's own error, and otherwise SO_ERROR holds the outcome of the
    // connect.
    if (ready <= 0) {
      error = ready == 0 ? ETIMEDOUT : errno;
    } else {
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    }
    if (error != 0) {
      ::close(fd);
      return std::string(std::strerror(error));
    }
  }
  // Back to blocking mode, which the send and receive timeouts rely on: on a non-blocking socket
  // recv would fail with EAGAIN at once and be reported as a timeout.
  const int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool set_timeouts(int fd, std::chrono::milliseconds timeout, std::string& error) {
  // A timeval of zero means no time limit, so zero and negative timeouts become 1 ms. A timeout of
  // 1500 ms splits into 1 s and 500000 µs. The limit holds for each send or recv call, not for the
  // whole exchange.
  const auto ms = std::max<std::int64_t>(timeout.count(), 1);
  timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

bool valid_utf8(std::string_view text) { return posix::is_valid_utf8(text); }

// Converts recursively. The reader stores non-negative integers as unsigned and negative ones as
// signed, so both cases are needed to keep the full 64-bit range. JSON null takes the default
// branch and becomes an empty Value.
wire::Value to_value(const nlohmann::json& json) {
  switch (json.type()) {
    case nlohmann::json::value_t::boolean: return wire::Value::boolean(json.get<bool>());
    case nlohmann::json::value_t::number_unsigned: return wire::Value::unsigned_integer(json.get<std::uint64_t>());
    case nlohmann::json::value_t::number_integer: return wire::Value::signed_integer(json.get<std::int64_t>());
    case nlohmann::json::value_t::number_float: return wire::Value::number(json.get<double>());
    case nlohmann::json::value_t::string: return wire::Value::string(json.get<std::string>());
    case nlohmann::json::value_t::array: {
      wire::Array elements;
      for (const auto& element : json) elements.push_back(to_value(element));
      return wire::Value::array(std::move(elements));
    }
    case nlohmann::json::value_t::object: {
      wire::Value object = wire::Value::object();
      for (const auto& [key, value] : json.items()) object.set(key, to_value(value));
      return object;
    }
    default: return {};
  }
}

// Replies may be larger than a datagram, so they are read with the general JSON reader. The reader
// stops at a NUL byte, which would let trailing bytes pass: such a body is refused first.
std::optional<wire::Value> parse_reply(std::string_view body) {
  if (body.find('\0') != std::string_view::npos) return std::nullopt;
  // The false turns exceptions off: malformed text comes back as a discarded value, tested next.
  nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded()) return std::nullopt;
  return to_value(json);
}

}  // namespace

// Splits the URL into host, port and path, and requires an explicit port. The address "[::1]:8080"
// followed by "/api" gives host "::1" without brackets, port 8080 and path "/api"; with no slash
// the path is "/".
std::optional<Endpoint> parse_endpoint(std::string_view url) {
  if (url.size() < SCHEME.size() || url.substr(0, SCHEME.size()) != SCHEME) return std::nullopt;
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    // Lets through visible ASCII only. The path is later copied into the request line, where a
    // space or line break would change the request's structure.
    if (byte < 0x21 || byte >= 0x7F) return std::nullopt;
  }
  std::string_view rest = url.substr(SCHEME.size());
  const auto slash = rest.find('/');
  const std::string_view address = rest.substr(0, slash);
  const std::string path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (address.empty()) return std::nullopt;
  std::string_view host;
  std::string_view port_text;
  if (address.front() == '[') {
    const auto close = address.find(']');
    // The closing bracket must be followed directly by a colon; the size test comes first so that
    // the index stays within the text.
    if (close == std::string_view::npos || close + 1 >= address.size() || address[close + 1] != ':') {
      return std::nullopt;
    }
    host = address.substr(1, close - 1);
    port_text = address.substr(close + 2);
  } else {
    const auto colon = address.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = address.substr(0, colon);
    port_text = address.substr(colon + 1);
  }
  const auto port = read_decimal(port_text, 65535);
  if (!port || *port == 0) return std::nullopt;
  // Keeps requests, which carry the key as plain text, on this machine. addresses_of would accept
  // any numeric address, so the restriction rests on this test.
  if (host != "127.0.0.1" && host != "::1" && !is_localhost(host)) return std::nullopt;
  return Endpoint{std::string(host), path, static_cast<std::uint16_t>(*port)};
}

std::optional<Registry> settings_from(std::string_view url, std::string_view key) {
  if (key.empty()) return std::nullopt;
  for (const char c : key) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes are refused because the key is copied into a header line, which a CR or LF
    // would end early. Bytes from 0x80 up pass.
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;
  }
  auto endpoint = parse_endpoint(url);
  if (!endpoint) return std::nullopt;
  return Registry{std::move(*endpoint), std::string(key)};
}

std::optional<Registry> Registry::from_env() {
  const auto url = posix::env_var("REGISTRY_URL");
  const auto key = posix::env_var("REGISTRY_KEY");
  if (!url || !key) return std::nullopt;
  return settings_from(*url, *key);
}

// Joins base and operation path with a single slash, provided that path begins with one: base
// "/api/" and "/park" give "/api/park". A base made up of slashes alone adds nothing.
std::string request_target(const Endpoint& endpoint, std::string_view path) {
  if (endpoint.path.empty() || endpoint.path == "/") return std::string(path);
  std::string base = endpoint.path;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + std::string(path);
}

std::string request_bytes(const Registry& registry, std::string_view path, std::string_view body) {
  const Endpoint& e = registry.endpoint;
  // A colon in the host marks an IPv6 address, which needs its brackets back so that the port can
  // be told apart: "::1" with 8080 becomes "[::1]:8080".
  const std::string host = e.host.find(':') != std::string::npos ? "[" + e.host + "]:" + std::to_string(e.port)
                                                                  : e.host + ":" + std::to_string(e.port);
  std::string out;
  out.reserve(256 + body.size());
  out += "POST " + request_target(e, path) + " HTTP/1.1\r\n";
  out += "Host: " + host + "\r\n";
  out += "X-Registry-Key: " + registry.key + "\r\n";
  out += "Content-Type: application/json\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  // Asks the server to close after replying. read_response reads up to that close, so a kept-open
  // connection would hold it until the receive timeout.
  out += "Connection: close\r\n\r\n";
  out += body;
  return out;
}

// Takes the bytes up to the first blank line as the head and the rest as the body. Of the status
// line only the second word is used: "HTTP/1.1 200 OK" gives 200, and whether that means success
// is left to the caller.
Outcome<std::pair<std::uint16_t, std::string>> parse_response(std::string_view bytes) {
  const std::string_view bad = "bad response";
  const auto end = bytes.find("\r\n\r\n");
  if (bytes.size() < 4 || end == std::string_view::npos) return std::string(bad);
  const std::string_view head = bytes.substr(0, end);
  const std::string_view after = bytes.substr(end + 4);
  if (!valid_utf8(head)) return std::string(bad);
  // Returns the next line without its line ending and moves rest past it. After the last line rest
  // is empty, which ends the header loop.
  auto next_line = [](std::string_view& rest) {
    const auto feed = rest.find('\n');
    std::string_view line = rest.substr(0, feed);
    rest = feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  };
  std::string_view rest = head;
  const std::string_view status_line = next_line(rest);
  std::vector<std::string_view> pieces;
  for (std::size_t i = 0; i < status_line.size();) {
    while (i < status_line.size() && std::isspace(static_cast<unsigned char>(status_line[i]))) ++i;
    const std::size_t start = i;
    while (i < status_line.size() && !std::isspace(static_cast<unsigned char>(status_line[i]))) ++i;
    if (i > start) pieces.push_back(status_line.substr(start, i - start));
  }
  if (pieces.size() < 2) return std::string(bad);
  const auto status = read_decimal(pieces[1], 65535);
  if (!status) return std::string(bad);
  std::optional<std::uint64_t> length;
  while (!rest.empty()) {
    const std::string_view line = next_line(rest);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    // Header names compare without regard to case. The first Content-Length decides: an unreadable
    // value fails the response, and later ones are not looked at.
    if (!ascii_iequal(line.substr(0, colon), "Content-Length")) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.remove_prefix(1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
    length = read_decimal(value, UINT64_MAX);
    if (!length) return std::string(bad);
    break;
  }
  // Bytes past the announced length are dropped: length 2 with "{}" and a newline received gives
  // "{}". The minimum keeps the count within what arrived, and without the header everything after
  // the head is the body.
  std::string body(length ? after.substr(0, std::min<std::uint64_t>(*length, after.size())) : after);
  return std::make_pair(static_cast<std::uint16_t>(*status), std::move(body));
}

Outcome<std::pair<std::uint16_t, std::string>> read_response(int fd) {
  std::string buffer;
  char chunk[CHUNK_BYTES];
  for (;;) {
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    // Zero means the peer has closed, the normal end of a response.
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      // A socket that is no longer connected counts as the end too, so what has already arrived
      // still gets parsed.
      if (errno == ENOTCONN || errno == ESHUTDOWN) break;
      return "read " + error_word(errno == EWOULDBLOCK ? EAGAIN : errno);
    }
    buffer.append(chunk, static_cast<std::size_t>(got));
    // The limit covers head and body together and is tested per chunk, so the buffer outgrows it
    // by at most one chunk before the read stops.
    if (buffer.size() > MAX_RESPONSE_BYTES) return std::string("response too large");
  }
  return parse_response(buffer);
}

// Runs the whole exchange on the calling thread. A Reply means that an HTTP response with an empty
// or valid JSON body arrived, whatever its status; callers must check the status themselves.
Outcome<Reply> post(const Registry& registry, std::string_view path, const wire::Value& body,
                    std::chrono::milliseconds timeout) {
  wire::Value document = body;
  document.make_document();
  const std::string text = wire::write_document(document);
  if (text.empty()) return std::string("encode");

  std::string error = "no loopback address";
  int fd = -1;
  // The first address that accepts wins. If none does, the error of the last one tried is
  // reported.
  for (const Target& target : addresses_of(registry.endpoint)) {
    auto connected = connect_with_timeout(target);
    if (const int* descriptor = std::get_if<int>(&connected)) {
      fd = *descriptor;
      break;
    }
    error = std::get<std::string>(connected);
  }
  if (fd < 0) return "connect: " + error;
  // From here on each return closes the socket through this object.
  const Connection connection(fd);
  if (!set_timeouts(fd, timeout, error)) return "socket: " + error;

  const std::string request = request_bytes(registry, path, text);
  for (std::size_t sent = 0; sent < request.size();) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a peer that has gone
    // away show up as EPIPE, reported as "write reset", instead of a SIGPIPE that would by default
    // end the process.
    const ssize_t wrote = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote == 0) return std::string("write write zero");
    if (wrote < 0) return "write " + error_word(errno == EWOULDBLOCK ? EAGAIN : errno);
    sent += static_cast<std::size_t>(wrote);
  }
  auto response = read_response(fd);
  if (auto* failure = std::get_if<std::string>(&response)) return std::move(*failure);
  auto& [status, bytes] = std::get<0>(response);
  Reply reply{status, {}};
  // An empty body leaves reply.body at its default. A body that is not JSON fails the call, and
  // its status is then not passed on.
  if (!bytes.empty()) {
    auto parsed = parse_reply(bytes);
    if (!parsed) return std::string("bad json");
    reply.body = std::move(*parsed);
  }
  return reply;
}

}  // namespace registry
