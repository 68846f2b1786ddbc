/*
 * Turns a step's combat events into feed lines and paints the current lines into a fixed set of UI
 * rows. push_events builds the entries; draw ages and expires those held in UiState, then maps
 * each row to the entry at its index. row_look chooses names, colours and glyph by the entry's
 * kind, and spawn_feed creates the rows and numbered text parts that draw later fills. install
 * hands both UI functions to the panel slots, through which they are reached.
 */
#include "client/kill_feed/kill_feed.h"

#include <algorithm>
#include <cstdio>

#include <glm/geometric.hpp>

#include "base/fatal/fatal.h"
#include "client/ui/text_writers.h"
#include "client/ui/tree.h"
#include "client/ui/update.h"
#include "engine/ui_layout/systems.h"

namespace kill_feed {

namespace {

using ui::Color;
using ui::rgba;

Color own_color(float a) { return rgba(0.24f, 0.82f, 0.78f, a); }
Color other_color(float a) { return rgba(0.91f, 0.89f, 0.80f, a); }
Color hostile_color(float a) { return rgba(0.90f, 0.42f, 0.50f, a); }
Color amber_color(float a) { return rgba(0.95f, 0.71f, 0.27f, a); }
Color grey_color(float a) { return rgba(0.65f, 0.72f, 0.70f, a); }

constexpr std::string_view creature_name(std::uint8_t creature) {
  // Parity alone decides, so any value yields one of the two names.
  return creature % 2 == 0 ? "RIRAZOD ORAZOZI" : "ZIZAVUVOZA MATRIARCH";
}

// A name stored in the entry wins. With a roster, the hunter number indexes its names and gives
// "?" when out of range; without one, the number only separates the local fighter from the rival.
// The result is a view into the entry or the UI state, or a literal.
std::string_view hunter_name(const ui::UiState& st, const FeedEntry& e) {
  if (e.killer_name) return *e.killer_name;
  if (st.roster_tag) return e.hunter < st.roster_names.size() ? std::string_view(st.roster_names[e.hunter]) : "?";
  return e.hunter == st.local_fighter ? st.own_label : st.rival_label;
}

// The texts and colours of one row.
struct RowLook {
  // These are views, not copies. For a banking line, victim points into the caller's scratch
  // string, so the look must be used up before row_look runs again with the same string.
  std::string_view killer, victim;
  Color killer_color, victim_color, glyph_color;
  std::string_view glyph;
};

// f is the row's fade and becomes the alpha of each colour. Teal marks the local player as the
// acting side; the hostile colour marks a creature that kills, or the local player going down.
RowLook row_look(const ui::UiState& st, const FeedEntry& e, std::uint64_t local, float f, std::string& scratch) {
  RowLook look;
  const Glyph glyph = glyph_of(e);
  look.glyph = glyph.text;
  look.glyph_color = glyph.amber ? amber_color(f) : grey_color(f);
  switch (e.kind) {
    case 0:
      look.killer = creature_name(e.creature);
      look.victim = hunter_name(st, e);
      look.killer_color = hostile_color(f);
      look.victim_color = e.hunter == local ? hostile_color(f) : other_color(f);
      break;
    case 1:
      look.killer = hunter_name(st, e);
      look.victim = creature_name(e.creature);
      look.killer_color = e.hunter == local ? own_color(f) : other_color(f);
      look.victim_color = other_color(f);
      break;
    case 2:
      look.killer = hunter_name(st, e);
      scratch.clear();
      scratch.append("BANKED ");
      {
        char digits[8];
        const int n = std::snprintf(digits, sizeof digits, "%u", unsigned{e.banked});
        scratch.append(digits, static_cast<std::size_t>(std::max(n, 0)));
      }
      // The view is taken after the last append, because growing the string could move its buffer.
      look.victim = scratch;
      look.killer_color = e.hunter == local ? own_color(f) : other_color(f);
      look.victim_color = amber_color(f);
      break;
    // Duel lines land here: fighter_line gives them kind 255, which none of the hunt cases match.
    default:
      look.killer = ui::fighter_name(st, e.killer, e.killer_drone, e.killer_name);
      look.victim = ui::fighter_name(st, e.victim, e.victim_drone, e.victim_name);
      look.killer_color = e.killer == local ? own_color(f) : other_color(f);
      look.victim_color = e.victim == local && !e.victim_drone ? hostile_color(f) : other_color(f);
      break;
  }
  return look;
}

// The simulation only names fighters and sides 0 and 1.
std::uint8_t checked_index(std::uint8_t i) {
  if (i > 1) fatal::end("kill feed: a step event names a fighter past the two of the match");
  return i;
}

FeedEntry fighter_line(std::uint8_t killer, std::uint8_t victim, std::uint8_t glyph) {
  FeedEntry e;
  e.kind = 255;
  e.killer = killer;
  e.victim = victim;
  e.glyph = glyph;
  return e;
}

}  // namespace

std::vector<FeedEntry> push_events(std::span<const simulation::SimEvent> events,
                                   std::array<std::uint16_t, 2> health_before,
                                   std::array<std::uint16_t, 2> health_after,
                                   std::span<const glm::vec3> blast_points, const simulation::Simulation& sim) {
  namespace ev = simulation::event;
  std::vector<FeedEntry> out;
  // Shared by both passes below, so a fall explained by a shot or a knife is not reported again as
  // drone damage.
  std::array<bool, 2> reported{};
  // A fighter is reported once per step, by the first event that explains the fall.
  auto take_down = [&](std::uint8_t v) {
    // Needs health above 0 before the step and 0 after it. A fighter going from 30 to 0 passes
    // once; one already at 0 does not pass at all.
    if (health_before[v] == 0 || health_after[v] != 0 || reported[v]) return false;
    reported[v] = true;
    return true;
  };
  for (const simulation::SimEvent& event : events) {
    if (const ev::Shot* shot = std::get_if<ev::Shot>(&event)) {
      // The victim is the side opposite the shooter: shooter 0 gives v = 1, and v ^ 1 gives the
      // shooter back.
      const std::uint8_t v = checked_index(shot->shooter) ^ 1;
      // The hit-part code: 1 (odd) for the head, 0 elsewhere.
      if (shot->dealt_damage && take_down(v)) out.push_back(fighter_line(v ^ 1, v, shot->headshot ? 1 : 0));
    } else if (const ev::KnifeHit* hit = std::get_if<ev::KnifeHit>(&event)) {
      const std::uint8_t v = checked_index(hit->thrower) ^ 1;
      // Glyph 2 picks the knife entry in glyph_of's weapon table.
      if (take_down(v)) out.push_back(fighter_line(v ^ 1, v, 2));
    } else if (const ev::DroneDown* down = std::get_if<ev::DroneDown>(&event)) {
      // Drone losses skip take_down, since they do not depend on a fighter's health and must not
      // use up that fighter's one line.
      const std::uint8_t g = checked_index(down->side);
      const glm::vec3 drone = sim.drones[g].position;
      // The limit is inclusive, and with no blast points the answer is false. A drone 1.5 m from a
      // blast gets glyph 3 and a drone as its killer; one 3 m from the nearest blast gets glyph 2.
      const bool blasted = std::any_of(blast_points.begin(), blast_points.end(), [&](const glm::vec3& p) {
        return glm::distance(drone, p) <= DRONE_BLAST_REACH;
      });
      FeedEntry e = fighter_line(g ^ 1, g, blasted ? 3 : 2);
      e.killer_drone = blasted;
      e.victim_drone = true;
      out.push_back(std::move(e));
    }
  }
  // Damage events wait for a second pass because one may come before the shot or knife hit that
  // caused it; in a single pass the drone would then get the credit.
  for (const simulation::SimEvent& event : events) {
    if (const ev::Hurt* hurt = std::get_if<ev::Hurt>(&event)) {
      const std::uint8_t v = checked_index(hurt->fighter);
      if (!take_down(v)) continue;
      FeedEntry e = fighter_line(v ^ 1, v, 3);
      e.killer_drone = true;  // hurt by neither a shot nor a knife: the other side's drone
      out.push_back(std::move(e));
    }
  }
  return out;
}

void draw(ecs::World& world) {
  ui::UiState& st = world.resource_mut<ui::UiState>().bypass();
  // Lines age with the game clock and stand still while a menu pauses play.
  if (!st.menu_open) {
    const float dt = world.resource<ecs::Time>().delta_secs();
    // Expiry below looks only at the last entry, so the feed must be kept newest first; an old
    // entry in front of a younger one would stay until the younger one left.
    for (FeedEntry& e : st.feed) e.age += dt;
  }
  while (!st.feed.empty() && st.feed.back().age >= FEED_LIFETIME) st.feed.pop_back();
  // With a roster the local player is known by roster number, otherwise by fighter number;
  // row_look compares this with the numbers in the entry to pick colours.
  const std::uint64_t local = st.roster_tag ? *st.roster_tag : st.local_fighter;
  // One buffer serves the rows in turn: each row copies its words into the UI before the next row
  // overwrites it.
  thread_local std::string scratch;
  world.query<ecs::Entity, const FeedRow, ui_layout::Text, ui_layout::Node>().each(
      [&](ecs::Entity row, const FeedRow& r, ecs::Mut<ui_layout::Text> t, ecs::Mut<ui_layout::Node> n) {
        const bool used = r.row < st.feed.size();
        const ui_layout::Display want = used ? ui_layout::Display::Flex : ui_layout::Display::None;
        // Display, text and colour are compared first and written only when they differ, so a
        // steady row is not touched each frame.
        if (n.get().style.display != want) n->style.display = want;
        if (!used) return;
        const FeedEntry& e = st.feed[r.row];
        // Stays at 1 until the last second of life, then falls to 0. With 0.4 seconds left f is
        // 0.4, and the background alpha is 0.4 * 0.72 = 0.288 times the HUD opacity.
        const float f = std::clamp(FEED_LIFETIME - e.age, 0.0f, 1.0f);
        const RowLook look = row_look(st, e, local, f, scratch);
        if (ecs::Mut<ui_layout::Background> bg = world.get_mut<ui_layout::Background>(row))
          bg.set_if_neq({rgba(0.02f, 0.04f, 0.045f, f * 0.72f * st.hud_opacity)});
        if (ecs::Mut<ui_layout::BorderColor> edge = world.get_mut<ui_layout::BorderColor>(row))
          edge.set_if_neq({rgba(0.24f, 0.82f, 0.78f, f * st.hud_opacity)});
        // The row's own text is the killer's name; the child spans carry the rest of the line.
        ui::set_text_if_changed(t, look.killer);
        if (!(t.get().color == look.killer_color)) t->color = look.killer_color;
        const ecs::Children* kids = world.get<ecs::Children>(row);
        if (!kids) return;
        for (const ecs::Entity c : kids->list) {
          const FeedPart* part = world.get<FeedPart>(c);
          ecs::Mut<ui_layout::TextSpan> span = world.get_mut<ui_layout::TextSpan>(c);
          // Children lacking a part number or a text span are left alone.
          if (!part || !span) continue;
          std::string_view words;
          Color color = hostile_color(f);
          // Parts 1 to 4 read on from the killer's name: its drone tag, the glyph, the victim and
          // the victim's drone tag. An absent tag is an empty string, so a tag from an earlier
          // entry is cleared.
          switch (part->part) {
            case 1: words = e.killer_drone ? " [DRONE]" : ""; break;
            case 2: words = look.glyph; color = look.glyph_color; break;
            case 3: words = look.victim; color = look.victim_color; break;
            case 4: words = e.victim_drone ? " [DRONE]" : ""; break;
            default: color = look.killer_color; break;
          }
          if (span.get().text != words) span->text.assign(words);
          if (!(span.get().color == color)) span->color = color;
        }
      });
}

Glyph glyph_of(const FeedEntry& entry) {
  static constexpr Glyph weapons[4] = {{"  -=>  ", false}, {"  -=> (o)  ", true}, {"  -|--  ", false}, {"  >>>  ", false}};
  switch (entry.kind) {
    case 0: return {"  //=>  ", false};
    case 1: return {"  -=>  ", false};
    case 2: return {"  $$$  ", true};
    // A glyph past the table falls back to the plain shot. The table is static and its texts are
    // literals, so the returned view stays valid.
    default: return weapons[entry.glyph < 4 ? entry.glyph : 0];
  }
}

void spawn_feed(ecs::ChildBuilder& hud) {
  ui::Style col;
  col.position = ui_layout::Position::Absolute;
  col.right = ui::px(28);
  col.top = ui::px(46);
  col.row_gap = ui::px(4);
  col.direction = ui_layout::Direction::Column;
  col.align_items = ui_layout::Align::End;
  hud.spawn(ui_layout::Node{col}, ui::HudAnchor{2}, ui_layout::DebugName{"kill feed"}).with_children([](ecs::ChildBuilder& c) {
    // The rows are made once and reused. Row i shows feed entry i, so an entry past index 3 has no
    // row to appear in.
    for (std::uint8_t i = 0; i < 4; ++i) {
      ui::Style row;
      row.padding = ui::sides(ui::px(10), ui::px(4));
      row.border = {ui::px(2), ui::px(0), ui::px(0), ui::px(0)};
      // Rows start hidden and draw shows one once the feed has an entry for it.
      row.display = ui_layout::Display::None;
      c.spawn(ui_layout::Node{row}, ui::text("", 12, ui::ink(), ui_text::Justify::Left, false),
              ui_layout::Background{ui::rgba(0.02f, 0.04f, 0.045f, 0.72f)}, ui_layout::BorderColor{ui::teal()},
              FeedRow{i}, FeedPart{0})
          .with_children([](ecs::ChildBuilder& r) {
            // The spans are spawned in reading order, and k must match the part numbers that draw
            // switches on.
            for (std::uint8_t k = 1; k <= 4; ++k) r.spawn(ui_layout::TextSpan{"", 12, ui::ink()}, FeedPart{k});
          });
    }
  });
}

// Nothing is scheduled here: draw is stored as a function pointer rather than added as a system,
// so when it runs is up to the code that calls the slot.
void install(ecs::App& app) {
  app.world().resource_mut<ui::PanelSlots>()->feed_panel = &spawn_feed;
  app.world().resource_mut<ui::PanelSlots>()->feed_draw = &draw;
}

}  // namespace kill_feed
