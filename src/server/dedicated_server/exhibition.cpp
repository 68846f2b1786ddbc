/*
 * Decides from the environment and the room's placement whether two bots may play each other here,
 * builds their record, and resets or stops them. exhibition_from_env is the entry: it evaluates
 * the switch, creates the brokers and hands them to start_exhibition, which leaves the match
 * itself not running. The Exhibition record is the shared state, and its start time and each bot's
 * last engagement decide the names in the roster. stop_exhibition undoes a running match by
 * resetting the bots, lifting the roster override and replacing the simulation.
 */
#include "server/dedicated_server/exhibition.h"


#include "base/posix/env.h"
#include "base/text/fold.h"
#include "game/ladder/ladder.h"
#include "game/simulation/setup.h"
#include "server/room_log/room_log.h"

namespace dedicated_server {

namespace {

constexpr std::string_view DASK_BOT = "DaskBot";
constexpr std::string_view PIRL_BOT = "PirlBot";
constexpr std::string_view SWITCH_ON = "dask-vs-pirl";
constexpr std::string_view SWITCH_FORCED = "dask-vs-pirl:force";
constexpr std::string_view NAV_LABEL = "Razevozud exhibition";
constexpr double SCRIPTED_AFTER_SECONDS = 10.0;
constexpr std::uint8_t SECOND_BOT_LOOK = 3;

// The commander and the brain each take over their own broker by move, so the caller's pair is
// spent afterwards.
ExhibitionBot make_bot(std::string_view player, std::string commander_name, std::uint16_t side, std::uint8_t seat,
                       BotBrokers brokers) {
  ExhibitionBot bot;
  bot.player_name = std::string(player);
  bot.commander = drone_ai::DroneCommander::create(std::move(brokers.commander), side, std::move(commander_name));
  bot.brain = sniper_brain::SniperBrain::create(std::move(brokers.brain), std::string(player), seat, 0, true);
  bot.driver = bot_driver::DriverMemory::fresh(seat, 0);
  return bot;
}

std::optional<std::string_view> view(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

// Without both the address and the secret the pair stays empty and the bot plays scripted.
// Otherwise two brokers are spawned, so the commander and the brain do not share one.
BotBrokers brokers_for(const std::optional<std::string>& url, const std::optional<std::string>& secret) {
  if (!url || !secret) return {};
  return BotBrokers{dask::Broker::spawn(*url, *secret), dask::Broker::spawn(*url, *secret)};
}

std::string describe(const ExhibitionBot& bot, std::string_view url_variable) {
  if (bot.has_broker()) return bot.player_name + " via the broker";
  return bot.player_name + " scripted (" + std::string(url_variable) + " / DASK_BROKER_SECRET not set or not loopback)";
}

}  // namespace

Exhibition start_exhibition(BotBrokers dask, BotBrokers pirl, bool watched_only) {
  Exhibition exhibition;
  exhibition.bots[0] = make_bot(DASK_BOT, "Dask", drone_ai::SIDE_A, 0, std::move(dask));
  exhibition.bots[1] = make_bot(PIRL_BOT, "Pirl", drone_ai::SIDE_B, 1, std::move(pirl));
  exhibition.nav.owner_label = std::string(NAV_LABEL);
  exhibition.enabled = true;
  exhibition.watched_only = watched_only;
  exhibition.started_at = network::monotonic_now();
  return exhibition;
}

// Measures from the later of the reference and the last engagement. With a reference at 100 s and
// an engagement at 104 s the plain name holds until just before 114 s.
std::string bot_display_name(const ExhibitionBot& bot, const network::Instant& reference, const network::Instant& now) {
  const std::string scripted = bot.player_name + "-SCRIPTED";
  if (!bot.has_broker()) return scripted;
  network::Instant latest = reference;
  if (bot.engaged_at && network::before(latest, *bot.engaged_at)) latest = *bot.engaged_at;
  return network::seconds_between(latest, now) < SCRIPTED_AFTER_SECONDS ? bot.player_name : scripted;
}

// Unset or blank means off, without a line. The plain switch also stays quietly off in rooms that
// do not qualify, while the forced one on a ladder room and unknown values return a line that says
// why.
ExhibitionSwitch exhibition_switch(std::optional<std::string_view> value, const RoomPlacement& placement) {
  if (!value) return {};
  const std::string_view trimmed = text::trim_space(*value);
  const bool off_ladder = placement.pyramid == ladder::NO_PYRAMID || placement.pyramid == OFF_LADDER_2V2;
  if (trimmed.empty()) return {};
  if (trimmed == SWITCH_ON) {
    // The plain switch works only in the duel pyramid on its top floor.
    return {placement.pyramid == static_cast<std::uint8_t>(Pyramid::Duel) && placement.floor == ladder::TOP_FLOOR, {}};
  }
  if (trimmed == SWITCH_FORCED) {
    // The forced form is the reverse case: it is accepted only for rooms outside the ladder.
    if (off_ladder) return {true, {}};
    return {false, "Razevozud exhibition: " + std::string(trimmed) + " is ignored on ladder ports"};
  }
  return {false, std::string("Razevozud exhibition: EXHIBITION value not recognised; off")};
}

// Any other value, including an unknown word, leaves it at watched only, just as when it is unset.
bool exhibition_watched_only(std::optional<std::string_view> value) {
  if (!value) return true;
  const std::string key = text::loose_key(*value);
  return !(key == "0" || key == "no" || key == "off" || key == "false");
}

Exhibition exhibition_from_env(const RoomPlacement& placement) {
  const auto value = posix::env_var("EXHIBITION");
  const ExhibitionSwitch decided = exhibition_switch(view(value), placement);
  if (decided.line) {
    room_log::out("%s\n", decided.line->c_str());
  }
  if (!decided.on) {
    // A refused room still gets a complete record with both bots, without brokers and not enabled,
    // so callers need not handle a missing one.
    Exhibition off = start_exhibition({}, {}, true);
    off.enabled = false;
    return off;
  }
  // Both bots share one secret but have separate addresses, so one can play through its broker
  // while the other is scripted.
  const auto secret = posix::env_var("DASK_BROKER_SECRET");
  const auto dask_url = posix::env_var("DASK_BROKER_URL");
  const auto pirl_url = posix::env_var("PIRL_BROKER_URL");
  const bool watched_only = exhibition_watched_only(view(posix::env_var("EXHIBITION_WATCHED")));
  Exhibition exhibition = start_exhibition(brokers_for(dask_url, secret), brokers_for(pirl_url, secret), watched_only);
  room_log::out("Razevozud exhibition: on, %s vs %s, %s\n", describe(exhibition.bots[0], "DASK_BROKER_URL").c_str(),
              describe(exhibition.bots[1], "PIRL_BROKER_URL").c_str(),
              watched_only ? "only while a spectator watches" : "also unwatched");
  return exhibition;
}

// The bots keep their names and seats. The new seed is set after the brain's reset but before the
// driver's memory is reset, and with the engagement gone the display name counts from the
// reference again.
void reset_bots(Exhibition& exhibition, std::uint64_t seed) {
  for (ExhibitionBot& bot : exhibition.bots) {
    bot.commander.reset();
    if (bot.brain.broker) bot.brain.broker->generation()->fetch_add(1);
    bot.brain.reset();
    bot.brain.seed = seed;
    bot.driver.seed = seed;
    bot_driver::reset_memory(bot.driver);
    bot.engaged_at.reset();
  }
  exhibition.seed = seed;
}

bool stop_exhibition(Exhibition& exhibition, network::RoomServer& room, simulation::Simulation& sim,
                     const world::Arena& arena, MapId map, std::mt19937_64& rng) {
  // When nothing is running the simulation and the roster are left untouched, so calling this
  // twice does no harm.
  if (!exhibition.running) return false;
  exhibition.running = false;
  exhibition.after_match = 0.0f;
  exhibition.report_pending = false;
  reset_bots(exhibition, exhibition.seed);
  network::set_roster_override(room, std::nullopt);
  // The offsets are saved before the simulation is replaced and put back before the respawn, so
  // the new duelists are placed with them and not with those of a fresh simulation.
  const auto offsets = sim.spawn_index;
  sim = simulation::Simulation::create(arena, false, map, false);
  sim.spawn_index = offsets;
  simulation::respawn_duelists(sim, arena, rng);
  room_log::out("Razevozud exhibition: stopped\n");
  return true;
}

// Names depend on the time passed in: a bot whose broker stops answering gets the scripted name
// only when the roster is built again. The start of the exhibition serves as the reference, which
// gives both bots ten seconds to engage.
network::RosterOverride exhibition_roster(const Exhibition& exhibition, const network::Instant& now) {
  network::RosterOverride roster;
  for (std::size_t i = 0; i < 2; ++i) {
    roster.names[i] = bot_display_name(exhibition.bots[i], exhibition.started_at, now);
    roster.drone_skins[i] = i == 0 ? 0 : SECOND_BOT_LOOK;
    roster.outfits[i] = i == 0 ? 0 : SECOND_BOT_LOOK;
  }
  return roster;
}

}  // namespace dedicated_server
