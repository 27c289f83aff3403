// The pause overlay's renderer on the GPU layer: once per opening the game
// frame is shrunk and blurred both ways into a small half-float texture;
// every frame that texture is grown, dimmed, over the game's viewport and
// the panel is blended on top, sharp at whole scales.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "app/lu_overlay.h"
#include "platform/gpu/gpu.h"
#include "platform/png/png.h"

namespace {

// One source serves all five entry points. The uniform blocks share the names fbuf0 and c, so the
// GPU_ENTRY_ guards let one through at a time. ovs builds a quad's corner from the two bits of
// gl_VertexID, the low one for left or right, the high one for top or bottom. shrink averages k by
// k texels and leaves out those past w or h, so with k 4 and w 642 the last column averages 640
// and 641 alone; gamma takes square roots first. blur reads its centre and six texels each way,
// using w[0] to w[6].
const char k_ov_source[] = R"(
layout(std140) uniform vbuf0 { vec4 pos; vec4 tex; } q;
GPU_VARYING vec2 v_uv;
#ifdef GPU_FRAGMENT
layout(location = 0) out vec4 o;
uniform sampler2D ftex0;
#endif
#ifdef GPU_ENTRY_shrink
struct Shrink { int k; int gamma; int w; int h; };
layout(std140) uniform fbuf0 { Shrink c; };
#endif
#ifdef GPU_ENTRY_blur
struct Blur { vec2 step; float w[8]; };
layout(std140) uniform fbuf0 { Blur c; };
#endif
#ifdef GPU_ENTRY_grow
struct Grow { float dim; };
layout(std140) uniform fbuf0 { Grow c; };
#endif
#ifdef GPU_ENTRY_panel
struct Panel { int sharp; };
layout(std140) uniform fbuf0 { Panel c; };
#endif

vertex void ovs() {
  vec2 n = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  gl_Position = vec4(mix(q.pos.x, q.pos.z, n.x), mix(q.pos.y, q.pos.w, n.y), 0.0, 1.0);
  v_uv = vec2(mix(q.tex.x, q.tex.z, n.x), mix(q.tex.y, q.tex.w, n.y));
}

#ifdef GPU_ENTRY_shrink
fragment void shrink() {
  ivec2 p = ivec2(floor(gl_FragCoord.xy)) * c.k;
  vec3 sum = vec3(0.0);
  int n = 0;
  for (int y = 0; y < c.k; y++)
    for (int x = 0; x < c.k; x++) {
      ivec2 t = p + ivec2(x, y);
      if (t.x >= c.w || t.y >= c.h) continue;
      vec3 v = texelFetch(ftex0, t, 0).rgb;
      sum += c.gamma != 0 ? sqrt(v) : v;
      n++;
    }
  o = n > 0 ? vec4(sum / float(n), 1.0) : vec4(0.0, 0.0, 0.0, 1.0);
}
#endif

#ifdef GPU_ENTRY_blur
fragment void blur() {
  vec2 uv = gl_FragCoord.xy / vec2(textureSize(ftex0, 0));
  vec4 s = texture(ftex0, uv) * c.w[0];
  for (int k = 1; k <= 6; k++)
    s += (texture(ftex0, uv + float(k) * c.step) + texture(ftex0, uv - float(k) * c.step)) * c.w[k];
  o = s;
}
#endif

#ifdef GPU_ENTRY_grow
fragment void grow() { o = vec4(texture(ftex0, v_uv).rgb * c.dim, 1.0); }
#endif

#ifdef GPU_ENTRY_panel
fragment void panel() { o = texture(ftex0, v_uv); }
#endif
)";

// Target formats of the grow and panel pipelines.
constexpr gpu_pixel_format k_targets[2] = {gpu_pixel_format::bgra8_unorm, gpu_pixel_format::rgba8_unorm};

// Only encode and what it calls touch this state, and lu_ov_metal_draw runs encode between
// lu_overlay_begin and lu_overlay_done. The objects are owned here and released through drop,
// except dev, which is only compared and passed on.
struct ov_state {
  gpu_device* dev;  // the device the library was built for
  gpu_library* lib;
  gpu_render_pipeline *shrink, *blur, *grow[2], *panel[2];
  gpu_sampler *nearest, *linear;
  gpu_texture *small_a, *small_b, *panel_tex;
  int64_t captured, uploaded;  // the counts last processed, -1 after a rebuild
  bool ready;                  // small_a holds a blurred background
  // Kept because the capture runs once per opening while encode needs these in every frame to find
  // the used part of small_a.
  int32_t factor, fw, fh;      // the background's plan
  int blur_step, blur_w[8];    // offsets in blur's block
  int blur_size;
};
ov_state s_ov;

// The panel update count in the panel texture, for the shots; their lock
// guards the last shot's count and the file counter.
std::atomic<int64_t> s_drawn_panel{-1};
std::mutex s_shot_lock;
// Starts equal to s_drawn_panel, so no shot is taken before a panel has been uploaded.
int64_t s_shot_panel = -1;
int s_shot_next;

template <typename T>
void drop(T*& o) {
  if (o) gpu_release(o);
  o = nullptr;
}

void drop_all() {
  drop(s_ov.shrink);
  drop(s_ov.blur);
  for (int i = 0; i < 2; i++) {
    drop(s_ov.grow[i]);
    drop(s_ov.panel[i]);
  }
  drop(s_ov.nearest);
  drop(s_ov.linear);
  drop(s_ov.small_a);
  drop(s_ov.small_b);
  drop(s_ov.panel_tex);
  drop(s_ov.lib);
  s_ov.ready = false;
}

gpu_render_pipeline* make_pipeline(const char* fn, gpu_pixel_format format, bool blend) {
  gpu_function* v = gpu_library_new_function(s_ov.lib, "ovs");
  gpu_function* f = gpu_library_new_function(s_ov.lib, fn);
  gpu_render_pipeline* p = nullptr;
  std::string err = "no such function";
  if (v && f) {
    gpu_render_pipeline_desc d;
    d.vertex_function = v;
    d.fragment_function = f;
    d.color.format = format;
    // Straight alpha: a panel texel of alpha 0.25 adds a quarter of its colour to three quarters
    // of what grow drew. The grow pass needs no blending as it replaces the cleared target.
    if (blend) {
      d.color.blending = true;
      d.color.source_rgb = gpu_blend_factor::source_alpha;
      d.color.destination_rgb = gpu_blend_factor::one_minus_source_alpha;
      d.color.source_alpha = gpu_blend_factor::source_alpha;
      d.color.destination_alpha = gpu_blend_factor::one_minus_source_alpha;
    }
    p = gpu_device_new_render_pipeline(s_ov.dev, d, &err);
  }
  if (!p) fprintf(stderr, "ov_metal: %s: %s\n", fn, err.c_str());
  if (v) gpu_release(v);
  if (f) gpu_release(f);
  return p;
}

// The library, the six pipelines and the samplers for dev. The attempt is
// made once per device: a failure is logged once, not every frame.
void build(gpu_device* dev) {
  drop_all();
  // Recorded before anything can fail, so encode does not come back here for the same device;
  // complete then turns each frame down.
  s_ov.dev = dev;
  s_ov.captured = s_ov.uploaded = -1;
  s_drawn_panel.store(-1);
  std::string err;
  if (!(s_ov.lib = gpu_device_new_library(dev, k_ov_source, &err))) {
    fprintf(stderr, "ov_metal: %s\n", err.c_str());
    return;
  }
  s_ov.shrink = make_pipeline("shrink", gpu_pixel_format::rgba16_float, false);
  s_ov.blur = make_pipeline("blur", gpu_pixel_format::rgba16_float, false);
  for (int i = 0; i < 2; i++) {
    s_ov.grow[i] = make_pipeline("grow", k_targets[i], false);
    s_ov.panel[i] = make_pipeline("panel", k_targets[i], true);
  }
  if (s_ov.blur) {
    // Sizes and offsets are asked from the pipeline instead of assumed. The checks allow 8 bytes
    // for the step and 4 for each weight, so the copies in capture stay inside the block.
    s_ov.blur_size = gpu_render_pipeline_buffer_size(s_ov.blur, gpu_stage::fragment, 0);
    s_ov.blur_step = gpu_render_pipeline_member_offset(s_ov.blur, gpu_stage::fragment, 0, "c.step");
    bool fits = s_ov.blur_size <= 1024 && s_ov.blur_step >= 0 && s_ov.blur_step + 8 <= s_ov.blur_size;
    for (int k = 0; k < 8; k++) {
      const std::string name = "c.w[" + std::to_string(k) + "]";
      s_ov.blur_w[k] = gpu_render_pipeline_member_offset(s_ov.blur, gpu_stage::fragment, 0, name.c_str());
      fits = fits && s_ov.blur_w[k] >= 0 && s_ov.blur_w[k] + 4 <= s_ov.blur_size;
    }
    if (!fits) {
      fprintf(stderr, "ov_metal: blur: its constants' layout is not the expected one\n");
      // Without blur complete is false, so the overlay is not drawn on this device at all.
      drop(s_ov.blur);
    }
  }
  gpu_sampler_desc sd;
  s_ov.nearest = gpu_device_new_sampler(dev, sd);
  sd.min_filter = sd.mag_filter = gpu_filter::linear;
  s_ov.linear = gpu_device_new_sampler(dev, sd);
}

bool complete() {
  if (!s_ov.lib || !s_ov.shrink || !s_ov.blur || !s_ov.nearest || !s_ov.linear) return false;
  for (int i = 0; i < 2; i++)
    if (!s_ov.grow[i] || !s_ov.panel[i]) return false;
  return true;
}

// A texture of the size, made again when the old one differs.
bool sized(gpu_texture*& t, uint32_t w, uint32_t h, gpu_pixel_format format, uint32_t usage,
           gpu_storage_mode storage) {
  // Only the size is compared: each texture is asked for with the same format, usage and storage
  // in each call. If making a new one fails, t is left null and the next call tries again.
  if (t && gpu_texture_width(t) == w && gpu_texture_height(t) == h) return true;
  drop(t);
  gpu_texture_desc d;
  d.format = format;
  d.width = w;
  d.height = h;
  d.usage = usage;
  d.storage = storage;
  t = gpu_device_new_texture(s_ov.dev, d);
  return t != nullptr;
}

// Matches vbuf0 in the shader, two vec4 of 32 bytes together, and is sent as raw bytes. Both
// arrays run left, top, right, bottom.
struct quad_rect {
  float pos[4], tex[4];
};

void draw_quad(gpu_render_encoder* e, const quad_rect& r) {
  gpu_render_set_vertex_bytes(e, &r, sizeof r, 0);
  gpu_render_draw_primitives(e, gpu_primitive::triangle_strip, 0, 4);
}

// One full-target pass from src into dest with the pipeline's constants.
bool offscreen(gpu_command_buffer* cb, gpu_texture* dest, gpu_render_pipeline* p, gpu_texture* src,
               gpu_sampler* s, const void* bytes, size_t length) {
  gpu_render_pass_desc pass;
  pass.color.texture = dest;
  // The old contents need no loading because the quad covers the whole target.
  pass.color.load = gpu_load_action::dont_care;
  pass.color.store = gpu_store_action::store;
  gpu_render_encoder* e = gpu_command_buffer_render_encoder(cb, pass);
  if (!e) return false;
  gpu_render_set_pipeline(e, p);
  gpu_render_set_fragment_texture(e, src, 0);
  if (s) gpu_render_set_fragment_sampler(e, s, 0);
  gpu_render_set_fragment_bytes(e, bytes, length, 0);
  draw_quad(e, {{-1, 1, 1, -1}, {0, 0, 1, 1}});
  gpu_render_end_encoding(e);
  return true;
}

// Shrinks the frame into small_a and blurs it there through small_b.
bool capture(gpu_command_buffer* cb, gpu_texture* frame, int32_t fw, int32_t fh, int32_t gamma) {
  if (!frame || fw <= 0 || fh <= 0) return false;
  // Texels outside the frame texture are never read.
  fw = std::min<int32_t>(fw, int32_t(std::min<uint32_t>(gpu_texture_width(frame), 16384)));
  fh = std::min<int32_t>(fh, int32_t(std::min<uint32_t>(gpu_texture_height(frame), 16384)));
  int32_t f, sw, sh;
  float sigma;
  lu_overlay_blur_plan(fw, fh, &f, &sw, &sh, &sigma);
  float w[7];
  lu_overlay_weights(w, sigma);
  const uint32_t usage = gpu_texture_usage_shader_read | gpu_texture_usage_render_target;
  if (!sized(s_ov.small_a, uint32_t(sw), uint32_t(sh), gpu_pixel_format::rgba16_float, usage,
             gpu_storage_mode::private_) ||
      !sized(s_ov.small_b, uint32_t(sw), uint32_t(sh), gpu_pixel_format::rgba16_float, usage,
             gpu_storage_mode::private_))
    return false;
  // The order must match the shader's Shrink: k, gamma, w, h.
  const int32_t shrink[4] = {f, gamma, fw, fh};
  if (!offscreen(cb, s_ov.small_a, s_ov.shrink, frame, nullptr, shrink, sizeof shrink)) return false;
  // blur's block as the pipeline lays it out (std140: each weight 16 bytes apart).
  std::vector<uint8_t> block(size_t(s_ov.blur_size), 0);
  // One texel along x, then one along y: a width of 160 gives 0.00625. Whole-texel steps land on
  // texel centres, so the nearest sampler is enough.
  const float step[2][2] = {{1.0f / float(sw), 0}, {0, 1.0f / float(sh)}};
  for (int k = 0; k < 8; k++) {
    const float v = k < 7 ? w[k] : 0.0f;
    memcpy(&block[size_t(s_ov.blur_w[k])], &v, 4);
  }
  // The first pass blurs across from small_a into small_b, the second down and back, because a
  // pass cannot read the texture it draws to. The result ends in small_a, where encode looks for
  // it.
  for (int pass = 0; pass < 2; pass++) {
    memcpy(&block[size_t(s_ov.blur_step)], step[pass], sizeof step[pass]);
    gpu_texture* src = pass ? s_ov.small_b : s_ov.small_a;
    gpu_texture* dest = pass ? s_ov.small_a : s_ov.small_b;
    if (!offscreen(cb, dest, s_ov.blur, src, s_ov.nearest, block.data(), block.size())) return false;
  }
  s_ov.factor = f;
  s_ov.fw = fw;
  s_ov.fh = fh;
  return true;
}

bool upload(const lu_overlay_rec* r) {
  if (!sized(s_ov.panel_tex, uint32_t(r->width), uint32_t(r->height), gpu_pixel_format::rgba8_unorm,
             gpu_texture_usage_shader_read, gpu_storage_mode::shared))
    return false;
  gpu_texture_replace_region(s_ov.panel_tex, {0, 0, uint32_t(r->width), uint32_t(r->height)}, r->pixels,
                             size_t(r->width) * 4);
  return true;
}

// A rectangle in target pixels as clip-space left, top, right, bottom.
void clip_rect(float* out, float x, float y, float w, float h, float W, float H) {
  // Clip space runs from -1 to 1 with y upwards, pixels from 0 with y downwards. On a 1280 by 720
  // target x 320 and w 640 give -0.5 and 0.5, and y 0 gives 1.
  out[0] = 2 * x / W - 1;
  out[1] = 1 - 2 * y / H;
  out[2] = 2 * (x + w) / W - 1;
  out[3] = 1 - 2 * (y + h) / H;
}

bool encode(gpu_device* dev, gpu_command_buffer* cb, gpu_texture* dest, gpu_texture* frame, int32_t fw, int32_t fh,
            int32_t gamma, int32_t x, int32_t y, int32_t w, int32_t h, const lu_overlay_rec* r) {
  if (dev != s_ov.dev) build(dev);
  if (!complete() || !cb || !dest) return false;
  const gpu_pixel_format format = gpu_texture_pixel_format(dest);
  const int t = format == k_targets[0] ? 0 : format == k_targets[1] ? 1 : -1;
  if (t < 0) return false;
  if (s_ov.captured != int64_t(r->captures)) {
    // Stored before the attempt, so a failed capture is not repeated until captures changes; until
    // then the panel is drawn over plain black. The capture opens passes of its own, hence its
    // place ahead of the pass for dest.
    s_ov.captured = r->captures;
    s_ov.ready = capture(cb, frame, fw, fh, gamma);
  }
  // The count moves only after a successful upload, so a failure is tried again in the next frame.
  // A record without pixels leaves the panel texture as it was.
  if (r->pixels && r->width > 0 && r->height > 0 && s_ov.uploaded != int64_t(r->updates) && upload(r)) {
    s_ov.uploaded = r->updates;
    s_drawn_panel.store(r->updates);
  }
  gpu_render_pass_desc pass;
  pass.color.texture = dest;
  pass.color.load = gpu_load_action::clear;
  pass.color.store = gpu_store_action::store;
  pass.color.clear_color = {0, 0, 0, 1};
  gpu_render_encoder* e = gpu_command_buffer_render_encoder(cb, pass);
  if (!e) return false;
  const float W = float(gpu_texture_width(dest)), H = float(gpu_texture_height(dest));
  if (s_ov.ready) {
    quad_rect q;
    clip_rect(q.pos, float(x), float(y), float(w), float(h), W, H);
    const float f = float(s_ov.factor);
    q.tex[0] = q.tex[1] = 0;
    // The blocks at the right and bottom edges can be partly empty, so the quad stops at the
    // frame's true edge: 642 pixels at factor 4 in a texture 161 wide end at 642 / 644, about
    // 0.997.
    q.tex[2] = float(s_ov.fw) / (f * float(gpu_texture_width(s_ov.small_a)));
    q.tex[3] = float(s_ov.fh) / (f * float(gpu_texture_height(s_ov.small_a)));
    const float dim = 0.55f;
    gpu_render_set_pipeline(e, s_ov.grow[t]);
    gpu_render_set_fragment_texture(e, s_ov.small_a, 0);
    gpu_render_set_fragment_sampler(e, s_ov.linear, 0);
    gpu_render_set_fragment_bytes(e, &dim, sizeof dim, 0);
    draw_quad(e, q);
  }
  if (s_ov.panel_tex) {
    const float pw = float(gpu_texture_width(s_ov.panel_tex)), ph = float(gpu_texture_height(s_ov.panel_tex));
    float px, py, pww, phh;
    lu_overlay_place(W, H, pw, ph, &px, &py, &pww, &phh);
    // A panel 400 wide shown at 800 is a whole multiple and takes the nearest sampler; at 600 it
    // takes the linear one. Both directions must be whole.
    const int32_t sharp = std::fmod(pww, pw) == 0 && std::fmod(phh, ph) == 0 ? 1 : 0;
    quad_rect q;
    clip_rect(q.pos, px, py, pww, phh, W, H);
    q.tex[0] = q.tex[1] = 0;
    q.tex[2] = q.tex[3] = 1;
    gpu_render_set_pipeline(e, s_ov.panel[t]);
    gpu_render_set_fragment_texture(e, s_ov.panel_tex, 0);
    gpu_render_set_fragment_sampler(e, sharp ? s_ov.nearest : s_ov.linear, 0);
    gpu_render_set_fragment_bytes(e, &sharp, sizeof sharp, 0);
    draw_quad(e, q);
  }
  gpu_render_end_encoding(e);
  return true;
}

}  // namespace

int32_t lu_ov_metal_draw(gpu_device* dev, gpu_command_buffer* cb, gpu_texture* dest, gpu_texture* frame,
                         int32_t frame_w, int32_t frame_h, int32_t gamma, int32_t x, int32_t y, int32_t w,
                         int32_t h) {
  const lu_overlay_rec* r = lu_overlay_begin();
  if (!r) return 0;
  const bool drawn = dev && encode(dev, cb, dest, frame, frame_w, frame_h, gamma, x, y, w, h, r);
  // Reached whether encode succeeded or not, so each non-null begin gets its done; r is not used
  // after it.
  lu_overlay_done();
  return drawn ? 1 : 0;
}

int32_t lu_ov_metal_shot(gpu_device*, gpu_texture* tex, const char* dir) {
  if (!tex || !dir) return 0;
  const gpu_pixel_format format = gpu_texture_pixel_format(tex);
  if (format != gpu_pixel_format::rgba8_unorm && format != gpu_pixel_format::bgra8_unorm) return 0;
  // The pixels are read straight from the texture by the CPU, which private storage does not
  // allow.
  if (gpu_texture_storage_mode(tex) != gpu_storage_mode::shared) return 0;
  std::lock_guard<std::mutex> g(s_shot_lock);
  const int64_t panel = s_drawn_panel.load();
  // One shot per panel upload: frames that show the same panel again are passed over.
  if (panel == s_shot_panel) return 0;
  const uint32_t w = gpu_texture_width(tex), h = gpu_texture_height(tex);
  // Caps the buffer at 16384 x 16384 x 4 bytes, 1 GiB, and keeps the casts to int32_t in range.
  if (w == 0 || h == 0 || w > 16384 || h > 16384) return 0;
  std::vector<uint8_t> px(size_t(w) * h * 4);
  gpu_texture_get_bytes(tex, px.data(), size_t(w) * 4, {0, 0, w, h});
  char path[4096];
  const int n = snprintf(path, sizeof path, "%s/pause_%03d.png", dir, s_shot_next);
  if (n < 0 || size_t(n) >= sizeof path) return 0;
  if (!vxr_png_write(path, px.data(), int32_t(w), int32_t(h), int32_t(w) * 4,
                     format == gpu_pixel_format::rgba8_unorm ? 0 : 1))
    return 0;
  // Advanced only once the file is written, so after a failure the next call tries the same panel
  // and number again.
  s_shot_panel = panel;
  s_shot_next++;
  fprintf(stderr, "lustra: pause shot %s\n", path);
  return 1;
}
