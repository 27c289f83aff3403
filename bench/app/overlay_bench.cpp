// The pause panel's software drawing: one redraw of the panel after a key
// (the menu moving down a row), and a line of text at sizes 20 and 40 on a
// 640 x 480 buffer, in microseconds per redraw or line. The overlay's
// capture and grow are not measured: their renderer is not built yet.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "app/lu_input.h"
#include "app/lu_overlay.h"
#include "app/lu_ui.h"
#include "tests/app/fake_builds.h"
#include "tests/app/fake_phone.h"
#include "tests/fixtures/app_font.h"

namespace {

void use_fonts() {
  static app_font small(0), large(1);
  int k = 0;
  for (app_font* f : {&small, &large})
    g_builds.fonts[k++] = {f->texels.data(), f->stride, f->height, f->gap, f->starts.data(), f->charmap.data(),
                           f->shade.data()};
}

void BM_PanelRedraw(benchmark::State& state) {
  use_fonts();
  char dir[] = "/tmp/lu_bench_XXXXXX";  // the options' folder: read, never written here
  if (mkdtemp(dir)) g_phone.save_dir = dir;
  g_phone.pad = {};
  g_phone.pad.buttons = HOST_PAD_MENU;
  lu_pause_poll(0);
  g_phone.pad.buttons = 0;
  for (auto _ : state) {
    host_event e{};
    e.type = HOST_EV_KEY, e.scan = 208, e.down = 1;  // down a row: the panel is drawn again
    lu_pause_event(&e);
    benchmark::DoNotOptimize(lu_pause_frame());
  }
  rmdir(dir);
}
BENCHMARK(BM_PanelRedraw)->Unit(benchmark::kMicrosecond);

void BM_Text(benchmark::State& state) {
  use_fonts();
  std::vector<uint32_t> px(640 * 480, 0xC8100804u);
  lu_ui_image im{px.data(), 640, 480};
  const int32_t size = int32_t(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ui_text(&im, 320, 240, size, UI_CENTRE, UI_INK_MENU, "Really quit the race?"));
  }
}
BENCHMARK(BM_Text)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace
