// The screen's composition: read back the game view's last picture, lay it
// at the game frame on black, draw the touch controls over it on the CPU and
// show the result in the window's layer, scaled to the window's pixels when
// they differ from the screen's.
#include "phone/compositor.h"

#include <cstring>
#include <vector>

#include "phone/app.h"
#include "phone/screen.h"
#include "phone/touch_look.h"

namespace {

gpu_layer* s_out;
gpu_command_queue* s_queue;
std::vector<uint8_t> s_game, s_screen, s_shown;

}  // namespace

void compose_screen(uint8_t* rgba, int32_t sw, int32_t sh, const uint8_t* bgra, int32_t gw, int32_t gh, int32_t gx,
                    int32_t gy) {
  if (!rgba || sw <= 0 || sh <= 0) return;
  for (size_t i = 0, n = size_t(sw) * size_t(sh); i < n; i++) {
    uint8_t* p = rgba + 4 * i;
    p[0] = p[1] = p[2] = 0;
    p[3] = 255;
  }
  if (!bgra || gw <= 0 || gh <= 0) return;
  const int64_t x0 = gx < 0 ? 0 : gx, y0 = gy < 0 ? 0 : gy;
  const int64_t x1 = int64_t(gx) + gw < sw ? int64_t(gx) + gw : sw;
  const int64_t y1 = int64_t(gy) + gh < sh ? int64_t(gy) + gh : sh;
  for (int64_t y = y0; y < y1; y++) {
    const uint8_t* src = bgra + (size_t(y - gy) * size_t(gw) + size_t(x0 - gx)) * 4;
    uint8_t* dst = rgba + (size_t(y) * size_t(sw) + size_t(x0)) * 4;
    for (int64_t x = x0; x < x1; x++, src += 4, dst += 4) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = 255;
    }
  }
}

void compositor_open(gpu_layer* out) {
  s_out = out;
  if (!s_queue)
    if (gpu_device* dev = gpu_device_default()) s_queue = gpu_device_new_command_queue(dev, 0);
}

gpu_layer* compositor_layer(void) { return s_out; }

void compositor_tick(double now) {
  if (!s_out || !s_queue) return;
  const PhoneLayout& lay = phone_current_layout();
  const int32_t sw = lay.screen_w, sh = lay.screen_h;
  if (sw <= 0 || sh <= 0) return;
  int32_t gw = 0, gh = 0;
  if (gpu_texture* t = gpu_layer_last_picture(static_cast<gpu_layer*>(Screen::layer))) {
    gw = int32_t(gpu_texture_width(t));
    gh = int32_t(gpu_texture_height(t));
    s_game.resize(size_t(gw) * size_t(gh) * 4);
    gpu_texture_get_bytes(t, s_game.data(), size_t(gw) * 4, {0, 0, uint32_t(gw), uint32_t(gh)});
    gpu_release(t);
  }
  s_screen.resize(size_t(sw) * size_t(sh) * 4);
  // The game frame in pixels: the drawable starts at the rounded left inset.
  const int32_t gx = int32_t(lay.game.x * lay.scale + 0.5f);
  compose_screen(s_screen.data(), sw, sh, gw ? s_game.data() : nullptr, gw, gh, gx, 0);
  touch_look_draw(s_screen.data(), sw, sh, lay.scale, touch_views(), now);

  gpu_drawable* d = gpu_layer_next_drawable(s_out);
  if (!d) return;
  gpu_texture* tex = gpu_drawable_texture(d);
  const uint32_t ow = gpu_texture_width(tex), oh = gpu_texture_height(tex);
  s_shown.resize(size_t(ow) * size_t(oh) * 4);
  // Nearest pixel of the screen for each of the layer's, red and blue swapped.
  for (uint32_t y = 0; y < oh; y++) {
    const size_t sy = size_t(uint64_t(y) * uint64_t(sh) / oh);
    uint8_t* dst = s_shown.data() + size_t(y) * ow * 4;
    for (uint32_t x = 0; x < ow; x++, dst += 4) {
      const size_t sx = size_t(uint64_t(x) * uint64_t(sw) / ow);
      const uint8_t* src = s_screen.data() + (sy * size_t(sw) + sx) * 4;
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = src[3];
    }
  }
  gpu_texture_replace_region(tex, {0, 0, ow, oh}, s_shown.data(), size_t(ow) * 4);
  gpu_command_buffer* cb = gpu_command_queue_command_buffer(s_queue);
  gpu_command_buffer_present_drawable(cb, d);
  gpu_command_buffer_commit(cb);
  gpu_release(cb);
  gpu_release(d);
}
