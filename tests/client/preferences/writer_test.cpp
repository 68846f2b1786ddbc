/*
 * Checks save_later with and without a writer started on the store. Without one the file is
 * written during the call; with one the store takes the record at once and the file follows. flush
 * waits until everything handed over has been dealt with, and take_reports then gives the outcomes
 * and empties the list. The credits act as a marker that shows which save reached the disk.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "client/preferences/writer.h"

namespace fs = std::filesystem;
using preferences::PreferenceStore;
using preferences::SaveNotice;
using preferences::SaveReport;

namespace {

class PreferencesWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vantor-writer-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = dir_ / "preferences.json";
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // Throws when the file is missing or incomplete, which fails the test. With a writer running,
  // call flush first or an earlier save may be read.
  std::uint32_t credits_on_disk() const { return nlohmann::json::parse(read(path_)).at("credits").get<std::uint32_t>(); }
  // Counts everything in the folder, so a leftover temporary file shows up as an extra entry.
  std::size_t files_in_folder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  static StoredSettings with_credits(const PreferenceStore& store, std::uint32_t credits) {
    StoredSettings s = store.settings.clone();
    s.credits = credits;
    return s;
  }

  fs::path dir_;
  fs::path path_;
};

// Lowers the largest file this process may write, so every write of the preferences fails as on a full
// disk; the old limit comes back at the end of the scope.
struct SmallFileLimit {
  rlimit old{};
  void (*old_handler)(int) = nullptr;
  explicit SmallFileLimit(rlim_t bytes) {
    // By default SIGXFSZ ends the process when a write passes the limit. Ignoring it first turns
    // that into an ordinary write error.
    old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered. Keeping the hard one lets the destructor raise the limit
    // again without special rights.
    const rlimit small{bytes, old.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  // Undoes the steps in reverse, so the signal stays ignored for as long as the small limit
  // applies.
  ~SmallFileLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
  }
};

}  // namespace

TEST_F(PreferencesWriter, WithoutAWriterTheSaveIsWrittenAtOnce) {
  PreferenceStore store = preferences::load(path_);
  preferences::save_later(store, with_credits(store, 7), SaveNotice::Always);
  EXPECT_EQ(credits_on_disk(), 7u);
  const std::vector<SaveReport> reports = preferences::take_reports(store);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].ticket, 1u);
  EXPECT_FALSE(reports[0].error);
  EXPECT_EQ(reports[0].notice, SaveNotice::Always);
  // Taking the reports removes them, so each outcome is seen once.
  EXPECT_TRUE(preferences::take_reports(store).empty());
}

TEST_F(PreferencesWriter, TheStoreTakesTheRecordAtOnceAndTheNewestDocumentIsWrittenLast) {
  PreferenceStore store = preferences::load(path_);
  preferences::start_writer(store);
  constexpr std::uint32_t SAVES = 200;
  for (std::uint32_t i = 1; i <= SAVES; ++i) {
    // Only the third save asks for a notice, so the loop below can follow where that request ends
    // up.
    preferences::save_later(store, with_credits(store, i), i == 3 ? SaveNotice::Always : SaveNotice::Quiet);
    EXPECT_EQ(store.settings.credits, i);
  }
  preferences::flush(store);
  EXPECT_EQ(credits_on_disk(), SAVES);
  const std::vector<SaveReport> reports = preferences::take_reports(store);
  ASSERT_FALSE(reports.empty());
  // A save still waiting may be replaced by a newer one and then gets no report, so anything from
  // 1 to 200 reports is right.
  EXPECT_LE(reports.size(), SAVES);
  // In the order handed over, each written as handed over; a skipped one's notice went with the next.
  bool notice_seen = false;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_FALSE(reports[i].error);
    // Tickets count from 1 and save i stores i credits, so the two agree unless a report carries
    // another save's record.
    EXPECT_EQ(reports[i].settings.credits, reports[i].ticket);
    if (i > 0) EXPECT_LT(reports[i - 1].ticket, reports[i].ticket);
    if (reports[i].notice == SaveNotice::Always) {
      // If save 3 was skipped and save 4 written, the report for ticket 4 carries Always. The
      // notice may move to a later save but not to an earlier one or get lost.
      EXPECT_GE(reports[i].ticket, 3u);
      notice_seen = true;
    }
  }
  EXPECT_TRUE(notice_seen);
  // Whatever was skipped, the newest save must be written.
  EXPECT_EQ(reports.back().ticket, SAVES);
}

TEST_F(PreferencesWriter, AFailingWriteIsReportedAndKeepsWhatWasSaved) {
  PreferenceStore store = preferences::load(path_);
  preferences::start_writer(store);
  preferences::save_later(store, with_credits(store, 40), SaveNotice::Quiet);
  preferences::flush(store);
  const std::string saved = read(path_);
  ASSERT_EQ(credits_on_disk(), 40u);
  (void)preferences::take_reports(store);
  {
    // Eight bytes are too few for the document. The flush belongs inside this scope, or the write
    // might happen after the limit is lifted.
    const SmallFileLimit full(8);
    preferences::save_later(store, with_credits(store, 41), SaveNotice::Always);
    preferences::flush(store);
  }
  const std::vector<SaveReport> reports = preferences::take_reports(store);
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_TRUE(reports[0].error);
  EXPECT_FALSE(reports[0].error->text.empty());
  // The report holds the record that failed, 41, while the file still holds 40.
  EXPECT_EQ(reports[0].settings.credits, 41u);
  EXPECT_EQ(read(path_), saved);
  EXPECT_EQ(files_in_folder(), 1u);  // no temporary left beside it
  // The next save writes again.
  preferences::save_later(store, with_credits(store, 41), SaveNotice::Quiet);
  // The store already had 41 credits after the failed save, yet handing over the same value must
  // still reach the disk.
  preferences::flush(store);
  EXPECT_EQ(credits_on_disk(), 41u);
}

TEST_F(PreferencesWriter, TheLastCopyOfTheStoreToGoWritesWhatWaits) {
  {
    PreferenceStore store = preferences::load(path_);
    preferences::start_writer(store);
    // Copies share the writer, so destroying one of them must not stop it while the other is
    // alive.
    PreferenceStore copy = store;  // the app keeps its own copy of the resource
    for (std::uint32_t i = 1; i <= 50; ++i) preferences::save_later(copy, with_credits(copy, i), SaveNotice::Quiet);
  }
  // Nothing called flush; the end of the scope alone had to finish the writing before this read.
  EXPECT_EQ(credits_on_disk(), 50u);
  EXPECT_EQ(preferences::load(path_).settings.credits, 50u);
}
