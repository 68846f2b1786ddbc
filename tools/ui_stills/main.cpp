// ui_stills DIR: draws the game's UI tree in each screen state and writes one named PNG per state.
// Set SDL_VIDEODRIVER=offscreen where there is no display.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/decals/catalogue.h"
#include "client/ui_panels/all.h"
#include "client/ui/headless.h"
#include "client/chat/panel.h"
#include "client/kill_feed/kill_feed.h"
#include "client/decals/notice.h"
#include "client/ui/text_writers.h"
#include "client/ui/scope_readout.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/still.h"

namespace {

using ui::MenuScreen;

// One picture to draw. The table in main fills this by position, so field order matters, and a row
// that changes the backdrop has to spell out the size before it, as pause-bright does. Rows that
// stop at setup keep the 1600 x 900 size and the default backdrop.
struct State {
  std::string name;
  MenuScreen screen;
  std::function<void(ui::HeadlessUi&)> setup;
  glm::uvec2 size{1600, 900};
  render::Color backdrop = ui_layout::STILL_BACKDROP;
};

// A pale backdrop, as a bright scene behind the pause menu: soft shadows and thin edges show on it.
const render::Color BRIGHT_SCENE = render::srgb(0.80f, 0.78f, 0.72f);

// The card's texts are written by hand and nothing here ties them together: the detail line, the
// mode and the number of members filled in (three of four seats) have to be kept in agreement when
// one changes.
void lobby_room(ui::HeadlessUi& u) {
  ui::LobbyCard& c = u.state().lobby;
  c.in_lobby = true;
  c.code = "K7QX";
  c.headline = "WAITING FOR READY";
  c.detail = "2V2  /  3 OF 4 SEATS TAKEN";
  c.leader = "MARROW";
  c.you_lead = true;
  c.ready = true;
  c.mode = wire::LobbyMode::TwoVsTwo;
  c.start_note = "WAITING FOR READY";
  c.members[0] = ui::CardMember{"MARROW", "TEAM A  /  RIFLE", true, true, true};
  c.members[1] = ui::CardMember{"TALLOW", "TEAM A  /  DRONE", false, false, false};
  c.members[2] = ui::CardMember{"QUILL_77", "TEAM B  /  RIFLE", false, true, false};
}

// Closes the menu, which is how rows listed under MenuScreen::Pause come to show the match HUD.
// The other match setups call this first and then change single fields, so a value altered here
// changes their pictures too.
void in_match(ui::HeadlessUi& u) {
  ui::UiState& s = u.state();
  s.menu_open = false;
  s.own_score = 3;
  s.rival_score = 2;
  s.round_clock = "0:47";
  s.status_line = "ROUND 6";
  s.link_state = "12 MS";
  s.vital = 64;
  s.magazine_rounds = 3;
  s.reserve_rounds = 15;
  s.map = 3;
  s.drone_line = "DRONE  /  GUARD";
}

void feed_and_chat(ui::HeadlessUi& u) {
  in_match(u);
  ui::UiState& s = u.state();
  // Newest first: a rifle headshot by the local player, a drone blast, a hunt bank and a knife kill.
  s.local_fighter = 0;
  s.own_label = "MARROW";
  s.rival_label = "TALLOW";
  // Entries are pushed oldest first, so the knife kill goes in before the others and the headshot
  // last, which gives the newest-first order described above.
  kill_feed::FeedEntry knife;
  knife.killer = 1;
  knife.victim = 0;
  knife.glyph = 2;
  knife.age = 4.5f;  // half faded
  kill_feed::push(s.feed, knife);
  kill_feed::FeedEntry bank;
  bank.kind = 2;
  bank.killer_name = "QUILL_77";
  bank.banked = 3;
  kill_feed::push(s.feed, bank);
  kill_feed::FeedEntry drone;
  drone.killer = 0;
  drone.victim = 1;
  drone.glyph = 3;
  drone.killer_drone = drone.victim_drone = true;
  kill_feed::push(s.feed, drone);
  kill_feed::FeedEntry head;
  head.killer = 0;
  head.victim = 1;
  head.glyph = 1;
  // A 23-character name, to show how a feed row copes with a wide one.
  head.victim_name = "A VERY LONG PLAYER NAME";
  kill_feed::push(s.feed, head);
  // The chat lines are the chat system's; the still writes them directly.
  u.world.query<ecs::Entity, const chat::ChatRoot>().each([&](ecs::Entity e, const chat::ChatRoot&) {
    u.world.insert(e, ui_layout::Visible{ui_layout::Visibility::Inherited});
  });
  // Indexed by each chat row's own number, so the array needs an entry for every row the panel
  // spawns; the empty strings blank the rows without a message.
  const char* lines[6] = {"MARROW: nice shot", "TALLOW: drone is up", "QUILL_77: gg", "", "", ""};
  u.world.query<const chat::ChatRow, ui_layout::Text>().each([&](const chat::ChatRow& r, ecs::Mut<ui_layout::Text> t) {
    t->text = lines[r.row];
  });
  u.world.query<ecs::Entity, const chat::ChatPrompt, ui_layout::Text>().each(
      [&](ecs::Entity e, const chat::ChatPrompt&, ecs::Mut<ui_layout::Text> t) {
        t->text = "> on my way_";
        u.world.insert(e, ui_layout::Visible{ui_layout::Visibility::Inherited});
      });
}

void stats(ui::HeadlessUi& u) {
  in_match(u);
  ui::UiState& s = u.state();
  s.stats_shown = true;
  s.match_stats.title = "MATCH STATS  /  BREAKWATER";
  // The formulas stay above zero over all 32 rows, so the unsigned casts don't wrap: the last row,
  // i = 31, gets 9 kills, 15 deaths, 49 shots, 19 hits, a tally of 2 and a best streak of 2.
  // Adding many more rows would break this. Row 5 has a 20-character name, and row 7 has no shots
  // or hits, the case where a hit ratio has a zero divisor.
  for (int i = 0; i < 32; ++i) {
    ui::StatsLine l;
    l.name = i == 5 ? "A_NAME_OF_TWENTY_CHR" : "FIGHTER_" + std::to_string(i + 1);
    l.kills = static_cast<std::uint16_t>(40 - i);
    l.deaths = static_cast<std::uint16_t>(i / 2);
    l.shots = static_cast<std::uint16_t>(i == 7 ? 0 : 80 - i);
    l.hits = static_cast<std::uint16_t>(i == 7 ? 0 : 50 - i);
    l.tally = static_cast<std::uint16_t>(12 - i / 3);
    l.best_streak = static_cast<std::uint16_t>(9 - i / 4);
    l.is_local = i == 3;
    s.match_stats.rows.push_back(l);
  }
}

void scope(ui::HeadlessUi& u) {
  in_match(u);
  u.state().scoped = true;
  // The scoped flag is set in the state, and the overlay's root is made visible here by hand as
  // well.
  u.world.query<ecs::Entity, const ui::ScopeRoot>().each([&](ecs::Entity e, const ui::ScopeRoot&) {
    u.world.insert(e, ui_layout::Visible{ui_layout::Visibility::Inherited});
  });
}

void callout(ui::HeadlessUi& u) {
  in_match(u);
  u.state().drone_stance = 2;
  u.state().stance_callout_time = 0.45f;
}

// Enlarges the feed and chat picture, the fuller HUD, where crowding shows first.
void big_hud(ui::HeadlessUi& u) {
  feed_and_chat(u);
  u.state().hud_scale = 1.3f;
}

// A drop notice raised just now: beside the open menu, or at the foot of the window over the match.
std::function<void(ui::HeadlessUi&)> drop_notice(decals::notice::DropKind kind, std::uint32_t value, bool menu_open) {
  // Captures by copy because the returned function runs from the state table, after this call's
  // parameters are gone.
  return [=](ui::HeadlessUi& u) {
    // Falls back to decal id 0 if the catalogue has no such name, so the picture is still drawn.
    const decals::DecalId decal = decals::find_decal("reaper").value_or(0);
    u.world.insert_resource(decals::notice::DropNotice{true, kind, decal, value, 0.0f});
    u.state().menu_open = menu_open;
    if (!menu_open) in_match(u);
  };
}

}  // namespace

// Exits with 2 on a missing argument, 1 if the folder can't be opened or some picture failed, and
// 0 otherwise. Arguments after DIR are ignored.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ui_stills DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_folder(dir, "ui_stills");
  if (!rig) return 1;
  std::string error;
  const auto nothing = [](ui::HeadlessUi&) {};
  // The order sets the file names, since each row's position becomes its prefix: pause-bright is
  // ninth and is written as 09-pause-bright.png. A row inserted in the middle renames all the
  // files after it, so add at the end to keep names stable.
  const std::vector<State> states = {
      {"title", MenuScreen::Title, [](ui::HeadlessUi& u) {
         u.world.insert_resource(ui::ScopeReadout{glm::vec2(812.4f, 377.0f), true, true, false});
       }},
      {"servers", MenuScreen::Servers, nothing},
      {"settings", MenuScreen::Settings, nothing},
      {"controls", MenuScreen::Controls, nothing},
      {"arsenal", MenuScreen::Arsenal, nothing},
      {"graphics", MenuScreen::Graphics, nothing},
      {"connecting", MenuScreen::Connecting, [](ui::HeadlessUi& u) { u.state().connect_status = "REACHING THE SERVER"; }},
      {"pause", MenuScreen::Pause, nothing},
      {"pause-bright", MenuScreen::Pause, nothing, {1600, 900}, BRIGHT_SCENE},
      {"maps", MenuScreen::Maps, nothing},
      {"rooms", MenuScreen::Rooms, nothing},
      {"play", MenuScreen::Play, nothing},
      {"solo", MenuScreen::Solo, nothing},
      {"lobby", MenuScreen::Lobby, nothing},
      {"lobby-room", MenuScreen::Lobby, lobby_room},
      {"hud", MenuScreen::Pause, in_match},
      {"hud-feed-chat", MenuScreen::Pause, feed_and_chat},
      {"hud-feed-chat-bright", MenuScreen::Pause, feed_and_chat, {1600, 900}, BRIGHT_SCENE},
      {"hud-stats", MenuScreen::Pause, stats},
      {"hud-scope", MenuScreen::Pause, scope},
      {"hud-callout", MenuScreen::Pause, callout},
      {"hud-scale-1.3", MenuScreen::Pause, big_hud},
      {"notice-decal", MenuScreen::Pause, drop_notice(decals::notice::DropKind::Decal, 0, true)},
      {"notice-progress-hud", MenuScreen::Pause, drop_notice(decals::notice::DropKind::Progress, 3, false)},
      {"title-1100x650", MenuScreen::Title, nothing, {1100, 650}},
      {"settings-1100x650", MenuScreen::Settings, nothing, {1100, 650}},
  };
  int number = 1, failures = 0;
  for (const State& s : states) {
    // A fresh UI for each state keeps one setup's changes out of the next picture. The setup runs
    // after the screen is chosen and before the frames, so the drawn tree has been updated from
    // what it wrote.
    ui::HeadlessUi u(glm::vec2(s.size), ui_panels::all());
    u.set_screen(s.screen);
    s.setup(u);
    for (int i = 0; i < 3; ++i) u.frame();
    char name[128];
    // The number advances before the write is tried, so a failed picture leaves a gap and doesn't
    // shift the later names.
    std::snprintf(name, sizeof name, "%02d-%s.png", number++, s.name.c_str());
    // A failure is counted and the loop goes on, so one bad picture doesn't cost the rest.
    if (!ui_layout::write_still(*rig, u.world, s.size, dir / name, error, s.backdrop)) {
      std::fprintf(stderr, "ui_stills: %s: %s\n", name, error.c_str());
      ++failures;
    } else {
      std::printf("%s\n", (dir / name).c_str());
    }
  }
  return failures == 0 ? 0 : 1;
}
