// Game B display lists from model and track files: any bytes, placed at
// the start or against the end of a bounded block, must run to an end
// without reading or writing outside it. The first input byte chooses the
// placement and whether the address words of the list are offsets into the
// block (as the seeds write them) or raw handles. The draws are checked for
// their vertex counts and fed to the wide-screen grouping.
#include <algorithm>
#include <cstring>

#include "gameb/platform/datalift.h"
#include "gameb/render/render.h"
#include "tests/fuzz/gameb_dl/dl_seeds.h"
#include "tests/gameb/platform/dev_image.h"

using namespace VX_NS;

namespace {

alignas(16) uint8_t s_block[kDlFuzzBlock];

void box(const VxGlideVertex* v, int32_t n) {
  float x0 = v[0].x, y0 = v[0].y, x1 = v[0].x, y1 = v[0].y;
  for (int32_t i = 1; i < n; ++i)
    x0 = std::min(x0, v[i].x), x1 = std::max(x1, v[i].x), y0 = std::min(y0, v[i].y), y1 = std::max(y1, v[i].y);
  xf_2d(x0, y0, x1, y1);
}

void triangle(const VxGlideVertex* a, const VxGlideVertex* b, const VxGlideVertex* c) {
  const VxGlideVertex v[3] = {*a, *b, *c};
  box(v, 3);
}

void polygon(int32_t n, const VxGlideVertex* v) {
  if (n < 4 || n > VX_CLIP_MAX_OUT) __builtin_trap();
  box(v, n);
}

void clear(uint32_t, uint32_t, uint32_t) {}
int32_t flip() { return 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool once = [] {
    vx_data_lift_run(dev_image().data());
    vx_dl_clip_reset();
    g_vxDlDraw = {triangle, polygon, clear};
    VxGlFlipHook = flip;
    s_w = 640, s_h = 480, s_rw = 1920, s_rh = 1080;
    vx_flag_set(0, 1);
    DAT_118ed1a4 = DAT_118ed1a8 = 1.0f;
    return true;
  }();
  (void)once;
  const size_t n = std::min(size - 1, sizeof s_block) & ~size_t(7);
  const size_t at = (data[0] & 1) ? sizeof s_block - n : 0;
  memset(s_block, 0, sizeof s_block);
  memcpy(s_block + at, data + 1, n);
  vx_dl_block_add(s_block, sizeof s_block);
  if (data[0] & 2) dl_fuzz_offsets_to_handles(s_block + at, n, s_block, sizeof s_block);
  s_wide = 1;
  s_nel = 0;
  VxGbiCmd* list = reinterpret_cast<VxGbiCmd*>(s_block + at);
  g_VxGfxPtr = list + n / 8;
  VxFramePresent(list);
  xf_group();
  VxDlRebase(list, 0, 0x80000000u, 0x100);
  // Builders appending into the block's last commands end the list there.
  g_VxGfxPtr = reinterpret_cast<VxGbiCmd*>(s_block + sizeof s_block) - 3;
  VxDlBorderEmit(int32_t(data[0]) - 128, 10, 200, 100);
  VxDlRectCmdEmit(1, 2, data[0] & 4 ? -30 : 30, 40, 0);
  return 0;
}
