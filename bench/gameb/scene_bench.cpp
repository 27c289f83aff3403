// Game B's scene list: the second pass's sub-list of one view with every
// tyre-mark ring of eight cars full (499 live entries per wheel), the marks
// quads rebuilt from the rings as on every frame; and one view's visible list
// and both passes over a track of 2,000 instances with the camera footprint
// at the cell table's capacity.
#include <benchmark/benchmark.h>

#include <cstring>

#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/scenedl.h"
#include "gameb/scene/spans.h"
#include "tests/gameb/scene/vis_fixture.h"

using namespace VX_NS;

VX_NS_BEGIN
void vx_prim_blocks(void);
VX_NS_END

namespace {

VxGbiCmd s_main[16384];

void BM_PassOneFullMarkRings(benchmark::State& state) {
  vx_dl_block_add(s_main, sizeof s_main);
  vx_prim_blocks();
  g_VxCtrlCfg.scene_detail = 1;
  g_vxMarkHalfW = 0.15f, g_vxMarkMergeSq = 0.25f;
  memset(g_VxSpanPending, 0, sizeof g_VxSpanPending);
  for (int c = 0; c < VX_MARK_CARS; ++c)
    for (int w = 0; w < 4; ++w) {
      for (int i = 0; i < VX_MARK_RING; ++i) {
        VxTyreMark& m = g_aVxTyreMarks[c][w][i];
        m = VxTyreMark{{float(i), float(c), 0}, {float(i), float(c) + 0.3f, 0}, VX_MARK_VALID | 1u};
      }
      g_aVxTyreMarkW[c][w] = 499, g_aVxTyreMarkO[c][w] = 0;
    }
  g_VxCarCount = 0;  // the rings drawn as they stand
  VxScreenView view{};
  view.car = -1;
  int64_t quads = 0;
  for (auto _ : state) {
    g_VxGfxPtr = s_main;
    VxViewBuffersRebase();
    const uint8_t* c0 = g_pVxVtxPtrC;
    VxSceneDlBuild(&view, 1, nullptr, g_aVxRaceCar);
    quads += (g_pVxVtxPtrC - c0) / 128;
    benchmark::DoNotOptimize(g_VxGfxPtr);
  }
  state.SetItemsProcessed(quads);
  g_VxCtrlCfg.scene_detail = 0;
}
BENCHMARK(BM_PassOneFullMarkRings);

// 2,000 instances, instance i in cells i - 1 and i + 1998 (its own list of
// one end command, every eighth set aside for the second pass); the camera
// in the middle of a footprint of 12 rows of 16 cells.
constexpr uint32_t k_lists = 0x350000;
constexpr int k_inst = 2000;

void view_track(VxScreenView* view) {
  vxt::VisTrack t;
  t.pos.resize(k_inst);
  for (int i = 0; i < k_inst; ++i) t.pos[i] = {float((i + 63) % 64 * 32 + 16), float((i + 4095) % 4096 / 64 * 32 + 16)};
  for (int c = 0; c < 4096; ++c) t.runs[c] = {uint16_t(1 + c % (k_inst - 1))};
  t.install();
  for (int i = 0; i < k_inst; ++i) {
    uint8_t* p = g_abVxTrkImage + vxt::VisTrack::kInst + 84 * i;
    const float one = 1.0f;
    for (int k : {0, 5, 10, 15}) memcpy(p + 4 * k, &one, 4);
    const uint32_t list = VxTrackFixture::handle(k_lists + 8 * uint32_t(i)), end = 0xB8000000u;
    const uint16_t flags = i % 8 == 0 ? 0x0008 : 0, stats[3] = {10, 40, 1};
    memcpy(p + 68, &list, 4);
    memcpy(p + 76, &flags, 2);
    memcpy(p + 78, stats, sizeof stats);
    memcpy(g_abVxTrkImage + k_lists + 8 * i, &end, 4);
  }
  vx_dl_block_add(s_main, sizeof s_main);
  vx_prim_blocks();
  vxt::cover(20, 31, 24, 39);
  vxt::camera_at(32 * 32.0f, 26 * 32.0f);
  g_VxCamDist = 128.0f;  // far band past 5 x 5
  g_vxRaceNDriver = 0, g_VxCarCount = 0;
  g_VxCtrlCfg.object_detail = 1, g_VxCtrlCfg.scene_detail = 0;
  *view = VxScreenView{};
  view->car = -1;
}

void BM_VisPrepare(benchmark::State& state) {
  VxScreenView view;
  view_track(&view);
  for (auto _ : state) {
    VxSceneVisPrepare(&view, nullptr, g_aVxRaceCar);
    benchmark::DoNotOptimize(g_VxVisSpanCount);
  }
  if (g_VxVisCellOverflow || g_VxVisSpanCount != 192) state.SkipWithError("the footprint did not list 192 instances");
  state.counters["instances"] = g_VxVisSpanCount;
}
BENCHMARK(BM_VisPrepare);

void BM_ViewBothPasses(benchmark::State& state) {
  VxScreenView view;
  view_track(&view);
  ptrdiff_t cmds = 0;
  for (auto _ : state) {
    g_VxGfxPtr = s_main;
    VxViewBuffersRebase();
    VxSceneDlBuild(&view, 0, nullptr, g_aVxRaceCar);
    VxSceneDlBuild(&view, 1, nullptr, g_aVxRaceCar);
    cmds = g_VxGfxPtr - s_main;
    benchmark::DoNotOptimize(g_VxGfxPtr);
  }
  int calls = 0;  // of instance lists, over both passes
  for (const VxGbiCmd* c = s_main; c < g_VxGfxPtr; ++c)
    calls += c->w0 == 0x06000000u && c->w1 - VxTrackFixture::handle(k_lists) < 8u * k_inst;
  if (g_VxVisSpanCount != 192 || calls != 192 || cmds >= ptrdiff_t(sizeof s_main / sizeof *s_main))
    state.SkipWithError("the view did not draw its 192 instances");
  state.counters["instances"] = g_VxVisSpanCount;
  state.counters["commands"] = double(cmds);
}
BENCHMARK(BM_ViewBothPasses);

}  // namespace
