/*
 * Reads decision-service JSON without trusting its shape: each lookup tests that the member exists
 * and has the right type before get, and a failed test ends in none or 2 instead of an exception.
 */
#include "bots/hunter_ai/answers.h"

#include <algorithm>

namespace hunter_ai {

namespace {

std::optional<double> probability(const dask::Json& answer, const std::string& name) {
  const auto table = answer.find("probabilities");
  if (table == answer.end() || !table->is_object()) return std::nullopt;
  const auto value = table->find(name);
  if (value == table->end() || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

}  // namespace

std::optional<std::string> sticky_choice(const dask::Json& answer, const std::vector<std::string>& options,
                                         const std::optional<std::string>& current) {
  if (!answer.is_object()) return std::nullopt;
  const auto choice_member = answer.find("choice");
  if (choice_member == answer.end() || !choice_member->is_string()) return std::nullopt;
  const std::string choice = choice_member->get<std::string>();
  auto offered = [&](const std::string& name) { return std::ranges::find(options, name) != options.end(); };
  if (!offered(choice)) return std::nullopt;
  // Stickiness needs both probabilities. With 0.50 for the choice and 0.40 for the current value
  // the gap is 0.10, so the current one stays; if either number is missing, the new choice wins.
  if (current && offered(*current)) {
    const auto p_choice = probability(answer, choice);
    const auto p_current = probability(answer, *current);
    if (p_choice && p_current && *p_choice - *p_current < KEEP_MARGIN) return current;
  }
  return choice;
}

std::uint8_t yes_no(const dask::Json& answers, std::string_view key) {
  if (!answers.is_object()) return 2;
  const auto answer = answers.find(std::string(key));
  if (answer == answers.end() || !answer->is_object()) return 2;
  const auto noul = answer->find("noul");
  if (noul == answer->end() || !noul->is_number()) return 2;
  const double p = noul->get<double>();
  // The two limits leave a band of doubt: 0.6 gives 1, 0.39 gives 0, and 0.4 or 0.5 gives 2.
  if (p >= YES_AT) return 1;
  if (p < NO_BELOW) return 0;
  return 2;
}

}  // namespace hunter_ai
