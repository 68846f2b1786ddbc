/*
 * Each role reports through not_available and returns its failure status; only run_client looks at
 * its argument, to choose the wording.
 */
#include "main/roles.h"

#include <cstdio>
#include <string_view>

namespace launch {

namespace {

int not_available(std::string_view role) {
  // Flushed first so that buffered standard output is not overtaken by the message on stderr.
  std::fflush(stdout);
  // A string_view need not end in a null character, so the precision bounds the read.
  std::fprintf(stderr, "%.*s is not available in this build.\n", static_cast<int>(role.size()), role.data());
  return ROLE_FAILED_EXIT_STATUS;
}

}  // namespace

int run_matchmaker(const std::string&, const queue::Key&) { return not_available("The matchmaker"); }

int run_lobby(const std::string&, bool) { return not_available("The lobby service"); }

int run_dedicated_server(const std::string&, std::optional<MapId>) {
  return not_available("The dedicated server");
}

int run_human_drone_server(const std::string&, MapId) { return not_available("The two-against-two room"); }

int run_status_query(const std::string&) { return not_available("The status query"); }

int run_client(ClientStart start) {
  if (start.hunt_stills) return not_available("The hunt stills run (--hunt-view)");
  return not_available("The game client");
}

}  // namespace launch
