/*
 * Carries the menu from input to effect. menu_actions collects pressed buttons, keys and pad input
 * into actions; apply_action changes screens at once but leaves launches, map changes, saves and
 * connecting as requests in FrameFlags, which finish_frame carries out after the last action. The
 * functions share a MenuContext over the game's resources, whose screen is a local copy that
 * menu_actions writes back. A session's end and online upkeep are handled before the buttons, even
 * while the menu is closed. Having no room counts as offline, and solo launches and map changes
 * depend on that.
 */
#include "client/menu/actions.h"

#include <algorithm>
#include <span>
#include <cstdio>

#include "client/menu/browser.h"
#include "client/menu/hud.h"
#include "client/menu/lobby.h"
#include "client/menu/settings_rows.h"
#include "client/menu/text_fields.h"
#include "client/deathmatch_online/online.h"
#include "client/play/deathmatch.h"
#include "client/play/helpers.h"
#include "client/play/input.h"
#include "net/servers/texts.h"
#include "client/ui/update.h"
#include "game/maps/assembly.h"
#include "game/simulation/setup.h"
#include "game/warmup/range.h"

namespace menu {

using ui::ActionKind;
using ui::MenuScreen;

namespace {


// Lets OpenSettings tell a page inside the settings from the screen they were opened from; see
// screen_before_settings.
bool is_settings_page(MenuScreen s) {
  return s == MenuScreen::Settings || s == MenuScreen::Controls || s == MenuScreen::Arsenal || s == MenuScreen::Graphics;
}

// Also true in the middle of a local match: it says only that there is no room.
bool offline(const MenuContext& c) { return !c.controls.room(); }

bool typing(const MenuFlow& flow) { return typing_text(flow); }

void end_typing(MenuContext& c) {
  c.flow.name_entry = false;
  // 255 stands for no slot being captured; apply_enter and menu_actions test for the same value.
  c.controls.capture_slot = 255;
  c.controls.capture_armed = false;
}

// The map and the idle duel behind the menu follow a new map choice.
void rebuild_idle_duel(MenuContext& c) {
  // Callers set settings.map first. The arena has to be rebuilt before the simulation, which is
  // created from it.
  c.arena = maps::build_arena(c.settings.map);
  c.controls.arena_rebuilt = true;
  c.sim = simulation::Simulation::create(c.arena, c.settings.practice, c.settings.map);
  c.feedback = Feedback{};
  c.controls.match_started = false;
  c.controls.in_play = false;
  c.view.seat = 0;
  c.view.piloting = false;
}

// The player leaves the room: online play ends, and with it the ladder standing, so that no re-queue
// follows a match the player walked away from.
void leave_session(MenuContext& c) {
  play::return_to_offline(c.sim, c.arena, c.controls, c.view, c.feedback, c.cues, c.settings.map, "");
  c.controls.ladder.standing.reset();
  c.controls.ladder.streak = 0;
}

// A pad user lands on the new screen's natural choice; mouse users keep no focus.
void focus_default(MenuContext& c, ui::Action action) {
  if (c.flow.focus.kind != gamepad::FocusEntry::Kind::None) c.flow.focus = gamepad::FocusEntry::single(action);
}

// Pages inside the settings step back to Settings, and Settings to the screen it was opened from.
// Screens not listed, such as Title and Pause, stay where they are.
void back(MenuContext& c) {
  switch (c.screen) {
    case MenuScreen::Servers: c.screen = MenuScreen::Rooms; break;
    case MenuScreen::Settings:
      c.flow.name_entry = false;
      c.flow.reveal_secret = false;
      c.screen = c.flow.screen_before_settings;
      break;
    case MenuScreen::Controls:
    case MenuScreen::Arsenal:
    case MenuScreen::Graphics:
      end_typing(c);
      c.screen = MenuScreen::Settings;
      break;
    case MenuScreen::Connecting:
      // Leaving the joining screen drops the attempt and the place in the queue.
      if (c.flow.pending_connect) network::leave(c.flow.pending_connect->client);
      // Must follow the leave call, which needs the client held inside the attempt.
      c.flow.pending_connect.reset();
      c.flow.ladder.reset();
      c.screen = MenuScreen::Servers;
      break;
    case MenuScreen::Maps: c.screen = MenuScreen::Solo; break;
    case MenuScreen::Rooms: c.screen = c.flow.screen_before_online; break;
    case MenuScreen::Play: c.screen = MenuScreen::Title; break;
    case MenuScreen::Solo: c.screen = MenuScreen::Play; break;
    case MenuScreen::Lobby:
      c.flow.code_entry = false;
      c.screen = MenuScreen::Play;
      break;
    default: break;
  }
}

// The launch kinds this client plays offline, as the play module's launches.
std::optional<play::Launch> offline_launch(LaunchKind kind) {
  // An empty result means launch has to start the match itself.
  switch (kind) {
    case LaunchKind::DuelVsBot: return play::Launch::DuelVsBot;
    case LaunchKind::Wilds: return play::Launch::Wilds;
    case LaunchKind::Practice: return play::Launch::Practice;
    case LaunchKind::SurvivalRun: return play::Launch::SurvivalRun;
    default: return std::nullopt;
  }
}

// The deathmatch room (the lobby's when a lobby start named one) or the hunt room; a room that cannot be
// reached leaves the menu open with its text.
void join_room(MenuContext& c, bool hunt) {
  const std::string address = hunt                        ? servers::hunt_room_address()
                              : !c.flow.dm_address.empty() ? c.flow.dm_address
                                                           : servers::deathmatch_room_address();
  // The lobby's address serves one join only. It is cleared before the attempt, so a failed join
  // does not leave it for the next one.
  c.flow.dm_address.clear();
  // A returned text means failure: it becomes the status line, and the screen and the feedback
  // stay as they were.
  if (std::optional<std::string> failed = play::join_room_match(c.controls, c.view, c.settings, address, hunt)) {
    c.controls.status_line = std::move(*failed);
    return;
  }
  // The room's match starts with its own kill feed and statistics, none of the match before.
  c.feedback = Feedback{};
  c.screen = MenuScreen::Pause;
}

// A launch outside the play module's own: the match starts with the view looking as given.
void start_match(MenuContext& c, float yaw, float pitch) {
  c.feedback = Feedback{};
  c.controls.match_started = true;
  c.controls.in_play = true;
  // Callers pass the angles of the fighter or drone the player starts with, so the first input
  // does not swing the view to where the last match left it.
  c.controls.frame_input.yaw = yaw;
  c.controls.frame_input.pitch = pitch;
  c.controls.frame_input.drone_mode = static_cast<std::uint8_t>(c.settings.drone_stance);
  c.view.menu_open = false;
}

// Every launch passes through here. The map is settled first, then rooms branch off, then the
// remains of the last match are cleared, and only then does the chosen kind start. A room join
// returns early and leaves the practice, survival and deathmatch settings alone.
void launch(MenuContext& c, LaunchKind kind) {
  const MapId map = launch_map(kind, c.settings.map);
  // The kind may overrule the chosen map. The new one stays in the settings after the match, and
  // the arena has to match it before any simulation is created below.
  if (map != c.settings.map) {
    c.settings.map = map;
    rebuild_idle_duel(c);
  }
  if (kind == LaunchKind::DeathmatchRoom || kind == LaunchKind::HuntRoom) {
    join_room(c, kind == LaunchKind::HuntRoom);
    return;
  }
  // play_again_kind reads these three flags to find the same kind again, so each launch sets all
  // of them. After SurvivalRun only survival is true, which leads back to SurvivalRun.
  c.settings.practice = kind == LaunchKind::Practice || kind == LaunchKind::Range;
  c.settings.survival = kind == LaunchKind::Wilds || kind == LaunchKind::SurvivalRun;
  c.settings.deathmatch = kind == LaunchKind::LocalDeathmatch;
  const bool range = kind == LaunchKind::Range;
  c.view.piloting = range;
  // The match before this one leaves nothing behind: no deathmatch, no kill log, no warm-up range (a
  // waiting room that dropped in this frame still holds it, and the next tick would put it away over the
  // launched match).
  warmup::clear(c.controls.warmup);
  // Every offline kind begins from this session; the drone range and the local deathmatch start
  // their own after it.
  play::start_session(c.controls, play::OfflineDuelSession{});
  c.controls.deathmatch_live = false;
  c.feedback.match_log.clear();
  if (const std::optional<play::Launch> how = offline_launch(kind)) {
    play::launch_offline(*how, c.sim, c.arena, c.controls, c.view, c.settings, c.feedback);
  } else if (kind == LaunchKind::Range) {
    survival::clear(c.controls.survival);
    play::start_session(c.controls, play::DroneRangeSession{simulation::STEPS_PER_SECOND});
    c.sim = range_simulation(c.arena, c.settings.map);
    start_match(c, c.sim.drones[0].yaw, 0.0f);
  } else {
    // Whatever is no room, no offline_launch kind and not Range ends up here, so a new launch kind
    // has to be handled above or it starts a local deathmatch.
    survival::clear(c.controls.survival);
    auto match = std::make_shared<play::LocalDeathmatch>();
    c.sim = deathmatch_play::start_local_deathmatch(*match, c.arena, c.settings.map, play::LOCAL_DEATHMATCH_BOTS,
                                                    deathmatch_play::LOCAL_NAME);
    // Has to come before the next line, which moves the pointer into the session and leaves match
    // empty.
    if (c.settings.deathmatch_autopilot) deathmatch_online::enable_autopilot(*match);
    play::start_session(c.controls, play::LocalDeathmatchSession{std::move(match)});
    c.controls.deathmatch_live = true;
    start_match(c, c.sim.fighters[0].yaw, c.sim.fighters[0].pitch);
  }
  c.screen = MenuScreen::Pause;
}

}  // namespace

// True only after a room match that the player's standing holds. The bound on pyramid also covers
// finish_frame, which casts that number to a Pyramid once this returns true.
bool ladder_map_pick_open(const Controls& controls, const simulation::Simulation& sim) {
  const std::optional<play::LadderStanding>& st = controls.ladder.standing;
  return controls.room() && st && st->hold && st->pyramid < ladder::ALL_PYRAMIDS.size() &&
         sim.phase == simulation::MatchPhase::MatchOver;
}

MapId next_ladder_map(Pyramid kind, MapId current, bool forward) {
  const std::span<const MapId> pool = ladder::pyramid(kind).map_pool;
  const auto at = std::find(pool.begin(), pool.end(), current);
  // A map outside the pool goes to the first one in either direction. The pool must not be empty.
  if (at == pool.end()) return pool.front();
  const std::size_t i = static_cast<std::size_t>(at - pool.begin());
  // Going back adds size - 1 instead of subtracting 1, which keeps the unsigned index from
  // wrapping: in a pool of three, index 0 steps back to (0 + 2) % 3 = 2.
  return pool[(i + (forward ? 1 : pool.size() - 1)) % pool.size()];
}

// The test on menu_open makes this fire once per result, because menu_actions then opens the menu.
// The last condition leaves out the idle duel behind the menu, which no one started.
bool match_over_opens_menu(const simulation::Simulation& sim, const Controls& controls, const ViewState& view) {
  const bool room_deathmatch = controls.deathmatch() && controls.deathmatch()->online;
  return sim.phase == simulation::MatchPhase::MatchOver && !view.menu_open && !controls.watch() && !room_deathmatch &&
         (controls.room() || controls.match_started);
}

// While this holds, apply_enter does nothing and menu_actions ignores the keyboard, so letters
// typed into a field do not move the menu.
bool typing_text(const MenuFlow& flow) { return flow.name_entry || flow.code_entry || flow.pass_entry; }

simulation::Simulation range_simulation(const world::Arena& arena, MapId map) {
  // The true fills the argument that rebuild_idle_duel takes from settings.practice.
  simulation::Simulation sim = simulation::Simulation::create(arena, true, map);
  // Both drones fly from the start; the player pilots drone 0 against the other.
  for (simulation::Drone& d : sim.drones) d.active = true;
  return sim;
}

LaunchKind play_again_kind(const Settings& s, bool range_active) {
  // This map comes first because a Wilds launch also sets survival: by the flags alone it would be
  // taken for a SurvivalRun, which launch_map would then move to the Courtyard.
  if (s.map == MapId::LanternWilds) {
    if (!range_active) return LaunchKind::Wilds;
    return s.survival ? LaunchKind::SurvivalRun : s.deathmatch ? LaunchKind::LocalDeathmatch : LaunchKind::Range;
  }
  if (s.survival) return LaunchKind::SurvivalRun;
  if (s.deathmatch) return LaunchKind::LocalDeathmatch;
  if (range_active) return LaunchKind::Range;
  return s.practice ? LaunchKind::Practice : LaunchKind::DuelVsBot;
}

// Replaces a map the kind cannot use and keeps any other. SurvivalRun turns Valley into Courtyard,
// and a deathmatch keeps Breakwater but turns Courtyard into GrandCourtyard.
MapId launch_map(LaunchKind kind, MapId chosen) {
  switch (kind) {
    case LaunchKind::Wilds:
    case LaunchKind::HuntRoom: return MapId::LanternWilds;
    case LaunchKind::SurvivalRun:
      return chosen == MapId::Valley || chosen == MapId::LanternWilds ? MapId::Courtyard : chosen;
    case LaunchKind::LocalDeathmatch:
    case LaunchKind::DeathmatchRoom:
      return chosen == MapId::Breakwater || chosen == MapId::GrandCourtyard ? chosen : MapId::GrandCourtyard;
    default: return chosen;
  }
}

// Actions run one after another on the same context, so a later one in the frame sees the screen
// an earlier one chose. Work that must happen once per frame, or after all choices are in, goes
// into flags.
void apply_action(MenuContext& c, ui::Action action, FrameFlags& flags) {
  switch (action.kind) {
    case ActionKind::Resume:
      // A finished match cannot be resumed: with the menu closed, match_over_opens_menu would open
      // it again on the next update.
      if (c.sim.phase != simulation::MatchPhase::MatchOver && (c.controls.room() || c.controls.match_started)) {
        c.view.menu_open = false;
        c.screen = MenuScreen::Pause;
      }
      break;
    case ActionKind::PlayAgain:
      // Offline this repeats the last kind of match. In a room it asks for the next one, unless
      // the player's ladder standing does not hold the result, in which case the player queues
      // again.
      if (offline(c)) {
        flags.launch = play_again_kind(c.settings, c.controls.range_active());
      } else if (const auto& st = c.controls.ladder.standing; st && !st->hold) {
        // A result the player does not hold: back into the queue for the next seat.
        requeue_standing(c);
      } else {
        network::send_ready(*c.controls.room());
      }
      break;
    case ActionKind::OpenPlay:
      c.screen = MenuScreen::Play;
      focus_default(c, ui::act(offline(c) ? ActionKind::OpenSolo : ActionKind::FindMatch));
      break;
    case ActionKind::OpenSolo:
      if (!offline(c)) break;
      c.screen = MenuScreen::Solo;
      focus_default(c, ui::act(ActionKind::DuelVsBot));
      break;
    case ActionKind::DuelVsBot:
      // The Lantern Wilds map is played as Wilds, so the duel button follows the map.
      if (offline(c)) flags.launch = c.settings.map == MapId::LanternWilds ? LaunchKind::Wilds : LaunchKind::DuelVsBot;
      break;
    case ActionKind::DroneRange:
      if (offline(c)) flags.launch = LaunchKind::Range;
      break;
    case ActionKind::Survival:
      if (offline(c)) flags.launch = LaunchKind::SurvivalRun;
      break;
    case ActionKind::Hunt:
      if (offline(c)) flags.launch = LaunchKind::Wilds;
      break;
    case ActionKind::DeathmatchVsBots:
      if (offline(c)) flags.launch = LaunchKind::LocalDeathmatch;
      break;
    case ActionKind::FindMatch:
      // From a room the match is left first, and Back then leads to Play, since the present screen
      // belonged to that match.
      if (offline(c)) {
        c.flow.screen_before_online = c.screen;
      } else {
        leave_session(c);
        c.flow.screen_before_online = MenuScreen::Play;
      }
      c.screen = MenuScreen::Rooms;
      break;
    case ActionKind::OnlineMode:
      // Choices from an earlier visit are dropped before the mode is read. Values 2 and 5 open the
      // server browser, 2 with four seats; 3 and 4 ask for a room, and 0 and 1 enter a ladder
      // queue.
      c.flow.seat_choice.reset();
      c.flow.four_seats = false;
      c.flow.browser_chosen = false;
      switch (action.value) {
        case 2: c.flow.four_seats = true; c.screen = MenuScreen::Servers; break;
        case 5: c.screen = MenuScreen::Servers; break;
        case 3: if (offline(c)) flags.launch = LaunchKind::DeathmatchRoom; break;
        case 4: if (offline(c)) flags.launch = LaunchKind::HuntRoom; break;
        case 0:
          enter_queue(c, Pyramid::Duel, ladder::first_floor(Pyramid::Duel), "SEARCHING \u00b7 DUEL \u00b7 THE 16");
          break;
        case 1: {
          const std::uint8_t floor = ladder::first_floor(Pyramid::Crossload);
          enter_queue(c, Pyramid::Crossload, floor, "SEARCHING \u00b7 " + ladder::floor_name(Pyramid::Crossload, floor));
          break;
        }
        default: break;
      }
      break;
    case ActionKind::OpenSettings:
      // Coming from Controls or another settings page keeps the screen remembered earlier;
      // otherwise Back would lead from Settings to that page and never out.
      if (!is_settings_page(c.screen)) c.flow.screen_before_settings = c.screen;
      end_typing(c);
      c.flow.reveal_secret = false;
      c.screen = MenuScreen::Settings;
      // The audio device row lists what the system has now.
      if (c.sound) c.sound->rescan_devices();
      break;
    case ActionKind::OpenControls: end_typing(c); c.screen = MenuScreen::Controls; break;
    case ActionKind::OpenSkins: end_typing(c); c.screen = MenuScreen::Arsenal; break;
    case ActionKind::OpenGraphics:
      end_typing(c);
      c.flow.look_preview = 0;
      c.screen = MenuScreen::Graphics;
      break;
    case ActionKind::OpenLobby:
      if (!offline(c)) break;
      c.screen = MenuScreen::Lobby;
      focus_default(c, ui::act(c.flow.lobby ? ActionKind::ToggleReady : ActionKind::CreateLobby));
      break;
    case ActionKind::Back: back(c); break;
    case ActionKind::LeaveMatch:
      if (c.controls.room()) {
        leave_session(c);
      } else {
        // A deathmatch, against bots or in a room, ends with the match the player leaves.
        if (c.controls.deathmatch()) leave_session(c);
        // Puts an idle duel on the chosen map behind the menu in place of the match being left.
        rebuild_idle_duel(c);
      }
      c.view.menu_open = true;
      c.screen = MenuScreen::Title;
      // A lobby's match hands the browser's choices back and returns to the lobby.
      if (c.flow.lobby) {
        restore_saved_server(c.flow);
        c.screen = MenuScreen::Lobby;
      }
      break;
    case ActionKind::CycleTheme: flags.theme_toggle = true; break;
    // True steps forward. finish_frame decides whether the step moves the solo map or the ladder
    // pick.
    case ActionKind::ChooseMapPause: flags.map_step = true; break;
    case ActionKind::ChooseMap:
      if (!offline(c)) break;
      c.screen = MenuScreen::Maps;
      focus_default(c, ui::act(ActionKind::PickMap, static_cast<std::uint8_t>(c.settings.map)));
      break;
    case ActionKind::PickMap:
    case ActionKind::PickDeathmatchMap:
      // The value is checked before the cast, so an unknown number leaves the map alone; the
      // screen still returns to Solo.
      if (action.value < maps::MAP_COUNT) flags.chosen_map = static_cast<MapId>(action.value);
      c.screen = MenuScreen::Solo;
      focus_default(c, ui::act(action.kind == ActionKind::PickMap ? ActionKind::ChooseMap : ActionKind::DeathmatchVsBots));
      break;
    case ActionKind::Quit: flags.quit = true; break;
    default:
      // The settings, browser and lobby handlers are tried in this order, and the first that
      // reports the action as its own ends the search.
      if (!apply_settings_action(c, action, flags) && !apply_browser_action(c, action, flags))
        apply_lobby_action(c, action, flags);
      break;
  }
}

void apply_enter(MenuContext& c, FrameFlags& flags) {
  // Enter belongs to the key capture or the open text field while one is active.
  if (c.controls.capture_slot != 255 || typing(c.flow)) return;
  // Covers a local match only, as match_started is what is tested and not the room.
  const bool paused = c.controls.match_started && c.sim.phase != simulation::MatchPhase::MatchOver;
  switch (c.screen) {
    case MenuScreen::Title: apply_action(c, ui::act(paused ? ActionKind::Resume : ActionKind::OpenPlay), flags); break;
    case MenuScreen::Servers: flags.connect = true; break;
    case MenuScreen::Settings: c.screen = c.flow.screen_before_settings; break;
    case MenuScreen::Controls:
    case MenuScreen::Arsenal:
    case MenuScreen::Graphics: c.screen = MenuScreen::Settings; break;
    case MenuScreen::Pause:
      apply_action(c, ui::act(c.controls.room() && c.sim.phase == simulation::MatchPhase::MatchOver ? ActionKind::PlayAgain
                                                                                                : ActionKind::Resume),
                   flags);
      break;
    // PlayAgain picks the kind from the settings, so Enter on Solo starts the kind played last.
    case MenuScreen::Solo: apply_action(c, ui::act(ActionKind::PlayAgain), flags); break;
    default: break;
  }
}

// Runs once after all actions, in a fixed order: connect, map and theme, launch, save. The launch
// needs the new map in place, and saving last takes in a map that the launch changed.
void finish_frame(MenuContext& c, FrameFlags& flags) {
  // A second attempt is not started while one is pending.
  if (flags.connect && !c.controls.room() && !c.flow.pending_connect && c.servers) connect_to_server(c, c.servers->selected);
  if (offline(c)) {
    bool map_changed = false;
    // A map picked by name wins over a step in the same frame, and a step counts only on the Solo
    // screen.
    if (flags.chosen_map && *flags.chosen_map != c.settings.map) {
      c.settings.map = *flags.chosen_map;
      map_changed = true;
    } else if (flags.map_step && c.screen == MenuScreen::Solo) {
      c.settings.map = *flags.map_step ? next_arena(c.settings.map) : previous_arena(c.settings.map);
      map_changed = true;
    }
    // The theme toggle is ignored on these two maps.
    if (flags.theme_toggle && c.settings.map != MapId::Courtyard && c.settings.map != MapId::LanternWilds) {
      c.settings.theme = c.settings.theme == Theme::Classic ? Theme::Future : Theme::Classic;
      flags.save = true;
      map_changed = true;  // the scene's look follows the theme
    }
    // One rebuild covers a new map and a new theme together.
    if (map_changed) {
      flags.save = true;
      rebuild_idle_duel(c);
    }
    if (flags.launch) launch(c, *flags.launch);
  } else if (flags.map_step && ladder_map_pick_open(c.controls, c.sim)) {
    // Reached only in a room. The standing's map is updated here as well as sent, so the next step
    // moves on from this pick.
    play::LadderStanding& st = *c.controls.ladder.standing;
    const MapId pick = next_ladder_map(static_cast<Pyramid>(st.pyramid), static_cast<MapId>(st.map), *flags.map_step);
    st.map = static_cast<std::uint8_t>(pick);
    network::send_map_pick(*c.controls.room(), pick);
  }
  if (flags.save) {
    // Smoke runs without a preferences file say nothing about saving.
    const bool notify = (!c.settings.check_dir && !c.settings.menu_check_dir) || c.store.path.has_value();
    // An arsenal notice of this frame stays unless the save goes wrong.
    const preferences::SaveNotice notice = !notify            ? preferences::SaveNotice::Quiet
                                           : c.flow.notice_set ? preferences::SaveNotice::OnFailure
                                                               : preferences::SaveNotice::Always;
    show_save_notice(c.ui, play::save_settings(c.store, c.controls, c.settings, notice));
  }
}

void follow_session_end(MenuContext& c) {
  if (!c.controls.session_end) return;
  // Taken out and cleared before anything else, so one ending is followed once even though this is
  // checked on every update.
  SessionEnd end = std::move(*c.controls.session_end);
  c.controls.session_end.reset();
  // The session ended with a place in a queue to go to, so the ticket and map move into a new
  // search and none of the menu's fields are cleared.
  if (end.queue) {
    enter_queue(c, end.queue->kind, end.queue->floor, std::move(end.text), std::move(end.queue->ticket),
                std::move(end.queue->map_slug));
    return;
  }
  c.flow.name_entry = false;
  c.flow.reveal_secret = false;
  c.flow.name_text.clear();
  // A player who came through a lobby returns to it with the reason in its status, after the
  // browser's saved choices are put back.
  if (c.flow.lobby_pass) {
    restore_saved_server(c.flow);
    c.flow.lobby_status = "OUT OF THE ROOM  /  " + end.text;
    c.screen = MenuScreen::Lobby;
  } else {
    c.screen = MenuScreen::Rooms;
  }
}

void online_upkeep(MenuContext& c, const network::Instant& now) {
  follow_join(c);
  ladder_upkeep(c);
  ladder_followup(c, c.climb_key);
  // These flags are separate from the button flags and do not pass through finish_frame; only a
  // launch is acted on here.
  FrameFlags flags;
  lobby_frame(c, flags, now);
  if (flags.launch && offline(c)) launch(c, *flags.launch);
}

FrameFlags run_actions(MenuContext& c, const std::vector<ui::Action>& actions, bool enter, std::optional<bool> map_step) {
  FrameFlags flags;
  flags.map_step = map_step;
  // Cleared before the actions because finish_frame reads it to decide whether a save may replace
  // this frame's notice.
  c.flow.notice_set = false;
  // Enter is applied before the clicked buttons, on the screen the frame began with.
  if (enter) apply_enter(c, flags);
  for (const ui::Action& a : actions) apply_action(c, a, flags);
  finish_frame(c, flags);
  return flags;
}

gamepad::FocusFlags focus_flags(const Controls& controls, const simulation::Simulation& sim) {
  gamepad::FocusFlags f;
  f.match_over = sim.phase == simulation::MatchPhase::MatchOver;
  f.online = controls.room() != nullptr;
  // In a room any unfinished match can be resumed; offline it must also have been started, which
  // leaves out the idle duel.
  f.resumable = !f.match_over && (f.online || controls.match_started);
  return f;
}

std::vector<ui::Action> focus_actions(MenuFlow& flow, MenuScreen screen, const gamepad::FocusFlags& flags, const MenuKeys& keys,
                                      bool& enter, std::optional<bool>& map_step, bool map_pick_open) {
  std::vector<ui::Action> out;
  using Kind = gamepad::FocusEntry::Kind;
  // The focus is first checked against the present screen, then moved, then confirmed, so a
  // confirm acts on the entry reached in the same frame.
  flow.focus = gamepad::focus_check(flow.focus, screen, flags);
  if (keys.vertical != 0) flow.focus = gamepad::focus_step(gamepad::focus_list(screen, flags), flow.focus, keys.vertical);
  if (keys.horizontal != 0) {
    // Left and right change the map where one can be picked; elsewhere they choose between the two
    // actions of a focused pair.
    if (screen == MenuScreen::Solo || map_pick_open) map_step = keys.horizontal > 0;
    else if (flow.focus.kind == Kind::Pair) out.push_back(keys.horizontal < 0 ? flow.focus.first : flow.focus.second);
  }
  // With nothing focused, the pad's confirm counts as Enter for the whole screen. On a pair it
  // does nothing, as only left and right choose there.
  if (keys.confirm || keys.enter) {
    if (flow.focus.kind == Kind::Single) out.push_back(flow.focus.first);
    else if (flow.focus.kind == Kind::None) enter = true;
  }
  return out;
}

void menu_actions(ecs::Query<const ui_layout::Interact, const ui::Action> buttons, ecs::ResMut<ui::MenuScreenState> screen,
                  ecs::ResMut<ui::UiState> ui, ecs::ResMut<MenuFlow> flow, ecs::ResMut<Controls> controls,
                  ecs::ResMut<ViewState> view, ecs::ResMut<Settings> settings,
                  ecs::ResMut<preferences::PreferenceStore> store, ecs::ResMut<simulation::Simulation> sim,
                  ecs::ResMut<world::Arena> arena, ecs::ResMut<Feedback> feedback, ecs::ResMut<Cues> cues,
                  ecs::OptResMut<servers::ServerList> servers, ecs::OptRes<servers::RoomWatch> watch, ecs::OptRes<ecs::Time> time,
                  ecs::OptRes<engine::Input> input, ecs::OptResMut<engine::PrimaryWindow> window,
                  ecs::EventWriter<ecs::AppExit> exit, ecs::OptRes<sound::Sound> sound) {
  // A finished match opens the pause menu over it (a deathmatch room keeps its own end screen; a
  // spectator keeps watching).
  if (match_over_opens_menu(*sim, *controls, *view)) {
    // Returns at once, so a button pressed in this frame is not applied to the pause menu that has
    // just opened.
    view->menu_open = true;
    screen->screen = MenuScreen::Pause;
    return;
  }
  const float now = time ? time->elapsed_secs() : 0.0f;
  servers::ServerList* list = servers ? &servers.bypass() : nullptr;
  const servers::RoomWatch* room_watch = watch ? &*watch : nullptr;
  // A MenuContext takes write access to nearly every resource, so each step builds one only when
  // it has work, and the tests before it read through get().
  if (controls.get().session_end) {
    MenuScreen s = screen.get().screen;
    MenuContext c{s, *ui, *flow, *controls, *view, *settings, *store, *sim, *arena, *feedback, *cues, list, now, room_watch, sound ? &*sound : nullptr};
    follow_session_end(c);
    // The context works on the local s; writing it back only when it differs leaves the screen
    // resource untouched otherwise.
    if (s != screen.get().screen) screen->screen = s;
  }
  if (screen.get().screen == MenuScreen::Servers && room_watch && list && watch_rounds(room_watch) != flow.get().watch_rounds_seen) {
    MenuScreen s = screen.get().screen;
    MenuContext c{s, *ui, *flow, *controls, *view, *settings, *store, *sim, *arena, *feedback, *cues, list, now, room_watch, sound ? &*sound : nullptr};
    browser_upkeep(c);
  }
  const MenuFlow& held = flow.get();
  const play::LadderRecord& ladder_record = controls.get().ladder;
  // Upkeep runs while any join, queue, lobby, standing or offer is open, and this comes before the
  // test for an open menu, so a running match does not hold it up.
  if (held.pending_connect || held.ladder || held.lobby || held.lobby_start || held.pending_lobby_code ||
      ladder_record.standing || !ladder_record.kept.empty() || !held.climb_offer.empty()) {
    MenuScreen s = screen.get().screen;
    MenuContext c{s, *ui, *flow, *controls, *view, *settings, *store, *sim, *arena, *feedback, *cues, list, now, room_watch, sound ? &*sound : nullptr};
    // Read here and not with the menu keys below, which are skipped while the menu is closed.
    c.climb_key = input && platform::key_just_pressed(input->frame, platform::Key::KeyJ);
    online_upkeep(c, network::monotonic_now());
    if (s != screen.get().screen) screen->screen = s;
  }
  if (!view.get().menu_open) {
    // Dropping the focus now means the menu opens next time with nothing selected.
    if (flow.get().focus.kind != gamepad::FocusEntry::Kind::None) flow->focus = gamepad::FocusEntry::none();
    return;
  }
  std::vector<ui::Action> actions;
  buttons.each([&](const ui_layout::Interact& i, const ui::Action& a) {
    if (i.state == ui_layout::Interaction::Pressed) actions.push_back(a);
  });
  MenuKeys keys;
  // While a slot is being captured, the key pressed for it must not also move the menu.
  if (input && controls.get().capture_slot == 255) {
    const platform::InputFrame& in = input->frame;
    // Any connected pad may steer the menu. Typing does not block the pad, only the keyboard.
    const auto pad = [&](platform::GamepadButton b) {
      return std::any_of(in.gamepads.begin(), in.gamepads.end(),
                         [&](const platform::GamepadState& p) { return p.just_pressed[static_cast<std::size_t>(b)]; });
    };
    const auto key = [&](platform::Key k) { return !typing(flow.get()) && platform::key_just_pressed(in, k); };
    using platform::GamepadButton;
    using platform::Key;
    // The difference of two truth values: 1 for down, -1 for up and 0 when both or neither are
    // pressed.
    keys.vertical = static_cast<std::int8_t>((pad(GamepadButton::DPadDown) || key(Key::ArrowDown)) -
                                             (pad(GamepadButton::DPadUp) || key(Key::ArrowUp)));
    keys.horizontal = static_cast<std::int8_t>((pad(GamepadButton::DPadRight) || key(Key::ArrowRight) || key(Key::BracketRight)) -
                                               (pad(GamepadButton::DPadLeft) || key(Key::ArrowLeft) || key(Key::BracketLeft)));
    keys.confirm = pad(GamepadButton::South);
    keys.enter = !typing(flow.get()) && platform::key_just_pressed(in, Key::Enter);
  }
  // Read again, since the steps above may have changed the screen.
  MenuScreen s = screen.get().screen;
  bool enter = false;
  std::optional<bool> map_step;
  const gamepad::FocusEntry before = flow.get().focus;
  const bool pick_open = ladder_map_pick_open(controls.get(), sim.get());
  // focus_actions always assigns the focus, so it works through bypass(), and the resource is
  // marked as changed below only if the focus really moved.
  for (const ui::Action& a : focus_actions(flow.bypass(), s, focus_flags(*controls, *sim), keys, enter, map_step, pick_open))
    actions.push_back(a);
  const gamepad::FocusEntry& after = flow.get().focus;
  const bool moved = before.kind != after.kind || (after.kind != gamepad::FocusEntry::Kind::None && !gamepad::entries_equal(before, after));
  if (moved) {
    flow.set_changed();
    const gamepad::FocusEntry& f = flow.get().focus;
    // A pair is highlighted through its first action.
    ui->highlight_action = f.kind == gamepad::FocusEntry::Kind::None ? std::nullopt : std::optional<ui::Action>(f.first);
  }
  // Nothing to apply, so the frame ends before write access to the resources is taken.
  if (actions.empty() && !enter && !map_step) return;
  MenuContext c{s, *ui, *flow, *controls, *view, *settings, *store, *sim, *arena, *feedback, *cues, list, now, room_watch, sound ? &*sound : nullptr};
  const FrameFlags flags = run_actions(c, actions, enter, map_step);
  screen->screen = s;
  // A new screen keeps no focus of the old one.
  flow->focus = gamepad::focus_check(flow.get().focus, s, focus_flags(*controls, *sim));
  const gamepad::FocusEntry& f = flow.get().focus;
  // Worked out again because the actions may have changed the screen and with it the focus; the
  // highlight is written only when it differs.
  const std::optional<ui::Action> lit = f.kind == gamepad::FocusEntry::Kind::None ? std::nullopt : std::optional<ui::Action>(f.first);
  if (ui.get().highlight_action != lit) ui->highlight_action = lit;
  // Sent after run_actions, so a save asked for in the same frame is made first.
  if (flags.quit) exit.send(ecs::AppExit::success());
  // One flag covers mode, sync and size, so all three are applied from the settings together.
  if (flags.window && window) {
    const Settings& st = settings.get();
    platform::Window& w = window->window;
    platform::set_window_mode(w, st.fullscreen ? platform::WindowMode::BorderlessFullscreen : platform::WindowMode::Windowed);
    platform::set_present_mode(w, st.vsync ? platform::PresentMode::AutoVsync : platform::PresentMode::AutoNoVsync);
    platform::set_window_size(w, glm::uvec2(static_cast<std::uint32_t>(st.window_width), static_cast<std::uint32_t>(st.window_height)));
  }
}

void show_save_notice(ui::UiState& ui, const std::optional<std::string>& notice) {
  // Without a new notice the one on display stays.
  if (!notice) return;
  ui.preferences_notice = *notice;
  // The alert is recognised by comparing the text with the failure message, so both places must
  // use the same constant.
  ui.notice_alert = *notice == play::COULD_NOT_SAVE;
}

void show_saves(ecs::ResMut<preferences::PreferenceStore> store, ecs::ResMut<Controls> controls, ecs::ResMut<ui::UiState> ui) {
  if (!store.get().writer) return;
  // Runs on every update, so it works through bypass() and takes write access to the UI only when
  // there is a notice.
  const std::optional<std::string> notice = play::take_saves(store.bypass(), controls.bypass());
  if (notice) show_save_notice(*ui, notice);
}

void install(ecs::App& app) {
  app.init_resource<MenuFlow>();
  app.init_resource<SmokeLook>();
  // The fields take their keys before the play input and the menu actions see them.
  app.add_systems(ecs::PreUpdate, ecs::systems(settings_name_keys).after(engine::InputSystem::Read).before(&play::collect_input));
  // Chained so that the HUD and the mixer follow the screens and settings chosen in this frame,
  // and all of it is done before the viewport is fitted.
  app.add_systems(ecs::Update, ecs::systems(menu_actions, show_saves, update_hud, push_mixer_levels).chain().before(&ui::fit_viewport));
}

}  // namespace menu
