/*
 * Turns the fighter records into root transforms, part transforms and visibility, once per frame.
 * `animate` makes three passes: it captures the parts of figures that are about to fall, then
 * poses each root as living or dead, then places the parts from the `PartSource` each root left in
 * its slot. The capture has to come first, because the last pass overwrites the transforms it
 * reads. Living frames store the root, pose and recent snapshots that the first dead frame uses to
 * start the fall. The kill-cam likewise records while the duel fighters live and plays back after
 * a death has armed it.
 */
#include "client/actors/animate.h"

#include <algorithm>
#include <cmath>

#include "base/math/frames.h"
#include "game/simulation/weapon.h"

namespace actors {
namespace {

constexpr float PROBE_STEP = 0.34f;      // the pose builder's ground: a floor this far up still counts
constexpr float PROBE_DROP = 0.26f;      // a floor farther down than this is a ledge, not ground
constexpr float ROOT_KEPT = 2.5f;        // a stored root this close to the record is where the fall starts
constexpr float AIM_AHEAD = 10.0f;       // a crowd actor aims this far along its view
constexpr float KNIFE_LEFT_HAND = 0.1f;  // share of a throw after which the knife has left the hand

math::Transform root_transform(glm::vec3 position, float yaw) {
  return {position, math::rotation_y(yaw), glm::vec3(1.0f)};
}

// Duel fighters aim at each other's feet, 1 - slot being the opponent. A crowd actor has no
// opponent, so a point ahead along its own view stands for the target.
glm::vec3 aim_target(std::uint64_t slot, const simulation::Fighter& f, const simulation::Simulation& sim) {
  if (slot < 2) return sim.fighters[1 - slot].feet;
  return f.feet + AIM_AHEAD * simulation::view_forward(f);
}

// The display state of a living fighter.
struct Display {
  glm::vec3 position{0.0f};
  float yaw = 0.0f, pitch = 0.0f;
  bool crouched = false, grounded = true;
};
// Only the duel fighter that is not the local one goes through the motion buffer. The local
// fighter, the crowd and a remote fighter with no sample yet are shown straight from the record.
Display display_of(std::uint64_t slot, const simulation::Fighter& f, const view::ViewState& view, const RemoteMotion& remote,
                   float now) {
  Display d{f.feet, f.yaw, f.pitch, f.crouched, f.grounded};
  if (slot >= 2 || slot == view.seat) return d;
  const std::optional<MotionSample> s = remote.sample(now);
  if (!s) return d;
  // Flags cannot be blended, so they come from the nearer snapshot, the later one from a blend of
  // 0.5 on. Pitch is blended: 0.2 and 0.4 at a blend of 0.25 give 0.25.
  const MotionSnapshot& from = s->blend < 0.5f ? s->earlier : s->later;
  return {remote_position(remote, *s), sampled_yaw(*s), s->earlier.pitch + (s->later.pitch - s->earlier.pitch) * s->blend,
          from.crouched != 0, from.grounded != 0};
}

float knife_in_hand(const simulation::Fighter& f) {
  constexpr float THROW_SECONDS = 0.55f;
  // The cooldown runs down, so progress grows. At 0.52 s left progress is about 0.05 and the knife
  // is still held; at 0.44 s it is 0.2 and the hand is empty; at zero the next knife is in the
  // hand.
  const float progress = 1.0f - std::clamp(f.throw_cooldown / THROW_SECONDS, 0.0f, 1.0f);
  return f.throw_cooldown > 0.0f && progress >= KNIFE_LEFT_HAND ? 0.0f : 1.0f;
}

void hold_knife(ActorPose& p, const poses::FigurePose& pose, const simulation::Fighter& f, bool alive) {
  p.hand_rotation = pose.hand_rot_r;
  p.hand_position = pose.wrist_r;
  p.knife_out = alive && f.knife_out ? 1.0f : 0.0f;
  p.knife_in_hand = knife_in_hand(f);
}

// The seventeen points of a falling body: each body part's place on the fallen pose, still drawn toward
// where the part was at death over the first instants.
JointPoints fallen_points(const poses::FigurePose& pose, const death::DeathReaction& fall) {
  const death::JointOffsets offsets = death::joint_offsets(pose, fall);
  JointPoints j{JointTag::Ragdoll, {}, pose};
  // The first five segments have one part, the later ones a left and a right, so segment 5 fills
  // points 5 and 6. `k` must advance in the same order as the offsets, which it also indexes.
  for (std::uint8_t s = 0, k = 0; s < model::BODY_SEGMENTS; ++s)
    for (std::uint8_t side = 0; side < (s < 5 ? 1 : 2); ++side, ++k)
      j.points[k] = model::part_transform(model::segment_part(s, side), 0, pose).translation + offsets.offsets[k];
  return j;
}

struct Frame {
  // What one call of `animate` hands to its helpers. It holds references and raw pointers, so it
  // must not outlive that call.
  const simulation::Simulation& sim;
  const view::ViewState& view;
  const world::Arena& arena;
  const RemoteMotion& remote;
  const Crowd* crowd;
  death::DeathReactions& deaths;
  RecentPoses& recent;
  killcam::Killcam* killcam;  // none without the replay
  float dt = 0.0f, now = 0.0f;
};

bool replaying(const Frame& fr, std::uint64_t slot) {
  return fr.killcam && fr.killcam->armed() && slot == fr.killcam->victim;
}

// The local fighter's death armed into the kill-cam, with the kill as the frame learnt it.
void arm_killcam(Frame& fr, std::uint64_t slot, const death::FighterDeath& death, glm::vec3 away, const death::DeathReaction& fall) {
  killcam::Arming in;
  in.victim = slot;
  if (death.hit.present())
    in.shot = killcam::Shot{death.hit.kind, death.hit.origin, death.hit.point, death.hit.state};
  in.hit_vector = away;
  // Only a reaction with a hit height carries one; a shot's reaction has its hit point instead, so a
  // body shot is framed where it struck rather than at the feet.
  in.hit_height = death.reaction.kind != 0 || !death.hit.present() ? death.reaction.height : death.hit.point.y - death.hit.victim.y;
  in.settle_time = fall.fall.settle_time;
  in.fall_frames = fall.fall.frames.size();
  in.start_position = fall.root;
  in.start_yaw = fall.yaw;
  in.last_pose = fall.pose_at_death;
  // The fall keeps its direction in the figure's own frame; the kill-cam gets it turned into the
  // world by the yaw.
  in.reaction = math::rotation_y(fall.yaw) * fall.direction;
  // A scoped shot drops the scope for the bolt cycle and keeps it to come back: the larger of the two
  // is the zoom the kill was made through.
  if (slot < 2) in.scope_level = std::max(fr.sim.fighters[1 - slot].scope, fr.sim.fighters[1 - slot].scope_after_bolt);
  killcam::arm(*fr.killcam, in, fr.sim.phase == simulation::MatchPhase::RoundOver, fr.sim.timer, fr.arena);
}

// The kill-cam's victim drawn from its history while the replay runs before the impact.
bool replayed_frame(Frame& fr, std::uint64_t slot, ActorPose& p, math::Transform& at, PartSource& source) {
  // Every false return leaves the outputs untouched, and the caller then draws the fall instead.
  if (!replaying(fr, slot)) return false;
  const std::optional<float> when = killcam::victim_history_time(*fr.killcam);
  if (!when) return false;
  const std::optional<killcam::HistorySample> s = killcam::sample(*fr.killcam, slot, *when);
  if (!s) return false;
  p.joints = JointPoints{JointTag::Posed, {}, s->pose};
  at = root_transform(s->position, s->yaw);
  source = PartSource{PartSource::Kind::Pose, s->pose, nullptr};
  // The victim's head and chest follow the replayed body here, and the falling body once the
  // replay stops supplying a history time.
  fr.killcam->victim_head = killcam::world_point(s->pose.head, s->position, s->yaw);
  fr.killcam->victim_chest = killcam::world_point(s->pose.chest, s->position, s->yaw);
  return true;
}

void live_frame(Frame& fr, std::uint64_t slot, const simulation::Fighter& f, ActorPose& p, motion::Motion& m,
                math::Transform& at, PartSource& source, bool was_hidden) {
  // A figure that was hidden or lay dead starts with fresh motion, so nothing from before the gap
  // runs into the new pose. Dropping the fall also lets the next death start a new one.
  if (was_hidden || p.ragdoll) {
    m = motion::Motion{};
    p.ragdoll.reset();
    p.landed = false;
  }
  // A living fighter has no death pending; a record left here would be taken as the cause of its
  // next fall.
  if (slot < 2) fr.deaths.fighters[slot] = death::FighterDeath{};
  const Display d = display_of(slot, f, fr.view, fr.remote, fr.now);
  // The pose uses the stance on display, which for the remote fighter may differ from the record.
  // Changing a copy leaves the simulation alone.
  simulation::Fighter shown = f;
  shown.crouched = d.crouched;
  shown.grounded = d.grounded;
  const poses::FigureInput in = figure_input(shown, d.position, d.yaw, d.pitch, aim_target(slot, f, fr.sim), fr.dt);
  const float height = d.position.y;
  const auto probe = [&](glm::vec3 q) { return ground_probe(fr.arena, height, q); };
  const poses::FigurePose pose = poses::figure_pose(m, in, probe);
  if (slot < 2) fr.recent.push(slot, ragdoll::PoseSnapshot{d.position, d.yaw, pose}, fr.now);
  // Recording stops once the kill-cam is armed, so the history being replayed is not written over
  // by later live frames.
  if (slot < 2 && fr.killcam && !fr.killcam->armed()) killcam::record(fr.killcam->histories[slot], pose, fr.now, d.position, d.yaw);
  // This pose and the root and yaw below are what `dead_frame` starts the fall from.
  p.pose = pose;
  p.joints = JointPoints{JointTag::Posed, {}, pose};
  p.root = d.position;
  p.yaw = d.yaw;
  hold_knife(p, pose, f, true);
  at = root_transform(d.position, d.yaw);
  source = PartSource{PartSource::Kind::Pose, pose, nullptr};
}

void dead_frame(Frame& fr, std::uint64_t slot, const simulation::Fighter& f, ActorPose& p, math::Transform& at,
                PartSource& source, bool was_hidden, const model::PartTransforms* captured) {
  // An empty `ragdoll` marks the first dead frame. The fall is set up there once and advanced only
  // from the next frame on.
  if (!p.ragdoll) {
    glm::vec3 away(0.0f);
    // Points from the opponent to the victim. A crowd actor has no known opponent and is pushed
    // backwards against its view.
    if (slot < 2) away = f.feet - fr.sim.fighters[1 - slot].feet;
    else if (fr.crowd) away = -AIM_AHEAD * simulation::view_forward(f);
    // The fall starts where the figure was last drawn, so the body does not jump at death. A root
    // 1.2 m from the record is kept; one 3 m away, or of a figure that was hidden, gives way to
    // the record.
    const bool keep_root = !was_hidden && glm::distance(p.root, f.feet) < ROOT_KEPT;
    const glm::vec3 start = keep_root ? p.root : f.feet;
    const float yaw = keep_root ? p.yaw : f.yaw;
    death::DeathHit hit{0, 0.0f, away, 0, death::NO_SECOND};
    std::optional<ragdoll::PosePair> pair;
    // A copy, because the shared record is cleared just below while the kill-cam still needs the
    // death afterwards.
    const death::FighterDeath death = slot < 2 ? fr.deaths.fighters[slot] : death::FighterDeath{};
    if (slot < 2) {
      hit = death::handed_on(death, away);
      fr.deaths.fighters[slot] = death::FighterDeath{};
      pair = fr.recent.pair(slot, fr.now);
    }
    p.ragdoll = death::start_fall(fr.arena, start, yaw, hit, pair, captured ? *captured : model::PartTransforms{}, p.pose);
    // Only the local fighter's own death arms the kill-cam.
    if (slot == fr.view.seat && fr.killcam) arm_killcam(fr, slot, death, away, *p.ragdoll);
  } else if (!fr.view.menu_open) {
    const bool victim = fr.killcam && fr.killcam->armed() && slot == fr.killcam->victim;
    // The kill-cam's victim falls by the replay's clock, others by frame time. An open menu skips
    // this step, so a fall pauses with it.
    p.landed = death::advance(*p.ragdoll, victim ? killcam::ragdoll_increment(*fr.killcam) : fr.dt);
  }
  // The replay changes only what is drawn. The fall has already been started or advanced above,
  // and stays ready for when the replay hands back to it.
  if (replayed_frame(fr, slot, p, at, source)) return;
  const death::DeathReaction& fall = *p.ragdoll;
  const poses::FigurePose pose = death::fallen_pose(fall, fr.arena);
  p.focus = fall.root + math::rotation_y(fall.yaw) * pose.head;
  if (fr.killcam && fr.killcam->armed() && slot == fr.killcam->victim) {
    fr.killcam->victim_head = p.focus;
    fr.killcam->victim_chest = fall.root + math::rotation_y(fall.yaw) * pose.chest;
  }
  p.joints = fallen_points(pose, fall);
  hold_knife(p, pose, f, false);
  at = root_transform(fall.root, fall.yaw);
  // `fall` points into this actor's `ActorPose`, so the reaction must stay in place until the
  // parts pass has used it.
  source = PartSource{PartSource::Kind::Fallen, pose, &fall};
}

}  // namespace

void RecentPoses::push(std::size_t fighter, const ragdoll::PoseSnapshot& snapshot, float time) {
  // The newer entry moves down before it is replaced, which keeps index 0 older than index 1.
  auto& pair = by_fighter[fighter];
  pair[0] = pair[1];
  pair[1] = Entry{snapshot, time};
}

std::optional<ragdoll::PosePair> RecentPoses::pair(std::size_t fighter, float now) const {
  const auto& e = by_fighter[fighter];
  // Two poses are needed to tell motion. With entries at 1.00 and 1.02 s, a death at 1.10 s gets
  // the pair with an interval of 0.02 s; at 1.30 s the newer is 0.28 s old and there is no pair.
  if (!e[0] || !e[1] || now - e[1]->time > RECENT_POSE_AGE) return std::nullopt;
  return ragdoll::PosePair{e[0]->snapshot, e[1]->snapshot, e[1]->time - e[0]->time};
}

glm::vec3 remote_position(const RemoteMotion& remote, const MotionSample& s) {
  constexpr float SHORTEST = 1e-4f;
  const glm::vec3 line = sampled_position(s);
  const float u = s.blend;
  const std::deque<MotionSnapshot>& e = remote.entries;
  // Written as a negation so that a blend that is not a number also takes the straight line. Two
  // snapshots have no neighbour to bend the path.
  if (!(u > 0.0f && u < 1.0f) || e.size() < 3) return line;
  std::size_t ib = e.size();
  // Finds the sample's later snapshot in the buffer, newest first. If it is missing, is the first
  // entry, or does not follow the sample's earlier one, the neighbours would be the wrong ones and
  // the line is used.
  for (std::size_t i = e.size(); i-- > 0;)
    if (e[i].time == s.later.time && e[i].tick == s.later.tick) {
      ib = i;
      break;
    }
  if (ib == e.size() || ib == 0 || e[ib - 1].tick != s.earlier.tick) return line;
  const MotionSnapshot& a = e[ib - 1];
  const MotionSnapshot& b = e[ib];
  const float span = std::max(b.time - a.time, SHORTEST);
  const glm::vec3 chord = (b.position - a.position) / span;
  // The speed at each end is taken across its two neighbours. At an end of the buffer one
  // neighbour is lacking, and the plain speed between the two snapshots stands in.
  const glm::vec3 m0 = ib >= 2 ? (b.position - e[ib - 2].position) / std::max(b.time - e[ib - 2].time, SHORTEST) : chord;
  const glm::vec3 m1 = ib + 1 < e.size() ? (e[ib + 1].position - a.position) / std::max(e[ib + 1].time - a.time, SHORTEST) : chord;
  const float u2 = u * u, u3 = u2 * u;
  // Cubic Hermite curve through both snapshots. The speeds are multiplied by `span` because the
  // curve runs over 0 to 1, not over seconds. Halfway, the bend away from the line is span * (m0 -
  // m1) / 8: 0.05 s and a change of 4 m/s give 0.025 m.
  const glm::vec3 h = (2 * u3 - 3 * u2 + 1) * a.position + (u3 - 2 * u2 + u) * (m0 * span) + (3 * u2 - 2 * u3) * b.position +
                      (u3 - u2) * (m1 * span);
  glm::vec3 pull = h - line;
  if (!std::isfinite(pull.x) || !std::isfinite(pull.y) || !std::isfinite(pull.z)) return line;
  // Shortens the pull but keeps its direction: 0.15 m is scaled by 0.4 to 0.06 m.
  if (glm::dot(pull, pull) > CURVE_PULL * CURVE_PULL) pull *= CURVE_PULL / glm::length(pull);
  return line + pull;
}

float ground_probe(const world::Arena& arena, float height, glm::vec3 point) {
  const float floor = arena.floor_height({point.x, height, point.z}, PROBE_STEP);
  // For an actor at height 10, a floor at 9.8 is used as it is, while one at 9.7 lies below 9.74
  // and counts as a ledge, giving 10. No floor at all also gives 10.
  if (!std::isfinite(floor) || floor < height - PROBE_DROP) return height;
  return std::min(floor, height + PROBE_STEP);
}

const simulation::Fighter* actor_record(std::uint64_t slot, const simulation::Simulation& sim, const Crowd* crowd) {
  const simulation::Fighter* f = nullptr;
  // Crowd entries begin at slot 2, so slot 5 is entry 3. The pointer refers into the simulation or
  // the crowd and is null for a hidden fighter.
  if (slot < 2) f = &sim.fighters[slot];
  else if (crowd && slot - 2 < crowd->fighters.size() && crowd->fighters[slot - 2]) f = &*crowd->fighters[slot - 2];
  return f && !f->hidden ? f : nullptr;
}

bool actor_shown(std::uint64_t slot, const simulation::Simulation& sim, const view::ViewState& view, bool own_shown) {
  if (view.menu_open || own_shown || slot != view.seat) return true;
  // The local fighter is seen from its own eyes, except from its flying drone.
  return view.piloting && slot < 2 && sim.drones[slot].active;
}

poses::FigureInput figure_input(const simulation::Fighter& f, glm::vec3 position, float yaw, float pitch, glm::vec3 target,
                                float dt) {
  poses::FigureInput in;
  in.hits = f.hits_taken;
  in.position = position;
  in.yaw = yaw;
  in.pitch = pitch;
  in.bolt_time = f.bolt_timer;
  in.reload_time = f.reload_timer;
  // Runs from the target back to the fighter and uses the record's feet, not the shown `position`.
  // For a crowd actor it is ten metres against its view.
  in.aim_back = f.feet - target;
  in.hand_time = f.throw_cooldown;
  in.dt = dt;
  in.health = f.health;
  in.crouched = f.crouched ? 1 : 0;
  in.grounded = f.grounded ? 1 : 0;
  in.scoped = f.scope != 0 ? 1 : 0;
  in.hands_off = f.knife_out ? 1 : 0;
  return in;
}

void animate(ecs::Res<simulation::Simulation> sim, ecs::Res<view::ViewState> view, ecs::Res<world::Arena> arena,
             ecs::Res<ecs::Time> time, ecs::Res<RemoteMotion> remote, ecs::OptRes<Crowd> crowd,
             ecs::OptRes<FigureView> figure_view, ecs::ResMut<death::DeathReactions> deaths,
             ecs::OptResMut<killcam::Killcam> killcam, ecs::Local<RecentPoses> recent,
             ecs::Query<const Actor, ActorPose, motion::Motion, math::Transform, engine::Visibility, ecs::Without<ActorPart>> roots,
             ecs::Query<const ActorPart, math::Transform, ecs::Without<Actor>> parts) {
  const Crowd* c = crowd ? &*crowd : nullptr;
  killcam::Killcam* replay = killcam ? &killcam.bypass() : nullptr;
  if (replay) {
    // The replay clock moves before any figure is posed, so all of them see the same replay time
    // in this frame.
    killcam::advance_clock(*replay, *sim, *view, time->delta_secs());
    killcam.set_changed();
  }
  const bool own_shown = figure_view && figure_view->own_shown;
  // Falls start from where the parts are: capture the parts of every figure whose fall starts now.
  std::array<bool, ACTOR_SLOTS> starting{};
  bool any = false;
  roots.each([&](const Actor& a, ecs::Mut<ActorPose> p, auto&&...) {
    const simulation::Fighter* f = a.slot < ACTOR_SLOTS ? actor_record(a.slot, *sim, c) : nullptr;
    // Same test as the one that starts a fall in `dead_frame`: a record, no health and no fall
    // yet.
    if (f && f->health == 0 && !p.get().ragdoll) any = starting[a.slot] = true;
  });
  std::array<model::PartTransforms, ACTOR_SLOTS> captured{};
  if (any)
    parts.each([&](const ActorPart& part, ecs::Mut<math::Transform> at) {
      // The parts still stand as the previous frame left them, which is where the falling body has
      // to begin.
      if (part.actor < ACTOR_SLOTS && starting[part.actor]) captured[part.actor][model::part_key(part.kind, part.sub)] = at.get();
    });

  Frame fr{*sim, *view, *arena, *remote, c, *deaths, *recent, replay, time->delta_secs(), time->elapsed_secs()};
  // A bad or negative frame time becomes zero, so poses and falls hold still instead of taking in
  // a broken step.
  if (!std::isfinite(fr.dt) || fr.dt < 0.0f) fr.dt = 0.0f;
  std::array<PartSource, ACTOR_SLOTS> sources{};
  roots.each([&](const Actor& a, ecs::Mut<ActorPose> pose, ecs::Mut<motion::Motion> m, ecs::Mut<math::Transform> at,
                 ecs::Mut<engine::Visibility> visible) {
    if (a.slot >= ACTOR_SLOTS) return;
    ActorPose& p = *pose;
    // Cleared every frame, so that it stays true only in the frame in which the fall lands.
    p.landed = false;
    const simulation::Fighter* f = actor_record(a.slot, *sim, c);
    if (!f) {
      visible.set_if_neq(engine::Visibility::Hidden);
      // Remembered for the next frame with a record, which then starts afresh instead of
      // continuing from an outdated root.
      p.hidden = true;
      p.present = false;
      return;
    }
    // The local victim is normally not drawn from its own eyes, but the replay has to show it. The
    // killer check below can still hide a figure, except under an open menu.
    bool shown = actor_shown(a.slot, *sim, *view, own_shown) || replaying(fr, a.slot);
    if (replay && killcam::killer_hidden(*replay, a.slot) && !view->menu_open) shown = false;
    visible.set_if_neq(shown ? engine::Visibility::Visible : engine::Visibility::Hidden);
    // Has to be read before the flag is cleared. The flag means the actor had no usable record; a
    // figure that is merely not drawn is still posed and does not count as hidden.
    const bool was_hidden = p.hidden;
    p.hidden = false;
    p.present = true;
    // Work goes into a copy, and `set_if_neq` writes it back only if the figure really moved.
    math::Transform placed = at.get();
    if (f->health != 0) live_frame(fr, a.slot, *f, p, *m, placed, sources[a.slot], was_hidden);
    else dead_frame(fr, a.slot, *f, p, placed, sources[a.slot], was_hidden, starting[a.slot] ? &captured[a.slot] : nullptr);
    at.set_if_neq(placed);
  });

  // Runs after the roots because it reads the sources they filled. Parts of an actor without a
  // record find an empty source and stay where they are.
  parts.each([&](const ActorPart& part, ecs::Mut<math::Transform> at) {
    if (part.actor >= ACTOR_SLOTS) return;
    const PartSource& s = sources[part.actor];
    if (s.kind == PartSource::Kind::Pose) at.set_if_neq(model::part_transform(part.kind, part.sub, s.pose));
    else if (s.kind == PartSource::Kind::Fallen)
      at.set_if_neq(death::fallen_part_transform(*s.fall, part.kind, part.sub, s.pose, *arena));
  });
}

}  // namespace actors
