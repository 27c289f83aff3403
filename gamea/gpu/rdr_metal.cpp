// The renderer back end on the GPU layer: a 4-sample target of the console
// frame's size scaled to the window, draws with a render-state snapshot,
// textures by small integer id, depth clears, the letterboxed present with
// the console's gamma, the read-back, and the pause overlay's present.
//
// Consecutive draws whose whole state (uniform block, pipeline, depth state,
// scissor and textures) repeats are merged into one draw: the GPU layer's
// cost is per draw, and a triangle, its cover and its neighbours usually
// share one snapshot. The order of the triangles is kept, so the picture is
// the same.
#include "gamea/gpu/rdr_metal.h"

#include "app/lu_overlay.h"
#include "host/host.h"
#include "platform/gpu/gpu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

HLV_BEGIN

std::atomic<s32> hlv_frames_shown{-1};
u32 rdr_draws, rdr_specialised_draws;

namespace {

enum : u32 {
  VARIANTS = 8,       // fragment entries by what a draw uses (LOD, second cycle, alpha compare)
  NUM_TEX = 10,       // fragment textures of a draw: 0, 1, then the 8 LOD levels
  INLINE_VERTS = 102, // vertices sent as inline bytes; more go through a buffer
  RING = 3,           // frames' vertex buffers in turn
  RING_BYTES = 2u << 20,
};
constexpr u32 MAX_TARGET = 16384;

gpu_layer* s_layer;
gpu_device* s_dev;
gpu_command_queue* s_queue;
gpu_library* s_lib;
gpu_render_pipeline* s_pipe[VARIANTS][5];  // [variant][pipeline 0-4]
gpu_render_pipeline* s_blit;
gpu_depth_stencil_state* s_ds[8];
gpu_sampler* s_linear;
gpu_texture* s_dummy;
struct tex_slot {
  gpu_texture* t;  // null: samples the dummy
  bool used;
};
// [0] always empty. Never destroyed: the textures stay resident for the
// process, as the cache that names them does.
std::vector<tex_slot>& s_tex = *new std::vector<tex_slot>;

gpu_texture *s_color, *s_ms, *s_depth;
u32 s_tw, s_th;       // target size
u32 s_known_w, s_known_h;  // the last drawable size seen
s32 s_first;
f32 s_fw, s_fh;       // frame size given to rdr_frame_begin
f32 s_sx, s_sy, s_scale;
u32 s_frames;
gpu_command_buffer* s_cb;
gpu_render_encoder* s_enc;
s32 s_gamma;

gpu_buffer* s_readback;
// Vertices of the frame's larger draws, one buffer a frame in turn (a
// buffer is rewritten once the rasteriser is done with it); a draw that
// does not fit takes a buffer of its own.
gpu_buffer* s_ring[RING];
u32 s_ring_at;
size_t s_ring_used;
std::vector<u8> s_pixels;
gpu_texture* s_overlay;  // off-screen overlay output

// The state of the draw being gathered, and its vertices.
struct batch {
  rdr_uniforms u;
  gpu_render_pipeline* pipe;
  bool specialised;
  u32 depth;
  gpu_scissor_rect scissor;
  gpu_texture* tex[NUM_TEX];
  std::vector<VIn> v;
};
batch s_batch;
// What the open encoder has bound, so that repeats are not encoded again.
struct bound {
  gpu_render_pipeline* pipe;
  s32 depth;
  gpu_scissor_rect scissor;
  gpu_texture* tex[NUM_TEX];
};
bound s_bound;

// Pipelines of fs_k specialised by the draw's modes, made when a mode is
// first drawn and kept for the process (a game uses a few dozen); past the
// table's room, or when one does not compile, the draw takes the general
// variant. Zeroed where the general shader does not read it, so that modes
// that draw alike share one entry.
struct spec_key {
  u32 cc[4];  // the selections of cycle-0 colour, alpha, cycle-1 colour, alpha, a byte each
  u8 cycles, filt, ntex, acmp, fog, balpha, lod, pad;
  bool operator==(const spec_key&) const = default;
};
enum : u32 { SPEC_SLOTS = 512, SPEC_MAX = 384 };
struct spec_slot {
  spec_key key;
  bool used, failed;
  gpu_function* fs;
  gpu_render_pipeline* pipe[5];
};
spec_slot* s_spec;  // SPEC_SLOTS, open addressing
u32 s_spec_count;
bool s_spec_on = true;

void complain(const char* what, const std::string& err) { fprintf(stderr, "rdr_metal: %s: %s\n", what, err.c_str()); }

template <typename T>
void drop(T*& o) {
  if (o) gpu_release(o);
  o = nullptr;
}

// ---- set-up --------------------------------------------------------------------------
// The fragment entry of a variant: fs uses everything, fs_vN leaves out
// what variant N does not use.
std::string fs_name(u32 v) { return v == VARIANTS - 1 ? "fs" : "fs_v" + std::to_string(v); }

// Draw pipeline i (0 opaque, 1 alpha blend, 2 additive, 3 no colour, 4
// alpha to coverage) of a fragment function.
gpu_render_pipeline* draw_pipeline(gpu_function* vs, gpu_function* fs, u32 i, std::string* err) {
  gpu_vertex_descriptor vd;
  rdr_vertex_layout(&vd);
  gpu_render_pipeline_desc d;
  d.vertex_function = vs;
  d.fragment_function = fs;
  d.vertex_descriptor = &vd;
  d.depth_format = gpu_pixel_format::depth32_float;
  d.sample_count = 4;
  if (i == 1 || i == 2) {
    d.color.blending = true;
    d.color.source_rgb = gpu_blend_factor::source_alpha;
    d.color.destination_rgb = i == 1 ? gpu_blend_factor::one_minus_source_alpha : gpu_blend_factor::one;
    d.color.source_alpha = gpu_blend_factor::zero;
    d.color.destination_alpha = gpu_blend_factor::one;
  }
  if (i == 3) d.color.write_mask = gpu_color_write_none;
  if (i == 4) d.alpha_to_coverage = true;
  return gpu_device_new_render_pipeline(s_dev, d, err);
}

gpu_function* s_vs;  // the draw stages' vertex function

bool make_pipelines(gpu_library* lib) {
  gpu_function* vs = gpu_library_new_function(lib, "vs");
  gpu_function* bvs = gpu_library_new_function(lib, "bvs");
  gpu_function* bfs = gpu_library_new_function(lib, "bfs");
  bool ok = vs && bvs && bfs;
  if (!ok) complain("shader", "an entry point is missing");
  for (u32 v = 0; ok && v < VARIANTS; ++v) {
    gpu_function* fs = gpu_library_new_function(lib, fs_name(v).c_str());
    if (!fs) {
      complain("shader", "no entry " + fs_name(v));
      ok = false;
    }
    for (u32 i = 0; ok && i < 5; ++i) {
      std::string err;
      s_pipe[v][i] = draw_pipeline(vs, fs, i, &err);
      if (!s_pipe[v][i]) {
        complain("pipeline", err);
        ok = false;
      }
    }
    if (fs) gpu_release(fs);
  }
  if (ok) {
    gpu_render_pipeline_desc d;
    d.vertex_function = bvs;
    d.fragment_function = bfs;
    std::string err;
    s_blit = gpu_device_new_render_pipeline(s_dev, d, &err);
    if (!s_blit) {
      complain("pipeline", err);
      ok = false;
    }
  }
  for (gpu_function* f : {bvs, bfs})
    if (f) gpu_release(f);
  if (ok)
    s_vs = vs;
  else if (vs)
    gpu_release(vs);
  return ok;
}

void drop_specialised() {
  if (!s_spec) return;
  for (u32 k = 0; k < SPEC_SLOTS; ++k) {
    spec_slot& e = s_spec[k];
    for (auto& p : e.pipe) drop(p);
    drop(e.fs);
    e = spec_slot{};
  }
  s_spec_count = 0;
}

void release_all() {
  drop_specialised();
  for (auto& row : s_pipe)
    for (auto& p : row) drop(p);
  drop(s_vs);
  drop(s_lib);
  drop(s_blit);
  for (auto& d : s_ds) drop(d);
  drop(s_linear);
  drop(s_dummy);
  for (auto& b : s_ring) drop(b);
  drop(s_queue);
  s_dev = nullptr;
}

// ---- targets ---------------------------------------------------------------------------
gpu_texture* target(u32 w, u32 h, gpu_pixel_format f, u32 samples) {
  gpu_texture_desc d;
  d.type = samples > 1 ? gpu_texture_type::type_2d_multisample : gpu_texture_type::type_2d;
  d.format = f;
  d.width = w;
  d.height = h;
  d.sample_count = samples;
  d.usage = gpu_texture_usage_render_target | (samples == 1 ? gpu_texture_usage_shader_read : 0u);
  d.storage = gpu_storage_mode::private_;
  return gpu_device_new_texture(s_dev, d);
}

void drop_targets() {
  drop(s_color);
  drop(s_ms);
  drop(s_depth);
  s_tw = s_th = 0;
}

bool size_targets(u32 w, u32 h) {
  if (s_color && w == s_tw && h == s_th) return true;
  drop_targets();
  s_color = target(w, h, gpu_pixel_format::bgra8_unorm, 1);
  s_ms = target(w, h, gpu_pixel_format::bgra8_unorm, 4);
  s_depth = target(w, h, gpu_pixel_format::depth32_float, 4);
  if (!s_color || !s_ms || !s_depth) {
    drop_targets();
    return false;
  }
  s_tw = w;
  s_th = h;
  s_first = 0;
  return true;
}

// A size in pixels from a float, kept within what a texture may be.
u32 pixels_of(f64 v) {
  if (!(v >= 1)) return 1;
  return v >= MAX_TARGET ? u32(MAX_TARGET) : u32(v);
}

u32 snap(u32 v, u32 known) { return known && (v > known ? v - known : known - v) <= 2 ? known : v; }

f64 env_scale() {
  const char* e = getenv("HLV_SCALE");
  f64 a = e ? strtod(e, nullptr) : 1.0;
  if (!(a == a)) a = 1;
  return std::min(std::max(a, 0.25), 16.0);
}

// A pass on the targets; the colour is cleared to black or to clear_rgba,
// the depth cleared unless depth_load says load.
void pass_begin(gpu_load_action color_load, const f32* clear_rgba = nullptr,
                gpu_load_action depth_load = gpu_load_action::clear) {
  gpu_render_pass_desc p;
  p.color.texture = s_ms;
  p.color.resolve_texture = s_color;
  p.color.load = color_load;
  p.color.store = gpu_store_action::store_and_multisample_resolve;
  p.color.clear_color = {0, 0, 0, 1};
  if (clear_rgba) p.color.clear_color = {clear_rgba[0], clear_rgba[1], clear_rgba[2], clear_rgba[3]};
  p.depth.texture = s_depth;
  p.depth.load = depth_load;
  p.depth.store = gpu_store_action::store;
  p.depth.clear_depth = 1.0;
  s_enc = gpu_command_buffer_render_encoder(s_cb, p);
  if (!s_enc) return;
  gpu_render_set_depth_clip_mode(s_enc, gpu_depth_clip_mode::clamp);
  gpu_render_set_viewport(s_enc, {0, 0, f64(s_tw), f64(s_th), 0, 1});
  s_bound = {};
  s_bound.depth = -1;
  s_bound.scissor = {0, 0, s_tw, s_th};
}

// ---- draws ------------------------------------------------------------------------------
gpu_texture* texture_of(s32 id) {
  if (id <= 0 || size_t(id) >= s_tex.size() || !s_tex[size_t(id)].t) return s_dummy;
  return s_tex[size_t(id)].t;
}

void tile_of(rdr_tile& t, const rdr_tex& x) {
  const f32 org[4] = {x.s_org, x.t_org, x.shift_s, x.shift_t};
  const s32 size[4] = {x.width, x.height, x.mask_s, x.mask_t};
  const s32 wrap[4] = {x.clamp_s, x.clamp_t, x.mirror_s, x.mirror_t};
  const s32 cl[4] = {x.clamp_w, x.clamp_h, 0, 0};
  memcpy(t.org, org, sizeof org);
  memcpy(t.size, size, sizeof size);
  memcpy(t.wrap, wrap, sizeof wrap);
  memcpy(t.cl, cl, sizeof cl);
}

void uniforms_of(rdr_uniforms& u, const rdr_state& st) {
  memset(&u, 0, sizeof u);
  // Snapshot order: colour 0, colour 1, alpha 0, alpha 1; the block's: colour
  // 0, alpha 0, colour 1, alpha 1.
  static const int kFrom[4] = {0, 8, 4, 12};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) u.cc[i][k] = st.sel[kFrom[i] + k];
  memcpy(u.prim, st.prim, sizeof u.prim);
  memcpy(u.env, st.env, sizeof u.env);
  memcpy(u.fog, st.fog, sizeof u.fog);
  memcpy(u.blendc, st.blend, sizeof u.blendc);
  u.plod = st.prim_lod;
  u.scale = s_scale;
  u.cycle = st.cycles;
  u.filter = st.filter;
  u.fog_blend = st.fog_blend;
  u.alpha_cmp = st.alpha_mode;
  u.ntex = (st.tex0.id ? 1 : 0) | (st.tex1.id ? 2 : 0);
  u.balpha = st.blend_alpha;
  u.lodn = std::min(std::max(st.lod_n, 0), 8);
  u.seed = s32(s_frames);
  u.fb[0] = s_fw;
  u.fb[1] = s_fh;
  tile_of(u.tile[0], st.tex0);
  tile_of(u.tile[1], st.tex1);
  for (s32 i = 0; i < u.lodn; ++i) tile_of(u.tile[2 + i], st.lod[i]);
}

s32 pixel(f32 v, f32 k) {
  f64 p = std::floor(f64(v) * f64(k) + 0.5);
  if (!(p > -1e9)) return -1000000000;
  return p > 1e9 ? 1000000000 : s32(p);
}

spec_key key_of(const rdr_uniforms& u) {
  spec_key k{};
  k.lod = u.lodn > 0;
  k.cycles = u8(u.cycle == 2 ? 2 : u.cycle >= 1 ? 1 : 0);
  for (u32 i = 0; i < 2u * k.cycles; ++i)
    for (u32 j = 0; j < 4; ++j) k.cc[i] |= u32(u.cc[i][j] & 255) << (8 * j);
  k.filt = u.filter != 0;
  k.ntex = k.lod ? 0 : u8(u.ntex & 3);
  k.acmp = u8(u.alpha_cmp >= 1 && u.alpha_cmp <= 4 ? u.alpha_cmp : 0);
  k.fog = u.fog_blend == 1;
  k.balpha = u8(u.balpha == 1 || u.balpha == 2 ? u.balpha : 0);
  return k;
}

gpu_function* specialise(const spec_key& k) {
  const gpu_function_constant c[] = {
      {"K_CC0", s32(k.cc[0])}, {"K_CC1", s32(k.cc[1])}, {"K_CC2", s32(k.cc[2])}, {"K_CC3", s32(k.cc[3])},
      {"K_CYCLES", k.cycles},  {"K_FILT", k.filt},      {"K_NTEX", k.ntex},      {"K_ACMP", k.acmp},
      {"K_FOG", k.fog},        {"K_BALPHA", k.balpha},  {"K_LOD", k.lod},
  };
  std::string err;
  gpu_function* f = gpu_library_new_function_with_constants(s_lib, "fs_k", c, u32(sizeof c / sizeof c[0]), &err);
  if (!f) complain("specialised shader", err);
  return f;
}

// The specialised pipeline i of the modes, null for the general one.
gpu_render_pipeline* specialised(const spec_key& k, u32 i) {
  if (!s_spec_on || !s_spec) return nullptr;
  u32 h = 2166136261u;
  const u8* b = reinterpret_cast<const u8*>(&k);
  for (size_t n = 0; n < sizeof k; ++n) h = (h ^ b[n]) * 16777619u;
  for (u32 probe = 0; probe < SPEC_SLOTS; ++probe) {
    spec_slot& e = s_spec[(h + probe) & (SPEC_SLOTS - 1)];
    if (e.used && !(e.key == k)) continue;
    if (!e.used) {
      if (s_spec_count >= SPEC_MAX) return nullptr;
      e.used = true;
      e.key = k;
      ++s_spec_count;
      e.failed = !(e.fs = specialise(k));
    }
    if (e.failed) return nullptr;
    if (!e.pipe[i]) {
      std::string err;
      if (!(e.pipe[i] = draw_pipeline(s_vs, e.fs, i, &err))) {
        complain("specialised pipeline", err);
        e.failed = true;
      }
    }
    return e.pipe[i];
  }
  return nullptr;
}

void flush() {
  batch& b = s_batch;
  if (b.v.empty() || !s_enc) {
    b.v.clear();
    return;
  }
  if (s_bound.pipe != b.pipe) {
    gpu_render_set_pipeline(s_enc, b.pipe);
    s_bound.pipe = b.pipe;
  }
  if (s_bound.depth != s32(b.depth)) {
    gpu_render_set_depth_stencil_state(s_enc, s_ds[b.depth]);
    s_bound.depth = s32(b.depth);
  }
  if (memcmp(&s_bound.scissor, &b.scissor, sizeof b.scissor)) {
    gpu_render_set_scissor(s_enc, b.scissor);
    s_bound.scissor = b.scissor;
  }
  for (u32 i = 0; i < NUM_TEX; ++i)
    if (s_bound.tex[i] != b.tex[i]) {
      gpu_render_set_fragment_texture(s_enc, b.tex[i], i);
      s_bound.tex[i] = b.tex[i];
    }
  gpu_render_set_vertex_bytes(s_enc, &b.u, sizeof b.u, 1);
  gpu_render_set_fragment_bytes(s_enc, &b.u, sizeof b.u, 1);
  const size_t bytes = b.v.size() * sizeof(VIn);
  gpu_buffer* buf = nullptr;
  gpu_buffer* ring = s_ring[s_ring_at];
  if (b.v.size() <= INLINE_VERTS) {
    gpu_render_set_vertex_bytes(s_enc, b.v.data(), bytes, 0);
  } else if (ring && bytes <= RING_BYTES - s_ring_used) {
    memcpy(static_cast<u8*>(gpu_buffer_contents(ring)) + s_ring_used, b.v.data(), bytes);
    gpu_render_set_vertex_buffer(s_enc, ring, s_ring_used, 0);
    s_ring_used += bytes;
    buf = ring;
  } else if ((buf = gpu_device_new_buffer(s_dev, bytes, b.v.data()))) {
    gpu_render_set_vertex_buffer(s_enc, buf, 0, 0);
    gpu_release(buf);  // the command buffer holds it
  }
  if (b.v.size() <= INLINE_VERTS || buf) {
    gpu_render_draw_primitives(s_enc, gpu_primitive::triangle, 0, u32(b.v.size() / 3 * 3));
    ++rdr_draws;
    if (b.specialised) ++rdr_specialised_draws;
  }
  b.v.clear();
}

void draw(const rdr_state& st, const VIn* v, s32 count, bool rect) {
  if (!s_enc || count < 3 || !v) return;
  const s32 x0 = std::max(pixel(st.scissor[0], s_sx), 0), y0 = std::max(pixel(st.scissor[1], s_sy), 0);
  const s32 x1 = std::min(pixel(st.scissor[2], s_sx), s32(s_tw)), y1 = std::min(pixel(st.scissor[3], s_sy), s32(s_th));
  if (x0 >= x1 || y0 >= y1) return;
  batch next;
  uniforms_of(next.u, st);
  const u32 variant = u32(next.u.lodn > 0) << 2 | u32(next.u.cycle == 2) << 1 | u32(next.u.alpha_cmp != 0);
  const u32 pipe = st.aa && st.cvg_x_alpha && !st.force_blend ? 4u : u32(std::min(std::max(st.blend_mode, 0), 3));
  next.pipe = specialised(key_of(next.u), pipe);
  next.specialised = next.pipe != nullptr;
  if (!next.pipe) next.pipe = s_pipe[variant][pipe];
  next.depth = rect ? 0u : u32(4 * (st.depth_cmp != 0) + 2 * (st.depth_upd != 0) + (st.decal != 0));
  next.scissor = {u32(x0), u32(y0), u32(x1 - x0), u32(y1 - y0)};
  next.tex[0] = texture_of(st.tex0.id);
  next.tex[1] = texture_of(st.tex1.id);
  for (s32 i = 0; i < 8; ++i) next.tex[2 + i] = i < next.u.lodn ? texture_of(st.lod[i].id) : s_dummy;
  batch& b = s_batch;
  const bool same = !b.v.empty() && b.pipe == next.pipe && b.depth == next.depth &&
                    !memcmp(&b.scissor, &next.scissor, sizeof next.scissor) &&
                    !memcmp(b.tex, next.tex, sizeof next.tex) && !memcmp(&b.u, &next.u, sizeof next.u);
  if (!same) {
    flush();
    b.u = next.u;
    b.pipe = next.pipe;
    b.specialised = next.specialised;
    b.depth = next.depth;
    b.scissor = next.scissor;
    memcpy(b.tex, next.tex, sizeof b.tex);
  }
  b.v.insert(b.v.end(), v, v + count / 3 * 3);
}

// ---- present ---------------------------------------------------------------------------
void count_shown(void*, gpu_drawable*, double presented) {
  if (presented > 0) hlv_frames_shown.fetch_add(1);
}

void present(gpu_drawable* d, u32 dw, u32 dh) {
  gpu_render_pass_desc p;
  p.color.texture = gpu_drawable_texture(d);
  p.color.load = gpu_load_action::clear;
  p.color.store = gpu_store_action::store;
  p.color.clear_color = {0, 0, 0, 1};
  gpu_render_encoder* e = gpu_command_buffer_render_encoder(s_cb, p);
  if (!e) return;
  f32 rect[4];
  rdr_letterbox(dw, dh, s_tw, s_th, rect);
  const s32 gamma[4] = {s_gamma, 0, 0, 0};
  gpu_render_set_pipeline(e, s_blit);
  gpu_render_set_vertex_bytes(e, rect, sizeof rect, 0);
  gpu_render_set_fragment_texture(e, s_color, 0);
  gpu_render_set_fragment_sampler(e, s_linear, 0);
  gpu_render_set_fragment_bytes(e, gamma, sizeof gamma, 0);
  gpu_render_draw_primitives(e, gpu_primitive::triangle_strip, 0, 4);
  gpu_render_end_encoding(e);
  if (getenv("HLV_STATS")) {
    s32 neg = -1;
    hlv_frames_shown.compare_exchange_strong(neg, 0);
    gpu_drawable_add_presented_handler(d, count_shown, nullptr);
  }
  gpu_command_buffer_present_drawable(s_cb, d);
}

}  // namespace

void rdr_letterbox(u32 dw, u32 dh, u32 tw, u32 th, f32* out) {
  f64 hw = 1, hh = 1;
  if (dw && dh && tw && th) {
    if (f64(dh) * tw < f64(dw) * th) hw = (f64(dh) * tw) / (f64(dw) * th);
    else hh = (f64(dw) * th) / (f64(dh) * tw);
  }
  out[0] = f32(-hw);
  out[1] = f32(-hh);
  out[2] = f32(2 * hw);
  out[3] = f32(2 * hh);
}

void rdr_layer_set(gpu_layer* layer) { s_layer = layer; }

void rdr_vertex_layout(gpu_vertex_descriptor* vd) {
  *vd = gpu_vertex_descriptor{};
  vd->attributes[0] = {gpu_vertex_format::float4, 0, 0};
  vd->attributes[1] = {gpu_vertex_format::float2, 16, 0};
  vd->attributes[2] = {gpu_vertex_format::float4, 24, 0};
  vd->strides[0] = sizeof(VIn);
}

s32 rdr_init() {
  if (s_dev) return 1;
  gpu_device* dev = gpu_device_default();
  if (!dev) return 0;
  s_dev = dev;
  s_queue = gpu_device_new_command_queue(dev, 3);
  std::string err;
  gpu_library* lib = gpu_device_new_library(dev, rdr_shader_source, &err);
  if (!lib) {
    complain("shader", err);
    release_all();
    return 0;
  }
  s_lib = lib;
  if (!make_pipelines(lib)) {
    release_all();
    return 0;
  }
  if (!s_spec) s_spec = new spec_slot[SPEC_SLOTS]();
  for (u32 i = 0; i < 8; ++i) {
    gpu_depth_stencil_desc d;
    d.compare = i < 4 ? gpu_compare::always : (i & 1) ? gpu_compare::less_equal : gpu_compare::less;
    d.depth_write = (i & 2) != 0;
    s_ds[i] = gpu_device_new_depth_stencil_state(dev, d);
  }
  gpu_sampler_desc sd;
  sd.min_filter = sd.mag_filter = gpu_filter::linear;
  s_linear = gpu_device_new_sampler(dev, sd);
  gpu_texture_desc td;
  td.format = gpu_pixel_format::rgba8_unorm;
  s_dummy = gpu_device_new_texture(dev, td);
  if (!s_dummy) {
    release_all();
    return 0;
  }
  const u8 zero[4] = {};
  gpu_texture_replace_region(s_dummy, {0, 0, 1, 1}, zero, 4);
  s_tex.assign(1, tex_slot{});
  return 1;
}

void rdr_window() { s_layer = static_cast<gpu_layer*>(host_macos_metal_layer()); }

void rdr_frame_begin(f32 fw, f32 fh) {
  ++s_frames;
  if (!s_dev || s_cb || !(fw >= 1) || !(fh >= 1) || fw > MAX_TARGET || fh > MAX_TARGET) return;
  u32 dw = 0, dh = 0;
  if (s_layer) gpu_layer_drawable_size(s_layer, &dw, &dh);
  u32 tw, th;
  if (dw >= 1 && dh >= 1) {
    s_known_w = dw;
    s_known_h = dh;
    const f64 c = std::max(std::min(f64(dw) / fw, f64(dh) / fh), 0.25);
    tw = snap(pixels_of(fw * c + 0.5), dw);
    th = snap(pixels_of(fh * c + 0.5), dh);
  } else {
    const f64 a = env_scale();
    tw = snap(pixels_of(fw * a + 0.5), s_known_w);
    th = snap(pixels_of(fh * a + 0.5), s_known_h);
  }
  if (!size_targets(tw, th)) return;
  s_fw = fw;
  s_fh = fh;
  s_sx = f32(s_tw) / fw;
  s_sy = s_scale = f32(s_th) / fh;
  s_cb = gpu_command_queue_command_buffer(s_queue);
  s_ring_at = (s_ring_at + 1) % RING;
  s_ring_used = 0;
  if (!s_ring[s_ring_at]) s_ring[s_ring_at] = gpu_device_new_buffer(s_dev, RING_BYTES, nullptr);
  pass_begin(s_first ? gpu_load_action::load : gpu_load_action::clear);
  s_first = 1;
}

void rdr_triangles(const rdr_state* st, const VIn* v, s32 count) { draw(*st, v, count, false); }

namespace {

// A fill rectangle that writes one opaque colour over the whole target:
// the opaque pipeline, no alpha compare, the colour's own alpha, a scissor
// and a rectangle that cover the target, a finite colour.
bool fill_clears(const rdr_state& r, f32 x0, f32 y0, f32 x1, f32 y1) {
  const bool coverage = r.aa && r.cvg_x_alpha && !r.force_blend;
  if (coverage || r.alpha_mode != RDR_AC_NONE || r.blend_alpha != 0) return false;
  for (f32 c : r.prim)
    if (!std::isfinite(c)) return false;
  const s32 sx0 = pixel(r.scissor[0], s_sx), sy0 = pixel(r.scissor[1], s_sy);
  const s32 sx1 = pixel(r.scissor[2], s_sx), sy1 = pixel(r.scissor[3], s_sy);
  return sx0 <= 0 && sy0 <= 0 && sx1 >= s32(s_tw) && sy1 >= s32(s_th) && x0 <= 0 && y0 <= 0 && x1 >= s_fw &&
         y1 >= s_fh;
}

}  // namespace

void rdr_rect(const rdr_state* st, s32 type, const f32* colour, f32 x0, f32 y0, f32 x1, f32 y1, f32 s, f32 t,
              f32 dsdx, f32 dtdy) {
  if (!s_enc) return;
  rdr_state r = *st;
  if (type == RDR_RECT_FILL) {
    r.cycles = 1;
    const u8 prim[4] = {CC_ZERO, CC_ZERO, CC_ZERO, CC_PRIM};
    memset(r.sel, 0, sizeof r.sel);
    memcpy(r.sel, prim, 4);
    memcpy(r.sel + 8, prim, 4);
    if (colour) memcpy(r.prim, colour, sizeof r.prim);
    memset(&r.tex0, 0, sizeof r.tex0);
    memset(&r.tex1, 0, sizeof r.tex1);
    r.blend_mode = RDR_BLEND_OPAQUE;
    r.fog_blend = 0;
  }
  if (type == RDR_RECT_FILL && fill_clears(r, x0, y0, x1, y1)) {
    // The whole target in one opaque colour: a new pass that clears to it
    // and goes on from the depth (a quad would write the same values
    // sample by sample).
    f32 c[4];
    for (int i = 0; i < 4; ++i) c[i] = std::min(std::max(r.prim[i], 0.0f), 1.0f);
    flush();
    gpu_render_set_color_store_action(s_enc, gpu_store_action::store);
    gpu_render_end_encoding(s_enc);
    pass_begin(gpu_load_action::clear, c, gpu_load_action::load);
    return;
  }
  const f32 xy[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}};
  VIn v[6];
  for (int i = 0; i < 6; ++i) {
    v[i] = VIn{{xy[i][0], xy[i][1], -1, 1}, {s + dsdx * (xy[i][0] - x0), t + dtdy * (xy[i][1] - y0)}, {0, 0, 0, 0}};
  }
  draw(r, v, 6, true);
}

// A new pass that clears the depth and goes on from the colour samples;
// only the frame's last pass resolves them.
void rdr_clear_depth() {
  if (!s_enc) return;
  flush();
  gpu_render_set_color_store_action(s_enc, gpu_store_action::store);
  gpu_render_end_encoding(s_enc);
  pass_begin(gpu_load_action::load);
}

s32 rdr_texture(const u8* rgba, s32 width, s32 height) {
  if (s_tex.empty()) s_tex.push_back({});
  size_t id = 1;
  while (id < s_tex.size() && s_tex[id].used) ++id;
  if (id == s_tex.size()) s_tex.push_back({});
  gpu_texture* t = nullptr;
  if (s_dev && rgba && width >= 1 && height >= 1 && width <= s32(MAX_TARGET) && height <= s32(MAX_TARGET)) {
    gpu_texture_desc d;
    d.format = gpu_pixel_format::rgba8_unorm;
    d.width = u32(width);
    d.height = u32(height);
    if ((t = gpu_device_new_texture(s_dev, d)))
      gpu_texture_replace_region(t, {0, 0, u32(width), u32(height)}, rgba, size_t(width) * 4);
  }
  s_tex[id] = {t, true};  // one that could not be made samples the dummy
  return s32(id);
}

void rdr_texture_free(s32 id) {
  if (id <= 0 || size_t(id) >= s_tex.size() || !s_tex[size_t(id)].used) return;
  flush();  // the gathered draw may name it
  if (s_tex[size_t(id)].t) gpu_release(s_tex[size_t(id)].t);
  s_tex[size_t(id)] = {};
}

void rdr_frame_end() {
  if (!s_enc) return;
  flush();
  gpu_render_end_encoding(s_enc);
  s_enc = nullptr;
  u32 dw = 0, dh = 0;
  if (s_layer) gpu_layer_drawable_size(s_layer, &dw, &dh);
  if (s_layer && dw >= 1 && dh >= 1) {
    s_known_w = dw;
    s_known_h = dh;
    if (gpu_drawable* d = gpu_layer_next_drawable(s_layer)) {
      present(d, dw, dh);
      gpu_release(d);
    }
  }
  gpu_command_buffer_commit(s_cb);
  gpu_release(s_cb);
  s_cb = nullptr;
}

const u8* rdr_frame_pixels(s32* width, s32* height) {
  *width = *height = 0;
  if (!s_color || s_cb) return nullptr;
  const size_t bytes = size_t(s_tw) * s_th * 4;
  if (!s_readback || gpu_buffer_length(s_readback) != bytes) {
    drop(s_readback);
    if (!(s_readback = gpu_device_new_buffer(s_dev, bytes, nullptr))) return nullptr;
  }
  gpu_command_buffer* cb = gpu_command_queue_command_buffer(s_queue);
  gpu_blit_encoder* e = gpu_command_buffer_blit_encoder(cb);
  gpu_blit_copy_texture_to_buffer(e, s_color, {0, 0, s_tw, s_th}, s_readback, 0, size_t(s_tw) * 4);
  gpu_blit_end_encoding(e);
  gpu_command_buffer_commit(cb);
  gpu_command_buffer_wait_until_completed(cb);
  gpu_release(cb);
  s_pixels.resize(bytes);
  memcpy(s_pixels.data(), gpu_buffer_contents(s_readback), bytes);
  *width = s32(s_tw);
  *height = s32(s_th);
  return s_pixels.data();
}

s32 rdr_overlay_present() {
  if (!s_color || !s_dev || s_cb) return 0;
  gpu_drawable* d = nullptr;
  gpu_texture* out = nullptr;
  if (s_layer) {
    if (!(d = gpu_layer_next_drawable(s_layer))) return 0;
    out = gpu_drawable_texture(d);
  } else {
    if (!s_overlay || gpu_texture_width(s_overlay) != s_tw || gpu_texture_height(s_overlay) != s_th) {
      drop(s_overlay);
      gpu_texture_desc td;
      td.width = s_tw;
      td.height = s_th;
      td.usage = gpu_texture_usage_shader_read | gpu_texture_usage_render_target;
      td.storage = gpu_storage_mode::shared;
      if (!(s_overlay = gpu_device_new_texture(s_dev, td))) return 0;
    }
    out = s_overlay;
  }
  const f64 w = gpu_texture_width(out), h = gpu_texture_height(out);
  f64 e = 1, f = 1;
  if (f64(s_tw) * h < w * s_th) e = (h * s_tw) / (w * s_th);
  else f = (w * s_th) / (h * s_tw);
  gpu_command_buffer* cb = gpu_command_queue_command_buffer(s_queue);
  // The viewport in whole pixels (the GPU layer rounds viewports so anyway).
  const s32 drew = lu_ov_metal_draw(s_dev, cb, out, s_color, s32(s_tw), s32(s_th), s_gamma, s32(std::lround((1 - e) * w / 2)),
                                    s32(std::lround((1 - f) * h / 2)), s32(std::lround(e * w)), s32(std::lround(f * h)));
  if (d) gpu_command_buffer_present_drawable(cb, d);
  gpu_command_buffer_commit(cb);
  const char* shots = getenv("LU_PAUSE_SHOTS");
  if (!d && drew && shots && *shots) {
    gpu_command_buffer_wait_until_completed(cb);
    lu_ov_metal_shot(s_dev, out, shots);
  }
  gpu_release(cb);
  if (d) gpu_release(d);
  return drew;
}

void rdr_specialise(s32 on) {
  flush();
  s_spec_on = on != 0;
}

u32 rdr_specialised_count() { return s_spec_count; }

void rdr_vi(u32 ctrl) { s_gamma = (ctrl >> 3) & 1; }
s32 rdr_covers() { return 0; }
s32 rdr_any_thread() { return 1; }
s32 rdr_presents() { return 1; }

HLV_END
