#include "client/play/step_feedback.h"

#include <glm/geometric.hpp>

namespace play {

void kill_music(TickContext& c) {
  if (c.settings.kill_music != "off") c.cues.music = c.settings.kill_music;
}

void hit_confirm(TickContext& c, bool head, bool killed, bool confirm_sound, float kill_volume) {
  const bool flash_was_on = c.feedback.outcome_flash > 0.0f;
  c.feedback.hit_marker = HIT_MARKER_SECONDS;
  c.feedback.hit_was_head = head ? 1 : 0;
  if (killed) {
    c.feedback.outcome_flash = OUTCOME_FLASH_SECONDS;
    c.feedback.outcome_is_kill = 1;
  }
  if (confirm_sound) {
    if (head) play_cue(c.cues, cue::CONFIRM_HEAD, 0.72f);
    else play_cue(c.cues, cue::CONFIRM, 0.66f);
  }
  if (!killed) {
    play_cue(c.cues, cue::HIT, 0.464f);
    return;
  }
  play_cue(c.cues, head ? cue::KILL_HEAD : cue::KILL, kill_volume);
  play_cue(c.cues, cue::KILL_TAIL, 0.7f);
  if (!flash_was_on) kill_music(c);
}

void local_hurt(TickContext& c) {
  c.feedback.hurt_flash = HURT_FLASH_SECONDS;
  if (c.sim.fighters[local_seat(c.view)].health == 0 && c.feedback.outcome_is_kill == 0) {
    c.feedback.outcome_flash = OUTCOME_FLASH_SECONDS;
    c.feedback.outcome_is_kill = 0;
  }
  play_cue(c.cues, cue::HURT, 0.8f);
}

void death_music(TickContext& c, std::uint16_t health_before) {
  const std::uint16_t now = c.sim.fighters[local_seat(c.view)].health;
  if (health_before > 0 && now == 0 && !(c.feedback.outcome_flash > 0.0f && c.feedback.outcome_is_kill)) kill_music(c);
}

void impact_cue(TickContext& c, glm::vec3 point) { play_at(c.cues, cue::IMPACT, point, 0.34f, 40.0f); }

void shot_trail(TickContext& c, glm::vec3 from, glm::vec3 to, bool missed, bool struck_world) {
  effects::spawn_shot_effects(c.effects, from, to, missed);
  if (struck_world && glm::distance(from, to) <= IMPACT_RANGE) impact_cue(c, to);
}

}  // namespace play
