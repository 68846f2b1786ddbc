/*
 * Fills the UI tree's table of panel functions with the addresses of the spawn, update and draw
 * functions of the separate panel modules, keeping their headers in this one place.
 */
#include "client/ui_panels/all.h"

#include "client/chat/panel.h"
#include "client/decals/notice.h"
#include "client/hud_glyphs/glyphs.h"
#include "client/hunt_hud/panel.h"
#include "client/kill_feed/kill_feed.h"
#include "client/match_stats/stats.h"
#include "client/net_overlay/overlay.h"

namespace ui_panels {

ui::PanelSlots all() {
  // Only addresses are stored and none of the functions runs here.
  ui::PanelSlots slots;
  slots.hunt_panel = &hunt_hud::spawn_panel;
  slots.net_overlay = &net_overlay::spawn_overlay;
  slots.chat = &chat::spawn_chat;
  slots.glyph_warm_up = &hud_glyphs::warm_up;
  slots.glyph_retune = &hud_glyphs::retune;
  slots.stats_panel = &match_stats::spawn_panel;
  slots.stats_draw = &match_stats::draw;
  slots.feed_panel = &kill_feed::spawn_feed;
  slots.feed_draw = &kill_feed::draw;
  slots.notice_card = &decals::notice::spawn_card;
  slots.notice_update = &decals::notice::update;
  return slots;
}

}  // namespace ui_panels
