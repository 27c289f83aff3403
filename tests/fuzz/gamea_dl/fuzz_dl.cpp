// Display lists from game data: any bytes, placed well inside the console
// image or against its end, must run to an end without reading past it.
#include "gamea/console/hlv_addr.h"
#include "gamea/gpu/hlv_frame.h"
#include "gamea/gpu/gpu.h"

#include <algorithm>
#include <cstring>

using namespace HLV_NS;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  u32 n = u32(std::min(size - 1, size_t(0x10000)));
  u32 at = (data[0] & 1) ? HLV_RDRAM_SIZE - n : 0x100000;
  memcpy(hlv_rdram + at, data + 1, n);
  memset(s_seg, 0, sizeof s_seg);
  s_mvn = 0;
  s_kind = 0;
  run(0x80000000u | at);
  if (s_frame_open) {
    frame_end();
    s_frame_open = 0;
  }
  memset(hlv_rdram + at, 0, n);
  return 0;
}
