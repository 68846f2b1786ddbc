/*
 * Passes questions to an HTTP service on a background thread, so the caller doesn't wait for the
 * network. ask queues a batch, a single worker posts one at a time, and take_answers collects what
 * has arrived. Handle and worker share one link, whose mutex isn't held during an exchange.
 * Dropping the handle closes the link, and the detached worker then ends by itself. The helpers at
 * the end build requests and judge replies.
 */
#include "bots/dask/broker.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "bots/dask/http.h"
#include "base/posix/env.h"

namespace dask {

namespace {

constexpr char THREAD_NAME[] = "dask-broker";
constexpr double CONFIDENCE_TO_ACCEPT = 0.25;
constexpr double PROBABILITY_TO_ACCEPT = 0.4;

using Clock = std::chrono::steady_clock;

}  // namespace

namespace detail {

// The two channels and the counters shared by a handle and its worker.
struct Link {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Batch> questions;
  std::deque<Answer> answers;
  bool closed = false;        // the handle was dropped
  bool worker_ended = false;  // nothing will take questions any more
  // Questions accepted but not finished; an answer waiting to be taken no longer counts.
  std::atomic<std::uint64_t> in_flight{0};
  // Shared separately so that a holder can change it without the mutex; a queued question stamped
  // with another value is dropped before it is sent.
  std::shared_ptr<std::atomic<std::uint64_t>> generation = std::make_shared<std::atomic<std::uint64_t>>(0);
};

}  // namespace detail

namespace {

// Used by the worker thread alone, so the failure count and the pause need no lock.
struct Worker {
  Endpoint endpoint;
  std::string secret;
  std::shared_ptr<detail::Link> link;
  std::uint32_t failures = 0;
  std::optional<Clock::time_point> pause_until;
};

// While paused it returns at once without counting a failure. Only a success resets the count, so
// after a pause a single further failure starts the next one.
std::variant<Success, std::string> exchange(Worker& worker, const Batch& batch) {
  if (worker.pause_until && Clock::now() < *worker.pause_until) return std::string("paused");
  const Clock::time_point start = Clock::now();
  auto failed = [&](std::string text) -> std::variant<Success, std::string> {
    worker.failures += 1;
    if (worker.failures >= FAILURES_BEFORE_PAUSE) worker.pause_until = Clock::now() + PAUSE_LENGTH;
    return text;
  };

  const auto body = encode(batch.request);
  if (!body) return failed("encode");
  const ExchangeLimits limits{CONNECT_TIMEOUT, OPERATION_TIMEOUT, start + EXCHANGE_DEADLINE};
  auto reply = post(worker.endpoint, worker.secret, *body, limits);
  if (auto* failure = std::get_if<Failure>(&reply)) return failed(failure->text);
  const Reply& r = std::get<Reply>(reply);
  if (r.status != 200) return failed("http " + std::to_string(r.status));
  Json parsed = Json::parse(r.body, nullptr, false);
  // A NUL byte would end the reader early and let trailing garbage pass.
  if (parsed.is_discarded() || !parsed.is_object() || r.body.find('\0') != std::string::npos) return failed("bad json");

  Success success;
  // A reply without a string model or without answers still counts as a success and keeps the
  // defaults of those members.
  if (auto m = parsed.find("model"); m != parsed.end() && m->is_string()) success.model = m->get<std::string>();
  if (auto a = parsed.find("answers"); a != parsed.end()) success.answers = std::move(*a);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  success.latency_ms = static_cast<std::uint32_t>(std::clamp<long long>(ms, 0, UINT32_MAX));
  worker.failures = 0;
  return success;
}

void run_worker(Worker worker) {
  pthread_setname_np(pthread_self(), THREAD_NAME);
  detail::Link& link = *worker.link;
  for (;;) {
    Batch batch;
    {
      std::unique_lock lock(link.mutex);
      link.wake.wait(lock, [&] { return link.closed || !link.questions.empty(); });
      // Closing wins over waiting questions, so nothing more is sent once the handle is gone.
      // Leaving this block frees the mutex before it is locked again after the loop.
      if (link.closed) break;
      batch = std::move(link.questions.front());
      link.questions.pop_front();
    }
    // Checked only before sending: an exchange already under way delivers its answer even if the
    // generation moves on.
    if (batch.generation != link.generation->load()) {
      link.in_flight.fetch_sub(1);
      continue;
    }
    Answer answer{batch.tag, exchange(worker, batch)};
    link.in_flight.fetch_sub(1);
    std::lock_guard lock(link.mutex);
    if (link.closed) break;
    link.answers.push_back(std::move(answer));
  }
  std::lock_guard lock(link.mutex);
  link.worker_ended = true;
}

}  // namespace

Broker& Broker::operator=(Broker&& other) noexcept {
  if (this != &other) {
    // The old link moves into a temporary whose destructor closes it, which ends the old worker.
    // Without the self check, assigning a handle to itself would close its live link.
    Broker dropped(std::move(*this));
    link = std::move(other.link);
  }
  return *this;
}

// Doesn't wait for the worker: an exchange in progress runs to its end and its answer is
// discarded. A moved-from handle has no link and does nothing.
Broker::~Broker() {
  if (!link) return;
  {
    std::lock_guard lock(link->mutex);
    link->closed = true;
    link->questions.clear();
  }
  link->wake.notify_all();
}

std::optional<Broker> Broker::from_env() {
  const auto url = posix::env_var("DASK_BROKER_URL");
  const auto secret = posix::env_var("DASK_BROKER_SECRET");
  if (!url || !secret) return std::nullopt;
  return spawn(*url, *secret);
}

std::optional<Broker> Broker::spawn(std::string_view url, std::string_view secret) {
  const auto endpoint = parse_loopback_url(url);
  if (!endpoint || !secret_usable(secret)) return std::nullopt;
  Broker broker;
  broker.link = std::make_shared<detail::Link>();
  try {
    // The worker gets its own copies, as the text behind the string views needn't outlive this
    // call.
    std::thread(run_worker, Worker{*endpoint, std::string(secret), broker.link, 0, std::nullopt}).detach();
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  return broker;
}

bool Broker::ask(Json request, std::uint64_t tag) {
  if (!link) return false;
  // The place is reserved before anything else, so two callers can't both take the last one; each
  // refusal gives it back.
  if (link->in_flight.fetch_add(1) >= MAX_IN_FLIGHT) {
    link->in_flight.fetch_sub(1);
    return false;
  }
  {
    std::lock_guard lock(link->mutex);
    if (link->worker_ended || link->closed) {
      link->in_flight.fetch_sub(1);
      return false;
    }
    link->questions.push_back(Batch{std::move(request), tag, link->generation->load()});
  }
  link->wake.notify_one();
  return true;
}

std::vector<Answer> Broker::take_answers() {
  std::vector<Answer> out;
  if (!link) return out;
  std::lock_guard lock(link->mutex);
  out.assign(std::make_move_iterator(link->answers.begin()), std::make_move_iterator(link->answers.end()));
  link->answers.clear();
  return out;
}

std::shared_ptr<std::atomic<std::uint64_t>> Broker::generation() const {
  return link ? link->generation : nullptr;
}

std::uint64_t Broker::in_flight() const { return link ? link->in_flight.load() : 0; }

Json request_body(Json state, Json questions) {
  Json body = Json::object();
  body["model"] = MODEL_NAME;
  body["questions"] = std::move(questions);
  body["state"] = std::move(state);
  return body;
}

std::optional<std::string> encode(const Json& value) {
  try {
    // Strict handling throws on text that isn't valid UTF-8, which becomes nullopt here.
    return value.dump(-1, ' ', false, Json::error_handler_t::strict);
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

std::optional<double> number_member(const Json& entry, std::string_view name) {
  if (!entry.is_object()) return std::nullopt;
  const auto it = entry.find(name);
  if (it == entry.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// A numeric confidence decides alone: 0.25 accepts, 0.2 refuses whatever the probabilities say.
// Without one, the choice's own probability must be at least 0.4, so 0.45 passes and a missing
// entry refuses.
std::optional<std::string> accepted_choice(const Json& entry) {
  if (!entry.is_object() || entry.empty()) return std::nullopt;
  const auto choice = entry.find("choice");
  if (choice == entry.end() || !choice->is_string()) return std::nullopt;
  const std::string text = choice->get<std::string>();
  if (const auto confidence = number_member(entry, "confidence")) {
    if (*confidence >= CONFIDENCE_TO_ACCEPT) return text;
    return std::nullopt;
  }
  const auto probabilities = entry.find("probabilities");
  if (probabilities == entry.end() || !probabilities->is_object() || probabilities->empty()) return std::nullopt;
  const auto p = number_member(*probabilities, text);
  if (p && *p >= PROBABILITY_TO_ACCEPT) return text;
  return std::nullopt;
}

}  // namespace dask
