// Wide-screen widening of the game's cameras: the factors from the view's
// shape and the widened lens.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gamea/console/hlv_view.h"
#include "host/host.h"

HLV_BEGIN

namespace {

// A taller field of view for ky above 1, then the aspect widened by kx / ky.
void widen(f32* fovy, f32* aspect, f32 kx, f32 ky) {
  if (kx <= 1 && ky <= 1) return;
  if (ky > 1) {
    const double half = *fovy * (M_PI / 360.0);
    *fovy = f32(2.0 * std::atan(std::tan(half) * ky) * (180.0 / M_PI));
  }
  *aspect = *aspect * kx / ky;
}

}  // namespace

void hlv_view_scale(f32* kx, f32* ky) {
  *kx = *ky = 1;
  if (!HLV_ENTRY(flag)(0)) return;
  uint32_t w = 0, h = 0;
  host_window_pixels(&w, &h);
  if (!w || !h) {
    const char* env = std::getenv("HLV_WINDOW");
    int ew, eh;
    if (!env || std::sscanf(env, "%dx%d", &ew, &eh) != 2 || ew <= 0 || eh <= 0) return;
    w = uint32_t(ew);
    h = uint32_t(eh);
  }
  const f32 view = f32(w) / f32(h);
  const f32 a = view / (4.0f / 3.0f);
  if (std::fabs(a - 1) < 0.004f) return;
  *kx = a > 1 ? a : 1;
  const f32 b = (4.0f / 3.0f) / view;
  *ky = b > 1 ? b : 1;
}

void hlv_view_lens(f32* fovy, f32* aspect, s32 keep, s32) {
  hlv_race_kx = hlv_race_ky = 1;
  if (hlv_race_view) hlv_view_scale(&hlv_race_kx, &hlv_race_ky);
  if (!keep) widen(fovy, aspect, hlv_race_kx, hlv_race_ky);
}

void hlv_view_wedge(f32* width, f32* height, s32 keep) {
  if (!hlv_race_view || keep) return;
  f32 kx, ky;
  hlv_view_scale(&kx, &ky);
  *width *= kx;
  *height *= ky;
}

void hlv_view_menu_lens(f32* fovy, f32* aspect) {
  if (hlv_race_view) return;
  hlv_view_scale(&hlv_menu_kx, &hlv_menu_ky);
  widen(fovy, aspect, hlv_menu_kx, hlv_menu_ky);
}

HLV_END
