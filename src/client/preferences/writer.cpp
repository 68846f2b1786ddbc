/*
 * Moves saves off the caller's thread onto one worker that owns a copy of the store. save_later
 * puts a record into a single waiting slot, the worker takes it and calls save, and the outcome
 * waits in a list until take_reports collects it. The mutex guards the slot, the flags and the
 * reports, while the file itself is written without it.
 */
#include "client/preferences/writer.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace preferences {

struct Waiting {
  std::uint64_t ticket = 0;
  StoredSettings settings;
  SaveNotice notice = SaveNotice::Quiet;
};

struct Writer {
  PreferenceStore file;  // touched by the worker only, once it runs
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable settled;
  std::optional<Waiting> waiting;
  bool writing = false;
  bool stopping = false;
  std::vector<SaveReport> reports;
  std::thread worker;

  Writer() = default;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() {
    {
      // Set under the mutex, so the worker cannot miss it between testing its condition and going
      // to sleep.
      const std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_one();
    if (worker.joinable()) worker.join();
  }
};

namespace {

void run_writer(Writer& w) {
  std::unique_lock lock(w.mutex);
  for (;;) {
    w.wake.wait(lock, [&] { return w.waiting.has_value() || w.stopping; });
    // The slot is tested before `stopping` matters, so a save still waiting at shutdown is written
    // before the thread ends.
    if (!w.waiting) return;  // stopping with nothing left to write
    Waiting job = std::move(*w.waiting);
    w.waiting.reset();
    w.writing = true;
    // Released during the disk work, so callers can hand over saves and take reports meanwhile.
    lock.unlock();
    std::optional<IoError> error = save(w.file, job.settings.clone());
    lock.lock();
    w.reports.push_back(SaveReport{job.ticket, std::move(job.settings), std::move(error), job.notice});
    // Cleared under the same lock that added the report, so the report is ready to take once
    // `flush` returns.
    w.writing = false;
    w.settled.notify_all();
  }
}

}  // namespace

void start_writer(PreferenceStore& store) {
  if (store.writer) return;
  auto writer = std::make_shared<Writer>();
  // Copied before the thread starts, since the worker then uses it without a lock and keeps its
  // own move-aside flag and companion text.
  writer->file = store;
  writer->file.writer.reset();
  writer->file.reports.clear();
  writer->worker = std::thread(run_writer, std::ref(*writer));
  store.writer = std::move(writer);
}

void save_later(PreferenceStore& store, StoredSettings settings, SaveNotice notice) {
  settings = sanitize(std::move(settings));
  const std::uint64_t ticket = ++store.saves_handed_over;
  if (!store.writer) {
    std::optional<IoError> error = save(store, settings.clone());
    store.reports.push_back(SaveReport{ticket, std::move(settings), std::move(error), notice});
    return;
  }
  // Taken before anything is written, so a failure shows up only in the report. Without a writer,
  // `save` takes the record only on success.
  store.settings = settings.clone();
  Writer& w = *store.writer;
  {
    const std::lock_guard lock(w.mutex);
    // The waiting document is older: this one holds everything it held, and its notice is not lost.
    if (w.waiting) notice = std::max(notice, w.waiting->notice);
    // A replaced save gets no report of its own: with 4 being written and 5 waiting, handing over
    // 6 leaves reports for 4 and 6.
    w.waiting = Waiting{ticket, std::move(settings), notice};
  }
  w.wake.notify_one();
}

std::vector<SaveReport> take_reports(PreferenceStore& store) {
  std::vector<SaveReport> out = std::move(store.reports);
  store.reports.clear();
  if (store.writer) {
    const std::lock_guard lock(store.writer->mutex);
    for (SaveReport& report : store.writer->reports) out.push_back(std::move(report));
    store.writer->reports.clear();
  }
  return out;
}

void flush(PreferenceStore& store) {
  if (!store.writer) return;
  Writer& w = *store.writer;
  std::unique_lock lock(w.mutex);
  // Both tests are needed, as a record being written has already left the slot.
  w.settled.wait(lock, [&] { return !w.waiting && !w.writing; });
}

}  // namespace preferences
