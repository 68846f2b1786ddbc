/*
 * Builds the ordered list of focusable entries for a menu screen and moves or validates the pad's
 * focus against it. Nothing is stored here: the caller passes the focus in as a value, the list is
 * built from the screen and its flags, and the focus is found in it by comparing actions. Because
 * no index is kept, a focus survives entries appearing or vanishing around it, as long as its own
 * action is still listed.
 */
#include "client/gamepad/focus.h"

#include <algorithm>

namespace gamepad {

using ui::act;
using K = ui::ActionKind;
using ui::MenuScreen;

namespace {

FocusEntry one(K kind, std::uint8_t value = 0) { return FocusEntry::single(act(kind, value)); }
FocusEntry two(K left, K right, std::uint8_t lv = 0, std::uint8_t rv = 0) { return FocusEntry::pair(act(left, lv), act(right, rv)); }

// Appends payloads 0 to count - 1, so a count of 4 gives 0, 1, 2, 3.
void add_range(std::vector<FocusEntry>& out, K kind, std::uint8_t count) {
  for (std::uint8_t i = 0; i < count; ++i) out.push_back(one(kind, i));
}

}  // namespace

// The kinds named here can be listed several times on one screen, told apart by payload alone. A
// kind left to the default would match its first entry: from PickRifle 5 a step down would find
// index 0 and land on PickRifle 1.
bool actions_equal(ui::Action a, ui::Action b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case K::OnlineMode: case K::PickRifle: case K::PickDroneSkin: case K::PickOutfit: case K::PickDecal:
    case K::DecalPage: case K::ToggleDecals: case K::Rebind: case K::PreferRole: case K::PickMode:
    case K::RemoveMember: case K::BrowserTab: case K::PickMap: case K::PickDeathmatchMap:
      return a.value == b.value;
    default: return true;
  }
}

bool entries_equal(const FocusEntry& a, const FocusEntry& b) {
  // None is unequal even to None, so a missing focus always counts as not found in a list.
  if (a.kind != b.kind || a.kind == FocusEntry::Kind::None) return false;
  return actions_equal(a.first, b.first) && (a.kind == FocusEntry::Kind::Single || actions_equal(a.second, b.second));
}

// The order of entries is the order of stepping. Each entry must be unique under entries_equal,
// since the search stops at the first match. A screen without a case yields an empty list.
std::vector<FocusEntry> focus_list(MenuScreen screen, const FocusFlags& f) {
  std::vector<FocusEntry> out;
  switch (screen) {
    case MenuScreen::Title: out = {one(K::OpenPlay), one(K::OpenSettings), one(K::Quit)}; break;
    case MenuScreen::Servers:
      out = {two(K::BrowserTab, K::BrowserTab, 0, 2), two(K::PrevServer, K::NextServer), one(K::CycleSeat), one(K::CycleParty),
             one(K::Connect), one(K::Back)};
      break;
    case MenuScreen::Settings:
      out = {one(K::EditName), one(K::ToggleRecoveryCode), two(K::SensitivityDown, K::SensitivityUp),
             two(K::ZoomSensDown, K::ZoomSensUp), two(K::VolumeDown, K::VolumeUp), one(K::ToggleInvertY),
             two(K::MusicVolumeDown, K::MusicVolumeUp), one(K::CycleKillMusic), one(K::ToggleTitleMusic),
             one(K::CycleAudioDevice), one(K::OpenGraphics), one(K::OpenControls), one(K::OpenSkins), one(K::Back)};
      break;
    case MenuScreen::Controls: out = {one(K::ResetBinds), one(K::Back)}; break;
    case MenuScreen::Arsenal:
      add_range(out, K::PickRifle, 13);
      add_range(out, K::PickDroneSkin, 4);
      add_range(out, K::PickOutfit, 8);
      out.push_back(one(K::Back));
      break;
    case MenuScreen::Graphics:
      out = {one(K::CycleTheme), one(K::CycleReflections), one(K::CycleLook), one(K::CycleMenuLook),
             two(K::HudSizeDown, K::HudSizeUp), two(K::HudPanelsDown, K::HudPanelsUp), one(K::CycleAntiAliasing),
             one(K::ToggleVsync), one(K::ToggleFullscreen), one(K::CycleWindowSize), one(K::ToggleShowFps),
             one(K::ToggleShadows), one(K::Back)};
      break;
    case MenuScreen::Connecting: out = {one(K::Back)}; break;
    case MenuScreen::Pause:
      // The order of the tests matters: a finished match takes precedence over resumable, so
      // Resume is not listed once match_over is set.
      if (f.match_over && f.online) {
        out.push_back(one(K::PlayAgain));
        if (f.map_step_offered) out.push_back(one(K::ChooseMapPause));
        for (K k : {K::LeaveMatch, K::FindMatch, K::OpenSettings, K::Quit}) out.push_back(one(k));
      } else if (f.match_over) {
        out = {one(K::PlayAgain), one(K::OpenSettings), one(K::LeaveMatch), one(K::Quit)};
      } else if (f.resumable) {
        out = {one(K::Resume), one(K::OpenSettings), one(K::LeaveMatch), one(K::Quit)};
      } else {
        out = {one(K::OpenSettings), one(K::LeaveMatch), one(K::Quit)};
      }
      break;
    case MenuScreen::Maps:
      add_range(out, K::PickMap, 13);  // courtyard to valley
      out.push_back(one(K::PickDeathmatchMap, 3));
      out.push_back(one(K::PickDeathmatchMap, 11));
      // Kept out of the range above to come after the deathmatch entries. Listing it in both
      // places would trap downward steps: from the later copy the search finds the earlier one,
      // and Back is never reached.
      out.push_back(one(K::PickMap, 13));
      out.push_back(one(K::Back));
      break;
    case MenuScreen::Rooms:
      out = {one(K::OnlineMode, 0), one(K::OnlineMode, 2), one(K::OnlineMode, 3), one(K::OnlineMode, 5), one(K::Back)};
      break;
    case MenuScreen::Play:
      if (f.online) out = {one(K::FindMatch), one(K::Back)};
      else out = {one(K::OpenSolo), one(K::FindMatch), one(K::OpenLobby), one(K::Back)};
      break;
    case MenuScreen::Solo:
      if (f.online) out = {one(K::Back)};
      else out = {one(K::DuelVsBot), one(K::Survival), one(K::DeathmatchVsBots), one(K::DroneRange), one(K::Hunt),
                  one(K::Back), one(K::ChooseMap)};
      break;
    case MenuScreen::Lobby:
      out = {one(K::CreateLobby), one(K::JoinLobby), one(K::ToggleReady), one(K::PickMode, 0), one(K::PickMode, 1),
             one(K::PickMode, 3), one(K::PreferRole, 0), one(K::PreferRole, 1), one(K::StartMatch), one(K::LeaveLobby)};
      // Always four entries, since the flags carry no member count.
      add_range(out, K::RemoveMember, 4);
      out.push_back(one(K::Back));
      break;
  }
  return out;
}

FocusEntry focus_step(const std::vector<FocusEntry>& list, const FocusEntry& current, std::int8_t direction) {
  // An empty list must return here, before front, back and the remainder by n.
  if (list.empty() || direction == 0) return current;
  const auto at = std::find_if(list.begin(), list.end(), [&](const FocusEntry& e) { return entries_equal(e, current); });
  if (at == list.end()) return direction < 1 ? list.back() : list.front();
  // Signed, so that a step up from index 0 can go below zero before it is wrapped.
  const long n = static_cast<long>(list.size());
  const long i = static_cast<long>(at - list.begin());
  // The remainder of a negative number is not positive in C++, hence the added n: with 3 entries,
  // index 0 and direction -1, -1 becomes 2, the last entry.
  return list[static_cast<std::size_t>(((i + direction) % n + n) % n)];
}

// If resumable turns false while Resume has the focus, the result is no focus, and the next
// downward step starts at the top of the new list.
FocusEntry focus_check(const FocusEntry& current, MenuScreen screen, const FocusFlags& flags) {
  const std::vector<FocusEntry> list = focus_list(screen, flags);
  const bool listed = std::any_of(list.begin(), list.end(), [&](const FocusEntry& e) { return entries_equal(e, current); });
  return listed ? current : FocusEntry::none();
}

}  // namespace gamepad
