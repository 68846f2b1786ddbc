/*
 * Holds the GLSL text of the look pass and builds variants of it fixed to one mode. In the shader,
 * main turns the fragment position into top-left pixels, then picks a path: mode 3 goes through
 * unscoped and returns at once, while the dither and terminal looks share the clean circle,
 * backdrop, lens and fade steps. The looks are computed on display-encoded colours, and main
 * decodes them back to linear before mixing them with the frame. Uniforms arrive as the raw bytes
 * of PostStyleView, so the Pass block and that type must change together.
 */
#include "client/post_style/shader.h"

#include <string>

namespace post_style {

// The look pass runs on the tonemapped picture in linear light. Pixels are counted from the top-left
// corner (like the pointer); the ramp, dither and glyph choice work on display-encoded values.
// LOOK_MODE, when defined, fixes the mode at compile time: a software rasteriser runs both sides of
// every branch, so the generic pass pays for all three looks in every pixel.
std::string_view shader_source() {
  // The std140 block is 608 bytes: three 16-byte rows up to padding, eleven vec4 fields and 24
  // trail points. A trail point is position, strength and radius; a negative radius starts a new
  // stroke, so it is not joined to the point before, and its absolute value is the brush size. In
  // dither_look a luma of 0.5 gives t = 0.575 and 1.725 levels; adding the bayer4 threshold puts 4
  // of 16 cells at level 1 and 12 at level 2. A fully clean pixel outside the lens returns the
  // frame texel untouched, before any styling is paid for.
  return R"GLSL(
layout(std140, binding = 3) uniform Pass {
  uint mode;
  uint flags;
  float time;
  float scale;
  vec4 clean;
  float amount;
  uint under;
  uint trail_len;
  uint padding;
  vec4 aim;
  vec4 shadow;
  vec4 low;
  vec4 mid;
  vec4 high;
  vec4 warm;
  vec4 tone;
  vec4 noise;
  vec4 cells;
  vec4 finish;
  vec4 rim;
  vec4 trail[24];
};

#ifdef LOOK_MODE
const uint look_mode = LOOK_MODE;
#else
#define look_mode mode
#endif

const uint LENS = 1u;
const uint BACKDROP = 2u;
const vec3 DEEP = vec3(0.012, 0.031, 0.043);
const vec3 DIM = vec3(0.10, 0.35, 0.35);
const vec3 TEAL = vec3(0.24, 0.82, 0.78);
const vec3 CREAM = vec3(0.91, 0.89, 0.80);
const float DITHER_KEEP = 0.22;
const float GLYPH_KEEP = 0.45;

vec2 frame_size;

vec3 encode(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2)); }
vec3 decode(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

// The source texel at pixel p (top-left origin), clamped to the picture.
vec4 texel(vec2 p) {
  ivec2 q = clamp(ivec2(floor(p)), ivec2(0), ivec2(frame_size) - 1);
  return texelFetch(source, ivec2(q.x, int(frame_size.y) - 1 - q.y), 0);
}
// A bilinear sample at pixel position p (top-left origin).
vec3 sample_at(vec2 p) { return textureLod(source, vec2(p.x, frame_size.y - p.y) / frame_size, 0.0).rgb; }

vec3 ramp(float t) {
  float x = clamp(t, 0.0, 1.0) * 3.0;
  if (x < 1.0) return mix(DEEP, DIM, x);
  if (x < 2.0) return mix(DIM, TEAL, x - 1.0);
  return mix(TEAL, CREAM, x - 2.0);
}

uint bayer2(uvec2 p) { return ((p.x ^ p.y) << 1u) | p.y; }
float bayer4(vec2 cell) {
  uvec2 q = uvec2(max(cell, vec2(0.0)));
  uint fine = bayer2(q & 1u);
  uint coarse = bayer2((q >> 1u) & 1u);
  return (float(fine * 4u + coarse) + 0.5) / 16.0;
}
float bayer8(vec2 p) {
  uvec2 q = uvec2(max(p, vec2(0.0))) & 7u;
  uint x = q.x ^ q.y, y = q.y;
  uint v = ((x & 1u) << 5u) | ((y & 1u) << 4u) | ((x & 2u) << 2u) | ((y & 2u) << 1u) | ((x & 4u) >> 1u) | ((y & 4u) >> 2u);
  return float(v) / 64.0;
}

float seg(vec2 p, vec2 cell, vec2 a, vec2 b) {
  vec2 pa = p - a * cell, ba = (b - a) * cell;
  float h = clamp(dot(pa, ba) / max(dot(ba, ba), 1e-4), 0.0, 1.0);
  return length(pa - ba * h);
}
float dot_at(vec2 p, vec2 cell, vec2 c) { return length(p - c * cell); }

float glyph(int level, vec2 p, vec2 cell, float w) {
  if (level <= 0) return 1e4;
  if (level == 1) return dot_at(p, cell, vec2(0.5, 0.78)) - 0.4 * w;
  if (level == 2) return min(dot_at(p, cell, vec2(0.5, 0.40)), dot_at(p, cell, vec2(0.5, 0.78))) - 0.3 * w;
  if (level == 3) return seg(p, cell, vec2(0.24, 0.58), vec2(0.76, 0.58));
  if (level == 4) return min(seg(p, cell, vec2(0.22, 0.45), vec2(0.78, 0.45)), seg(p, cell, vec2(0.22, 0.70), vec2(0.78, 0.70)));
  if (level == 5) return min(seg(p, cell, vec2(0.20, 0.58), vec2(0.80, 0.58)), seg(p, cell, vec2(0.5, 0.34), vec2(0.5, 0.82)));
  if (level == 6) {
    return min(seg(p, cell, vec2(0.5, 0.30), vec2(0.5, 0.82)),
               min(seg(p, cell, vec2(0.22, 0.42), vec2(0.78, 0.70)), seg(p, cell, vec2(0.22, 0.70), vec2(0.78, 0.42))));
  }
  if (level == 7) {
    return min(min(seg(p, cell, vec2(0.36, 0.20), vec2(0.36, 0.88)), seg(p, cell, vec2(0.64, 0.20), vec2(0.64, 0.88))),
               min(seg(p, cell, vec2(0.16, 0.42), vec2(0.84, 0.42)), seg(p, cell, vec2(0.16, 0.68), vec2(0.84, 0.68))));
  }
  if (level == 8) {
    float dots = min(dot_at(p, cell, vec2(0.28, 0.30)), dot_at(p, cell, vec2(0.72, 0.78))) - 0.9 * w;
    return min(seg(p, cell, vec2(0.20, 0.86), vec2(0.80, 0.22)), dots);
  }
  float r = 0.36 * cell.x;
  float d = length(p - vec2(0.5, 0.55) * cell);
  return min(abs(d - r), d - 1.6 * w);
}

float hash12(vec2 p) {
  vec3 q = fract(vec3(p.x, p.y, p.x) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}
float vnoise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  float a = hash12(i), b = hash12(i + vec2(1.0, 0.0)), c = hash12(i + vec2(0.0, 1.0)), d = hash12(i + vec2(1.0, 1.0));
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

vec3 night_ramp(float t) {
  float x = clamp(t, 0.0, 1.0);
  vec3 c = mix(shadow.rgb, low.rgb, smoothstep(0.0, 0.3, x));
  c = mix(c, mid.rgb, smoothstep(0.3, 0.68, x));
  return mix(c, high.rgb, smoothstep(0.68, 1.0, x));
}
float night_tone(vec3 c) { return pow(clamp((luma(c) * tone.x - 0.5) * tone.y + 0.5, 0.0, 1.0), tone.z); }
float neon(vec3 c) { return smoothstep(0.06, 0.28, c.r - c.b) * smoothstep(0.12, 0.45, c.r) * finish.y; }
vec3 edge_hue(float t) {
  const vec3 hues[4] = vec3[](vec3(0.24, 0.82, 0.78), vec3(0.30, 0.765, 1.0), vec3(0.88, 0.44, 0.53), vec3(0.95, 0.71, 0.27));
  float x = fract(t) * 4.0;
  int i = int(floor(x));
  return mix(hues[i & 3], hues[(i + 1) & 3], x - float(i));
}

vec3 dither_look(vec2 pixel) {
  float block = max(1.0, round(2.0 * scale));
  vec2 cell = floor(pixel / block);
  vec3 src = encode(texel(cell * block + block * 0.5).rgb);
  float t = clamp(luma(src) * 1.15, 0.0, 1.0);
  int level = int(clamp(floor(t * 3.0 + bayer4(cell)), 0.0, 3.0));
  vec3 shade = level == 0 ? DEEP : level == 1 ? DIM : level == 2 ? TEAL : CREAM;
  return mix(shade, src, DITHER_KEEP);
}

// Sixteen texels of a cell with four bilinear taps, display-encoded.
vec3 cell_colour(vec2 origin, vec2 cell) {
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 4; ++i) sum += sample_at(origin + cell * vec2(0.25 + 0.5 * float(i & 1), 0.25 + 0.5 * float(i >> 1)));
  return encode(sum * 0.25);
}

vec3 terminal_look(vec2 pixel) {
  vec2 cell = vec2(max(6.0, 8.0 * scale), max(9.0, 12.0 * scale));
  vec2 origin = floor(pixel / cell) * cell;
  vec3 src = cell_colour(origin, cell);
  float t = pow(clamp((luma(src) - 0.05) / 0.6, 0.0, 1.0), 0.8);
  int level = int(min(t * 10.0, 9.0));
  float w = max(0.55, cell.x * 0.075);
  float ink = clamp(w + 0.5 - glyph(level, pixel - origin, cell, w), 0.0, 1.0);
  float peak = max(max(src.r, src.g), max(src.b, 0.08));
  vec3 hue = src / peak * (0.35 + 0.65 * t);
  vec3 lit = mix(ramp(0.45 + 0.55 * t), hue, GLYPH_KEEP);
  vec3 ground = DEEP + src * 0.22;
  return mix(ground, lit, ink);
}

float trail_mask(vec2 p) {
  uint n = min(trail_len, 24u);
  float m = 0.0;
  for (uint i = 0u; i < n; ++i) {
    vec4 b = trail[i];
    vec4 a = (i > 0u && b.w >= 0.0) ? trail[i - 1u] : b;
    float r = max(abs(a.w), abs(b.w));
    vec2 lo = min(a.xy, b.xy) - r, hi = max(a.xy, b.xy) + r;
    if (any(lessThan(p, lo)) || any(greaterThan(p, hi))) continue;
    vec2 pa = p - a.xy, ba = b.xy - a.xy;
    float h = clamp(dot(pa, ba) / max(dot(ba, ba), 1e-4), 0.0, 1.0);
    float rr = max(mix(abs(a.w), abs(b.w), h), 1.0);
    float brush = 1.0 - smoothstep(0.55 * rr, rr, length(pa - ba * h));
    m = max(m, brush * mix(a.z, b.z, h));
  }
  return m;
}

vec3 unscoped(vec2 pixel, vec3 frame) {
  vec2 s = pixel / frame_size;
  float t = time;
  float unit = max(scale, 1.0);
  float cw = max(5.0, cells.w * scale);
  vec2 cs = vec2(cw, 1.75 * cw);
  vec2 origin = floor(pixel / cs) * cs;
  vec2 cc = origin + cs * 0.5;
  vec3 cell_col = cell_colour(origin, cs);
  vec2 sc = cc / frame_size;
  vec2 offset = vec2(t * noise.x, -0.7 * t * noise.x);
  float nz = (vnoise(cc / frame_size.y * tone.w + offset) - 0.5) * noise.y + noise.z * sin(0.4 * t + 3.0 * sc.x - 2.0 * sc.y);
  float level_t = night_tone(cell_col) + nz;
  int level = int(clamp(floor(level_t * 10.0), 0.0, 9.0));
  float w = max(0.6, cs.x * 0.09);
  float cov = clamp(w + 0.5 - glyph(level, pixel - origin, cs, w), 0.0, 1.0);
  float dp = max(cells.x * scale, 1.0);
  vec2 did = floor(pixel / dp);
  vec3 pc = encode(sample_at((did + 0.5) * dp));
  float lv = max(cells.y - 1.0, 1.0);
  float q = floor((night_tone(pc) + nz) * lv + bayer8(did)) / lv;
  vec3 base = mix(night_ramp(q), warm.rgb * (0.35 + 0.65 * q), neon(pc)) * mix(1.0, finish.x, cells.z);
  vec3 ink = mix(night_ramp(0.3 + 0.8 * level_t), warm.rgb * (0.8 + 0.4 * level_t), neon(cell_col));
  vec3 col = mix(base, ink, cov * cells.z);
  float m = trail_mask(pixel);
  if (m > 0.02) {
    col = mix(col, encode(frame), smoothstep(0.14, 0.55, m));
    if (m < 0.34) {
      float o = 10.0 * unit;
      vec2 g = vec2(trail_mask(pixel + vec2(o, 0.0)) - trail_mask(pixel - vec2(o, 0.0)),
                    trail_mask(pixel + vec2(0.0, o)) - trail_mask(pixel - vec2(0.0, o)));
      float band = smoothstep(0.06, 0.16, m) * (1.0 - smoothstep(0.18, 0.32, m));
      float edge_rim = smoothstep(0.03, 0.14, length(g)) * band;
      col += edge_hue(t * rim.z + 0.5 * s.x + 0.25 * s.y) * edge_rim * rim.y;
    }
  }
  if (aim.z > 0.0) {
    vec2 dv = pixel - aim.xy;
    float R = 0.84 * aim.w;
    float ring = 1.0 - smoothstep(0.0, 1.2 * unit, abs(length(dv) - R));
    float d = length(dv);
    float within = step(0.7 * R, d) * step(d, 1.12 * R);
    float ticks = (step(abs(dv.y), 0.6 * unit) + step(abs(dv.x), 0.6 * unit)) * within;
    col = mix(col, TEAL, clamp(0.8 * ring + ticks, 0.0, 1.0) * aim.z * rim.w);
  }
  vec2 v = s - 0.5;
  col *= 1.0 - rim.x * dot(v, v) * 1.6;
  col *= 1.0 - finish.z * (0.5 + 0.5 * sin(pixel.y / unit * 2.0944));
  col *= 1.0 - finish.w * hash12(vec2(floor(24.0 * t), 7.0));
  col += (hash12(pixel + fract(7.31 * t) * 517.0) - 0.5) * noise.w;
  return clamp(col, 0.0, 1.0);
}

void main() {
  frame_size = vec2(textureSize(source, 0));
  vec2 pixel = vec2(gl_FragCoord.x, frame_size.y - gl_FragCoord.y);
  vec4 frame = texel(pixel);
  if (look_mode == 3u) {
    out_color = vec4(decode(unscoped(pixel, frame.rgb)), frame.a);
    return;
  }
  float clean_share = 0.0, edge = 1e4;
  if (clean.z > 0.0) {
    float d = distance(pixel, clean.xy);
    clean_share = 1.0 - smoothstep(clean.z - max(clean.w, 1.0), clean.z, d);
    edge = d;
  }
  if (clean_share >= 1.0 && (flags & LENS) == 0u) {
    out_color = frame;
    return;
  }
#if defined(LOOK_MODE) && LOOK_MODE == 1u
  vec3 styled = dither_look(pixel);
#elif defined(LOOK_MODE)
  vec3 styled = terminal_look(pixel);
#else
  vec3 styled = mode == 1u ? dither_look(pixel) : terminal_look(pixel);
#endif
  if ((flags & BACKDROP) != 0u) {
    float line = 0.94 + 0.06 * step(0.5, fract(pixel.y * 0.5));
    float sweep_y = fract(0.06 * time) * 1.3 * frame_size.y - 0.15 * frame_size.y;
    float bx = (pixel.y - sweep_y) / (40.0 * scale);
    styled = styled * line + TEAL * exp(-(bx * bx)) * 0.10;
  }
  vec3 seen = frame.rgb;
  if ((flags & LENS) != 0u && clean.z > 0.0) {
    float r = clean.z;
    float lens_rim = smoothstep(0.82 * r, r, edge);
    vec2 away = normalize(pixel - clean.xy + vec2(0.001, 0.001));
    float shift = lens_rim * lens_rim * 3.0 * scale;
    seen.r = texel(pixel + away * shift).r;
    seen.b = texel(pixel - away * shift).b;
    float axis = min(abs(pixel.x - clean.x), abs(pixel.y - clean.y));
    seen += decode(TEAL) * exp(-axis / (2.0 * scale)) * 0.06 * (1.0 - lens_rim);
  }
  vec3 look = decode(styled);
  if (amount < 1.0) {
    vec3 below = under == 1u ? decode(dither_look(pixel)) : frame.rgb;
    look = mix(below, look, amount);
  }
  vec3 result = mix(look, seen, clean_share);
  if ((flags & BACKDROP) != 0u && clean.z > 0.0) {
    result += decode(TEAL) * exp(-abs(edge - clean.z) / (1.2 * scale)) * 0.18;
  }
  out_color = vec4(result, frame.a);
}
)GLSL";
}

// The define must come before the text, whose #ifdef tests it; this works because the text has no
// #version line, which GLSL requires to stand first. For mode 2 the first line is "#define
// LOOK_MODE 2u", and the u suffix matches the unsigned constant and comparisons. The mode in the
// uniform block is then ignored, so a variant must be run only for its own mode. With 3, the #elif
// still compiles terminal_look into main, but the unscoped branch has returned before it. The cast
// makes to_string print the number whatever the enum's underlying type.
std::string shader_source(Mode mode) {
  return "#define LOOK_MODE " + std::to_string(static_cast<std::uint32_t>(mode)) + "u\n" + std::string(shader_source());
}

}  // namespace post_style
