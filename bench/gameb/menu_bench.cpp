// One menu frame of a 26-control screen with a 100-row list over a keyed
// 640 x 480 backdrop, through the set-mode state; the keyed blit alone; and
// in the app's build the widening of the art from 640 to 1040 pixels and
// the backdrop key taken before every full-screen backdrop blit.
#include <benchmark/benchmark.h>

#include "app/lu_menu.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/phase.h"
#include "gameb/frontend/surf.h"
#include "tests/fixtures/gameb_menu.h"

using namespace VX_NS;

namespace {

VxSurf* backdrop() {
  VxSurf* s = VxSurfNew(VX_MENU_ART_W, VX_MENU_ART_H);
  for (int32_t i = 0; i < VX_MENU_ART_W * VX_MENU_ART_H; ++i) s->pixels[i] = uint16_t(i % 7 ? i * 31 : 0x07E0);
  s->key = 0x07E0;
  return s;
}

void BM_MenuFrame(benchmark::State& state) {
  vxmenu::open();
  vxmenu::frame();  // builds the fixture screen
  VxUiPage* page = vxmenu::screen().root->pages[0];
  // The backdrop first, then rows up to 26 controls.
  g_img[7].surf = backdrop();
  g_aVxUiSprite[150] = {7, 0, {0, 0, VX_MENU_ART_W, VX_MENU_ART_H}, 1};
  VxUiCtl* back = vx_ctl_new();
  back->vtbl->Init(back, vxmenu::screen().root, VX_CTL_ON | VX_CTL_NOHIT, 2, 5, 0, 150, 0.0f, 0.0f);
  page->ctls[page->count] = page->ctls[0];
  page->ctls[0] = back;
  ++page->count;
  for (int32_t i = 0; page->count < 26; ++i) {
    VxUiCtl* c = vx_ctl_new();
    c->vtbl->Init(c, vxmenu::screen().root, VX_CTL_ON | VX_CTL_TEXT, 2, 5, 1, 3, 460.0f, float(20 + 17 * i));
    const VxRect r{460, 0, 630, 0};
    c->vtbl->ItemInit(c, "SETTING ROW", 0, 1, &r);
    c->idle = VxSub10047360;
    vx_page_add(page, c);
  }
  VxTextList* list = &vxmenu::screen().ctl[vxmenu::kList]->list;
  const VxRect lr{40, 300, 240, 376};
  while (list->count < 100) list->vtbl->Add(list, "SESSION NAME", 0, 1, &lr, 1);
  for (auto _ : state) vxmenu::frame();
  state.SetLabel("us per frame");
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

void BM_KeyedBlit(benchmark::State& state) {
  VxSurf* src = backdrop();
  VxSurf* dst = VxSurfNew(VX_MENU_ART_W, VX_MENU_ART_H);
  const VxRect all{0, 0, VX_MENU_ART_W, VX_MENU_ART_H};
  for (auto _ : state) {
    VxUiSprBlit(dst, 0, 0, src, &all, 1);
    benchmark::DoNotOptimize(dst->pixels[VX_MENU_ART_W + 1]);
  }
  state.counters["s_per_pixel"] = benchmark::Counter(double(VX_MENU_ART_W) * double(VX_MENU_ART_H),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
  VxSurfFree(src);
  VxSurfFree(dst);
}
BENCHMARK(BM_KeyedBlit)->Unit(benchmark::kMicrosecond);

void BM_Widen(benchmark::State& state) {
  VxSurf* src = backdrop();
  for (auto _ : state) VxSurfFree(widen(src, 1040));
  state.SetLabel("ms per call, 640 to 1040 x 480");
  VxSurfFree(src);
}
BENCHMARK(BM_Widen)->Unit(benchmark::kMillisecond);

void BM_BackdropKey(benchmark::State& state) {
  VxSurf* src = backdrop();
  for (auto _ : state) benchmark::DoNotOptimize(lu_menu_backdrop_key(src));
  state.SetLabel("us per frame, 640 x 480");
  VxSurfFree(src);
}
BENCHMARK(BM_BackdropKey)->Unit(benchmark::kMicrosecond);

}  // namespace
