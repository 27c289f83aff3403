// Any string from peers or the string library, measured and drawn at a few
// sizes and alignments: the printer reads only the string and its tables.
#include <cstdint>
#include <string>

#include "gameb/platform/datalift.h"
#include "gameb/race/race.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/dlprim.h"
#include "gameb/scene/text.h"
#include "tests/gameb/platform/dev_image.h"

using namespace VX_NS;

namespace {
VxGbiCmd g_list[65536];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool lifted = [] {
    vx_data_lift_run(dev_image().data());
    vx_dl_block_add(g_list, sizeof g_list);
    return true;
  }();
  (void)lifted;
  if (size > 4096) size = 4096;
  const std::string text(reinterpret_cast<const char*>(data), size);  // cut at the first zero byte
  for (int32_t size_px : {9, 20, 40}) {
    g_VxGfxPtr = g_list;
    g_aVxEntRecs[17] = size_px == 40;
    VxSetGlobal_ABB30(size_px);
    g_vxTextAlign = size_px % 3;
    VxFontMeasure(text.c_str(), size_px);
    VxTextDraw(text.c_str(), 320, 200);
  }
  return 0;
}
