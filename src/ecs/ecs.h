#pragma once

// The whole runtime in one include.
#include "ecs/app.h"
#include "ecs/commands.h"
#include "ecs/event.h"
#include "ecs/hierarchy.h"
#include "ecs/query.h"
#include "ecs/schedule.h"
#include "ecs/system.h"
#include "ecs/time.h"
#include "ecs/world.h"
#include "ecs/tasks.h"
