// Shader libraries from GLSL source with tagged entry points, and render
// pipelines: one linked program per pair of entry points, bound by name.
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "platform/gpu/gl_internal.h"

namespace {

// Scans GLSL text for tagged entry functions, builds a complete stage source for each and compiles
// it into a shared stage object. A function refers either to an entry of its library or to one it
// owns, compiled afresh with constants. Making a pipeline links a vertex stage with an optional
// fragment stage, then reflects the program to fix block bindings and texture units from the
// uniform names. Linked programs are shared through a weak cache keyed by entry uids, so a program
// lives as long as something uses it. Compiling and linking need the GL lock, which the
// device-level functions take; destructors hand their GL deletions to gl_defer.
struct entry_span {
  size_t begin, end;
  std::string name;
  gpu_stage stage;
};

bool ident(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// Index past the comment, preprocessor line or other single token at i.
size_t skip_noise(const std::string& s, size_t i) {
  // Returns i unchanged when nothing is skipped, which is how callers tell noise from code. A line
  // comment or directive stops at its newline, not past it; an unterminated comment swallows the
  // rest of the text.
  if (s.compare(i, 2, "//") == 0 || s[i] == '#') {
    size_t e = s.find('\n', i);
    return e == std::string::npos ? s.size() : e;
  }
  if (s.compare(i, 2, "/*") == 0) {
    size_t e = s.find("*/", i + 2);
    return e == std::string::npos ? s.size() : e + 2;
  }
  return i;
}

// Moves *i past blanks and comments, then past one word. When the next character cannot belong to
// a word the result is empty and *i rests on that character, so a caller can test for punctuation
// such as `(`.
std::string word_at(const std::string& s, size_t* i) {
  while (*i < s.size()) {
    size_t j = skip_noise(s, *i);
    if (j != *i) {
      *i = j;
    } else if (s[*i] == ' ' || s[*i] == '\t' || s[*i] == '\n' || s[*i] == '\r') {
      ++*i;
    } else {
      break;
    }
  }
  size_t b = *i;
  while (*i < s.size() && ident(s[*i])) ++*i;
  return s.substr(b, *i - b);
}

// Finds the entry functions: `vertex` or `fragment` at the top level, then
// `void`, a name and its parameter list; each runs to its closing brace.
bool find_entries(const std::string& s, std::vector<entry_span>* out, std::string* error) {
  // Brace depth outside comments. Only words at depth 0 can be tags, so a local variable called
  // `vertex` inside a helper function is left alone.
  int depth = 0;
  for (size_t i = 0; i < s.size();) {
    size_t j = skip_noise(s, i);
    if (j != i) {
      i = j;
      continue;
    }
    if (s[i] == '{') depth++;
    if (s[i] == '}') depth--;
    if (!ident(s[i]) || (i > 0 && ident(s[i - 1]))) {
      i++;
      continue;
    }
    size_t b = i;
    // The whole word is consumed at once, so `vertexColor` is compared as one word and not taken
    // for the tag `vertex`.
    std::string w = word_at(s, &i);
    if (depth != 0 || (w != "vertex" && w != "fragment")) continue;
    size_t k = i;
    // The two initialisers run left to right, each moving k: for `vertex void sky()` type becomes
    // `void`, name becomes `sky` and k ends at the parenthesis.
    std::string type = word_at(s, &k), name = word_at(s, &k);
    while (k < s.size() && (s[k] == ' ' || s[k] == '\t' || s[k] == '\n' || s[k] == '\r')) k++;
    if (type != "void" || name.empty() || k >= s.size() || s[k] != '(') {
      *error = "entry point after `" + w + "` is not `void name(...)`";
      return false;
    }
    size_t open = s.find('{', k);
    if (open == std::string::npos) {
      *error = "entry point " + name + " has no body";
      return false;
    }
    int d = 0;
    size_t e = open;
    for (; e < s.size(); e++) {
      size_t n = skip_noise(s, e);
      if (n != e) {
        // The loop's own e++ then lands on n, the first character after the comment. Braces inside
        // comments therefore do not count towards d.
        e = n - 1;
        continue;
      }
      if (s[e] == '{') d++;
      if (s[e] == '}' && --d == 0) break;
    }
    // The loop breaks with e on the matching brace; reaching the end of the text means d never
    // came back to 0.
    if (e >= s.size()) {
      *error = "entry point " + name + " has no closing brace";
      return false;
    }
    // Names must be unique across both stages, because functions are looked up by name alone.
    for (const entry_span& x : *out)
      if (x.name == name) {
        *error = "entry point " + name + " defined twice";
        return false;
      }
    // The span is half open and begins at the tag itself, so blanking it removes the tag, the
    // signature and the body together.
    out->push_back({b, e + 1, name, w == "vertex" ? gpu_stage::vertex : gpu_stage::fragment});
    i = e + 1;
  }
  // Text without any entry also succeeds, with *out left empty.
  return true;
}

// The source one entry point compiles from: the other entry functions
// blanked out (line numbers kept), and `main` calling the entry.
std::string stage_source(const std::string& src, const std::vector<entry_span>& entries, const entry_span& me,
                         const std::string& constants, bool cut) {
  // `me` must be an element of `entries`, not a copy: the loop below recognises it by address, and
  // a copy would have its own body blanked too.
  const bool vs = me.stage == gpu_stage::vertex;
  std::string body = src;
  for (const entry_span& e : entries)
    if (&e != &me)
      for (size_t i = e.begin; i < e.end; i++)
        if (body[i] != '\n') body[i] = ' ';
  // The tags are defined as nothing, so they vanish before the compiler parses the functions.
  // #version has to stay first, which is why constants and other defines are added after it.
  std::string out = "#version 330 core\n#define vertex\n#define fragment\n";
  // GPU_VARYING lets one declaration in the shared source serve as the vertex stage's output and
  // the fragment stage's input.
  out += vs ? "#define GPU_VERTEX 1\n#define GPU_VARYING out\ninvariant gl_Position;\n"
            : "#define GPU_FRAGMENT 1\n#define GPU_VARYING in\n";
  out += "#define GPU_ENTRY_" + me.name + " 1\n";
  out += constants;
  if (cut) out += "uniform vec4 gpu_scissor;\n";
  // Restarts the numbering after the preamble, so the compiler's messages refer to lines of the
  // caller's source.
  out += "#line 1\n";
  out += body;
  // Either form calls the entry without arguments, so an entry that declares parameters does not
  // compile. In the cut form gpu_scissor holds the low corner in xy and the excluded high corner
  // in zw: with x from 10 to 20, pixel centres 10.5 to 19.5 are kept, while 9.5 and 20.5 are
  // discarded.
  if (!cut) {
    out += "\nvoid main() { " + me.name + "(); }\n";
  } else {
    // The scissor again per fragment: a multisample target's rasteriser lets
    // samples of the pixel before the left and top edges through. A discard
    // costs every draw its early depth test, so only draws that need it
    // take this form.
    out += "\nvoid main() { bool gpu_cut = any(lessThan(gl_FragCoord.xy, gpu_scissor.xy)) ||"
           " any(greaterThanEqual(gl_FragCoord.xy, gpu_scissor.zw)); " +
           me.name + "(); if (gpu_cut) discard; }\n";
  }
  return out;
}

std::string info_log(GLuint obj, bool program) {
  GLint n = 0;
  program ? glGetProgramiv(obj, GL_INFO_LOG_LENGTH, &n) : glGetShaderiv(obj, GL_INFO_LOG_LENGTH, &n);
  // GL's length counts the terminating zero and is 0 when there is no log, so the buffer has at
  // least one byte and is then trimmed at the first zero.
  std::string log(static_cast<size_t>(n > 0 ? n : 1), '\0');
  program ? glGetProgramInfoLog(obj, n, nullptr, log.data()) : glGetShaderInfoLog(obj, n, nullptr, log.data());
  log.resize(strlen(log.c_str()));
  return log;
}

// Starts at 1 because program_for uses 0 in its key for a missing fragment function.
std::atomic<uint64_t> s_uid{1};

// Compiles one stage (under the lock); the compiler's text in *err on failure.
GLuint compile_stage(gpu_stage stage, const std::string& text, const std::string& name, std::string* err) {
  GLuint sh = glCreateShader(stage == gpu_stage::vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
  const char* p = text.c_str();
  glShaderSource(sh, 1, &p, nullptr);
  glCompileShader(sh);
  GLint ok = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  // The shader name is returned even on failure, so the gl_stage that stores it still deletes it.
  // Callers detect failure by *err no longer being empty; the entry's name guarantees that even
  // when the driver gives no log.
  if (!ok) *err += name + ": " + info_log(sh, false);
  return sh;
}

// A stage of an entry, compiled (under the lock); a fragment stage keeps
// the source of its cut form.
std::shared_ptr<gl_stage> make_stage(const std::string& src, const std::vector<entry_span>& spans,
                                     const entry_span& e, const std::string& constants, std::string* err) {
  auto st = std::make_shared<gl_stage>();
  st->shader = compile_stage(e.stage, stage_source(src, spans, e, constants, false), e.name, err);
  // Only the text is made here; program_cut compiles it the first time a program with this stage
  // needs it.
  if (e.stage == gpu_stage::fragment) st->cut_text = stage_source(src, spans, e, constants, true);
  return st;
}

bool constant_name_ok(const char* n) {
  // The name is pasted into a #define line, so it must be a single plain identifier: `LAYERS`
  // passes, `4X` and `A B` do not. The GPU_ prefix is kept for the macros generated here.
  if (!n || !*n || (*n >= '0' && *n <= '9') || strncmp(n, "GPU_", 4) == 0) return false;
  for (const char* c = n; *c; c++)
    if (!ident(*c)) return false;
  return true;
}

}  // namespace

gl_stage::~gl_stage() {
  // The ids are copied because the deferred call may run after this object is gone.
  GLuint a = shader, b = cut;
  gl_defer([a, b] {
    glDeleteShader(a);
    if (b) glDeleteShader(b);
  });
}

gpu_library::~gpu_library() = default;

gpu_library* gpu_device_new_library(gpu_device*, const char* source, std::string* error) {
  std::string err;
  std::string src = source ? source : "";
  std::vector<entry_span> spans;
  if (!find_entries(src, &spans, &err)) {
    if (error) *error = err;
    return nullptr;
  }
  auto* lib = new gpu_library;
  {
    gl_lock g;
    // Every entry is compiled before err is checked, so one failed call reports the errors of all
    // its stages.
    for (const entry_span& e : spans) lib->entries.push_back({e.name, e.stage, make_stage(src, spans, e, "", &err), s_uid++});
  }
  // Kept because gpu_library_new_function_with_constants compiles from it again; it may be moved
  // only once the stages above are built.
  lib->source = std::move(src);
  if (!err.empty()) {
    if (error) *error = err;
    obj_release(lib);
    return nullptr;
  }
  return lib;
}

gpu_function::~gpu_function() { obj_release(lib); }

gpu_function* gpu_library_new_function(gpu_library* lib, const char* name) {
  for (const lib_entry& e : lib->entries)
    if (e.name == name) {
      auto* f = new gpu_function;
      // f->entry points into the library's own vector, so the function must hold a reference until
      // its destructor releases it.
      obj_retain(lib);
      f->lib = lib;
      f->entry = &e;
      return f;
    }
  return nullptr;
}

gpu_function* gpu_library_new_function_with_constants(gpu_library* lib, const char* name,
                                                      const gpu_function_constant* values, uint32_t count,
                                                      std::string* error) {
  std::string err, defines = "#define GPU_CONSTANTS 1\n";
  for (uint32_t i = 0; i < count; i++) {
    if (!constant_name_ok(values[i].name)) {
      err = std::string("function constant name `") + (values[i].name ? values[i].name : "") + "` refused";
      break;
    }
    // A constant named `LAYERS` with the integer value 4 becomes the line `#define LAYERS 4`.
    defines += std::string("#define ") + values[i].name + " " + std::to_string(values[i].value) + "\n";
  }
  std::vector<entry_span> spans;
  const entry_span* me = nullptr;
  // The spans are found anew, and `me` points into them, so `spans` must stay alive and unchanged
  // until make_stage returns. A null name is treated as empty, which matches no entry since
  // find_entries refuses nameless ones.
  if (err.empty() && find_entries(lib->source, &spans, &err))
    for (const entry_span& e : spans)
      if (e.name == (name ? name : "")) me = &e;
  if (err.empty() && !me) err = std::string("no entry ") + (name ? name : "");
  if (!err.empty()) {
    if (error) *error = err;
    return nullptr;
  }
  std::shared_ptr<gl_stage> st;
  {
    gl_lock g;
    st = make_stage(lib->source, spans, *me, defines, &err);
  }
  if (!err.empty()) {
    if (error) *error = err;
    return nullptr;
  }
  auto* f = new gpu_function;
  obj_retain(lib);
  f->lib = lib;
  // Each call gets a new stage and a new uid, so two functions made with equal constants do not
  // share a cached program.
  f->own.reset(new lib_entry{me->name, me->stage, std::move(st), s_uid++});
  f->entry = f->own.get();
  return f;
}

gpu_stage gpu_function_stage(const gpu_function* fn) { return fn->entry->stage; }

// ---- programs ------------------------------------------------------------------------
gl_program::~gl_program() {
  GLuint n = name;
  gl_defer([n] { glDeleteProgram(n); });
}

namespace {

// "vbuf3" → vertex 3, "fbuf0" → fragment 0 (prefix "buf"), likewise "tex".
bool parse_slot(const std::string& name, const char* kind, gpu_stage* stage, uint32_t* index) {
  const size_t k = strlen(kind);
  // The least length is the stage letter, the kind and one digit: `vbuf3` has five characters, and
  // the number is read from the fifth.
  if (name.size() < k + 2 || (name[0] != 'v' && name[0] != 'f') || name.compare(1, k, kind) != 0) return false;
  char* end = nullptr;
  unsigned long v = strtoul(name.c_str() + 1 + k, &end, 10);
  // Trailing text fails the match, so `vbuf3x` is refused, as is a number above the buffer limit;
  // this limit applies to textures as well.
  if (*end || end == name.c_str() + 1 + k || v > gpu_max_buffer_index) return false;
  *stage = name[0] == 'v' ? gpu_stage::vertex : gpu_stage::fragment;
  *index = static_cast<uint32_t>(v);
  return true;
}

bool reflect_blocks(GLuint p, gl_program* prog, std::string* err) {
  GLint nb = 0;
  glGetProgramiv(p, GL_ACTIVE_UNIFORM_BLOCKS, &nb);
  for (GLint b = 0; b < nb; b++) {
    char nm[256];
    glGetActiveUniformBlockName(p, static_cast<GLuint>(b), sizeof nm, nullptr, nm);
    gl_block blk;
    // A badly named block is noted and the loop goes on, so all such blocks are reported together.
    // The final err->empty() relies on the caller passing in an empty string.
    if (!parse_slot(nm, "buf", &blk.stage, &blk.index)) {
      *err += std::string("uniform block ") + nm + ": name it vbufN or fbufN\n";
      continue;
    }
    // Fragment blocks get a range of binding points of their own, so vbuf2 and fbuf2 can hold
    // different buffers.
    glUniformBlockBinding(p, static_cast<GLuint>(b),
                          (blk.stage == gpu_stage::fragment ? gl_fragment_block_base : 0) + blk.index);
    glGetActiveUniformBlockiv(p, static_cast<GLuint>(b), GL_UNIFORM_BLOCK_DATA_SIZE, &blk.size);
    GLint nm_count = 0;
    glGetActiveUniformBlockiv(p, static_cast<GLuint>(b), GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS, &nm_count);
    std::vector<GLint> idx(static_cast<size_t>(nm_count));
    glGetActiveUniformBlockiv(p, static_cast<GLuint>(b), GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES, idx.data());
    const std::string prefix = std::string(nm) + ".";
    for (GLint ui : idx) {
      auto u = static_cast<GLuint>(ui);
      char mn[256];
      glGetActiveUniformName(p, u, sizeof mn, nullptr, mn);
      GLint off = 0, stride = 0;
      glGetActiveUniformsiv(p, 1, &u, GL_UNIFORM_OFFSET, &off);
      glGetActiveUniformsiv(p, 1, &u, GL_UNIFORM_ARRAY_STRIDE, &stride);
      std::string name = mn;
      // GL puts the block's name before its members when the block has an instance name, and
      // leaves it out otherwise. Stripping it lets members be looked up by plain name in both
      // cases.
      if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
      blk.members.push_back({name, off, stride});
    }
    prog->blocks.push_back(std::move(blk));
  }
  return err->empty();
}

bool reflect_uniforms(GLuint p, gl_program* prog, std::string* err) {
  GLint nu = 0;
  glGetProgramiv(p, GL_ACTIVE_UNIFORMS, &nu);
  // glUniform1i and glUniform1iv act on the current program. The units they set stay with the
  // program, so they are assigned just once, here.
  glUseProgram(p);
  for (GLint ui = 0; ui < nu; ui++) {
    auto u = static_cast<GLuint>(ui);
    GLint block = -1, size = 0;
    glGetActiveUniformsiv(p, 1, &u, GL_UNIFORM_BLOCK_INDEX, &block);
    // Members of uniform blocks are listed here too; reflect_blocks has already dealt with them.
    if (block != -1) continue;
    char nm[256];
    GLenum type = 0;
    glGetActiveUniform(p, u, sizeof nm, nullptr, &size, &type, nm);
    const GLint loc = glGetUniformLocation(p, nm);
    std::string name = nm;
    if (name == "gpu_scissor") {
      prog->scissor_loc = loc;
      continue;
    }
    // GL reports an array as `ftex2[0]`, and parse_slot refuses anything after the digits. The
    // location was asked for above with the unshortened name.
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0) name.resize(name.size() - 3);
    gl_table t;
    // Kinds 0, 1 and 2 are float, signed and unsigned buffer textures; -1 is anything else.
    const int kind = type == GL_SAMPLER_BUFFER ? 0 : type == GL_INT_SAMPLER_BUFFER ? 1
                   : type == GL_UNSIGNED_INT_SAMPLER_BUFFER ? 2 : -1;
    const bool tex2d = type == GL_SAMPLER_2D || type == GL_INT_SAMPLER_2D || type == GL_UNSIGNED_INT_SAMPLER_2D ||
                       type == GL_SAMPLER_2D_MULTISAMPLE || type == GL_INT_SAMPLER_2D_MULTISAMPLE ||
                       type == GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE;
    gpu_stage st;
    uint32_t index = 0;
    if (kind >= 0 && parse_slot(name, "buf", &t.stage, &t.index)) {
      t.kind = kind;
      // Vertex tables take the first gpu_max_buffer_index + 1 units from the base and fragment
      // tables the next ones, so equal indices in the two stages never meet.
      t.unit = gl_table_unit_base + (t.stage == gpu_stage::fragment ? gpu_max_buffer_index + 1 : 0) + t.index;
      glUniform1i(loc, static_cast<GLint>(t.unit));
      prog->tables.push_back(t);
    } else if (tex2d && parse_slot(name, "tex", &st, &index) && st == gpu_stage::fragment &&
               index + static_cast<uint32_t>(size) <= gpu_max_texture_index + 1) {
      // An array takes consecutive units from its index: `ftex2` with 3 elements uses units 2, 3
      // and 4 and sets mask bits 0x1C. The test above keeps the last of them within the texture
      // limit.
      std::vector<GLint> units;
      for (GLint k = 0; k < size; k++) {
        units.push_back(static_cast<GLint>(index) + k);
        prog->texture_mask |= 1u << (index + static_cast<uint32_t>(k));
      }
      glUniform1iv(loc, size, units.data());
    } else {
      *err += "uniform " + name + ": only vbufN/fbufN blocks and tables and ftexN textures are bound\n";
    }
  }
  glUseProgram(0);
  return err->empty();
}

// Links and reflects the stages' program (under the lock); false, with the
// reason, when it does not link or binds what the layer cannot feed.
bool link(gl_program* prog, GLuint vs, GLuint fs, std::string* err) {
  // Stored before linking, so a program that fails to link or reflect is still deleted by
  // ~gl_program.
  prog->name = glCreateProgram();
  glAttachShader(prog->name, vs);
  if (fs) glAttachShader(prog->name, fs);
  glLinkProgram(prog->name);
  GLint ok = 0;
  glGetProgramiv(prog->name, GL_LINK_STATUS, &ok);
  if (!ok) {
    *err = info_log(prog->name, true);
    return false;
  }
  return reflect_blocks(prog->name, prog, err) && reflect_uniforms(prog->name, prog, err);
}

std::shared_ptr<gl_program> program_for(const lib_entry* vs, const lib_entry* fs, std::string* err) {
  // Weak references keep the cache from holding programs alive; an expired entry is linked again
  // and replaced. The map has no lock of its own and relies on the caller holding the GL lock.
  static auto& cache = *new std::map<std::pair<uint64_t, uint64_t>, std::weak_ptr<gl_program>>;
  auto key = std::make_pair(vs->uid, fs ? fs->uid : 0);
  if (auto hit = cache[key].lock()) return hit;
  auto prog = std::make_shared<gl_program>();
  // The program shares its stages, so program_cut can still link them after the library and
  // functions have been released.
  prog->vs = vs->gl;
  if (fs) prog->fs = fs->gl;
  if (!link(prog.get(), vs->gl->shader, fs ? fs->gl->shader : 0, err)) return nullptr;
  cache[key] = prog;
  return prog;
}

}  // namespace

// Returns the program's scissor-testing twin, built on first use and owned by p, or null when
// there is no fragment stage or an earlier attempt failed. It takes no lock itself, yet compiles
// and links, so the caller must hold the GL lock.
const gl_program* program_cut(gl_program* p) {
  if (p->cut || p->cut_failed || !p->fs) return p->cut.get();
  std::string err;
  gl_stage* fs = p->fs.get();
  // The cut shader is stored on the stage, so other programs using the same fragment stage reuse
  // it.
  if (!fs->cut) fs->cut = compile_stage(gpu_stage::fragment, fs->cut_text, "scissor", &err);
  auto cut = std::make_unique<gl_program>();
  if (err.empty() && link(cut.get(), p->vs->shader, fs->cut, &err)) {
    p->cut = std::move(cut);
  } else {
    gpu_log("the scissor's per-fragment test could not be added: %s", err.c_str());
    // Remembered so that later draws neither retry the build nor repeat the message.
    p->cut_failed = true;
  }
  return p->cut.get();
}

namespace {

bool pipeline_desc_ok(const gpu_render_pipeline_desc& d, std::string* err) {
  if (!d.vertex_function || d.vertex_function->entry->stage != gpu_stage::vertex)
    *err = "the vertex function is missing or not a vertex entry point";
  else if (d.fragment_function && d.fragment_function->entry->stage != gpu_stage::fragment)
    *err = "the fragment function is not a fragment entry point";
  else if (d.sample_count != 1 && d.sample_count != 4)
    *err = "sample count " + std::to_string(d.sample_count) + " (1 or 4)";
  else if (d.color.format == gpu_pixel_format::depth32_float)
    *err = "a depth format as colour format";
  else if (d.depth_format != gpu_pixel_format::invalid && d.depth_format != gpu_pixel_format::depth32_float)
    *err = "a colour format as depth format";
  else if (const gpu_vertex_descriptor* vd = d.vertex_descriptor)
    for (uint32_t a = 0; a < gpu_max_vertex_attributes; a++) {
      const gpu_vertex_attribute& at = vd->attributes[a];
      if (at.format == gpu_vertex_format::invalid) continue;
      // The index is checked before it is used to read strides. If several attributes are wrong,
      // the message names the last one.
      if (at.buffer_index > gpu_max_buffer_index || vd->strides[at.buffer_index] == 0)
        *err = "attribute " + std::to_string(a) + " reads a buffer index with no stride";
    }
  return err->empty();
}

}  // namespace

gpu_render_pipeline* gpu_device_new_render_pipeline(gpu_device*, const gpu_render_pipeline_desc& desc,
                                                    std::string* error) {
  std::string err;
  std::shared_ptr<gl_program> prog;
  if (pipeline_desc_ok(desc, &err)) {
    gl_lock g;
    prog = program_for(desc.vertex_function->entry,
                       desc.fragment_function ? desc.fragment_function->entry : nullptr, &err);
  }
  // Covers both a refused description and a failed link, since prog stays null in either case.
  if (!prog) {
    if (error) *error = err;
    return nullptr;
  }
  auto* p = new gpu_render_pipeline;
  p->prog = std::move(prog);
  p->desc = desc;
  // The pipeline takes no references to the caller's functions or descriptor, so these pointers
  // are cleared. The program holds the stages, and the vertex descriptor is copied by value below.
  p->desc.vertex_function = p->desc.fragment_function = nullptr;
  p->desc.vertex_descriptor = nullptr;
  if (desc.vertex_descriptor) {
    p->vd = *desc.vertex_descriptor;
    for (uint32_t a = 0; a < gpu_max_vertex_attributes; a++)
      if (p->vd.attributes[a].format != gpu_vertex_format::invalid) p->attribute_mask |= 1u << a;
  }
  return p;
}

// Searches uniform blocks only; a buffer the shader reads as a table is kept in a separate list
// and gives null here.
static const gl_block* find_block(const gpu_render_pipeline* p, gpu_stage stage, uint32_t index) {
  for (const gl_block& b : p->prog->blocks)
    if (b.stage == stage && b.index == index) return &b;
  return nullptr;
}

int gpu_render_pipeline_buffer_size(const gpu_render_pipeline* p, gpu_stage stage, uint32_t index) {
  const gl_block* b = find_block(p, stage, index);
  return b ? b->size : -1;
}

int gpu_render_pipeline_member_offset(const gpu_render_pipeline* p, gpu_stage stage, uint32_t index,
                                      const char* member) {
  const gl_block* b = find_block(p, stage, index);
  if (!b) return -1;
  std::string want = member;
  // An array may be asked for by its bare name: `weights` finds GL's `weights[0]`.
  for (const gl_member& m : b->members)
    if (m.name == want || m.name == want + "[0]") return m.offset;
  // An element of an array of plain values: GL names only element 0.
  size_t open = want.rfind('[');
  if (open == std::string::npos || want.back() != ']') return -1;
  const int k = atoi(want.c_str() + open + 1);
  // For `weights[5]`, k is 5 and the search is for `weights[0]`; with an offset of 64 and a stride
  // of 16 the result is 64 + 5 * 16 = 144. Members that are not arrays have no positive stride and
  // do not match.
  const std::string first = want.substr(0, open) + "[0]";
  for (const gl_member& m : b->members)
    if (m.name == first && m.array_stride > 0) return m.offset + k * m.array_stride;
  return -1;
}
