// Display lists from game data: any bytes, placed well inside the console
// image or against its end (the rest of the image holding end commands),
// must run to an end without reading past it, whether the frame is drawn
// directly or recorded and placed for a wide
// screen; the trace fingerprint's walk must end too.
#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/gpu/hlv_frame.h"
#include "gamea/gpu/hlv_gfx.h"
#include "gamea/gpu/hlv_tween.h"
#include "gamea/gpu/gpu.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace HLV_NS;

namespace {

// Memory around the input holds end commands, so that a call or branch into
// it ends at once instead of walking empty memory to the command caps.
void fill_with_ends(u32 at, u32 n) {
  for (u32 i = at; i < at + n; ++i) hlv_rdram[i] = (i & 7) == 0 ? 0xB8 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool once = [] {
    setenv("HLV_WINDOW", "1920x1080", 1);  // a wide view: app frames are recorded and placed
    s_tween_on = 0;
    fill_with_ends(0, HLV_RDRAM_SIZE);
    return true;
  }();
  (void)once;
  u32 n = u32(std::min(size - 1, size_t(0x10000)));
  u32 at = (data[0] & 1) ? HLV_RDRAM_SIZE - n : 0x100000;
  hlv_app = (data[0] >> 1) & 1;
  memcpy(hlv_rdram + at, data + 1, n);
  char print[17];
  hlv_dl_print(0x80000000u | at, print);
  memset(s_seg, 0, sizeof s_seg);
  s_mvn = 0;
  s_kind = 0;
  run(0x80000000u | at);
  if (s_frame_open) {
    frame_end();
    s_frame_open = 0;
  }
  fill_with_ends(at, n);
  return 0;
}
