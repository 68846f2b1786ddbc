#pragma once

// The authored rig document: the hand-authored numbers of the soldier figure (gait keys, finger
// layout and curls, joint sizes, stance). Angles in radians, lengths in metres; +X right, +Y up,
// -Z forward.

#include <array>
#include <string_view>
#include <vector>

#include "base/authored/reader.h"
#include "game/poses/pose.h"

namespace poses {

using Vec3 = std::array<float, 3>;

struct GaitKey {
  float heave = 0, sway = 0, hip_yaw = 0, hip_roll = 0, chest_yaw = 0, chest_roll = 0, chest_pitch = 0, elbow = 0;
};

// Rows evenly spaced over one cycle: with n rows, row k stands at phase k / n.
struct GaitTables {
  std::vector<GaitKey> walk, run, crouch;
};

struct DigitLayout {
  Vec3 root{};
  float proximal = 0, distal = 0, radius = 0, spread = 0;
};

// One finger's hand poses; the first two numbers are its curl angles.
struct CurlSet {
  Vec3 open{}, grip{}, bolt{}, fore{}, mag{}, pouch{};
};

struct DigitCurls {
  CurlSet thumb, index, middle, ring, pinky;
};

struct Joint {
  float overlap = 0, elbow_radius = 0, hip_radius = 0, shoulder_radius = 0, abdomen_half_height = 0;
};

struct Stance {
  float back_lean = 0, strafe_roll = 0, turn_shift = 0;
};

struct Authored {
  GaitTables gait;
  std::vector<DigitLayout> digits;  // thumb, index, middle, ring, pinky
  DigitCurls digit_curls;
  Joint joint;
  Stance stance;
};

authored::Parsed<Authored> read_pose_table(std::string_view text);

// The record of `text`, or the end of the program with "authored pose table: <description>".
Authored decode_pose_table(std::string_view text);

// The shared record of the embedded document, read on first use; a document that does not read
// ends the program with "authored pose table".
const Authored& pose_table();

// The gait table sampled at `phase` cycles: wrapped into [0, 1), blended linearly between the two
// neighbouring rows (the row after the last is row 0). An empty table gives the rest pose (all 0).
GaitKey sample_gait(const std::vector<GaitKey>& table, float phase);

// The shared table's joint sizes, metres.
float joint_overlap();
float elbow_radius();
float hip_radius();
float shoulder_radius();
float abdomen_half_height();

// The relaxed hand's (proximal, distal) curls, thumb first.
Curls open_curls();

// The i-th digit's layout, thumb first; an index past the last row ends the program.
const DigitLayout& digit(std::size_t i);

}  // namespace poses

template <>
struct authored::Record<poses::GaitKey> {
  using R = poses::GaitKey;
  static constexpr std::string_view NAME = "struct GaitKey";
  static constexpr auto FIELDS =
      std::make_tuple(field("heave", &R::heave), field("sway", &R::sway), field("hip_yaw", &R::hip_yaw),
                      field("hip_roll", &R::hip_roll), field("chest_yaw", &R::chest_yaw),
                      field("chest_roll", &R::chest_roll), field("chest_pitch", &R::chest_pitch), field("elbow", &R::elbow));
};
template <>
struct authored::Record<poses::GaitTables> {
  using R = poses::GaitTables;
  static constexpr std::string_view NAME = "struct GaitTables";
  static constexpr auto FIELDS = std::make_tuple(field("walk", &R::walk), field("run", &R::run), field("crouch", &R::crouch));
};
template <>
struct authored::Record<poses::DigitLayout> {
  using R = poses::DigitLayout;
  static constexpr std::string_view NAME = "struct DigitLayout";
  static constexpr auto FIELDS = std::make_tuple(field("root", &R::root), field("proximal", &R::proximal),
                                                 field("distal", &R::distal), field("radius", &R::radius),
                                                 field("spread", &R::spread));
};
template <>
struct authored::Record<poses::CurlSet> {
  using R = poses::CurlSet;
  static constexpr std::string_view NAME = "struct CurlSet";
  static constexpr auto FIELDS = std::make_tuple(field("open", &R::open), field("grip", &R::grip), field("bolt", &R::bolt),
                                                 field("fore", &R::fore), field("mag", &R::mag), field("pouch", &R::pouch));
};
template <>
struct authored::Record<poses::DigitCurls> {
  using R = poses::DigitCurls;
  static constexpr std::string_view NAME = "struct DigitCurls";
  static constexpr auto FIELDS = std::make_tuple(field("thumb", &R::thumb), field("index", &R::index),
                                                 field("middle", &R::middle), field("ring", &R::ring), field("pinky", &R::pinky));
};
template <>
struct authored::Record<poses::Joint> {
  using R = poses::Joint;
  static constexpr std::string_view NAME = "struct Joint";
  static constexpr auto FIELDS =
      std::make_tuple(field("overlap", &R::overlap), field("elbow_radius", &R::elbow_radius),
                      field("hip_radius", &R::hip_radius), field("shoulder_radius", &R::shoulder_radius),
                      field("abdomen_half_height", &R::abdomen_half_height));
};
template <>
struct authored::Record<poses::Stance> {
  using R = poses::Stance;
  static constexpr std::string_view NAME = "struct Stance";
  static constexpr auto FIELDS = std::make_tuple(field("back_lean", &R::back_lean), field("strafe_roll", &R::strafe_roll),
                                                 field("turn_shift", &R::turn_shift));
};
template <>
struct authored::Record<poses::Authored> {
  using R = poses::Authored;
  static constexpr std::string_view NAME = "struct Authored";
  static constexpr auto FIELDS = std::make_tuple(field("gait", &R::gait), field("digits", &R::digits),
                                                 field("digit_curls", &R::digit_curls), field("joint", &R::joint),
                                                 field("stance", &R::stance));
};
