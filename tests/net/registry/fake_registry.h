/*
 * Provides two small HTTP servers on loopback for registry tests, one following a script and one
 * answering by path. Each opens its listener in the constructor, before its worker thread starts,
 * so a client can connect as soon as the object exists. The worker serves one connection at a
 * time: it reads the whole request, records it under a mutex, waits if asked to, sends the reply
 * and closes. Destruction shuts the listener down to end the worker's wait, then joins it.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A registry stand-in on loopback: takes one connection per scripted answer, keeps the raw request
// bytes, and answers with the scripted bytes (or stays silent for `silence`).
struct FakeRegistry {
  struct Answer {
    // The raw response, head included; reply builds a well-formed one.
    std::string bytes;
    std::chrono::milliseconds silence{0};
  };

  int listener = -1;
  std::uint16_t port = 0;
  // A request is stored before its answer is sent, so a client that has its reply will find its
  // request here.
  std::vector<std::string> requests;
  std::mutex requests_lock;  // for readers while the worker still runs (see `taken`)
  std::thread worker;

  explicit FakeRegistry(std::vector<Answer> answers) {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left zero, so bind takes a free one and getsockname tells which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 4);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    worker = std::thread([this, answers = std::move(answers)] {
      for (const Answer& answer : answers) {
        const int fd = ::accept(listener, nullptr, nullptr);
        // Accept fails once the destructor has shut the listener down, which ends a script that
        // was not used up.
        if (fd < 0) return;
        {
          // Held for the whole read, so taken waits for a request that is still coming in and
          // copies only finished entries.
          const std::lock_guard lock(requests_lock);
          requests.push_back(read_request(fd));
        }
        // The client may time out and close during the silence. MSG_NOSIGNAL then makes send fail
        // instead of ending the process with SIGPIPE.
        if (answer.silence.count() > 0) std::this_thread::sleep_for(answer.silence);
        ::send(fd, answer.bytes.data(), answer.bytes.size(), MSG_NOSIGNAL);
        ::close(fd);
      }
    });
  }
  // The shutdown must come before the join, as the worker may be blocked in accept. The close
  // comes last, so the descriptor number cannot be reused while the worker still holds it.
  ~FakeRegistry() {
    ::shutdown(listener, SHUT_RDWR);
    worker.join();
    ::close(listener);
  }

  // The requests so far, once at least `count` arrived or `limit` passed.
  std::vector<std::string> taken(std::size_t count, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      {
        const std::lock_guard lock(requests_lock);
        // After the limit the list may be shorter than count, so the caller has to check its size.
        if (requests.size() >= count || std::chrono::steady_clock::now() > end) return requests;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  static std::string read_request(int fd) {
    std::string data;
    char chunk[4096];
    for (;;) {
      const auto end = data.find("\r\n\r\n");
      if (end != std::string::npos) {
        const auto at = data.find("Content-Length: ");
        // 16 is the length of the header name with its colon and space. If the blank line starts
        // at byte 150 and the length is 15, the request is complete at 150 + 4 + 15 = 169 bytes.
        // No such header means no body.
        const std::size_t length = at == std::string::npos ? 0 : std::stoul(data.substr(at + 16));
        if (data.size() >= end + 4 + length) return data;
      }
      const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
      // A closed or failed connection returns what has arrived, possibly an incomplete request.
      if (got <= 0) return data;
      data.append(chunk, static_cast<std::size_t>(got));
    }
  }

  static std::string reply(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  }
};

// A registry stand-in that takes any number of connections and answers each by its path ("/verify",
// "/claim", ...) with a fixed reply, after `delay`; it counts the requests per path.
struct CountingRegistry {
  int listener = -1;
  std::uint16_t port = 0;
  // Full responses by path. The worker reads this map without the mutex, so it must not change
  // after construction.
  std::map<std::string, std::string> replies;
  std::chrono::milliseconds delay{0};
  std::mutex mutex;
  std::map<std::string, int> counts;
  std::thread worker;

  explicit CountingRegistry(std::map<std::string, std::string> by_path, std::chrono::milliseconds pause = {})
      : replies(std::move(by_path)), delay(pause) {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 64);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    worker = std::thread([this] {
      for (;;) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) return;
        const std::string request = FakeRegistry::read_request(fd);
        // Takes the text between the first two spaces: in "POST /claim HTTP/1.1" the path starts
        // at 5 and the next space is at 11, giving "/claim".
        const auto start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        {
          const std::lock_guard lock(mutex);
          // Counted before the delay, so count includes a request that is still waiting for its
          // reply.
          ++counts[path];
        }
        // The single worker sleeps here, so delays add up: with 100 ms, the third of three
        // simultaneous requests waits at least 300 ms.
        if (delay.count() > 0) std::this_thread::sleep_for(delay);
        const auto reply = replies.find(path);
        const std::string bytes = reply != replies.end() ? reply->second : FakeRegistry::reply(500, "{}");
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::close(fd);
      }
    });
  }
  ~CountingRegistry() {
    ::shutdown(listener, SHUT_RDWR);
    worker.join();
    ::close(listener);
  }
  int count(const std::string& path) {
    const std::lock_guard lock(mutex);
    // Indexing adds a zero entry for a path not yet seen, so even this lookup changes the map and
    // needs the lock.
    return counts[path];
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
};
