/*
 * Builds GL programs from shader text and keeps those asked for by key in the renderer state, so a
 * key is built once. program_for, program_now and compile_queued share that map and its queue, and
 * each reaches build_program, which picks the sources by kind and links them. With a program
 * budget, program_for only queues a missing key and the caller gets 0 until compile_queued has
 * built it; program_now builds at once. Every compile or link failure ends as id 0 with its log in
 * an error list.
 */
#include "engine/render/gl_state.h"

#include <algorithm>

#include "engine/render/shaders.h"

namespace render::gl {

// Bits 0 and 7 give "#define SKINNED" and "#define ALPHA_MASK", a line each; bits past the last
// name are ignored.
std::string feature_defines(Features features) {
  std::string out;
  for (std::size_t i = 0; i < kFeatureNames.size(); ++i) {
    // The shifted one must be a 64-bit Features, as the names run past bit 31.
    if (features & (Features{1} << i)) out += std::string("#define ") + kFeatureNames[i] + "\n";
  }
  return out;
}

namespace {

// On success the caller owns the shader and `log` is untouched; on failure the shader is deleted
// and `log` replaced.
GLuint compile_stage(GLenum stage, const std::string& source, std::string& log) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    log.resize(static_cast<std::size_t>(std::max(length, 1)));
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Overwrites the entry's id without deleting a program it held, so the entry must hold none yet.
void build_program(RendererState& s, const ProgramKey& key) {
  Program& program = s.programs[key];
  program.queued = false;
  const ExtensionEntry* ext = extension_entry(s, key.extension);
  const std::string defines = feature_defines(key.features);
  switch (key.kind) {
    case ProgramKind::Forward: {
      const std::string_view code = ext ? std::string_view(ext->fragment) : std::string_view();
      // Tile lamp lists checked against depth bounds skip pixels the surface does not show when the
      // coverage reaching the shader is the depth-tested one: the depth test then runs before shading,
      // which changes nothing for a program that neither discards nor writes its depth.
      const bool tested_coverage = (key.features & kLampTileBounds) && !(key.features & (kAlphaMask | kVisibilityFade)) &&
                                   s.post_depth_coverage && code.find("discard") == std::string_view::npos &&
                                   code.find("gl_FragDepth") == std::string_view::npos;
      // GLSL wants #extension before any token that is not a preprocessor line, so it leads the
      // text; the vertex stage gets the plain defines.
      const std::string fragment_defines =
          tested_coverage ? "#extension GL_ARB_post_depth_coverage : require\n" + defines + "#define TESTED_COVERAGE\n"
                          : defines;
      const std::string_view vertex = ext ? std::string_view(ext->vertex) : std::string_view();
      program.id = link_program(shaders::pbr_vertex(defines, vertex), shaders::pbr_fragment(fragment_defines, code),
                                ext ? "material " + ext->name : "standard material", s.errors);
      break;
    }
    case ProgramKind::Shadow:
      program.id = link_program(shaders::pbr_vertex(defines), shaders::shadow_fragment(defines), "shadow", s.errors);
      break;
    case ProgramKind::Pass:
      // An unknown pass id leaves the id at 0, so the entry is marked failed below without an
      // error message.
      if (ext) {
        program.id = link_program(shaders::fullscreen_vertex(), shaders::fullscreen_pass_fragment(ext->fragment),
                                  "pass " + ext->name, s.errors);
      }
      break;
  }
  // Marks the key as settled: later requests get 0 at once instead of compiling again and
  // repeating the error.
  program.failed = program.id == 0;
}

}  // namespace

namespace {

// The linked program, or 0 with its link log added to `errors` (the program deleted).
GLuint linked_or_dropped(GLuint program, const std::string& name, std::vector<std::string>& errors) {
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok) return program;
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetProgramInfoLog(program, length, nullptr, log.data());
  errors.push_back(name + " link: " + log);
  glDeleteProgram(program);
  return 0;
}

}  // namespace

GLuint link_program(const std::string& vertex, const std::string& fragment, const std::string& name,
                    std::vector<std::string>& errors) {
  std::string log;
  const GLuint vs = compile_stage(GL_VERTEX_SHADER, vertex, log);
  if (!vs) {
    errors.push_back(name + " vertex: " + log);
    return 0;
  }
  const GLuint fs = compile_stage(GL_FRAGMENT_SHADER, fragment, log);
  if (!fs) {
    glDeleteShader(vs);
    errors.push_back(name + " fragment: " + log);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // GL keeps a deleted shader while it is attached, so the stages now go away with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  return linked_or_dropped(program, name, errors);
}

GLuint link_compute(const std::string& source, const std::string& name, std::vector<std::string>& errors) {
  std::string log;
  const GLuint cs = compile_stage(GL_COMPUTE_SHADER, source, log);
  if (!cs) {
    errors.push_back(name + " compute: " + log);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, cs);
  glLinkProgram(program);
  glDeleteShader(cs);
  return linked_or_dropped(program, name, errors);
}

// Ids count from 1: id 1 is extensions[0], while 0 and ids past the end give null. The pointer
// lasts only until the vector is changed.
const ExtensionEntry* extension_entry(const RendererState& s, std::uint32_t id) {
  return id >= 1 && id <= s.extensions.size() ? &s.extensions[id - 1] : nullptr;
}

bool extension_reads_depth(const RendererState& s, std::uint32_t id) {
  const ExtensionEntry* entry = extension_entry(s, id);
  return entry && entry->reads_depth;
}

float extension_batch_depth(const RendererState& s, std::uint32_t id) {
  const ExtensionEntry* entry = extension_entry(s, id);
  return entry ? entry->batch_depth : 0.0f;
}

bool extension_has_vertex(const RendererState& s, std::uint32_t id) {
  const ExtensionEntry* entry = extension_entry(s, id);
  return entry && !entry->vertex.empty();
}

// The program for `key`, or 0 while it waits in the queue (or failed to build).
GLuint program_for(RendererState& s, const ProgramKey& key) {
  auto it = s.programs.find(key);
  if (it != s.programs.end() && (it->second.id || it->second.failed)) return it->second.id;
  // A budget of 0 means no pacing: the first request builds the program.
  if (s.desc.program_budget == 0) {
    build_program(s, key);
    return s.programs[key].id;
  }
  Program& program = s.programs[key];
  // Many draws may ask for one key while it waits; the flag keeps it in the queue once.
  if (!program.queued) {
    program.queued = true;
    s.queue.push_back(key);
  }
  return 0;
}

GLuint program_now(RendererState& s, const ProgramKey& key) {
  auto it = s.programs.find(key);
  if (it != s.programs.end() && (it->second.id || it->second.failed)) return it->second.id;
  // Left in the queue, the key would be built again by compile_queued and its new id would replace
  // this one. The erase relies on `queued` being set only while the key is in the queue.
  if (it != s.programs.end() && it->second.queued) s.queue.erase(std::find(s.queue.begin(), s.queue.end(), key));
  build_program(s, key);
  return s.programs[key].id;
}

// Oldest first, failed builds counting too: with a budget of 2 and five keys waiting, three calls
// build 2, 2 and 1.
void compile_queued(RendererState& s) {
  for (std::uint32_t built = 0; built < s.desc.program_budget && !s.queue.empty(); ++built) {
    // A copy, because pop_front destroys the element.
    const ProgramKey key = s.queue.front();
    s.queue.pop_front();
    build_program(s, key);
  }
}

}  // namespace render::gl
