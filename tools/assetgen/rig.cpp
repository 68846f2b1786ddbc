// The authored rig document. Everything but two gait tables is given as authored (fingers, curls,
// joints, stance, the crouch rule and the telling rows of "walk" and "run"); the other rows of
// "walk" and "run" are smooth curves through the telling rows with the half-cycle symmetries of a
// gait ("heave" and "chest_pitch" repeat every half cycle, the other keys change sign), fitted so
// that their largest magnitudes come close to the authored ones.
#include <array>
#include <cmath>
#include <sstream>
#include <string>

#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

// Builds the rig description as one JSON text and writes it to rig.json. For walk and run, a
// brute-force search fits one curve per key to two given rows and a target size, while crouch
// comes straight from closed formulas. The columns are then turned into rows and printed next to
// the finger, curl, joint, fall and stance values. Rows are sixteenths of a cycle, and the fitting
// formulas rely on row 4 being exactly a quarter cycle, so ROWS cannot change on its own.
constexpr int ROWS = 16;
constexpr double PI = 3.14159265358979323846;
// The order is shared by every Row: entry i of a row is printed under KEYS[i], and the column
// numbers in authored_table follow it too.
constexpr const char* KEYS[8] = {"heave", "sway", "hip_yaw", "hip_roll", "chest_yaw", "chest_roll", "chest_pitch", "elbow"};

using Column = std::array<double, ROWS>;
using Row = std::array<double, 8>;

// Rounds to five decimals and turns negative zero into plain zero. For example, -0.000003 rounds
// to -0.0, which would otherwise be printed as "-0".
double round5(double v) {
  const double r = std::round(v * 1e5) / 1e5;
  return r == 0.0 ? 0.0 : r;
}

// Odd harmonics through row 0 and row 4: f(0) = A + C, f(4) = B - D; C and D shape the peak.
Column antisymmetric(double r0, double r4, double peak) {
  Column best{};
  double best_error = 1e9;
  for (int ci = -40; ci <= 40; ++ci) {
    for (int di = -40; di <= 40; ++di) {
      // Both third-harmonic weights run from -peak to peak in steps of peak / 40. Deriving a and b
      // from them keeps rows 0 and 4 fixed for every candidate, so the search only changes the
      // shape between them.
      const double c = ci * peak / 40, d = di * peak / 40, a = r0 - c, b = r4 + d;
      Column col{};
      double top = 0;
      for (int k = 0; k < ROWS; ++k) {
        const double p = 2 * PI * k / ROWS;
        // Rounding happens before the peak is measured, so candidates are judged on the values
        // that will be stored.
        col[k] = round5(a * std::cos(p) + b * std::sin(p) + c * std::cos(3 * p) + d * std::sin(3 * p));
        top = std::max(top, std::abs(col[k]));
      }
      // The small penalty on c and d settles near ties in favour of the curve with less third
      // harmonic; without it, a wigglier curve could win by a negligible gain in peak.
      const double error = std::abs(top - peak) + 0.01 * (std::abs(c) + std::abs(d));
      if (error < best_error) best_error = error, best = col;
    }
  }
  return best;
}

// Even harmonics through row 0 and row 4, fitted to the range [lo, hi].
Column half_periodic(double r0, double r4, double lo, double hi) {
  // The mean and half difference fix both given rows, whatever b and e are. Walk heave has
  // -0.02286 and -0.00539, so c0 is -0.014125 and a is -0.008735: c0 + a gives row 0 and c0 - a
  // gives row 4.
  const double c0 = (r0 + r4) / 2, a = (r0 - r4) / 2;
  Column best{};
  double best_error = 1e9;
  for (int bi = -200; bi <= 200; ++bi) {
    for (int ei = -25; ei <= 25; ++ei) {
      const double b = bi * (hi - lo) / 200, e = ei * (hi - lo) / 50;
      Column col{};
      double low = 1e9, high = -1e9;
      for (int k = 0; k < ROWS; ++k) {
        const double p = 2 * PI * k / ROWS;
        col[k] = round5(c0 - e + a * std::cos(2 * p) + b * std::sin(2 * p) + e * std::cos(4 * p));
        low = std::min(low, col[k]), high = std::max(high, col[k]);
      }
      // Misses at both ends count equally. The result is the closest candidate on the grid, so it
      // may still fall slightly short of the range or overshoot it.
      const double error = std::abs(low - lo) + std::abs(high - hi);
      if (error < best_error) best_error = error, best = col;
    }
  }
  return best;
}

// Filled by position, so the field order matters. The single values are fitting targets: sway to
// chest_roll are largest magnitudes, elbow is a sine amplitude, and heave has only a lower limit
// because its upper one is fixed at 0.
struct Authored {
  Row row0, row4;
  double elbow;
  double heave_lo, sway, hip_yaw, hip_roll, chest_yaw, chest_roll, pitch_lo, pitch_hi;
};

std::array<Row, ROWS> authored_table(const Authored& t) {
  std::array<Column, 8> cols{};
  // The fit only approaches its upper limit of 0, which is why the column is clamped afterwards.
  cols[0] = half_periodic(t.row0[0], t.row4[0], t.heave_lo, 0.0);
  for (double& v : cols[0]) v = std::min(v, 0.0);  // the body never rises above its rest height
  const double peaks[5] = {t.sway, t.hip_yaw, t.hip_roll, t.chest_yaw, t.chest_roll};
  for (int i = 0; i < 5; ++i) cols[1 + i] = antisymmetric(t.row0[1 + i], t.row4[1 + i], peaks[i]);
  cols[6] = half_periodic(t.row0[6], t.row4[6], t.pitch_lo, t.pitch_hi);
  // Elbow needs no search: a sine is zero at row 0 and reaches t.elbow at row 4, matching the last
  // entries of the given rows.
  for (int k = 0; k < ROWS; ++k) cols[7][k] = round5(t.elbow * std::sin(2 * PI * k / ROWS));
  std::array<Row, ROWS> rows{};
  for (int k = 0; k < ROWS; ++k) {
    for (int i = 0; i < 8; ++i) rows[k][i] = cols[i][k];
  }
  // Put back last, so these two rows hold exactly the given numbers regardless of floating-point
  // error in the fit.
  rows[0] = t.row0;
  rows[4] = t.row4;
  return rows;
}

// The q terms run 0.17 of a cycle ahead of the p terms, so sway and the rolls peak before row 0.
// Chest yaw and roll oppose the hips. Heave dips to -0.016 at rows 4 and 12, but chest_pitch
// swings from 0 to 0.02 once per full cycle, unlike in the fitted gaits.
std::array<Row, ROWS> crouch_table() {
  std::array<Row, ROWS> rows{};
  for (int k = 0; k < ROWS; ++k) {
    const double p = 2 * PI * k / ROWS, q = 2 * PI * (static_cast<double>(k) / ROWS + 0.17);
    rows[k] = {round5(-0.016 * std::sin(p) * std::sin(p)), round5(0.04 * std::cos(q)), round5(0.14 * std::sin(p)),
               round5(0.11 * std::cos(q)),  round5(-0.1 * std::sin(p)), round5(-0.07 * std::cos(q)),
               round5(0.01 - 0.01 * std::cos(p)), round5(0.04 * std::sin(p))};
  }
  return rows;
}

// Six significant digits keep every five-decimal value below 10 intact and drop trailing zeros.
// Very small values come out like 5e-05, which is still valid JSON; the input must be finite.
std::string number(double v) {
  std::ostringstream out;
  out.precision(6);
  out << v;
  return out.str();
}

std::string triple(const std::array<double, 3>& v) {
  return "[" + number(v[0]) + ", " + number(v[1]) + ", " + number(v[2]) + "]";
}

// JSON allows no trailing comma, so the caller says whether this is the last table. Names are
// written unescaped and must need no escaping.
void table(std::ostringstream& out, const char* name, const std::array<Row, ROWS>& rows, bool last) {
  out << "    \"" << name << "\": [\n";
  for (int k = 0; k < ROWS; ++k) {
    out << "      {";
    for (int i = 0; i < 8; ++i) out << (i ? ", " : "") << "\"" << KEYS[i] << "\": " << number(rows[k][i]);
    out << (k + 1 < ROWS ? "},\n" : "}\n");
  }
  out << (last ? "    ]\n" : "    ],\n");
}

}  // namespace

void make_rig(const std::filesystem::path& out) {
  // The lowest heave, -0.02659, lies below both given rows, so the fit has to place the dip on
  // some other row.
  const Authored walk{{-0.02286, 0.01471, 0.00447, 0.0403, 0.06191, -0.00482, -0.00939, 0},
                      {-0.00539, -0.01852, 0.00229, -0.06251, 0.01516, 0.00348, 0.00493, 0.1},
                      0.1, -0.02659, 0.02173, 0.00544, 0.06514, 0.06596, 0.00898, -0.00939, 0.00779};
  const Authored run{{-0.00082, 0.01016, 0.0101, 0.00436, 0.12249, -0.00593, -0.00686, 0},
                     {-0.03304, -0.00254, -0.0001, -0.00739, -0.00319, 0.03039, -0.00732, 0.06},
                     0.06, -0.03534, 0.01016, 0.0101, 0.03391, 0.12249, 0.03039, -0.00732, 0.0139};

  struct Digit {
    const char* name;
    std::array<double, 3> root;
    double proximal, distal, radius, spread;
  };
  // The position in this list is the finger index of curls, just as the position in poses is its
  // first index; reordering either alone attaches curls to the wrong names.
  const Digit digits[5] = {{"thumb", {-0.034, 0.072, -0.008}, 0.036, 0.03, 0.016, 0.7},
                           {"index", {-0.02, 0.078, -0.01}, 0.04, 0.03, 0.015, 0},
                           {"middle", {-0.004, 0.082, -0.01}, 0.042, 0.032, 0.016, 0},
                           {"ring", {0.012, 0.078, -0.01}, 0.038, 0.028, 0.015, 0},
                           {"pinky", {0.026, 0.07, -0.008}, 0.032, 0.024, 0.013, 0}};
  const char* poses[6] = {"open", "grip", "bolt", "fore", "mag", "pouch"};
  // [pose][finger]
  const std::array<double, 3> curls[6][5] = {
      {{0.1657, 0.2214, 0.0005}, {0.0829, 0.0443, 0.00068}, {0.0829, 0.0443, 0.0007}, {0.0829, 0.1329, 0.00066}, {0.1243, 0.0886, 0.00047}},
      {{0.87, 0.93, 0.00426}, {0.9943, 0.93, 0.00317}, {1.0771, 0.93, 0.00284}, {1.1186, 0.93, 0.00317}, {1.16, 0.93, 0.00349}},
      {{0.4557, 0.4871, 0.00351}, {0.4557, 0.4429, 0.00239}, {0.4557, 0.5314, 0.00235}, {0.4971, 0.5314, 0.00259}, {0.5386, 0.5757, 0.00293}},
      {{0.58, 0.6643, 0.00452}, {0.87, 0.7529, 0.00337}, {0.9114, 0.7971, 0.00299}, {0.9529, 0.8414, 0.00331}, {0.9529, 0.8857, 0.00367}},
      {{0.9943, 1.1071, 0.0044}, {1.16, 1.0186, 0.00287}, {1.16, 1.1514, 0.00284}, {1.2014, 1.1514, 0.00301}, {1.2429, 1.1514, 0.00318}},
      {{0.4557, 0.5314, 0.00392}, {0.4971, 0.5757, 0.00292}, {0.5386, 0.5314, 0.00295}, {0.5386, 0.62, 0.003}, {0.58, 0.5757, 0.00332}},
  };

  std::ostringstream doc;
  doc << "{\n  \"source\": \"rig tables exported by the figure rig tool\",\n"
      << "  \"space\": \"game: +X right, +Y up, -Z forward, radians\",\n  \"phases\": [";
  // The divisor is ROWS written out, so the two must change together.
  for (int k = 0; k < ROWS; ++k) doc << (k ? ", " : "") << number(k / 16.0);
  doc << "],\n  \"gait\": {\n";
  table(doc, "walk", authored_table(walk), false);
  table(doc, "run", authored_table(run), false);
  table(doc, "crouch", crouch_table(), true);
  doc << "  },\n  \"digits\": [\n";
  for (int f = 0; f < 5; ++f) {
    const Digit& d = digits[f];
    doc << "    {\"name\": \"" << d.name << "\", \"root\": " << triple(d.root) << ", \"proximal\": " << number(d.proximal)
        << ", \"distal\": " << number(d.distal) << ", \"radius\": " << number(d.radius) << ", \"spread\": " << number(d.spread)
        << (f < 4 ? "},\n" : "}\n");
  }
  doc << "  ],\n  \"digit_curls\": {\n";
  // The output is grouped by finger, then pose, the reverse of the array: curls[1][0] becomes the
  // "grip" entry of "thumb", [0.87, 0.93, 0.00426].
  for (int f = 0; f < 5; ++f) {
    doc << "    \"" << digits[f].name << "\": {";
    for (int p = 0; p < 6; ++p) doc << (p ? ", " : "") << "\"" << poses[p] << "\": " << triple(curls[p][f]);
    doc << (f < 4 ? "},\n" : "}\n");
  }
  // These sections are ready-made JSON text that bypasses number(), so commas and braces have to
  // be kept balanced by hand when editing.
  doc << "  },\n  \"joint\": {\"overlap\": 0.0525, \"elbow_radius\": 0.078, \"hip_radius\": 0.106, "
         "\"shoulder_radius\": 0.082, \"abdomen_half_height\": 0.172,\n"
         "    \"limb_radius\": {\"upper_arm\": 0.064, \"forearm\": 0.056, \"thigh\": 0.091, \"shin\": 0.069}},\n"
      << "  \"falls\": {\n"
         "    \"crumple\": {\"arm_along\": [0.4, 0.9], \"arm_side\": [0.2, 0.5], \"leg_along\": [0.6, 1.1], "
         "\"leg_side\": [0.1, 0.3], \"knee_tuck\": 0.9, \"head_tuck\": 0.5},\n"
         "    \"sprawl\": {\"arm_along\": [1.2, 1.6], \"arm_side\": [0.8, 1.3], \"leg_along\": [0.1, 0.3], "
         "\"leg_side\": [0.4, 0.7], \"knee_tuck\": 0.2, \"head_tuck\": 0.1},\n"
         "    \"twist\": {\"arm_along\": [0.7, 1.1], \"arm_side\": [0.3, 0.9], \"leg_along\": [0.3, 0.8], "
         "\"leg_side\": [0.5, 0.9], \"knee_tuck\": 0.6, \"head_tuck\": 0.3}\n  },\n"
      << "  \"stance\": {\"back_lean\": 0.16, \"strafe_roll\": 0.11, \"turn_shift\": 0.034}\n}\n";
  write_text(out / "rig.json", doc.str());
}

}  // namespace assetgen
