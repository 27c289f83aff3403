// Split screen: the second view kept per snapshot slot and handed to the
// frame drawing with the first, each player's HUD box marked in the display
// list and switched on by the interpreter, and the app's frame counter.
#include <cstdio>

#include "app/lu_option.h"
#include "app/vx_hooks.h"
#include "gameb/platform/kernel.h"
#include "gameb/render/gbi.h"
#include "gameb/render/wide.h"
#include "gameb/scene/dlprim.h"
#include "gameb/scene/frame.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/text.h"

VX_NS_BEGIN

namespace {

enum : int32_t { kSlots = 8 };
enum : uint32_t { kMarkCmd = 0xBC000008u, kMarkTag = 0x48550000u };

VxScreenView s_second[kSlots];
bool s_saved[kSlots];
VxScreenView s_pair[2];

struct Box {
  int32_t x, y, w, h;
};
Box s_box[2];

// The frame counter: window start (ms), frames in it, last rate (-1: none yet).
bool s_fps_started;
uint32_t s_fps_start;
int32_t s_fps_frames;
int32_t s_fps_rate = -1;

}  // namespace

void vx_split_save(int32_t slot) {
  if (slot < 0 || slot >= kSlots) return;
  s_second[slot] = g_aVxView[1];
  s_saved[slot] = true;
}

VxScreenView* vx_split_views(int32_t slot, VxScreenView* view0) {
  if (slot < 0 || slot >= kSlots || g_vxMode0AA8B4 <= 1 || !view0) return view0;
  s_pair[0] = *view0;
  s_pair[1] = s_saved[slot] ? s_second[slot] : g_aVxView[1];
  return s_pair;
}

void vx_hud_view_mark(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h) {
  uint32_t n = 0;
  if (index == 0 || index == 1) {
    s_box[index] = Box{x, y, w, h};
    n = uint32_t(index) + 1;
  }
  vx_dl_emit(kMarkCmd, kMarkTag | n);
}

void vx_dl_marker(uint32_t value) {
  if ((value & 0xFFFF0000u) != kMarkTag) return;
  const uint32_t n = value & 0xFFFFu;
  if (n == 1 || n == 2) {
    const Box& b = s_box[n - 1];
    plat_hud_view(1, b.x, b.y, b.w, b.h);
  } else {
    plat_hud_view(0, 0, 0, 0, 0);
  }
}

void lu_fps_frame(int32_t x, int32_t y) {
  const uint32_t now = plat_time_ms();
  if (!s_fps_started) {
    s_fps_started = true;
    s_fps_start = now;
    s_fps_frames = 0;
  }
  ++s_fps_frames;
  const uint32_t elapsed = now - s_fps_start;
  if (elapsed >= 1000) {
    s_fps_rate = int32_t((uint64_t(s_fps_frames) * 1000 + elapsed / 2) / elapsed);
    s_fps_start = now;
    s_fps_frames = 0;
  }
  if (!lu_option(2) || s_fps_rate < 0) return;
  char text[32];
  snprintf(text, sizeof text, "%%ry%d FPS", s_fps_rate);
  VxSet_10019270();
  VxTextFlag358Clear();
  VxSetGlobal_ABB30(20);
  VxTextDraw(text, x, y - 8);
}

VX_NS_END
