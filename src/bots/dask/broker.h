#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "bots/dask/endpoint.h"

// A handle to one worker thread that owns all network work for one decision-service endpoint. Brains queue
// question batches and collect answers later; neither call ever waits on the network.
namespace dask {

using Json = nlohmann::json;

inline constexpr std::uint64_t MAX_IN_FLIGHT = 2;
inline constexpr std::chrono::milliseconds CONNECT_TIMEOUT{300};
inline constexpr std::chrono::milliseconds OPERATION_TIMEOUT{1500};
// A whole exchange ends by then: a service that trickles its reply cannot hold an answer past the time a
// brain would still use it.
inline constexpr std::chrono::milliseconds EXCHANGE_DEADLINE{2000};
inline constexpr std::uint32_t FAILURES_BEFORE_PAUSE = 3;
inline constexpr std::chrono::seconds PAUSE_LENGTH{10};
inline constexpr std::string_view MODEL_NAME = "dask-latest";

struct Success {
  std::string model;
  Json answers;  // null when the reply has none
  std::uint32_t latency_ms = 0;
};

struct Answer {
  std::uint64_t tag = 0;
  std::variant<Success, std::string> outcome;  // the failure text otherwise

  bool ok() const { return std::holds_alternative<Success>(outcome); }
};

struct Batch {
  Json request;
  std::uint64_t tag = 0;
  std::uint64_t generation = 0;
};

namespace detail {
struct Link;
}

struct Broker {
  std::shared_ptr<detail::Link> link;

  Broker() = default;
  Broker(Broker&&) noexcept = default;
  Broker& operator=(Broker&& other) noexcept;
  Broker(const Broker&) = delete;
  Broker& operator=(const Broker&) = delete;
  // Closes the question channel: the worker ends after the batch it is working on.
  ~Broker();

  // DASK_BROKER_URL and DASK_BROKER_SECRET, both set and valid text; else none.
  static std::optional<Broker> from_env();
  // None when the URL or the secret is refused or the worker cannot be started.
  static std::optional<Broker> spawn(std::string_view url, std::string_view secret);

  // Queues the batch unless two are already in flight or the worker has ended. Never blocks.
  bool ask(Json request, std::uint64_t tag);
  // Every answer delivered so far, in delivery order. Never blocks.
  std::vector<Answer> take_answers();
  // Shared with owners that reset their brain: answers to batches queued before a bump are dropped.
  std::shared_ptr<std::atomic<std::uint64_t>> generation() const;
  std::uint64_t in_flight() const;
};

// {"model": "dask-latest", "questions": questions, "state": state}.
Json request_body(Json state, Json questions);

// The compact request text: no spaces, members in ascending byte order of their keys, non-finite numbers
// as null. None when the value cannot be encoded (text that is not UTF-8).
std::optional<std::string> encode(const Json& value);

// The choice text of an answer entry when its confidence, or else its probability for the choice, is high
// enough.
std::optional<std::string> accepted_choice(const Json& entry);

// A number member of an object entry, read as a 64-bit float.
std::optional<double> number_member(const Json& entry, std::string_view name);

}  // namespace dask
