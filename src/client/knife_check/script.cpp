/*
 * Answers what the script asks for at a given frame, places the rival, and builds and judges the
 * report entries, without changing the simulation. The keys still_entry writes are the ones passed
 * reads back, so a renamed key or a changed value type must be changed in both.
 */
#include "client/knife_check/script.h"

#include <cmath>

namespace knife_check {

namespace {

constexpr float PI = 3.1415927f;
constexpr float HALF_PI = 1.5707964f;
constexpr std::string_view STILL_SUFFIX = ".png";

// Null, a non-object or an absent key all give null, which the tests below take as a failed match.
// That lets passed chain lookups on a still that was never recorded.
const report_json::Value* member(const report_json::Value* entry, std::string_view key) {
  const auto* o = entry ? std::get_if<report_json::Object>(&entry->v) : nullptr;
  if (!o) return nullptr;
  const auto found = o->find(key);
  return found == o->end() ? nullptr : &found->second;
}

bool is_true(const report_json::Value* v) { return v && std::holds_alternative<bool>(v->v) && std::get<bool>(v->v); }
bool is_false(const report_json::Value* v) { return v && std::holds_alternative<bool>(v->v) && !std::get<bool>(v->v); }
// Accepts either integer alternative. The sign is tested before the cast, as -1 would otherwise
// become a huge unsigned number.
bool is_integer(const report_json::Value* v, std::uint64_t n) {
  if (!v) return false;
  if (const auto* u = std::get_if<std::uint64_t>(&v->v)) return *u == n;
  const auto* i = std::get_if<std::int64_t>(&v->v);
  return i && *i >= 0 && static_cast<std::uint64_t>(*i) == n;
}
// Only a double counts, so an integer 0 does not pass.
bool is_zero(const report_json::Value* v) { return v && std::holds_alternative<double>(v->v) && std::get<double>(v->v) == 0.0; }

}  // namespace

const Still* still_at(std::uint32_t d) {
  for (const Still& still : STILLS)
    if (still.d == d) return &still;
  return nullptr;
}

std::vector<Step> steps_at(std::uint32_t d) {
  std::vector<Step> out;
  // Steps that share a frame come out in SCRIPT order, so a later one wins where both set the same
  // input.
  for (const Step& step : SCRIPT)
    if (step.d == d) out.push_back(step);
  return out;
}

RivalPlace rival_place(const simulation::Fighter& local, std::uint32_t d) {
  const float yaw = local.yaw;
  // At yaw 0 forward is -z and right is +x. Pitch is left out, so the rival stands level with the
  // local fighter's feet.
  const glm::vec3 forward{-std::sin(yaw), 0.0f, -std::cos(yaw)};
  const glm::vec3 right{std::cos(yaw), 0.0f, -std::sin(yaw)};
  // Before PROFILE_FROM the rival faces back against the local fighter's heading; afterwards it
  // stands side on. With local yaw 0 it then looks along +x.
  return RivalPlace{local.feet + RIVAL_AHEAD * forward - RIVAL_LEFT * right, d < PROFILE_FROM ? yaw + PI : yaw - HALF_PI};
}

report_json::Value still_entry(std::string_view file, const simulation::Simulation& sim) {
  const simulation::Fighter& f = sim.fighters[0];
  report_json::Object o;
  o["file"] = file;
  o["knife_out"] = f.knife_out;
  o["draw"] = f.swap_timer;
  o["throw_cycle"] = f.throw_cooldown;
  o["knife_serial"] = f.knives_thrown;
  o["knife_marks"] = static_cast<std::uint64_t>(sim.knife_marks.size());
  return o;
}

const report_json::Value* find_still_entry(std::span<const report_json::Value> entries, std::string_view name) {
  for (const report_json::Value& entry : entries) {
    const report_json::Value* file = member(&entry, "file");
    if (!file || !std::holds_alternative<std::string>(file->v)) continue;
    const std::string& text = std::get<std::string>(file->v);
    if (text.size() == name.size() + STILL_SUFFIX.size() && text.starts_with(name) && text.ends_with(STILL_SUFFIX)) return &entry;
  }
  return nullptr;
}

bool passed(bool all_on_disk, std::span<const std::string> files, std::span<const report_json::Value> states) {
  const report_json::Value* held = find_still_entry(states, "04-knife-held");
  const report_json::Value* thrown = find_still_entry(states, "08-throw-back");
  const report_json::Value* stuck = find_still_entry(states, "09-knife-stuck");
  const report_json::Value* back = find_still_entry(states, "11-rifle-back");
  // Besides the files, this wants the knife out with its draw timer run down, a throw count of 1
  // and later 2, one mark in the arena, and the knife away again at the end. The names looked up
  // must match those in STILLS, or the lookup gives null and the run fails.
  return all_on_disk && files.size() == STILLS.size() && is_true(member(held, "knife_out")) && is_zero(member(held, "draw")) &&
         is_integer(member(thrown, "knife_serial"), 1) && is_integer(member(stuck, "knife_serial"), 2) &&
         is_integer(member(stuck, "knife_marks"), 1) && is_false(member(back, "knife_out"));
}

}  // namespace knife_check
