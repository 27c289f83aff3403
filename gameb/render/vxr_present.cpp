// Showing the frame: the fitted sharp blit into the drawable, screenshots,
// frame statistics, the pause overlay and frame-buffer writes.
#include "gameb/render/vxr_present.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/lu_overlay.h"
#include "gameb/render/vxr_internal.h"
#include "host/host.h"
#include "platform/png/png.h"

// Finishes each frame: the colour target is scaled into the window's drawable, the command buffer
// is committed, and the frame count goes up whether or not anything was shown. Presenting ends the
// open pass first, because the blit needs its own pass in the same command buffer; screenshots
// come after the commit, when there is work to wait for. Frame-buffer writes instead join the pass
// that is still open, so they land in order with the draws around them. The pause overlay uses a
// separate command buffer and leaves the frame count alone. Everything shares s_vxr.
VX_NS_BEGIN

namespace {

// Statistics: read once from VX_STATS; the shown count is bumped by the
// presented handler on the GPU layer's thread.
int s_stats = -1;
bool s_stats_started;
uint64_t s_stats_t0;
int64_t s_stats_f0;
int s_stats_shown0;
// Allocated and never deleted, so a handler that arrives while the process is exiting still finds
// a live counter.
std::atomic<int>& s_shown = *new std::atomic<int>(0);

gpu_texture* s_overlay;  // the off-screen overlay destination

void presented(void*, gpu_drawable*, double when) {
  // A time of zero or less is not counted as shown. Relaxed order is enough, as the count guards
  // no other data.
  if (when > 0) s_shown.fetch_add(1, std::memory_order_relaxed);
}

bool stats_on(void) {
  if (s_stats < 0) s_stats = getenv("VX_STATS") != nullptr;
  return s_stats != 0;
}

void stats_frame(void) {
  if (!stats_on()) return;
  const uint64_t now = host_ticks_ns();
  const int shown = s_shown.load(std::memory_order_relaxed);
  // The first call only sets the baseline. vxr_present() has already counted its frame by then, so
  // that frame is left out of the first report.
  if (!s_stats_started) {
    s_stats_started = true;
    s_stats_t0 = now;
    s_stats_f0 = s_vxr.frames;
    s_stats_shown0 = shown;
    return;
  }
  const double secs = double(now - s_stats_t0) / 1e9;
  if (secs < 1.0) return;
  fprintf(stderr, "vxr stats: %lu frames drawn, %d shown in %.3f s\n", (unsigned long)(s_vxr.frames - s_stats_f0),
          shown - s_stats_shown0, secs);
  // The window restarts at this report, so each line covers only the time since the one before, at
  // least one second.
  s_stats_t0 = now;
  s_stats_f0 = s_vxr.frames;
  s_stats_shown0 = shown;
}

gpu_layer* visible_layer(void) {
  if (s_vxr.offscreen || !host_window_visible()) return nullptr;
  return static_cast<gpu_layer*>(host_macos_metal_layer());
}

// Ends the frame's pass on the targets, opening it first so that even an
// empty frame clears them.
void end_targets_pass(void) {
  if (gpu_render_encoder* e = vxr_enc()) gpu_render_end_encoding(e);
  // An ended encoder takes no more commands; clearing the pointer makes the next vxr_enc() open a
  // new pass.
  s_vxr.enc = nullptr;
}

bool write_shot(const char* path) {
  return s_vxr.readback && vxr_png_write(path, s_vxr.readback, s_vxr.rw, s_vxr.rh, s_vxr.rw * 4, 1) == 1;
}

}  // namespace

// The colour target fitted and centred on dest with the sharp filter, in a
// pass of the frame's command buffer that clears dest to black.
void vxr_draw_fitted(gpu_texture* dest) {
  if (!s_vxr.cb || !dest) return;
  const float dw = float(gpu_texture_width(dest)), dh = float(gpu_texture_height(dest));
  const float tw = float(s_vxr.rw), th = float(s_vxr.rh);
  // The smaller ratio keeps the whole picture visible. An 800x600 target on a 1920x1200 drawable
  // gives min(2.4, 2) = 2, so cx = 1600/1920 = 0.833 and cy = 1: black bars of 160 pixels left and
  // right.
  const float s = std::min(dw / tw, dh / th);
  const float cx = s * tw / dw, cy = s * th / dh;
  gpu_render_pass_desc p;
  p.color.texture = dest;
  p.color.load = gpu_load_action::clear;
  p.color.store = gpu_store_action::store;
  p.color.clear_color = {0, 0, 0, 1};
  gpu_render_encoder* e = gpu_command_buffer_render_encoder(s_vxr.cb, p);
  if (!e) return;
  const float quad[6][4] = {{-cx, cy, 0, 0}, {cx, cy, 1, 0}, {-cx, -cy, 0, 1},
                            {cx, cy, 1, 0},  {cx, -cy, 1, 1}, {-cx, -cy, 0, 1}};
  gpu_render_set_fragment_texture(e, s_vxr.color, 0);
  gpu_render_set_fragment_sampler(e, s_vxr.linear, 0);
  vxr_quad(e, quad, s_vxr.blit_pipe[1]);
  gpu_render_end_encoding(e);
}

const uint8_t* vxr_read_back(void) {
  if (!s_vxr.color) return nullptr;
  const size_t bytes = size_t(s_vxr.rw) * size_t(s_vxr.rh) * 4;
  if (!s_vxr.readback && !(s_vxr.readback = static_cast<uint8_t*>(malloc(bytes)))) return nullptr;
  gpu_texture_get_bytes(s_vxr.color, s_vxr.readback, size_t(s_vxr.rw) * 4,
                        {0, 0, uint32_t(s_vxr.rw), uint32_t(s_vxr.rh)});
  return s_vxr.readback;
}

void vxr_present(void) {
  if (!s_vxr.color) return;
  gpu_layer* layer = visible_layer();
  // Must come before the blit. It also opens the frame if nothing was drawn, so there is a command
  // buffer to commit below.
  end_targets_pass();
  if (layer) {
    uint32_t fw = 0, fh = 0;
    host_macos_layer_fit(&fw, &fh);
    // Without a drawable the frame is still committed and counted, just not shown.
    if (gpu_drawable* d = gpu_layer_next_drawable(layer)) {
      vxr_draw_fitted(gpu_drawable_texture(d));
      if (stats_on()) gpu_drawable_add_presented_handler(d, presented, nullptr);
      gpu_command_buffer_present_drawable(s_vxr.cb, d);
      gpu_release(d);
    }
  }
  gpu_command_buffer_commit(s_vxr.cb);
  // The count has not gone up yet, so shot_frame is 1-based: 1 picks the first frame presented.
  // The wait has to follow the commit and precede the release.
  if (s_vxr.frames + 1 == s_vxr.shot_frame) {
    gpu_command_buffer_wait_until_completed(s_vxr.cb);
    if (vxr_read_back() && write_shot(s_vxr.shot_path))
      fprintf(stderr, "vxr: frame %ld -> %s\n", long(s_vxr.shot_frame), s_vxr.shot_path);
  }
  gpu_release(s_vxr.cb);
  s_vxr.cb = nullptr;
  s_vxr.frames++;
  stats_frame();
  if (layer) {
    uint32_t w = 0, h = 0;
    gpu_layer_drawable_size(layer, &w, &h);
    const int32_t dw = int32_t(std::max<uint32_t>(w, 1)), dh = int32_t(std::max<uint32_t>(h, 1));
    // Targets follow the drawable's size only here, after the frame is committed and any
    // screenshot read at the old size. The floor of 1 keeps a zero-sized layer from asking for
    // empty targets.
    if (dw != s_vxr.rw || dh != s_vxr.rh) vxr_targets(dw, dh);
  }
}

int64_t vxr_frames(void) { return s_vxr.frames; }

int32_t vxr_shot(const char* path) {
  if (!s_vxr.color || !path) return 0;
  // An empty command buffer serves as a fence: once it completes, work committed earlier on this
  // queue has completed too. Draws still being encoded for the current frame are not in the
  // picture.
  gpu_command_buffer* cb = gpu_command_queue_command_buffer(s_vxr.queue);
  gpu_command_buffer_commit(cb);
  gpu_command_buffer_wait_until_completed(cb);
  gpu_release(cb);
  return vxr_read_back() && write_shot(path) ? 1 : 0;
}

int32_t vxr_overlay_present(void) {
  if (!s_vxr.color) return 0;
  gpu_layer* layer = visible_layer();
  gpu_drawable* d = layer ? gpu_layer_next_drawable(layer) : nullptr;
  gpu_texture* dest = d ? gpu_drawable_texture(d) : nullptr;
  // With no drawable, the overlay goes to a texture of the target's size, kept between calls and
  // remade when that size changes.
  if (!dest) {
    if (s_overlay && (int32_t(gpu_texture_width(s_overlay)) != s_vxr.rw ||
                      int32_t(gpu_texture_height(s_overlay)) != s_vxr.rh)) {
      gpu_release(s_overlay);
      s_overlay = nullptr;
    }
    if (!s_overlay) {
      gpu_texture_desc td;
      td.format = gpu_pixel_format::bgra8_unorm;
      td.width = uint32_t(s_vxr.rw);
      td.height = uint32_t(s_vxr.rh);
      td.usage = gpu_texture_usage_shader_read | gpu_texture_usage_render_target;
      td.storage = gpu_storage_mode::shared;
      s_overlay = gpu_device_new_texture(s_vxr.dev, td);
    }
    if (!(dest = s_overlay)) return 0;
  }
  const float dw = float(gpu_texture_width(dest)), dh = float(gpu_texture_height(dest));
  const float s = std::min(dw / float(s_vxr.rw), dh / float(s_vxr.rh));
  const float w = s * float(s_vxr.rw), h = s * float(s_vxr.rh);
  gpu_command_buffer* cb = gpu_command_queue_command_buffer(s_vxr.queue);
  // The fit is passed in whole pixels from the corner: 800x600 on 1920x1200 gives offset 160, 0
  // and size 1600x1200. Off screen the scale is 1 and the offsets are 0.
  const int32_t drawn = lu_ov_metal_draw(s_vxr.dev, cb, dest, s_vxr.color, s_vxr.rw, s_vxr.rh, 0,
                                         int32_t(std::lround((dw - w) / 2)), int32_t(std::lround((dh - h) / 2)),
                                         int32_t(std::lround(w)), int32_t(std::lround(h)));
  if (d) {
    gpu_command_buffer_present_drawable(cb, d);
    gpu_release(d);
  }
  gpu_command_buffer_commit(cb);
  const char* dir = getenv("LU_PAUSE_SHOTS");
  // Only an off-screen overlay that really drew is saved, after waiting for the GPU to finish it.
  if (!d && drawn && dir) {
    gpu_command_buffer_wait_until_completed(cb);
    lu_ov_metal_shot(s_vxr.dev, dest, dir);
  }
  gpu_release(cb);
  return drawn;
}

// The first two arguments are ignored; the position comes from r alone.
void vxr_lfb_write(int32_t, int32_t, int32_t width, int32_t height, const uint8_t* pixels, int32_t stride,
                   VxrRect r) {
  if (width <= 0 || height <= 0 || !pixels || r.x0 >= r.x1 || r.y0 >= r.y1 || !s_vxr.color) return;
  if (stride < width * 2 || width > 16384 || height > 16384) return;
  uint8_t* bgra = static_cast<uint8_t*>(malloc(size_t(width) * size_t(height) * 4));
  if (!bgra) return;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels + size_t(y) * size_t(stride);
    uint8_t* out = bgra + size_t(y) * size_t(width) * 4;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t p = uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
      // Widens 5 or 6 bits to 8 by multiply and shift, mapping full scale to 255: 31 * 2156535 >>
      // 18 = 255, and 16 gives 131. The largest products still fit in 32 bits.
      out[4 * x + 0] = uint8_t(((p & 31) * 2156535u) >> 18);
      out[4 * x + 1] = uint8_t((((p >> 5) & 63) * 4244475u) >> 20);
      out[4 * x + 2] = uint8_t(((p >> 11) * 2156535u) >> 18);
      out[4 * x + 3] = 255;
    }
  }
  gpu_texture_desc td;
  td.format = gpu_pixel_format::bgra8_unorm;
  td.width = uint32_t(width);
  td.height = uint32_t(height);
  gpu_texture* t = gpu_device_new_texture(s_vxr.dev, td);
  if (t) gpu_texture_replace_region(t, {0, 0, td.width, td.height}, bgra, size_t(width) * 4);
  free(bgra);
  gpu_render_encoder* e = t ? vxr_enc() : nullptr;
  if (e) {
    // Target pixels become device coordinates with y flipped: on a 640-wide target x = 320 maps to
    // 0, and y = 0 maps to 1, the top edge.
    const float x0 = 2.0f * float(r.x0) / float(s_vxr.rw) - 1.0f, x1 = 2.0f * float(r.x1) / float(s_vxr.rw) - 1.0f;
    const float y0 = 1.0f - 2.0f * float(r.y0) / float(s_vxr.rh), y1 = 1.0f - 2.0f * float(r.y1) / float(s_vxr.rh);
    const float quad[6][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x0, y1, 0, 1},
                              {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
    // At one source pixel per target pixel, nearest sampling copies values unblended; any other
    // size takes the linear sampler and the second pipeline.
    const bool exact = r.x1 - r.x0 == width && r.y1 - r.y0 == height;
    gpu_render_set_depth_stencil_state(e, s_vxr.always[0]);
    // An earlier draw in this pass may have left a smaller scissor, which would cut the quad.
    gpu_render_set_scissor(e, {0, 0, uint32_t(s_vxr.rw), uint32_t(s_vxr.rh)});
    gpu_render_set_fragment_texture(e, t, 0);
    gpu_render_set_fragment_sampler(e, exact ? s_vxr.nearest : s_vxr.linear, 0);
    vxr_quad(e, quad, s_vxr.lfb_pipe[exact ? 0 : 1]);
  }
  if (t) gpu_release(t);
}

VX_NS_END
