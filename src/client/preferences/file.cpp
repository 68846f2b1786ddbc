/*
 * Loads the preferences record from two JSON files, the main one and a companion that repeats the
 * unlock lists without the free items, and saves it back to both. Loading reads each file through
 * read_object, merges the unlock lists, then runs read_document and sanitize, so a missing or
 * broken file ends in defaults, not a failure. Saving goes through to_document and
 * write_atomically, and the main file alone decides whether it succeeded. The PreferenceStore
 * carries state from one call to the next: the move-aside flag, the companion's last known text
 * and the unknown unlock names.
 */
#include "client/preferences/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iostream>

#include <nlohmann/json.hpp>

#include "client/preferences/location.h"

namespace preferences {

namespace {

using nlohmann::json;

constexpr std::string_view TAG = "[Vantor preferences] ";
constexpr std::string_view NOT_AN_OBJECT = "expected a JSON object";
constexpr std::string_view NO_FILE_NAME = "preferences path needs a filename";
constexpr std::string_view NO_TEMPORARY_NAME = "could not allocate a unique preferences temporary file";
constexpr std::string_view NOT_SERIALISABLE = "preferences hold text that is not valid UTF-8";
constexpr std::string_view UNREADABLE_SUFFIX = ".unreadable";
constexpr int TEMPORARY_ATTEMPTS = 32;
constexpr std::size_t MAX_EXTRA_NAMES = 256;
constexpr std::size_t MAX_EXTRA_NAME_LENGTH = 32;
constexpr mode_t USER_ONLY = 0600;

// Atomic because saves may run on the worker thread or the caller's: two calls cannot draw the
// same number. The process id in the temporary name separates running processes.
std::atomic<std::uint64_t> temporary_counter{0};

IoError system_error(int err) {
  const std::error_code code(err, std::generic_category());
  return IoError{code, code.message()};
}

IoError fixed_error(std::errc errc, std::string_view text) {
  return IoError{std::make_error_code(errc), std::string(text)};
}

void say(const std::string& line) { std::cerr << TAG << line << '\n' << std::flush; }

bool is_extra_name_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; }

// The length counts bytes. A name that passes is plain ASCII, so writing it back cannot make
// json_text refuse the document.
bool well_formed_extra_name(std::string_view name) {
  return !name.empty() && name.size() <= MAX_EXTRA_NAME_LENGTH && std::ranges::all_of(name, is_extra_name_char);
}

// Appends the strings under `key` in file order and skips those already in `out`, so the first
// occurrence fixes the position. With "a", "b" from the document and "b", "c" from the companion,
// two calls leave "a", "b", "c". A missing key, a value that is no array and items that are no
// strings add nothing.
void append_texts(std::vector<std::string>& out, const json& object, const std::string& key) {
  const auto at = object.find(key);
  if (at == object.end() || !at->is_array()) return;
  for (const json& item : *at) {
    if (item.is_string() && std::ranges::find(out, item.get_ref<const std::string&>()) == out.end()) {
      out.push_back(item.get<std::string>());
    }
  }
}

// The companion: the unlock lists without the free items, and without lists that end up empty.
json companion_of(const json& document) {
  // Needs a document from to_document: `at` throws on a missing list and `get_ref` on an item that
  // is not a string.
  json companion = json::object();
  for (const std::string_view key : UNLOCK_KEYS) {
    json kept = json::array();
    for (const json& item : document.at(std::string(key))) {
      const std::string& name = item.get_ref<const std::string&>();
      // An unknown name gives none, which differs from a price of 0, so it is kept along with the
      // priced items.
      if (unlock_entry(key, name) != std::optional<std::uint16_t>(0)) kept.push_back(name);
    }
    if (!kept.empty()) companion[std::string(key)] = std::move(kept);
  }
  return companion;
}

int write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take fewer bytes than asked, so each round continues at `done`. An interrupted
    // call has written nothing and is simply repeated.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// The JSON reader's description of a syntax error without the text it last read: that text may be
// part of the player's secret, and the message goes to the log.
std::string syntax_message(const json::exception& e) {
  std::string_view text = e.what();
  const std::size_t tag_end = text.find("] ");
  // Drops the library's leading tag, as in "[json.exception.parse_error.101] parse error at ...",
  // which leaves "parse error at ...".
  if (text.starts_with("[json.exception.") && tag_end != std::string_view::npos) text.remove_prefix(tag_end + 2);
  if (const std::size_t last_read = text.find("; last read"); last_read != std::string_view::npos) {
    text = text.substr(0, last_read);
  }
  return std::string(text);
}

// Moves an unreadable preferences file aside before a save would replace it. None when there was
// nothing to keep or the file now sits under its ".unreadable" name.
std::optional<IoError> keep_unreadable(const std::filesystem::path& path) {
  // The rename replaces an earlier copy under the same name, so at most one unreadable file is
  // kept per preferences path.
  const std::filesystem::path aside = unreadable_copy_path(path);
  if (::rename(path.c_str(), aside.c_str()) == 0) {
    say("Kept the unreadable " + path.string() + " as " + aside.string());
    return std::nullopt;
  }
  // Taken at once, because the calls that build the message may change errno.
  const int err = errno;
  if (err == ENOENT) return std::nullopt;  // gone since the run started: nothing left to lose
  IoError error = system_error(err);
  say("Could not move the unreadable " + path.string() + " aside: " + error.text + "; not saving over it");
  return error;
}

}  // namespace

std::filesystem::path unreadable_copy_path(const std::filesystem::path& preferences_path) {
  std::filesystem::path aside = preferences_path;
  aside += std::string(UNREADABLE_SUFFIX);
  return aside;
}

ReadResult read_object(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A file that does not exist is a normal first run and gets its own result; every other
    // failure to open is an error, which makes `load` set the move-aside flag for the main file.
    if (errno == ENOENT) return Absent{};
    return system_error(errno);
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved before the close, which may overwrite errno.
      const int err = errno;
      ::close(fd);
      return system_error(err);
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  json value;
  try {
    // An empty file is a syntax error too, so it comes back as an IoError and not as Absent.
    value = json::parse(bytes);
  } catch (const json::exception& e) {
    return IoError{std::make_error_code(std::errc::invalid_argument), syntax_message(e)};
  }
  if (!value.is_object()) return fixed_error(std::errc::invalid_argument, NOT_AN_OBJECT);
  return value;
}

PreferenceStore load(const std::optional<std::filesystem::path>& path) {
  PreferenceStore store;
  // Set before the path is looked at, so a store without a path still holds a normalised record.
  store.settings = sanitize(StoredSettings{});
  if (!path) return store;
  store.path = path;

  json document = json::object();
  ReadResult main_file = read_object(*path);
  if (auto* error = std::get_if<IoError>(&main_file)) {
    say("Could not load " + path->string() + ": " + error->text + "; using defaults");
    // `document` stays an empty object here, yet the merge below still runs, so unlocks that the
    // companion holds survive an unreadable main file.
    store.move_aside_before_save = true;
  } else if (auto* object = std::get_if<json>(&main_file)) {
    document = std::move(*object);
  }

  const std::filesystem::path companion_path = unlocks_path(*path);
  // Starts as an empty object, so an absent companion counts as "{}" and a save with nothing to
  // list in it creates no file. An unreadable one becomes none, which equals no text, so the next
  // successful save writes the companion anew.
  std::optional<json> companion = json::object();
  ReadResult companion_file = read_object(companion_path);
  if (auto* error = std::get_if<IoError>(&companion_file)) {
    say("Could not load " + companion_path.string() + ": " + error->text + "; ignoring it");
    companion.reset();
  } else if (auto* object = std::get_if<json>(&companion_file)) {
    companion = std::move(*object);
  }

  for (std::size_t list = 0; list < UNLOCK_LIST_COUNT; ++list) {
    const std::string key(UNLOCK_KEYS[list]);
    std::vector<std::string> merged;
    append_texts(merged, document, key);
    if (companion) append_texts(merged, *companion, key);
    for (const std::string& name : merged) {
      // The limit holds per list and counts accepted names only; known items do not use it up.
      if (store.extra_unlocks[list].size() == MAX_EXTRA_NAMES) break;
      if (!unlock_entry(key, name) && well_formed_extra_name(name)) store.extra_unlocks[list].push_back(name);
    }
    // Puts the merged list in place of the document's own, so an item found only in the companion
    // reaches read_document as if the main file had listed it.
    document[key] = merged;
  }

  store.settings = sanitize(read_document(document));
  if (companion) store.unlocks_written = companion->dump();
  return store;
}

std::optional<IoError> save(PreferenceStore& store, StoredSettings settings) {
  // Comes first because to_document expects a normalised record; the store later takes this same
  // normalised record.
  settings = sanitize(std::move(settings));
  if (!store.path) {
    store.settings = std::move(settings);
    return std::nullopt;
  }

  const json document = to_document(settings, store.extra_unlocks);
  if (store.move_aside_before_save) {
    // If the old file cannot be moved, the save stops with the flag still set, so nothing is
    // overwritten and the next save tries again.
    if (auto error = keep_unreadable(*store.path)) return error;
    // Cleared once the file is aside. Left set, the next save would move the newly written file
    // over the kept copy.
    store.move_aside_before_save = false;
  }
  if (auto error = write_atomically(*store.path, document)) return error;

  const json companion = companion_of(document);
  // `dump` throws on text that is not valid UTF-8. The main file's write has already refused such
  // a document, and the companion's names all come from it.
  const std::string companion_text = companion.dump();
  // Skips the second write when the unlocks have not changed, as when only the volume was edited.
  if (store.unlocks_written != companion_text) {
    const std::filesystem::path companion_path = unlocks_path(*store.path);
    if (auto error = write_atomically(companion_path, companion)) {
      // Only logged: the main file already holds the full lists. The remembered text stays as it
      // was, so the next save compares unequal and tries again.
      say("Could not save " + companion_path.string() + ": " + error->text);
    } else {
      store.unlocks_written = companion_text;
    }
  }

  store.settings = std::move(settings);
  return std::nullopt;
}

std::optional<IoError> write_atomically(const std::filesystem::path& path, const json& value) {
  // Made before the disk is touched, so a value that cannot be written leaves no folder or
  // temporary file behind.
  const std::optional<std::string> text = json_text(value);
  if (!text) return fixed_error(std::errc::invalid_argument, NOT_SERIALISABLE);

  const std::filesystem::path folder = path.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return IoError{ec, ec.message()};
  }
  if (!path.has_filename()) return fixed_error(std::errc::invalid_argument, NO_FILE_NAME);

  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < TEMPORARY_ATTEMPTS && fd < 0; ++attempt) {
    const std::uint64_t n = temporary_counter.fetch_add(1);
    temporary = path;
    // In the target's own folder, since a rename replaces a file in one step only within a file
    // system. For process 1234 and number 0, preferences.json gives "preferences.json.1234.0.tmp".
    temporary += "." + std::to_string(::getpid()) + "." + std::to_string(n) + ".tmp";
    // O_EXCL refuses a name that exists, so a leftover temporary file is not reused. Only that
    // refusal leads to another attempt with the next number; other errors end the save.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, USER_ONLY);
    if (fd < 0 && errno != EEXIST) return system_error(errno);
  }
  if (fd < 0) return fixed_error(std::errc::file_exists, NO_TEMPORARY_NAME);

  // Takes the error as an argument, so errno is read before close and unlink can change it.
  const auto discard = [&](int err) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return system_error(err);
  };
  if (const int err = write_all(fd, *text)) return discard(err);
  // Must come before the rename; otherwise a crash could leave the final name on a file whose
  // contents had not reached the device.
  if (::fsync(fd) != 0) return discard(errno);
  // Does not go through `discard`, which would close the descriptor a second time.
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    return system_error(err);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    return system_error(err);
  }
  return std::nullopt;
}

}  // namespace preferences
