/*
 * Keeps the feed newest first, dropping the oldest lines beyond the limit.
 */
#include "base/kill_feed/feed.h"

#include <utility>

namespace kill_feed {

void push(std::deque<FeedEntry>& feed, FeedEntry entry) {
  feed.push_front(std::move(entry));
  while (feed.size() > FEED_LIMIT) feed.pop_back();
}

}  // namespace kill_feed
