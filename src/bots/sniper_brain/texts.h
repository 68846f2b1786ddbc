/*
 * Fixed wording that goes into every request: rules_text picks one rule text by mode for the
 * "game" member of the state, and questions_json attaches the tactic instruction to the list of
 * options. The rule texts repeat shared figures such as the 1.5 s bolt, the 3.7 s reload and the
 * 20 m knife limit, and questions_json writes the same figures into its questions. A change to one
 * of them has to be made in all those places, or the service reads contradicting rules.
 */
#pragma once

#include <string_view>

// The rules of each mode and the tactic instruction, as the decision service reads them.
namespace sniper_brain::texts {

// Also the fallback: rules_text returns it for any mode without a case of its own.
inline constexpr std::string_view RULES_DUEL =
    "Vantor: a 1v1 vantor game, first to 5 rounds, 90 s each, 100 health. You decide for one sniper (\"me\"). A rifle hit to the head or body kills; a leg hit does 85. The rifle holds 5 rounds, the bolt takes 1.5 s between shots and a reload 3.7 s. Scoped you see far but walk at half speed; any movement ruins accuracy. The throwing knife does 40 per body hit and 95 to the head, only inside 20 m. A round that runs out of time with equal health is a draw and scores nothing. Each sniper also has a support drone, commanded separately. Long-range game: win from cover by holding an angle, peeking briefly and breaking sight while the bolt cycles. Crossing open ground gets you shot; close in only to find a lost rival.";
// The rest of the state has the same members in every mode, so this text alone tells the service
// that kills do not score here.
inline constexpr std::string_view RULES_CROSSLOAD =
    "Vantor Davevevid: two snipers and their drones fight over one treasure in a valley, first to 3 points, 90 s a round, 100 health. You decide for one sniper (\"me\"). The drones do the hauling, commanded separately: a drone hooks the treasure and scores by carrying it to its own pad. Kills do not score and do not end the round: a dead sniper is back at its spawn at once, and its drone stops for 6 s and drops the treasure. A rifle hit on the carrying drone drops it too. A round that runs out of time goes to the healthier sniper; equal health is a draw and scores nothing. A rifle hit to the head or body kills; a leg hit does 85. The rifle holds 5 rounds, the bolt takes 1.5 s between shots and a reload 3.7 s. Scoped you see far but walk at half speed; any movement ruins accuracy. The throwing knife does 40 per body hit and 95 to the head, only inside 20 m. Long-range game: win from cover by holding an angle, peeking briefly and breaking sight while the bolt cycles. Crossing open ground gets you shot; close in only to find a lost rival.";
// Pins "the rival" to the other team's sniper, because the state describes a single rival.
inline constexpr std::string_view RULES_TWO_AGAINST_TWO =
    "Vantor 2v2: two teams, each a sniper and a drone flown by a teammate or an AI, first to 5 rounds, 90 s each, 100 health. You decide for one sniper (\"me\"); the rival is the other team's sniper. A dead sniper ends the round; a downed drone flies again after 8 s. A rifle hit to the head or body kills; a leg hit does 85. The rifle holds 5 rounds, the bolt takes 1.5 s between shots and a reload 3.7 s. Scoped you see far but walk at half speed; any movement ruins accuracy. The throwing knife does 40 per body hit and 95 to the head, only inside 20 m. A round that runs out of time with equal health is a draw and scores nothing. You do not command your drone. Long-range game: win from cover by holding an angle, peeking briefly and breaking sight while the bolt cycles. Crossing open ground gets you shot; close in only to find a lost rival.";
// Stays general on purpose of use: distances and exposure are in the option descriptions, which
// change with each sight.
inline constexpr std::string_view TACTIC_INSTRUCTIONS =
    "What should this sniper do for the next few seconds to win the round? A sniper wins from range and cover: holding, peeking and falling back are the usual moves; walking closer is for finding a lost rival, not for fighting.";

}  // namespace sniper_brain::texts
