#include "client/midnight/build.h"

#include "client/midnight/sky.h"

namespace midnight {

void build(ecs::Commands& commands, engine::Assets& assets) {
  sky::night_sky(commands, assets, 0.0f);
  lunar_surface(commands, assets, 0.0f, 77.0f);
}

}  // namespace midnight
