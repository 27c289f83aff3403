// The frame core's per-frame cost: a frame begin and a frame end without the
// retrace waits (each frame takes the first frame's path), and the emitter's
// cost per command with its bound check.
#include "gamea/console/hlv_boot.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_frame.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace HLV_NS;

namespace {

void screen() {
  D_8028AAB0 = 320;
  D_8028AAB4 = 240;
  D_8028A848[0] = D_80272D68;
  D_8031AA28[0] = HLV_FB0;
  D_8031AA28[1] = HLV_FB1;
  for (u32 i = 0; i < 6; ++i) memcpy(hlv_rdram + 0x28A900 + 40 * i, "\xB8\0\0\0\0\0\0\0", 8);
}

void BM_FrameBeginEnd(benchmark::State& state) {
  screen();
  for (auto _ : state) {
    D_8028AB80 = 0;  // skip the waits
    VxFrameBegin(s32(state.range(0)));
    VxFrameEnd();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameBeginEnd)->Arg(0)->Arg(1);

// 5,000 commands a frame, the room checked at each.
void BM_Emit(benchmark::State& state) {
  screen();
  u32 v = 0;
  for (auto _ : state) {
    VxFrameBegin(0);
    for (s32 i = 0; i < 5000; ++i) VxEmit(0xFA000000u, v++);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_Emit);

}  // namespace
