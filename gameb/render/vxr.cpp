// The renderer: device, targets, frames in flight, pipelines and state
// caches, textures, draws, clears and transform uploads.
#include "gameb/render/vxr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <semaphore>
#include <string>

#include "gameb/render/vxr_internal.h"
#include "gameb/render/vxr_shader.h"
#include "host/host.h"

// Records draws, clears and transforms for one colour and one depth target through a Metal-backed
// GPU layer. vxr_open comes first: it makes the device objects once and the targets again when
// their size changes. vxr_frame_begin waits for a free frame and moves to the next set of buffers,
// and vxr_enc opens the pass when something first needs it. vxr_draw then copies the vertices and
// picks cached pipelines, depth states and samplers from the Glide state. The shared device,
// targets and open encoder live in s_vxr, and draws, clears and transforms do nothing until a
// colour target exists.
VX_NS_BEGIN

VxrCore s_vxr;
uint64_t vxr_specialised_draws;

namespace {

// Bounds the frames in flight; released by the completion handler on the
// GPU layer's thread, so it is never destroyed.
std::counting_semaphore<VXR_FRAMES>& s_inflight = *new std::counting_semaphore<VXR_FRAMES>(VXR_FRAMES);

// Indexed by source factor times 16 plus destination factor, for the general shader.
gpu_render_pipeline* s_pipe[256];
// Remembers a failed build, so it is neither retried nor logged again on each draw.
bool s_pipe_failed[256];

// "fs" specialised by a draw's modes (SpecKey), made when a mode is first
// drawn, with its pipelines by blend key; past the table's room, or when
// the shader does not compile, the draw takes the general shader.
struct SpecKey {
  // The combine set-up in VxrUniforms order, then texture on, alpha test
  // (7: none), fog, fade and W-buffer; each as the general shader reads it,
  // so that set-ups that draw alike share one shader.
  uint8_t cc[16];
  // The padding is named because the key is hashed byte by byte; key_of zeroes it, so equal keys
  // hash alike.
  uint8_t tex, atest, fog, fade, wbuf, pad[3];
  bool operator==(const SpecKey&) const = default;
};
enum : uint32_t { VXR_MODES = 256 };
struct SpecMode {
  SpecKey key;
  bool failed;
  gpu_function* fs;
  gpu_render_pipeline* pipe[256];  // by blend key
  bool pipe_failed[256];
};
// Entries are not removed, so a probe may stop at the first empty slot. Filling stops at three
// quarters, 192 modes, which keeps such slots available.
SpecMode* s_modes[VXR_MODES];  // open addressing
uint32_t s_modes_used;
bool s_spec_on = true;
gpu_depth_stencil_state* s_depth_state[2][8][2];
gpu_sampler* s_sampler[2][2][2];
// Slot 0 stays empty, since id 0 in the state means no texture.
gpu_texture* s_textures[VXR_MAX_TEXTURES + 1];
// Where the search for a free id starts. It is a hint: vxr_texture wraps round to the ids below
// it.
uint32_t s_next_id = 1;

gpu_vertex_descriptor main_layout() {
  gpu_vertex_descriptor d;
  const gpu_vertex_format f[5] = {gpu_vertex_format::float2, gpu_vertex_format::float1, gpu_vertex_format::float1,
                                  gpu_vertex_format::float4, gpu_vertex_format::float2};
  // Offsets in bytes of the five fields; they must follow VxrVertex, whose size is the stride.
  const uint32_t off[5] = {0, 8, 12, 16, 32};
  for (int i = 0; i < 5; ++i) d.attributes[i] = {f[i], off[i], 0};
  d.strides[0] = sizeof(VxrVertex);
  return d;
}

gpu_vertex_descriptor quad_layout() {
  gpu_vertex_descriptor d;
  d.attributes[0] = {gpu_vertex_format::float4, 0, 0};
  d.strides[0] = 16;
  return d;
}

// Blend factors of the card, destination alpha counting as 1.
const gpu_blend_factor k_src_factor[16] = {
    gpu_blend_factor::zero, gpu_blend_factor::source_alpha, gpu_blend_factor::destination_color,
    gpu_blend_factor::one, gpu_blend_factor::one, gpu_blend_factor::one_minus_source_alpha,
    gpu_blend_factor::one_minus_destination_color, gpu_blend_factor::zero, gpu_blend_factor::one,
    gpu_blend_factor::one, gpu_blend_factor::one, gpu_blend_factor::one, gpu_blend_factor::one,
    gpu_blend_factor::one, gpu_blend_factor::one, gpu_blend_factor::zero};
const gpu_blend_factor k_dst_factor[16] = {
    gpu_blend_factor::zero, gpu_blend_factor::source_alpha, gpu_blend_factor::source_color,
    gpu_blend_factor::one, gpu_blend_factor::one, gpu_blend_factor::one_minus_source_alpha,
    gpu_blend_factor::one_minus_source_color, gpu_blend_factor::zero, gpu_blend_factor::one,
    gpu_blend_factor::one, gpu_blend_factor::one, gpu_blend_factor::one, gpu_blend_factor::one,
    gpu_blend_factor::one, gpu_blend_factor::one, gpu_blend_factor::zero};

gpu_render_pipeline* make_pipe(const char* vs, const char* fs, const gpu_render_pipeline_desc& base,
                               std::string* err) {
  gpu_render_pipeline_desc d = base;
  d.vertex_function = gpu_library_new_function(s_vxr.lib, vs);
  // Both functions are released below whether or not the build succeeds, as the pipeline does not
  // need them once it is made. err must point to a string, for a missing entry point is reported
  // there.
  d.fragment_function = gpu_library_new_function(s_vxr.lib, fs);
  gpu_render_pipeline* p = nullptr;
  if (d.vertex_function && d.fragment_function)
    p = gpu_device_new_render_pipeline(s_vxr.dev, d, err);
  else
    *err = "no such entry point";
  if (d.vertex_function) gpu_release(d.vertex_function);
  if (d.fragment_function) gpu_release(d.fragment_function);
  return p;
}

gpu_render_pipeline* simple_pipe(const char* vs, const char* fs, bool colour_writes, bool depth) {
  static const gpu_vertex_descriptor vd = quad_layout();
  gpu_render_pipeline_desc d;
  d.vertex_descriptor = &vd;
  d.color.format = gpu_pixel_format::bgra8_unorm;
  d.color.write_mask = colour_writes ? gpu_color_write_all : gpu_color_write_none;
  if (depth) d.depth_format = gpu_pixel_format::depth32_float;
  std::string err;
  gpu_render_pipeline* p = make_pipe(vs, fs, d, &err);
  if (!p) fprintf(stderr, "vxr: metal pipeline %s: %s\n", fs, err.c_str());
  return p;
}

// The main pipelines' uniform block must be laid out as VxrUniforms.
bool uniforms_match(const gpu_render_pipeline* p) {
  // Compares the block's size and two member offsets with the C++ struct. Without it, a shader
  // edited on its own would read fields from the wrong places and draw wrongly with no error.
  return gpu_render_pipeline_buffer_size(p, gpu_stage::fragment, 0) == int(sizeof(VxrUniforms)) &&
         gpu_render_pipeline_member_offset(p, gpu_stage::fragment, 0, "fu.fade_mode") ==
             int(offsetof(VxrUniforms, fade_mode)) &&
         gpu_render_pipeline_member_offset(p, gpu_stage::vertex, 1, "vu.xf") == int(offsetof(VxrUniforms, xf));
}

// The main pipeline of blend key (source << 4 | destination) with the
// fragment function fs, null for the general "fs".
gpu_render_pipeline* main_pipe(uint32_t key, gpu_function* fs, std::string* err) {
  static const gpu_vertex_descriptor vd = main_layout();
  gpu_render_pipeline_desc desc;
  desc.vertex_descriptor = &vd;
  desc.color.format = gpu_pixel_format::bgra8_unorm;
  desc.color.write_mask = gpu_color_write_red | gpu_color_write_green | gpu_color_write_blue;
  // Key 64 is source times one plus destination times zero, which equals the plain source colour,
  // so blending can be off.
  desc.color.blending = key != 4 * 16 + 0;
  desc.color.source_rgb = k_src_factor[key >> 4];
  desc.color.destination_rgb = k_dst_factor[key & 15];
  // Keeps the target's alpha as it was, in step with the write mask above, which leaves alpha out.
  desc.color.source_alpha = gpu_blend_factor::zero;
  desc.color.destination_alpha = gpu_blend_factor::one;
  desc.depth_format = gpu_pixel_format::depth32_float;
  if (!fs) return make_pipe("vs", "fs", desc, err);
  desc.vertex_function = gpu_library_new_function(s_vxr.lib, "vs");
  // The caller keeps ownership of fs: it serves up to 256 blend keys of its SpecMode, so it is not
  // released here, unlike the vertex function.
  desc.fragment_function = fs;
  gpu_render_pipeline* p = desc.vertex_function ? gpu_device_new_render_pipeline(s_vxr.dev, desc, err) : nullptr;
  if (desc.vertex_function) gpu_release(desc.vertex_function);
  return p;
}

gpu_render_pipeline* pipe_for(uint32_t s, uint32_t d) {
  const uint32_t key = (s & 15) * 16 + (d & 15);
  if (s_pipe[key] || s_pipe_failed[key]) return s_pipe[key];
  std::string err;
  gpu_render_pipeline* p = main_pipe(key, nullptr, &err);
  if (p && !uniforms_match(p)) {
    err = "the shader's uniform block is not laid out as the renderer fills it";
    gpu_release(p);
    p = nullptr;
  }
  if (!p) {
    fprintf(stderr, "vxr: metal pipeline: %s\n", err.c_str());
    s_pipe_failed[key] = true;
  }
  s_pipe[key] = p;
  return p;
}

SpecKey key_of(const VxrUniforms& u) {
  SpecKey k{};
  // Relies on these 16 fields lying next to each other as 32-bit values, in the order of the names
  // in specialise.
  const int32_t* cc = &u.cc_fn;  // cc_fn .. tc_alpha_invert, 16 values
  // Values that the shader treats alike fold into one: functions 1 and 12 both become 1, and
  // factors 13 and 8 both become 8. Fewer distinct keys mean fewer shaders to build.
  auto fn = [](int32_t v) -> uint8_t { return v == 0 || (v >= 2 && v <= 9) || v == 16 ? uint8_t(v) : 1; };
  auto factor = [](int32_t v) -> uint8_t { return v == 13 ? 8 : (v >= 1 && v <= 4) || (v >= 8 && v <= 12) ? uint8_t(v) : 0; };
  auto which = [](int32_t v) -> uint8_t { return v == 1 || v == 2 ? uint8_t(v) : 0; };
  for (int unit = 0; unit < 2; ++unit) {  // colour, alpha: fn, factor, local, other, invert
    const int32_t* c = cc + 5 * unit;
    uint8_t* o = k.cc + 5 * unit;
    o[0] = fn(c[0]), o[1] = factor(c[1]), o[2] = c[2] == 1, o[3] = which(c[3]), o[4] = c[4] != 0;
  }
  k.tex = u.has_tex != 0;
  // Without a texture these six entries stay zero, so untextured draws share a shader whatever
  // their texture combine holds.
  if (k.tex) {  // texture rgb fn, factor, alpha fn, factor, rgb invert, alpha invert
    k.cc[10] = fn(cc[10]), k.cc[11] = factor(cc[11]), k.cc[12] = fn(cc[12]), k.cc[13] = factor(cc[13]);
    k.cc[14] = cc[14] != 0, k.cc[15] = cc[15] != 0;
  }
  k.atest = u.atest_fn >= 0 && u.atest_fn <= 6 ? uint8_t(u.atest_fn) : 7;
  k.fog = u.fog_mode >= 1 && u.fog_mode <= 3 ? uint8_t(u.fog_mode) : 0;
  k.fade = u.fade_mode == 1 || u.fade_mode == 2 ? uint8_t(u.fade_mode) : 0;
  k.wbuf = u.depth_mode == 2 || u.depth_mode == 4;
  return k;
}

gpu_function* specialise(const SpecKey& k) {
  // The order must match SpecKey::cc, since the loop below pairs name i with value i.
  static const char* const names[16] = {
      "K_CC_FN",     "K_CC_FACTOR",     "K_CC_LOCAL",    "K_CC_OTHER",        "K_CC_INVERT",     "K_AC_FN",
      "K_AC_FACTOR", "K_AC_LOCAL",      "K_AC_OTHER",    "K_AC_INVERT",       "K_TC_RGB_FN",     "K_TC_RGB_FACTOR",
      "K_TC_ALPHA_FN", "K_TC_ALPHA_FACTOR", "K_TC_RGB_INVERT", "K_TC_ALPHA_INVERT"};
  gpu_function_constant c[21];
  for (int i = 0; i < 16; ++i) c[i] = {names[i], k.cc[i]};
  c[16] = {"K_TEX", k.tex}, c[17] = {"K_ATEST", k.atest}, c[18] = {"K_FOG", k.fog};
  c[19] = {"K_FADE", k.fade}, c[20] = {"K_WBUF", k.wbuf};
  std::string err;
  gpu_function* f = gpu_library_new_function_with_constants(s_vxr.lib, "fs", c, 21, &err);
  if (!f) fprintf(stderr, "vxr: specialised shader: %s\n", err.c_str());
  return f;
}

// The pipeline of the draw's modes and blend key; null: the general one.
gpu_render_pipeline* spec_pipe_for(const VxrUniforms& u, uint32_t blend) {
  if (!s_spec_on) return nullptr;
  const SpecKey k = key_of(u);
  // FNV-1a over the key's bytes; the slot comes from the hash modulo 256, and a clash moves on to
  // the next slot.
  uint32_t h = 2166136261u;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&k);
  for (size_t n = 0; n < sizeof k; ++n) h = (h ^ b[n]) * 16777619u;
  for (uint32_t probe = 0; probe < VXR_MODES; ++probe) {
    SpecMode*& m = s_modes[(h + probe) % VXR_MODES];
    if (m && !(m->key == k)) continue;
    if (!m) {
      // With the table at its limit, modes already stored are still found, while new ones take the
      // general shader.
      if (s_modes_used >= VXR_MODES * 3 / 4) return nullptr;
      m = new SpecMode{};
      m->key = k;
      // A failed shader still gets its entry, so the mode is not compiled again on the next draw.
      m->failed = !(m->fs = specialise(k));
      ++s_modes_used;
    }
    if (m->failed || m->pipe_failed[blend]) return nullptr;
    if (!m->pipe[blend]) {
      std::string err;
      if (!(m->pipe[blend] = main_pipe(blend, m->fs, &err))) {
        fprintf(stderr, "vxr: specialised pipeline: %s\n", err.c_str());
        m->pipe_failed[blend] = true;
      }
    }
    return m->pipe[blend];
  }
  return nullptr;
}

gpu_depth_stencil_state* depth_for(const VxGlideState* st) {
  // With depth off, the mask is forced to 0 and the compare to always, so such draws neither test
  // nor write depth.
  const int on = st->depth_mode != 0, fn = st->depth_fn & 7, mask = on && st->depth_mask ? 1 : 0;
  gpu_depth_stencil_state*& s = s_depth_state[on][fn][mask];
  if (!s) {
    gpu_depth_stencil_desc d;
    // The cast needs gpu_compare to number its functions as the state's 0 to 7 do.
    d.compare = on ? gpu_compare(fn) : gpu_compare::always;
    d.depth_write = mask != 0;
    s = gpu_device_new_depth_stencil_state(s_vxr.dev, d);
  }
  return s;
}

gpu_sampler* sampler_for(const VxGlideState* st) {
  // One filter serves both directions: linear if either the minifying or the magnifying filter
  // asks for it.
  const int lin = st->tex_min || st->tex_mag ? 1 : 0, cs = st->clamp_s ? 1 : 0, ct = st->clamp_t ? 1 : 0;
  gpu_sampler*& s = s_sampler[lin][cs][ct];
  if (!s) {
    gpu_sampler_desc d;
    d.min_filter = d.mag_filter = lin ? gpu_filter::linear : gpu_filter::nearest;
    d.s_address = cs ? gpu_address_mode::clamp_to_edge : gpu_address_mode::repeat;
    d.t_address = ct ? gpu_address_mode::clamp_to_edge : gpu_address_mode::repeat;
    s = gpu_device_new_sampler(s_vxr.dev, d);
  }
  return s;
}

// The state's target-pixel scissor clamped to the target; false when empty.
bool scissor_of(const VxGlideState* st, gpu_scissor_rect* r) {
  // On a 640-wide target, -10 to 700 becomes 0 to 640. Metal rejects a scissor that reaches
  // outside the target, and an empty one makes the callers skip their work.
  const int32_t x0 = std::max(st->sc_x0, 0), y0 = std::max(st->sc_y0, 0);
  const int32_t x1 = std::min(st->sc_x1, s_vxr.rw), y1 = std::min(st->sc_y1, s_vxr.rh);
  if (x0 >= x1 || y0 >= y1) return false;
  *r = {uint32_t(x0), uint32_t(y0), uint32_t(x1 - x0), uint32_t(y1 - y0)};
  return true;
}

void argb_floats(uint32_t argb, float* out, float alpha) {
  out[0] = float((argb >> 16) & 255) / 255.0f;
  out[1] = float((argb >> 8) & 255) / 255.0f;
  out[2] = float(argb & 255) / 255.0f;
  out[3] = alpha;
}

void uniforms_of(const VxGlideState* st, VxrUniforms* u) {
  // Copies 16 neighbouring words, so the combine fields must stand in the same order in
  // VxGlideState and VxrUniforms.
  const uint32_t* combine = &st->cc_fn;
  int32_t* dst = &u->cc_fn;
  for (int i = 0; i < 16; ++i) dst[i] = int32_t(combine[i]);
  u->has_tex = st->tex_id != 0;
  u->atest_fn = st->atest_fn;
  u->fog_mode = st->fog_mode;
  u->depth_mode = int32_t(st->depth_mode);
  u->atest_ref = float(st->atest_ref);
  u->vw = float(s_vxr.w);
  u->vh = float(s_vxr.h);
  // An index past the table falls back to transform 0, which keeps the shader's lookup inside the
  // buffer.
  u->xf = st->xf < uint32_t(VXR_MAX_TRANSFORMS) ? float(st->xf) : 0.0f;
  argb_floats(st->konst, u->konst, float(st->konst >> 24) / 255.0f);
  argb_floats(st->fog_color, u->fog_color, 0.0f);
  for (int i = 0; i < 64; ++i) u->fog[i] = float(st->fog[i]) / 255.0f;
  u->fade_mode = st->fade_mode;
  u->fade_near = st->fade_near;
  u->fade_far = st->fade_far;
  u->spare = 0.0f;
}

// Gives back the slot taken in vxr_frame_begin once the GPU has finished the command buffer.
void completed(void*, gpu_command_buffer*) { s_inflight.release(); }

}  // namespace

// ---- targets, frames, encoder ---------------------------------------------------
bool vxr_targets(int32_t width, int32_t height) {
  gpu_texture_desc c;
  c.format = gpu_pixel_format::bgra8_unorm;
  c.width = uint32_t(width);
  c.height = uint32_t(height);
  c.usage = gpu_texture_usage_shader_read | gpu_texture_usage_render_target;
  c.storage = gpu_storage_mode::shared;
  gpu_texture_desc d = c;
  d.format = gpu_pixel_format::depth32_float;
  d.usage = gpu_texture_usage_render_target;
  d.storage = gpu_storage_mode::private_;
  // The new pair is made before the old one is released, so on failure the existing targets and
  // their size stay in use.
  gpu_texture* color = width > 0 && height > 0 ? gpu_device_new_texture(s_vxr.dev, c) : nullptr;
  gpu_texture* depth = color ? gpu_device_new_texture(s_vxr.dev, d) : nullptr;
  if (!depth) {
    if (color) gpu_release(color);
    return false;
  }
  if (s_vxr.color) gpu_release(s_vxr.color);
  if (s_vxr.depth) gpu_release(s_vxr.depth);
  s_vxr.color = color;
  s_vxr.depth = depth;
  s_vxr.rw = width;
  s_vxr.rh = height;
  // New textures have undefined contents; this makes the next pass clear them instead of loading
  // them.
  s_vxr.fresh = true;
  free(s_vxr.readback);
  s_vxr.readback = nullptr;
  return true;
}

void vxr_frame_begin(void) {
  if (s_vxr.cb || !s_vxr.color) return;
  // Blocks while VXR_FRAMES frames are still on the GPU. Without the wait, the buffers chosen
  // below could be overwritten while an earlier frame is still reading them.
  s_inflight.acquire();
  s_vxr.cb = gpu_command_queue_command_buffer(s_vxr.queue);
  gpu_command_buffer_add_completed_handler(s_vxr.cb, completed, nullptr);
  s_vxr.cur = (s_vxr.cur + 1) % VXR_FRAMES;
  s_vxr.used = 0;
}

gpu_render_encoder* vxr_enc(void) {
  if (s_vxr.enc || !s_vxr.color) return s_vxr.enc;
  vxr_frame_begin();
  gpu_render_pass_desc p;
  p.color.texture = s_vxr.color;
  // Loading keeps what earlier passes drew. A clear is used for new targets or when vxr_clear has
  // left a request.
  p.color.load = s_vxr.fresh || s_vxr.clear_color ? gpu_load_action::clear : gpu_load_action::load;
  p.color.store = gpu_store_action::store;
  p.color.clear_color = {0, 0, 0, 1};
  if (s_vxr.clear_color) {
    const float* c = s_vxr.clear_rgba;
    p.color.clear_color = {c[0], c[1], c[2], c[3]};
  }
  p.depth.texture = s_vxr.depth;
  p.depth.load = s_vxr.fresh || s_vxr.clear_depth ? gpu_load_action::clear : gpu_load_action::load;
  p.depth.store = gpu_store_action::store;
  p.depth.clear_depth = s_vxr.clear_depth ? s_vxr.clear_z : 1.0;
  // Requests are used up by this pass; left set, they would wipe the picture when the next pass
  // opens.
  s_vxr.fresh = s_vxr.clear_color = s_vxr.clear_depth = false;
  s_vxr.enc = gpu_command_buffer_render_encoder(s_vxr.cb, p);
  return s_vxr.enc;
}

int64_t vxr_vertex_alloc(size_t bytes) {
  // Rounds up to a multiple of 16, so 100 used bytes put the next block at 112. When the frame's
  // buffer is full the result is -1 and the caller drops its draw.
  const size_t off = (s_vxr.used + 15) & ~size_t{15};
  if (off + bytes > VXR_VERTEX_BYTES) return -1;
  s_vxr.used = off + bytes;
  return int64_t(off);
}

void* vxr_vertex_ptr(size_t offset) {
  return static_cast<uint8_t*>(gpu_buffer_contents(s_vxr.vb[s_vxr.cur])) + offset;
}

void vxr_quad(gpu_render_encoder* e, const float (*quad)[4], gpu_render_pipeline* pipe) {
  // Six vertices of four floats, two triangles. Depth state, scissor and fragment data are the
  // caller's to set beforehand.
  const int64_t off = vxr_vertex_alloc(6 * 16);
  if (off < 0 || !pipe) return;
  memcpy(vxr_vertex_ptr(size_t(off)), quad, 6 * 16);
  gpu_render_set_pipeline(e, pipe);
  gpu_render_set_vertex_buffer(e, s_vxr.vb[s_vxr.cur], size_t(off), 0);
  gpu_render_draw_primitives(e, gpu_primitive::triangle, 0, 6);
}

// ---- open ------------------------------------------------------------------------
bool vxr_parse_size(const char* text, int32_t game_w, int32_t game_h, int32_t* w, int32_t* h) {
  int a = 0, b = 0;
  *w = game_w;
  *h = game_h;
  // The outputs already hold the game's size, so a false result leaves them usable. A height below
  // 1 counts as valid and takes the game's: 1920x0 for a 640x480 game gives 1920x480.
  if (!text || sscanf(text, "%dx%d", &a, &b) != 2 || a < 1 || a > 16384 || b > 16384) return false;
  *w = a;
  *h = b >= 1 ? b : game_h;
  return true;
}

bool vxr_parse_shot(const char* text, int64_t* frame, char* path, size_t size) {
  long f = -1;
  char p[1024];
  *frame = -1;
  if (size) path[0] = 0;
  // Expects frame:path, as in 120:out.png. The path ends at the first space, and a text that does
  // not parse leaves frame -1 and an empty path.
  if (!text || sscanf(text, "%ld:%1023s", &f, p) != 2) return false;
  *frame = f;
  snprintf(path, size, "%s", p);
  return true;
}

// Device, library, buffers and the fixed objects, once; false when there
// is no device or the shader does not compile.
static bool device_init(void) {
  // The library marks the set-up as done. After a failed compile it stays null, so a later call
  // tries again with the device and queue already made.
  if (s_vxr.lib) return true;
  if (!s_vxr.dev && !(s_vxr.dev = gpu_device_default())) return false;
  if (!s_vxr.queue) s_vxr.queue = gpu_device_new_command_queue(s_vxr.dev, 0);
  std::string err;
  s_vxr.lib = gpu_device_new_library(s_vxr.dev, vxr_shader_source, &err);
  if (!s_vxr.lib) {
    fprintf(stderr, "vxr: metal shader: %s\n", err.c_str());
    return false;
  }
  // One vertex and one transform buffer per frame in flight, so the CPU fills one set while the
  // GPU reads another.
  for (uint32_t i = 0; i < VXR_FRAMES; ++i) {
    s_vxr.vb[i] = gpu_device_new_buffer(s_vxr.dev, VXR_VERTEX_BYTES, nullptr);
    s_vxr.xb[i] = gpu_device_new_buffer(s_vxr.dev, VXR_XF_BYTES, nullptr);
  }
  // Index 0 writes no colour, for clears of depth alone; vxr_clear picks by its colour argument.
  s_vxr.clear_pipe[0] = simple_pipe("cvs", "cfs", false, true);
  s_vxr.clear_pipe[1] = simple_pipe("cvs", "cfs", true, true);
  s_vxr.lfb_pipe[0] = simple_pipe("bvs", "bfs", true, true);
  s_vxr.lfb_pipe[1] = simple_pipe("bvs", "sfs", true, true);
  // Same shaders as the lfb pair but built without a depth format, so these fit passes that have
  // no depth attachment.
  s_vxr.blit_pipe[0] = simple_pipe("bvs", "bfs", true, false);
  s_vxr.blit_pipe[1] = simple_pipe("bvs", "sfs", true, false);
  for (int wr = 0; wr < 2; ++wr) {
    gpu_depth_stencil_desc d;
    d.compare = gpu_compare::always;
    d.depth_write = wr != 0;
    s_vxr.always[wr] = gpu_device_new_depth_stencil_state(s_vxr.dev, d);
  }
  gpu_sampler_desc sd;
  s_vxr.nearest = gpu_device_new_sampler(s_vxr.dev, sd);
  sd.min_filter = sd.mag_filter = gpu_filter::linear;
  s_vxr.linear = gpu_device_new_sampler(s_vxr.dev, sd);
  gpu_texture_desc td;
  td.format = gpu_pixel_format::rgba8_unorm;
  // Bound for draws without a texture and for ids with an empty slot, so the shader has something
  // to sample in each case.
  s_vxr.white = gpu_device_new_texture(s_vxr.dev, td);
  const uint32_t white = 0xFFFFFFFFu;
  gpu_texture_replace_region(s_vxr.white, {0, 0, 1, 1}, &white, 4);
  s_vxr.offscreen = getenv("VX_VCLOCK") != nullptr;
  if (!s_vxr.offscreen)
    if (auto* layer = static_cast<gpu_layer*>(host_macos_metal_layer())) gpu_layer_set_maximum_drawable_count(layer, 3);
  return true;
}

// Opening again (a new display mode) keeps the device and remakes the
// targets when their size changes.
bool vxr_open(int32_t width, int32_t height) {
  if (width < 1 || height < 1 || !device_init()) return false;
  s_vxr.w = width;
  s_vxr.h = height;
  int32_t rw = width, rh = height;
  if (s_vxr.offscreen || !host_macos_metal_layer()) vxr_parse_size(getenv("VX_SIZE"), width, height, &rw, &rh);
  const bool keep = s_vxr.color && rw == s_vxr.rw && rh == s_vxr.rh;
  // If the size from VX_SIZE cannot be made, the game's own size is tried before giving up.
  if (!keep && !vxr_targets(rw, rh) && !((rw != width || rh != height) && vxr_targets(width, height)))
    return false;
  // Scale and offset from pixels to clip space: at width 640, x = 0 gives -1, 320 gives 0 and 640
  // gives 1. The y scale is negative because pixel rows count downwards.
  const VxrTransform fit = {2.0f / float(width), -1.0f, -2.0f / float(height), 1.0f};
  // Fills each frame's buffer, so a draw made before any vxr_xf call still lands in place.
  for (gpu_buffer* b : s_vxr.xb) {
    auto* t = static_cast<VxrTransform*>(gpu_buffer_contents(b));
    for (int i = 0; i < VXR_MAX_TRANSFORMS; ++i) t[i] = fit;
  }
  vxr_parse_shot(getenv("VX_SHOT"), &s_vxr.shot_frame, s_vxr.shot_path, sizeof s_vxr.shot_path);
  fprintf(stderr, "vxr: metal renderer %dx%d on %s\n", width, height, gpu_device_name(s_vxr.dev));
  return true;
}

void vxr_target(int32_t* width, int32_t* height) {
  if (width) *width = s_vxr.rw;
  if (height) *height = s_vxr.rh;
}

// ---- textures ---------------------------------------------------------------------
uint32_t vxr_texture(uint32_t id, const uint8_t* rgba, int32_t width, int32_t height) {
  if (!s_vxr.lib || !rgba || width < 1 || height < 1 || id > uint32_t(VXR_MAX_TEXTURES)) return 0;
  if (id == 0) {
    // Searches from the hint to the end, then the ids below it; 0 comes back when every slot is
    // taken.
    for (uint32_t i = s_next_id; !id && i <= uint32_t(VXR_MAX_TEXTURES); ++i)
      if (!s_textures[i]) id = i;
    for (uint32_t i = 1; !id && i < s_next_id && i <= uint32_t(VXR_MAX_TEXTURES); ++i)
      if (!s_textures[i]) id = i;
    if (!id) return 0;
    s_next_id = id + 1;
  }
  gpu_texture_desc d;
  d.format = gpu_pixel_format::rgba8_unorm;
  d.width = uint32_t(width);
  d.height = uint32_t(height);
  gpu_texture* t = gpu_device_new_texture(s_vxr.dev, d);
  if (!t) return 0;
  gpu_texture_replace_region(t, {0, 0, d.width, d.height}, rgba, size_t(width) * 4);
  // Replaced only after the new texture exists, so a failed upload under a known id leaves the old
  // picture.
  if (s_textures[id]) gpu_release(s_textures[id]);
  s_textures[id] = t;
  return id;
}

void vxr_texture_free(uint32_t id) {
  if (id < 1 || id > uint32_t(VXR_MAX_TEXTURES) || !s_textures[id]) return;
  gpu_release(s_textures[id]);
  s_textures[id] = nullptr;
  // Lowers the hint so that the freed id is found first by the next search.
  if (id < s_next_id) s_next_id = id;
}

// ---- drawing -----------------------------------------------------------------------
void vxr_draw(const VxGlideState* st, const VxrVertex* v, int32_t n) {
  gpu_scissor_rect sc;
  // The scissor is tested before vxr_enc, so a draw that covers nothing opens no pass and leaves a
  // pending clear pending.
  if (!s_vxr.color || !st || !v || n < 3 || !scissor_of(st, &sc)) return;
  gpu_render_encoder* e = vxr_enc();
  const size_t bytes = size_t(n) * sizeof(VxrVertex);
  const int64_t off = e ? vxr_vertex_alloc(bytes) : -1;
  if (off < 0) return;
  memcpy(vxr_vertex_ptr(size_t(off)), v, bytes);
  VxrUniforms u;
  uniforms_of(st, &u);
  // Fade mode 1 overrides the state's factors with source alpha and one minus source alpha, key
  // 21; other modes pack the state's own.
  const uint32_t blend = st->fade_mode == 1 ? 1 * 16 + 5 : (st->blend_src & 15) * 16 + (st->blend_dst & 15);
  gpu_render_pipeline* p = spec_pipe_for(u, blend);
  if (p) ++vxr_specialised_draws;
  else p = pipe_for(blend >> 4, blend & 15);
  if (!p) return;
  gpu_render_set_pipeline(e, p);
  gpu_render_set_depth_stencil_state(e, depth_for(st));
  gpu_render_set_scissor(e, sc);
  gpu_render_set_vertex_buffer(e, s_vxr.xb[s_vxr.cur], 0, 2);
  gpu_render_set_vertex_buffer(e, s_vxr.vb[s_vxr.cur], size_t(off), 0);
  // The same block goes to vertex slot 1 and fragment slot 0, the two places uniforms_match
  // checks.
  gpu_render_set_vertex_bytes(e, &u, sizeof u, 1);
  gpu_render_set_fragment_bytes(e, &u, sizeof u, 0);
  gpu_texture* t = s_vxr.white;
  gpu_sampler* s = s_vxr.nearest;
  if (st->tex_id) {
    if (st->tex_id <= uint32_t(VXR_MAX_TEXTURES) && s_textures[st->tex_id]) t = s_textures[st->tex_id];
    s = sampler_for(st);
  }
  gpu_render_set_fragment_texture(e, t, 0);
  gpu_render_set_fragment_sampler(e, s, 0);
  gpu_render_draw_primitives(e, gpu_primitive::triangle, 0, uint32_t(n));
}

void vxr_clear(uint32_t argb, int32_t colour, int32_t depth, const VxGlideState* st, float z) {
  gpu_scissor_rect sc;
  if (!s_vxr.color || !st || (!colour && !depth) || !scissor_of(st, &sc)) return;
  // Requires a full-target scissor, as a pass clear ignores the scissor, and a z from 0 to 1, the
  // range a depth clear accepts. Anything else is drawn as a quad.
  if (!s_vxr.enc && sc.x == 0 && sc.y == 0 && int32_t(sc.width) == s_vxr.rw && int32_t(sc.height) == s_vxr.rh &&
      z >= 0 && z <= 1) {
    // Nothing drawn in the frame yet: the pass that opens next clears (a
    // quad would write the same values sample by sample).
    if (colour) {
      argb_floats(argb, s_vxr.clear_rgba, 1.0f);
      s_vxr.clear_color = true;
    }
    if (depth) {
      s_vxr.clear_z = z;
      s_vxr.clear_depth = true;
    }
    return;
  }
  gpu_render_encoder* e = vxr_enc();
  if (!e) return;
  // On a 640-wide target a left edge of 160 gives -0.5. The y formula is mirrored, as clip space
  // points up and pixel rows go down.
  const float x0 = 2.0f * float(sc.x) / float(s_vxr.rw) - 1.0f;
  const float x1 = 2.0f * float(sc.x + sc.width) / float(s_vxr.rw) - 1.0f;
  const float y0 = 1.0f - 2.0f * float(sc.y) / float(s_vxr.rh);
  const float y1 = 1.0f - 2.0f * float(sc.y + sc.height) / float(s_vxr.rh);
  const float quad[6][4] = {{x0, y0, 0, 1}, {x1, y0, 0, 1}, {x0, y1, 0, 1},
                            {x1, y0, 0, 1}, {x1, y1, 0, 1}, {x0, y1, 0, 1}};
  float c[4];
  argb_floats(argb, c, 1.0f);
  const float d[4] = {z, 0, 0, 0};
  // The compare passes at each pixel, so old depth cannot hold back the clear; depth is written
  // just when asked for.
  gpu_render_set_depth_stencil_state(e, s_vxr.always[depth ? 1 : 0]);
  // The quad already has the clear's exact bounds, so the scissor left by an earlier draw is
  // widened to the whole target.
  gpu_render_set_scissor(e, {0, 0, uint32_t(s_vxr.rw), uint32_t(s_vxr.rh)});
  gpu_render_set_fragment_bytes(e, c, sizeof c, 0);
  gpu_render_set_fragment_bytes(e, d, sizeof d, 1);
  vxr_quad(e, quad, s_vxr.clear_pipe[colour ? 1 : 0]);
}

void vxr_specialise(bool on) { s_spec_on = on; }

void vxr_xf(const VxrTransform* t, int32_t n) {
  if (!s_vxr.color || !t) return;
  // Comes before the copy because it may move to the next frame's buffer. The GPU reads that
  // buffer later, so a second upload in one frame also changes draws already recorded.
  vxr_frame_begin();
  // Entries past n keep what this buffer last held, which can be from an older frame, since each
  // frame in flight has its own copy.
  const int32_t k = std::clamp(n, 0, int32_t(VXR_MAX_TRANSFORMS));
  memcpy(gpu_buffer_contents(s_vxr.xb[s_vxr.cur]), t, size_t(k) * sizeof(VxrTransform));
}

VX_NS_END
