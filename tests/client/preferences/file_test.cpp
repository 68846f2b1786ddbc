/*
 * Runs load, save and write_atomically against real files in a fresh temporary folder, then checks
 * the files, the store and standard error. The usual path is to write bytes by hand, load them
 * into a store, save a changed clone of its settings and read the results back. Two files are
 * involved: the preferences, and a companion beside them that holds unlock lists. The store
 * carries what load found into save: unlock names it did not know, the companion content it can
 * compare with, and whether the old file must be moved aside first.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "client/preferences/file.h"
#include "client/preferences/location.h"

namespace fs = std::filesystem;
using nlohmann::json;
using preferences::PreferenceStore;

namespace {

class PreferencesFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vantor-prefs-XXXXXX").string();
    // mkdtemp replaces the X's inside the buffer it is given, so the pattern must be a writable
    // string, and dir_ can be set only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = dir_ / "preferences.json";
    companion_ = preferences::unlocks_path(path_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The stream is a temporary, closed at the end of the statement, so the bytes are there for the
  // next load. The folder must exist already, as a failed open goes unnoticed here.
  static void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  // A missing file reads as an empty string, which read_json then rejects by throwing, so a file
  // that was never written still fails the test.
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  static json read_json(const fs::path& path) { return json::parse(read(path)); }
  // Keeps only the permission bits. A missing file gives 0, which cannot be mistaken for 0600.
  static unsigned mode(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
  }

  // Loads, capturing what the loader says on standard error.
  PreferenceStore load_quietly(std::string& said) {
    // Only one capture of standard error may be open at a time, so each one is closed before a
    // test starts another.
    testing::internal::CaptureStderr();
    PreferenceStore store = preferences::load(path_);
    said = testing::internal::GetCapturedStderr();
    return store;
  }

  fs::path dir_;
  fs::path path_;
  fs::path companion_;
};

// Counts newline characters, so a last line without one would not be counted.
std::size_t lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

TEST_F(PreferencesFile, AStoreWithoutAPathKeepsValuesForTheRunOnly) {
  PreferenceStore store = preferences::load(std::nullopt);
  EXPECT_EQ(store.settings, StoredSettings{});
  StoredSettings changed = store.settings.clone();
  changed.credits = 50;
  // nullopt is the success value of save: having nowhere to write is not an error, and the store
  // still takes the new record.
  EXPECT_EQ(preferences::save(store, changed), std::nullopt);
  EXPECT_EQ(store.settings.credits, 50u);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(PreferencesFile, UnreadableFilesGiveOneLineAndDefaults) {
  // Valid JSON of the wrong type, no bytes at all, and an object cut off before its brace. For the
  // last two only the tail is compared, because the reason before it depends on the parse error.
  const struct {
    const char* bytes;
    const char* error_text;
  } cases[] = {
      {"[]", ": expected a JSON object; using defaults\n"},
      {"", "; using defaults\n"},
      {"{\"credits\": 5", "; using defaults\n"},
  };
  for (const auto& c : cases) {
    write(path_, c.bytes);
    std::string said;
    const PreferenceStore store = load_quietly(said);
    EXPECT_EQ(store.settings, StoredSettings{}) << c.bytes;
    EXPECT_EQ(lines(said), 1u) << said;
    EXPECT_TRUE(said.starts_with("[Vantor preferences] Could not load " + path_.string() + ": ")) << said;
    EXPECT_TRUE(said.ends_with(c.error_text)) << said;
    // Tells the first save to move the damaged file away instead of replacing it.
    EXPECT_TRUE(store.move_aside_before_save);
  }
}

TEST_F(PreferencesFile, TheCompanionBringsUnlocksBackWhenThePreferencesAreMissing) {
  write(companion_, R"({"unlocked_rifles": ["lunar-50"]})");
  std::string said;
  const PreferenceStore store = load_quietly(said);
  EXPECT_EQ(said, "");
  // The set holds one bit per rifle, so masking asks about this one and ignores the others that
  // are unlocked. A missing preferences file is no error: nothing is printed and nothing has to be
  // moved aside.
  EXPECT_TRUE(store.settings.unlocked_rifles & bit_of(RifleId::Lunar50));
  EXPECT_FALSE(store.move_aside_before_save);
}

TEST_F(PreferencesFile, MergedListsKeepEachNameOnceAndCarryUnknownNames) {
  // Of these, "lunar-50" is a known rifle and "future-gun" is carried once as an extra;
  // "Bad-Name", "has space" and the number 7 are dropped. The companion then adds only "next-gun",
  // since its other two names are already present.
  write(path_, R"({"unlocked_rifles": ["future-gun", "lunar-50", "future-gun", "Bad-Name", "has space", 7]})");
  write(companion_, R"({"unlocked_rifles": ["lunar-50", "next-gun", "future-gun"], "unlocked_decals": ["new-decal"]})");
  std::string said;
  PreferenceStore store = load_quietly(said);
  const auto rifles = static_cast<std::size_t>(preferences::UnlockList::Rifles);
  const auto decal_list = static_cast<std::size_t>(preferences::UnlockList::Decals);
  EXPECT_EQ(store.extra_unlocks[rifles], (std::vector<std::string>{"future-gun", "next-gun"}));
  EXPECT_EQ(store.extra_unlocks[decal_list], (std::vector<std::string>{"new-decal"}));
  // Neither file lists the last two rifles; they are free, so a loaded store has them anyway.
  EXPECT_EQ(store.settings.unlocked_rifles,
            bit_of(RifleId::Lunar50) | bit_of(RifleId::Shadow50) | bit_of(RifleId::PolymerX));

  ASSERT_EQ(preferences::save(store, store.settings.clone()), std::nullopt);
  // Known rifles come first and the carried names follow in the order they were met. The companion
  // below leaves out the free rifles, so "shadow-50" and "polymer-x" appear only here.
  EXPECT_EQ(read_json(path_).at("unlocked_rifles"), json({"lunar-50", "shadow-50", "polymer-x", "future-gun", "next-gun"}));
  EXPECT_EQ(read_json(companion_),
            json({{"unlocked_rifles", {"lunar-50", "future-gun", "next-gun"}}, {"unlocked_decals", {"new-decal"}}}));
}

TEST_F(PreferencesFile, AtMost256ExtraNamesPerList) {
  json names = json::array();
  // Every name is distinct and acceptable, so only the limit can drop any: gun-0 to gun-255 stay
  // and the last 44 go.
  for (int i = 0; i < 300; ++i) names.push_back("gun-" + std::to_string(i));
  write(path_, json{{"unlocked_rifles", names}}.dump());
  const PreferenceStore store = preferences::load(path_);
  const auto& extra = store.extra_unlocks[static_cast<std::size_t>(preferences::UnlockList::Rifles)];
  ASSERT_EQ(extra.size(), 256u);
  EXPECT_EQ(extra.front(), "gun-0");
  EXPECT_EQ(extra.back(), "gun-255");
}

TEST_F(PreferencesFile, SavingWritesUserOnlyFilesAndTheCompanionOnlyWhenItChanges) {
  // Folders a and b do not exist yet, so the save has to create them.
  const fs::path nested = dir_ / "a" / "b" / "preferences.json";
  PreferenceStore store = preferences::load(nested);
  ASSERT_EQ(preferences::save(store, store.settings.clone()), std::nullopt);
  EXPECT_EQ(read(nested), *preferences::json_text(preferences::to_document(StoredSettings{}, {})));
  // 0600 lets the owner read and write and gives nobody else access.
  EXPECT_EQ(mode(nested), 0600u);
  EXPECT_FALSE(fs::exists(preferences::unlocks_path(nested)));  // only free items: empty companion, equal to none read

  StoredSettings bought = store.settings.clone();
  bought.unlocked_outfits |= bit_of(OutfitId::Canopy);
  ASSERT_EQ(preferences::save(store, bought), std::nullopt);
  const fs::path companion = preferences::unlocks_path(nested);
  // Only the bought outfit is listed, because the free one is left out of the companion.
  EXPECT_EQ(read_json(companion), json({{"unlocked_outfits", {"canopy"}}}));
  EXPECT_EQ(mode(companion), 0600u);

  // Deleting the companion behind the store's back exposes any rewrite: the next save changes just
  // the volume, so the file must stay gone.
  fs::remove(companion);
  StoredSettings louder = store.settings.clone();
  louder.volume = 0.5f;
  ASSERT_EQ(preferences::save(store, louder), std::nullopt);
  EXPECT_FALSE(fs::exists(companion));  // unchanged lists: not rewritten
  EXPECT_EQ(store.settings.volume, 0.5f);

  // Both files are written into this folder, so the check covers leftovers from either.
  for (const auto& entry : fs::directory_iterator(nested.parent_path())) {
    EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
  }
}

TEST_F(PreferencesFile, AFailedWriteLeavesTheStoreUnchanged) {
  // Appending an empty component leaves a path that ends in a separator and has no filename, which
  // save refuses.
  PreferenceStore store = preferences::load(dir_ / "sub" / "");
  StoredSettings changed = store.settings.clone();
  changed.credits = 7;
  const auto error = preferences::save(store, changed);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->text, "preferences path needs a filename");
  // The record is adopted only after the file is written, so credits remain 0 rather than 7.
  EXPECT_EQ(store.settings.credits, 0u);
}

TEST_F(PreferencesFile, LeftoverTemporaryFilesAreSkipped) {
  // Temporary names are the target path, this process's id and a number, so the test can occupy
  // them in advance.
  const std::string prefix = path_.string() + "." + std::to_string(::getpid()) + ".";
  // Takes the even numbers and leaves the odd ones free, so a name already in use must lead to
  // another try and not to an error.
  for (int k = 0; k < 4000; k += 2) write(prefix + std::to_string(k) + ".tmp", "old");
  EXPECT_EQ(preferences::write_atomically(path_, json::object()), std::nullopt);
  EXPECT_EQ(read(path_), "{}\n");

  // With the odd numbers taken too, 0 to 3999 are all occupied. The writer must give up with an
  // error and leave the earlier content in place.
  for (int k = 1; k < 4000; k += 2) write(prefix + std::to_string(k) + ".tmp", "old");
  const auto error = preferences::write_atomically(path_, json::array());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->text, "could not allocate a unique preferences temporary file");
  EXPECT_EQ(read(path_), "{}\n");
}

TEST_F(PreferencesFile, AnUnreadableFileIsMovedAsideBeforeTheFirstSave) {
  // Cut off inside a string, so the document cannot be parsed and its credits are not recovered.
  const std::string damaged = "{\"credits\": 900, \"player_secret\": \"ab";
  write(path_, damaged);
  // An older copy already sits where the damaged file will go; the newer damaged file has to
  // replace it.
  write(preferences::unreadable_copy_path(path_), "an older copy");
  std::string said;
  PreferenceStore store = load_quietly(said);

  StoredSettings first = store.settings.clone();
  first.player_secret = std::string(64, 'c');
  testing::internal::CaptureStderr();
  ASSERT_EQ(preferences::save(store, first), std::nullopt);
  said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "[Vantor preferences] Kept the unreadable " + path_.string() + " as " +
                      preferences::unreadable_copy_path(path_).string() + "\n");
  EXPECT_EQ(read(preferences::unreadable_copy_path(path_)), damaged);
  EXPECT_EQ(read_json(path_).at("player_secret"), first.player_secret);
  EXPECT_NE(said.find("unreadable"), std::string::npos);
  // The message may name paths but must not contain the secret being saved.
  EXPECT_EQ(said.find(first.player_secret), std::string::npos);

  // Later saves replace the new file as usual and leave the kept copy alone.
  testing::internal::CaptureStderr();
  // The first save must have cleared the flag. Otherwise this one would move the good new file
  // over the kept damaged copy.
  ASSERT_EQ(preferences::save(store, store.settings.clone()), std::nullopt);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(read(preferences::unreadable_copy_path(path_)), damaged);
}

TEST_F(PreferencesFile, AnUnreadableFileThatCannotBeMovedAsideIsNotSavedOver) {
  write(path_, "not json");
  // A directory with something in it cannot be replaced by renaming a file onto it, so moving
  // aside fails whatever the user's permissions.
  fs::create_directories(preferences::unreadable_copy_path(path_) / "occupied");
  std::string said;
  PreferenceStore store = load_quietly(said);
  testing::internal::CaptureStderr();
  const auto error = preferences::save(store, store.settings.clone());
  said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(error);
  EXPECT_TRUE(said.starts_with("[Vantor preferences] Could not move the unreadable " + path_.string() + " aside: ")) << said;
  EXPECT_EQ(read(path_), "not json");
  // The flag stays set, so a later save has to try the move again before it may write.
  EXPECT_TRUE(store.move_aside_before_save);
}

TEST_F(PreferencesFile, AnUnreadableCompanionIsIgnoredAndRewritten) {
  write(path_, R"({"unlocked_outfits": ["vanguard", "glacier"]})");
  write(companion_, "[1]");
  std::string said;
  PreferenceStore store = load_quietly(said);
  EXPECT_EQ(said, "[Vantor preferences] Could not load " + companion_.string() + ": expected a JSON object; ignoring it\n");
  // nullopt differs from every companion document, even an empty one, which is why the next save
  // writes the companion although no list has changed.
  EXPECT_EQ(store.unlocks_written, std::nullopt);
  ASSERT_EQ(preferences::save(store, store.settings.clone()), std::nullopt);
  EXPECT_EQ(read_json(companion_), json({{"unlocked_outfits", {"glacier"}}}));
}

TEST_F(PreferencesFile, AFailedCompanionWriteIsReportedButTheSaveSucceeds) {
  // A non-empty directory in the companion's place makes its write fail while the preferences can
  // still be written. The load runs before the capture starts, so anything it prints stays out of
  // the checked text.
  fs::create_directories(companion_ / "occupied");
  PreferenceStore store = preferences::load(path_);
  StoredSettings bought = store.settings.clone();
  bought.unlocked_drone_skins |= bit_of(cargo::DroneSkin::Saber);
  testing::internal::CaptureStderr();
  EXPECT_EQ(preferences::save(store, bought), std::nullopt);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(said.starts_with("[Vantor preferences] Could not save " + companion_.string() + ": ")) << said;
  // The preferences already hold the purchase, so a lost companion is only reported and the store
  // keeps the new record.
  EXPECT_EQ(store.settings.unlocked_drone_skins, bought.unlocked_drone_skins);
  EXPECT_EQ(read_json(path_).at("unlocked_drone_skins"), json({"razor", "saber"}));
}

TEST_F(PreferencesFile, SyntaxErrorsNameThePlaceButNotTheText) {
  // The string is never closed, so the error lies on the second line, right in the secret. The
  // library's own exception text can quote what it last read, so it must not be passed on as it
  // is.
  write(path_, "{\n  \"player_secret\": \"5f3a9c0e7d1b");
  std::string said;
  const PreferenceStore store = load_quietly(said);
  EXPECT_NE(said.find("line 2"), std::string::npos) << said;
  EXPECT_EQ(said.find("5f3a9c0e7d1b"), std::string::npos) << said;
  EXPECT_EQ(said.find("json.exception"), std::string::npos) << said;
}
