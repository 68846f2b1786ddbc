/*
 * Supplies each creature kind's fixed texts and embedded data, and turns JSON values into kinds.
 * The enum value indexes KINDS and a table position is cast back to a kind, so the table order
 * must match MonsterKind.
 */
#include "game/simulation/contract.h"

#include <nlohmann/json.hpp>

namespace simulation {
namespace {

struct KindTexts {
  std::string_view name, slug, title;
};

constexpr std::array<KindTexts, 2> KINDS = {{
    {"Strider", "strider", "RIRAZOD ORAZOZI"},
    {"Matriarch", "matriarch", "ZIZAVUVOZA MATRIARCH"},
}};

const KindTexts& texts(MonsterKind kind) { return KINDS[static_cast<std::size_t>(kind)]; }

authored::Parsed<MonsterKind> refused(std::string description) {
  authored::Parsed<MonsterKind> result;
  result.error.description = std::move(description);
  return result;
}

}  // namespace

authored::Parsed<RawContract> read_contract(std::string_view text) { return authored::read<RawContract>(text); }

std::string_view monster_name(MonsterKind kind) { return texts(kind).name; }
std::string_view monster_slug(MonsterKind kind) { return texts(kind).slug; }
std::string_view monster_title(MonsterKind kind) { return texts(kind).title; }

authored::Parsed<MonsterKind> monster_kind_from_json(const nlohmann::json& value) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    for (std::size_t i = 0; i < KINDS.size(); ++i) {
      // The match is exact and case-sensitive: "Strider" is accepted, the slug "strider" is
      // refused.
      if (text == KINDS[i].name) return {static_cast<MonsterKind>(i), {}};
    }
    return refused("unknown variant `" + text + "`, expected `Strider` or `Matriarch`");
  }
  if (value.is_number_unsigned() || value.is_number_integer()) {
    const std::string shown = value.dump();
    // The sign is tested first because -1 read as unsigned would wrap to a huge number; the
    // refusal still shows the number as written.
    if (value.get<std::int64_t>() >= 0 && value.get<std::uint64_t>() < KINDS.size()) {
      return {static_cast<MonsterKind>(value.get<std::uint64_t>()), {}};
    }
    return refused("invalid value: integer `" + shown + "`, expected variant index 0 <= i < 2");
  }
  // Floats end up here too, so 1.0 is refused although 1 is accepted.
  return refused("invalid type: " + std::string(value.type_name()) + ", expected variant identifier");
}

namespace monster {

std::string_view contract_text(MonsterKind kind) {
  // Every kind but Strider takes the second branch, here and in motion_blob, so a new kind needs
  // its own case in both.
  return assets::text(kind == MonsterKind::Strider ? assets::strider_json() : assets::matriarch_json());
}

assets::Bytes motion_blob(MonsterKind kind) {
  return kind == MonsterKind::Strider ? assets::strider_motion() : assets::matriarch_motion();
}

}  // namespace monster
}  // namespace simulation
