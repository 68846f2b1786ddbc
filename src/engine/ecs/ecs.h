#pragma once

// The client engine's entity-component-system runtime, in one include.
//
//   ecs::App app;                                   // clocks, frame count, AppExit, transform propagation
//   app.insert_resource(Score{});                   // replaces; init_resource<T>() adds only when absent
//   app.add_event<Hit>();                           // double-buffered: readable this frame and the next
//   app.add_systems(ecs::Update, ecs::systems(aim, shoot, score).chain().run_if(in_match));
//   app.add_systems(ecs::Update, ecs::systems(hud).after(&score).in_set(Ui::Draw));
//   app.configure_sets(ecs::PostUpdate, ecs::sets(Ui::Layout, Ui::Draw).chain());
//   app.add_observer([](ecs::Trigger<ecs::OnAdd<Body>> t, ecs::Commands c) { ... });
//   return app.run();                               // the first error code of AppExit, else 0
//
// A system is a plain function; its parameters say what it uses: Res<T> / ResMut<T> (OptRes, OptResMut
// when the resource may be absent), Query<...> (const T reads, T writes through Mut<T>, Opt<T>, Ref<T>,
// Entity, With, Without, Added, Changed, Or), Commands (applied right after the system), Local<T>,
// EventReader<E> / EventWriter<E>, Trigger<E> (observers), or World& alone (exclusive).
//
// Change detection: Mut<T> marks a value changed when written through -> or *, never when read with
// get(); set_if_neq writes (and marks) only a real difference. A system sees as Added/Changed what
// happened since its previous run, its own command results included.
//
// Frame order: PreStartup, Startup, PostStartup (first frame only), then First, PreUpdate, FixedUpdate
// (once per whole fixed step in the accumulator), Update, PostUpdate, Last, then each sub-application
// (the render world: extract, then its Render schedule with RenderSet::Extract .. Cleanup).
// Systems run one at a time in a deterministic order; each records its Access for a parallel executor.
#include "engine/ecs/app.h"
#include "engine/ecs/commands.h"
#include "engine/ecs/event.h"
#include "engine/ecs/hierarchy.h"
#include "engine/ecs/query.h"
#include "engine/ecs/schedule.h"
#include "engine/ecs/system.h"
#include "engine/ecs/tasks.h"
#include "engine/ecs/time.h"
#include "engine/ecs/world.h"
