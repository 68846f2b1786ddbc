#pragma once

// The burning of a wreck: each hot piece gives off fire, smoke and ember sprites through the pyro
// emitters, the hull keeps smoking for a while after its fire is out, the painted parts' ember glow fades,
// and the hull's light flickers with its heat.

#include "client/pyro/pyro.h"
#include "client/wreck/scatter.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace wreck {

// burn_left / burn_total in [0, 1]; 0 for a piece that never burns.
float heat_of(const Piece& piece);

// Emits the piece's sprites when its next puff is due and fades its glow; the burn clock runs down.
void burn_piece(ecs::Commands& commands, const pyro::PyroAssets& pyro, render::Store<render::StandardMaterial>& materials, Piece& piece,
                glm::vec3 at, float dt);

// Update, after wreck::tumble: burns every piece (nothing without the pyro assets).
void burn(ecs::Commands commands, ecs::Res<ecs::Time> time, ecs::OptRes<pyro::PyroAssets> pyro, ecs::OptResMut<engine::Assets> assets,
          ecs::Query<Piece, const math::Transform> pieces);

// The fire light's intensity of a piece at elapsed time t.
float firelight_intensity(const Piece& piece, const Firelight& light, float t);

// Update, last of the wreck chain: sets every fire light's intensity from its piece's heat.
void firelight(ecs::Res<ecs::Time> time, ecs::Query<const Firelight, engine::PointLight, const ecs::Parent> lights,
               ecs::Query<const Piece> pieces);

}  // namespace wreck
