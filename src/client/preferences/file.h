#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "client/preferences/document.h"
#include "client/preferences/stored.h"

namespace preferences {

struct IoError {
  std::error_code code;
  std::string text;  // the system's message, the JSON reader's message, or one of our fixed texts
};

// What the settings page shows when a save's outcome comes back.
enum class SaveNotice : std::uint8_t { Quiet, OnFailure, Always };

struct SaveReport {
  std::uint64_t ticket = 0;  // the count of saves handed over when this one was
  StoredSettings settings;   // what was written, or what could not be
  std::optional<IoError> error;
  SaveNotice notice = SaveNotice::Quiet;
};

struct Writer;  // the worker that writes handed-over saves (client/preferences/writer)

// The resource that holds what was loaded; every save goes through it.
struct PreferenceStore {
  StoredSettings settings;     // as last loaded or last saved, always normalised
  ExtraUnlocks extra_unlocks;  // unlock names this build does not know, written back by every save
  std::optional<std::filesystem::path> path;  // none: nothing is read or written this run
  std::optional<std::string> unlocks_written;  // the companion as last read or written (compact JSON)
  // The preferences file existed but could not be read. It may still hold the player's credits,
  // unlocks and recovery code, so the first save moves it aside instead of replacing it.
  bool move_aside_before_save = false;
  std::shared_ptr<Writer> writer;   // none: `save_later` writes on the caller's thread
  std::uint64_t saves_handed_over = 0;
  std::vector<SaveReport> reports;  // outcomes of saves written without a writer, not yet taken
};

// Where an unreadable preferences file is kept: beside it, under its name plus ".unreadable".
std::filesystem::path unreadable_copy_path(const std::filesystem::path& preferences_path);

// Reads the preferences file and its companion; never fails, writes at most two lines to standard error.
PreferenceStore load(const std::optional<std::filesystem::path>& path);

// Normalises and writes `settings` (when the store has a path); the store takes the record only when
// the preferences file was written. None on success.
std::optional<IoError> save(PreferenceStore& store, StoredSettings settings);

struct Absent {};
using ReadResult = std::variant<Absent, nlohmann::json, IoError>;

// One preferences file: absent, its JSON object, or why it could not be read.
ReadResult read_object(const std::filesystem::path& path);

// Replaces `path` with the value's text through a new temporary file in the same folder (user-only
// access), flushed to the device and renamed over the target. None on success.
std::optional<IoError> write_atomically(const std::filesystem::path& path, const nlohmann::json& value);

}  // namespace preferences
