#include "client/hunt_view/options.h"

#include "base/fatal/fatal.h"

namespace hunt_view {

void fail_view_spec(std::string error) { fatal::end(VIEW_AT_OPTION, error); }

}  // namespace hunt_view
