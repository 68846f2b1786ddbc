/*
 * Holds the fixed wording that rules_text and questions_json assemble into a request. Texts with
 * "{}" go through fill, which replaces the marks from left to right, so their number and order
 * must match the argument lists in those functions.
 */
#pragma once

#include <string_view>

// The drone commander's texts as the decision service reads them; "{}" marks where a value goes.
namespace drone_ai::texts {

// Sent in every state, and added without fill, so a "{}" written here would go out unchanged. The
// figures are plain prose: changing a range, damage or cooldown in the simulation does not change
// them here.
inline constexpr std::string_view RULES_ALWAYS =
    "Vantor: a long-range vantor game, first to five rounds, 100 health each, one-shot rifles. Each player has a flying support drone. You command the owner's drone. The drone is the owner's eyes and nuisance, not a second gun: it finds the rival, nets them while they are scoped or on the move, smokes the owner's way out, rockets a rival who stands still, and kills the rival's drone. Abilities: net throws a net (line of sight, 28 m, a dodge or wall makes it miss) that roots the rival until they knife it free, though they can still shoot; smoke drops a 3 m cloud for 9 s that blocks sight but not bullets; rocket deals up to 35 within 3 m (needs line of sight, 45 m); rocket_drone fires the same rocket at the rival's drone and destroys it (needs line of sight, 45 m); emp disables the rival's drone for 6 s (16 m). Cooldowns: net 14 s, smoke 16 s, rocket 11 s (shared by rocket_drone), emp 20 s. Rifle rounds clang off it: the first two stun it (0.5 s, then 1 s), the third destroys it, and a stunned drone within reach of a fighter can be knifed out of the air. A drone hanging still in a scoped rival's view is an easy target; it works from the edge of its ability range and from the side, uses an ability, and breaks sight.";
// Follows the general rules after a single space, so it needs no leading blank of its own.
inline constexpr std::string_view RULES_PAYLOAD =
    "Payload on Valley: one treasure sits on the low wall in the middle. A drone on the haul order that holds over it alone for 1 s hooks it; a rival drone in reach stalls the grab. Carrying it to your own pad scores, first to 3. A rifle hit, an EMP or a kill makes the carrier drop it; a dropped treasure slides back to the middle after 5 s. Kills do not score.";
// The mark takes DRONE_RESPAWN_SECONDS, so 8.0 reads as "after 8 s". The unit is part of this
// text.
inline constexpr std::string_view RULES_RESPAWNS =
    "A destroyed drone flies again from its side after {} s, so it can spend itself: take the risk when an ability or the treasure is worth it, but every second down is a second the owner fights alone.";
inline constexpr std::string_view RULES_NO_RESPAWN =
    "A destroyed drone is out for the rest of the round, so it is worth more alive than any single ability: once it has been hit twice, pull back to the owner.";
// The mark takes the stance name, as in "set the drone to defensive".
inline constexpr std::string_view MOVE_INSTRUCTIONS =
    "The owner set the drone to {}. Where should the owner's drone fly for the next couple of seconds?";
// The four order texts become the criteria of the move question, keyed by order name. An order
// that is not allowed is left out along with its text.
inline constexpr std::string_view ORDER_GUARD =
    "Hover just behind and above the owner, ready to react";
inline constexpr std::string_view ORDER_SCOUT =
    "Fly out toward the rival (up to 18 m from the owner, never closer than 12 m to the rival) to find them and get them inside net and rocket range; exposed to their rifle while out there";
inline constexpr std::string_view ORDER_RETREAT =
    "Tuck in low on the owner's far side, out of the rival's view";
inline constexpr std::string_view ORDER_HAUL =
    "Go for the treasure in the middle and hold over it to hook it; chase the rival drone if it carries it; once hooked, carry it to your pad. That delivery is how you score";
// The second mark touches "away", so its argument must bring its own leading space or be empty:
// "23.4 m away and on the move."
inline constexpr std::string_view ASK_NET =
    "Should the drone throw its net at the rival right now? They are {} m away{}.";
inline constexpr std::string_view ASK_SMOKE_OWNER =
    "Should the drone drop smoke on the owner right now to hide them from the rival?";
inline constexpr std::string_view ASK_SMOKE_ENEMY =
    "Should the drone drop smoke on the rival right now to block their view?";
// Distance comes first, then speed; swapping the marks would still fill without complaint but give
// the wrong figures.
inline constexpr std::string_view ASK_ROCKET =
    "Should the drone fire its rocket at the rival right now? They are {} m from the drone, moving at {} m/s.";
inline constexpr std::string_view ASK_EMP =
    "Should the drone EMP the rival's drone right now?";
// The first mark takes a clause starting with a comma when the rival carries the treasure, and
// otherwise an empty text, so the question mark follows "it" directly.
inline constexpr std::string_view ASK_ROCKET_DRONE =
    "Should the drone fire its rocket at the rival's drone right now to destroy it{}? It is {} m away. This uses the same rocket as firing at the rival.";

}  // namespace drone_ai::texts
