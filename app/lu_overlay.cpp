// The overlay's hand-over record between the pause menu and the renderers,
// its placement and its blur arithmetic.
#include "app/lu_overlay.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace {

// Passes the latest panel from the menu to a renderer under s_lock, and works out where the panel
// goes and how far the background is blurred. lu_overlay_show fills s_rec; a renderer reads it
// between lu_overlay_begin and lu_overlay_done and holds the lock for that whole span. s_on
// mirrors s_rec.on so that the state can be asked without the lock.
std::mutex s_lock;
lu_overlay_rec s_rec;
std::atomic<int32_t> s_on{0};
std::atomic<int> s_owner{0};

}  // namespace

int lu_overlay_on() { return s_on.load(); }
int lu_overlay_owner() { return s_owner.load(); }
void lu_overlay_owner_set(int owner) { s_owner.store(owner); }

void lu_overlay_show(const uint32_t* pixels, int32_t width, int32_t height) {
  std::lock_guard<std::mutex> g(s_lock);
  // Counts the change from off to on, so a redraw of a shown panel raises updates but not
  // captures.
  if (!s_rec.on) s_rec.captures++;
  s_rec.on = 1;
  s_rec.pixels = pixels;
  s_rec.width = pixels && width > 0 && height > 0 ? width : 0;
  s_rec.height = pixels && width > 0 && height > 0 ? height : 0;
  s_rec.updates++;
  s_on.store(1);
}

void lu_overlay_hide() {
  std::lock_guard<std::mutex> g(s_lock);
  s_rec.on = 0;
  s_on.store(0);
}

const lu_overlay_rec* lu_overlay_begin() {
  if (!s_on.load()) return nullptr;
  s_lock.lock();
  // Asked again under the lock, since a hide may have come in after the first test.
  if (s_rec.on) return &s_rec;
  s_lock.unlock();
  return nullptr;
}

void lu_overlay_done() { s_lock.unlock(); }

void lu_overlay_place(float W, float H, float pw, float ph, float* x, float* y, float* w, float* h) {
  float scale = 0.0f;
  if (pw > 0 && ph > 0 && W > 0 && H > 0) {
    const float mw = 0.92f * W, mh = 0.92f * H;
    if (mw < pw || mh < ph) {
      scale = std::fmin(mw / pw, mh / ph);
    } else {
      scale = 1.0f;
      while ((scale + 1) * pw <= mw && (scale + 1) * ph <= mh) scale += 1;
    }
  }
  const float ww = scale * pw, hh = scale * ph;
  *w = ww;
  *h = hh;
  *x = scale > 0 ? std::floor((W - ww) / 2) : 0.0f;
  *y = scale > 0 ? std::floor((H - hh) / 2) : 0.0f;
}

void lu_overlay_blur_plan(int32_t fw, int32_t fh, int32_t* factor, int32_t* small_w, int32_t* small_h, float* sigma) {
  if (fw < 1) fw = 1;
  if (fh < 1) fh = 1;
  const double s = double(fh) * 3.0 / 224.0;
  const int64_t d = int64_t(std::floor(s / 2));
  const int64_t f = d >= 2 ? d : 1;
  *factor = int32_t(f);
  *small_w = int32_t((int64_t(fw) + f - 1) / f);
  *small_h = int32_t((int64_t(fh) + f - 1) / f);
  // Shrinking by f and scaling back up blur too, by variances of about (f*f-1)/12 and f*f/6, so
  // these come off the wanted s*s. For fh 1120, s is 15, f is 7 and v is 212.8, which leaves a
  // sigma of about 2.08.
  double v = s * s - double(f * f - 1) / 12.0 - (d >= 2 ? double(f * f) / 6.0 : 0.0);
  if (v < 0.25) v = 0.25;
  *sigma = float(std::sqrt(v) / double(f));
}

void lu_overlay_weights(float weights[7], float sigma) {
  if (!(sigma > 0)) sigma = 1e-3f;
  double w[7], sum = 0;
  for (int k = 0; k < 7; k++) {
    w[k] = std::exp(-double(k * k) / (2.0 * double(sigma) * sigma));
    sum += k ? 2 * w[k] : w[k];
  }
  for (int k = 0; k < 7; k++) weights[k] = float(w[k] / sum);
}
