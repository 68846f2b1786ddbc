#pragma once

// The parts of the procedural soldier figure and where each lies for a pose. A figure is flat: every part
// is a direct child of the actor's root, and `part_transform` gives its local transform under the root
// (the actor frame of the pose: +X right, +Y up, -Z forward) from the pose alone. Pure functions of the
// pose and the authored pose table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <glm/glm.hpp>

#include "base/math/transform.h"
#include "game/poses/pose.h"

namespace actors::model {

// The figure's forty-four numbered parts. Arms number their left part with the odd id, legs with the even.
enum PartKind : std::uint8_t {
  Pelvis, Abdomen, Chest, Vest, Pack, Neck, Head, Helmet, Hood, Goggles, Face,
  ShoulderL, ShoulderR, UpperArmL, UpperArmR, ForearmL, ForearmR, ElbowL, ElbowR, HandL, HandR,
  Digit,
  HipL, HipR, ThighL, ThighR, KneeL, KneeR, ShinL, ShinR, BootL, BootR,
  Radio, Antenna,
  RifleBody, RifleStock, RifleBarrel, RifleScope, RifleBolt, RifleMagazine, RifleMuzzle, SlingA, SlingB, SlingC,
};
inline constexpr std::uint8_t PART_KINDS = 44;
inline constexpr std::uint8_t LAST_BODY_PART = Antenna;  // 0 .. 33 and the digits are the body

// A digit part's code: bit 4 the hand (0 left), bits 1..3 the digit (0 thumb .. 4 pinky), bit 0 the segment.
constexpr std::uint8_t digit_code(std::uint8_t hand, std::uint8_t digit, std::uint8_t segment) {
  return static_cast<std::uint8_t>((hand << 4) | (digit << 1) | segment);
}
constexpr std::uint8_t code_hand(std::uint8_t code) { return (code >> 4) & 1; }
constexpr std::uint8_t code_digit(std::uint8_t code) { return (code >> 1) & 7; }
constexpr std::uint8_t code_segment(std::uint8_t code) { return code & 1; }
inline constexpr std::uint8_t DIGITS_PER_HAND = 10;  // five digits of two segments

// A part of a figure: its kind and (digits only) its code.
struct PartId {
  std::uint8_t kind = 0, sub = 0;
};

// Every part of a figure has one of 63 keys: the 43 kinds other than `Digit`, and the twenty digit codes.
// Two parts are the same part when their kinds match and, for `Digit` only, their codes too.
inline constexpr std::size_t PART_KEYS = 63;
// The key of (kind, sub); a digit code past the figure's twenty is an invariant fault.
std::size_t part_key(std::uint8_t kind, std::uint8_t sub);

// A part's transform per key (the captured transforms of a figure at its death, say).
using PartTransforms = std::array<std::optional<math::Transform>, PART_KEYS>;

// The body model's segment kinds (pelvis 0 .. foot 10) to the part that stands for each; side 0 is the
// left part, any other side the right; a segment past 10 gives `Pelvis`.
PartKind segment_part(std::uint8_t segment, std::uint8_t side);
inline constexpr std::uint8_t BODY_SEGMENTS = 11;

// The part's size at rest, the scale it is spawned with.
glm::vec3 rest_size(std::uint8_t kind, std::uint8_t sub);

// The part's local transform under the actor root for `pose`; kinds 0 .. 43 (others end the program).
math::Transform part_transform(std::uint8_t kind, std::uint8_t sub, const poses::FigurePose& pose);

// For the ragdoll's hand-over: how far the captured place of the body segment's part lies from its posed
// place, times `weight`; (0, 0, 0) when the part was not captured.
glm::vec3 captured_offset(const PartTransforms& captured, const poses::FigurePose& pose, float weight,
                          std::uint8_t segment, std::uint8_t side);

// Composes a parent transform with a child's: translation P.t + P.r (P.s * C.t), rotation P.r C.r, scale P.s * C.s.
math::Transform compose(const math::Transform& parent, const math::Transform& child);

}  // namespace actors::model
