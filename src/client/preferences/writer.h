#pragma once

#include <vector>

#include "client/preferences/file.h"

// Saves written by a worker off the frame thread. The store hands each document over and goes on; the
// worker writes the newest one waiting (an older one still waiting is dropped: the newer holds it all) and
// reports each outcome in the order handed over.
namespace preferences {

// Starts the store's writer: from now on `save_later` hands documents to it, which writes them through
// its own copy of the store's file state. The last copy of the store to go waits for every waiting
// document to be written, so a run's last save is never lost on exit.
void start_writer(PreferenceStore& store);

// Normalises `settings` and takes them as the store's record at once; the write happens on the writer
// (or here, when the store has none). Its outcome comes back through `take_reports`.
void save_later(PreferenceStore& store, StoredSettings settings, SaveNotice notice);

// The outcomes that came back since the last call, oldest first; never waits on the disk.
std::vector<SaveReport> take_reports(PreferenceStore& store);

// Waits until every document handed over is written or has failed.
void flush(PreferenceStore& store);

}  // namespace preferences
