// The pause panel's software drawing: one redraw of the panel after a key
// (the menu moving down a row), and a line of text at sizes 20 and 40 on a
// 640 x 480 buffer, in microseconds per redraw or line. Then the overlay's
// renderer: one 1280 x 960 overlay frame from a 640 x 448 game frame, with
// the capture (shrink and both blurs: a new opening each frame) and without
// (the grow alone), the panel drawn over both, in milliseconds of wall time
// until the GPU finished.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "app/lu_input.h"
#include "app/lu_overlay.h"
#include "app/lu_ui.h"
#include "platform/gpu/gpu.h"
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

gpu_texture* ov_texture(gpu_device* dev, uint32_t w, uint32_t h) {
  gpu_texture_desc d;
  d.width = w;
  d.height = h;
  d.usage = gpu_texture_usage_shader_read | gpu_texture_usage_render_target;
  return gpu_device_new_texture(dev, d);
}

// state.range(0): 1 captures every frame, 0 grows the first capture.
void BM_OverlayFrame(benchmark::State& state) {
  gpu_device* dev = gpu_device_default();
  if (!dev) {
    state.SkipWithError("no GPU device");
    return;
  }
  gpu_command_queue* q = gpu_device_new_command_queue(dev, 0);
  gpu_texture* frame = ov_texture(dev, 640, 448);
  gpu_texture* dest = ov_texture(dev, 1280, 960);
  std::vector<uint8_t> px(640 * 448 * 4);
  for (size_t i = 0; i < px.size(); i++) px[i] = uint8_t(i * 7 % 251);
  gpu_texture_replace_region(frame, {0, 0, 640, 448}, px.data(), 640 * 4);
  std::vector<uint32_t> panel(640 * 480, 0xC8100804u);
  auto one = [&] {
    gpu_command_buffer* cb = gpu_command_queue_command_buffer(q);
    benchmark::DoNotOptimize(lu_ov_metal_draw(dev, cb, dest, frame, 640, 448, 0, 0, 32, 1280, 896));
    gpu_command_buffer_commit(cb);
    gpu_command_buffer_wait_until_completed(cb);
    gpu_release(cb);
  };
  lu_overlay_show(panel.data(), 640, 480);
  one();  // builds the shaders and uploads the panel
  const bool capture = state.range(0) != 0;
  for (auto _ : state) {
    if (capture) {
      lu_overlay_hide();
      lu_overlay_show(nullptr, 0, 0);  // a new opening, the panel kept
    }
    one();
  }
  lu_overlay_hide();
  gpu_release(dest);
  gpu_release(frame);
  gpu_release(q);
}
BENCHMARK(BM_OverlayFrame)->ArgName("capture")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
