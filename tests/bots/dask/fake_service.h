/*
 * Runs a small HTTP service on its own thread, so that tests can decide what a client meets: a
 * proper answer, raw bytes, a delay, a trickle or an early close. Behaviours are plain functions
 * that write to the connection and can be nested, as a delay around an answer. The service thread
 * accepts a connection, reads and records the request, runs the behaviour current at that moment
 * and closes the connection. Connections are served one at a time, so a slow behaviour also holds
 * up the next client.
 */
#pragma once

// A stand-in decision service on the loopback interface for tests: accepts connections on a free port and
// answers each request by the behaviour set at the moment it arrives.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fake {

// Writes a reply (or nothing) on the connection, given the request's body.
using Behaviour = std::function<void(int fd, const std::string& body)>;

// send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a closed
// connection into an error instead of a signal that would end the test process. An error simply
// stops the writing, as clients may hang up early.
inline void write_all(int fd, const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

inline std::string reply_200(const std::string& json) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(json.size()) +
         "\r\n\r\n" + json;
}

// `make` runs on the service thread for each request, so state it shares with the test needs its
// own protection.
inline Behaviour answer_with(std::function<std::string(const std::string& body)> make) {
  return [make](int fd, const std::string& body) { write_all(fd, reply_200(make(body))); };
}

inline Behaviour raw(std::string bytes) {
  return [bytes](int fd, const std::string&) { write_all(fd, bytes); };
}

// Sleeps on the service thread, so destroying the service during the delay waits for it to end.
inline Behaviour late(std::chrono::milliseconds delay, Behaviour then) {
  return [delay, then](int fd, const std::string& body) {
    std::this_thread::sleep_for(delay);
    then(fd, body);
  };
}

// Sends the reply a few bytes at a time, each piece inside the client's per-read time-out.
inline Behaviour trickle(std::string bytes, std::chrono::milliseconds gap) {
  // substr shortens the last piece by itself. The loop goes through all its pauses even if the
  // client has left, which also delays the shutdown of the service.
  return [bytes, gap](int fd, const std::string&) {
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
      write_all(fd, bytes.substr(at, 4));
      std::this_thread::sleep_for(gap);
    }
  };
}

inline Behaviour close_early() {
  // Writes nothing; the service closes the connection once this returns.
  return [](int, const std::string&) {};
}

// The mutex guards the behaviour and the recorded requests, which the test thread and the service
// thread share; the stop flag and the connection count are atomic. The socket is already listening
// when the constructor ends, so clients may connect at once.
class Service {
 public:
  Service() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The zeroed address leaves the port at 0, which asks the kernel for a free one; getsockname
    // reads back which it chose.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~Service() {
    // The thread notices the flag within its 20 ms poll, or after the behaviour in progress. It is
    // joined before the socket is closed, so it never polls a closed descriptor.
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path = "/v1/decide") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  void set(Behaviour b) {
    std::lock_guard lock(mutex_);
    behaviour_ = std::move(b);
  }
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int connections() const { return connections_.load(); }

 private:
  void run() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      // Counted before the request is read, so a test can learn early that a client has arrived.
      connections_ += 1;
      const std::string request = read_request(c);
      Behaviour b;
      {
        // The behaviour is copied under the lock but called outside it; a slow one would otherwise
        // block set and requests.
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        b = behaviour_;
      }
      const std::size_t head_end = request.find("\r\n\r\n");
      if (b) b(c, head_end == std::string::npos ? std::string() : request.substr(head_end + 4));
      ::close(c);
    }
  }
  // Returns once the head and the announced body are complete. After 2 s of silence, an end of
  // stream or an error it returns what it has, so a partial request is still recorded.
  static std::string read_request(int c) {
    std::string r;
    char buf[4096];
    for (;;) {
      const std::size_t head_end = r.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        const std::size_t at = r.find("Content-Length: ");
        // 16 is the length of "Content-Length: "; without that header the body counts as empty.
        const std::size_t length = at == std::string::npos ? 0 : std::stoul(r.substr(at + 16));
        if (r.size() >= head_end + 4 + length) return r;
      }
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) return r;
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return r;
      r.append(buf, static_cast<std::size_t>(n));
    }
  }

  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  Behaviour behaviour_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A port with nothing listening on it.
inline std::uint16_t closed_port() {
  // The socket is bound to a port of the kernel's choice and closed without ever listening, so a
  // connection to that port is refused while nobody else takes it.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

}  // namespace fake
