// The app as a whole in the phone shell, in a child of this process, headless
// at scale 1 in check mode: game A's own time attack (no hand-off to game B)
// from its menus by input script. Once game A drives, a finger goes down at
// 60 % of the screen and moves 150 points right: the touch pad steers fully
// with the accelerator, the screen holds game A's last picture in the game
// frame with black insets, and the wheel, pedal and pause button are shown.
// Later the pause script opens the app's menu over the race, and half a
// second after driving has dropped the screen is compared with the expected
// picture.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/lu_overlay.h"
#include "app/mux.h"
#include "host/host.h"
#include "phone/app.h"
#include "phone/compositor.h"
#include "phone/screen.h"
#include "phone/touch.h"
#include "platform/gpu/gpu.h"
#include "platform/png/png.h"
#include "tests/fixtures/png_read.h"
#include "tests/gamea/console/child.h"

namespace {

constexpr float kW = 926, kH = 428;  // LU_PHONE_SCREEN's default
constexpr int kFrames = 20000;  // the run ends once the picture is taken
constexpr const char* kPause = "900:01";  // well into the race

// Game A's menus to a time attack on the ring course, then the accelerator.
const char* const kScript =
    "10 A\n14 -\n200 DR\n204 -\n250 DR\n254 -\n300 A\n304 -\n360 A\n364 -\n420 START\n424 -\n480 A 40\n";

std::vector<uint8_t> last_picture(gpu_layer* l, uint32_t* w, uint32_t* h) {
  *w = *h = 0;
  gpu_texture* t = gpu_layer_last_picture(l);
  if (!t) return {};
  *w = gpu_texture_width(t);
  *h = gpu_texture_height(t);
  std::vector<uint8_t> px(size_t(*w) * *h * 4);
  gpu_texture_get_bytes(t, px.data(), size_t(*w) * 4, {0, 0, *w, *h});
  gpu_release(t);
  return px;
}

struct Watch {
  int ticks = 0, touched = -1, checked = -1, paused = -1;
  std::string pause_png;
};
Watch s_watch;

// The media clock: one display tick is 1/60 s, so the controls' fades do not
// depend on the machine's speed.
double media_now(void) { return s_watch.ticks / 60.0; }

void push_finger(uint32_t type, float x) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = 1;
  e.tfinger.x = x / kW;
  e.tfinger.y = 0.5f;
  SDL_PushEvent(&e);
}

// The screen against the game view's picture, in BGRA: every inset pixel
// black, and the game frame's middle (clear of the controls) the picture's,
// which must show something there.
bool screen_holds_game(void) {
  uint32_t sw, sh, gw, gh;
  const std::vector<uint8_t> screen = last_picture(compositor_layer(), &sw, &sh);
  const std::vector<uint8_t> game = last_picture(static_cast<gpu_layer*>(Screen::layer), &gw, &gh);
  if (sw != uint32_t(kW) || sh != uint32_t(kH) || gw != 832 || gh != sh) return false;
  size_t lit = 0;
  for (uint32_t y = 0; y < sh; y++)
    for (uint32_t x = 0; x < sw; x++) {
      const uint8_t* s = &screen[(size_t(y) * sw + x) * 4];
      if (x < 47 || x >= 879) {
        if (s[0] | s[1] | s[2]) return false;
      } else if (x >= 260 && x < 420 && y >= 90) {
        if (memcmp(s, &game[(size_t(y) * gw + (x - 47)) * 4], 3) != 0) return false;
        lit += s[0] | s[1] | s[2] ? 1 : 0;
      }
    }
  return lit > 0;
}

void watch_tick(void*) {
  Watch& w = s_watch;
  w.ticks++;
  if (w.touched < 0) {
    if (lu_hlv_view_driving() != 1) return;
    w.touched = w.ticks;
    push_finger(SDL_FINGERDOWN, 0.6f * kW);
    return;
  }
  if (w.ticks == w.touched + 1) {
    push_finger(SDL_FINGERMOTION, 0.6f * kW + 150);
    return;
  }
  if (w.ticks == w.touched + 2) {
    host_pad p;
    host_pad_read(&p);
    const TouchViews& v = touch_views();
    printf("phone: pad x %.3f buttons %u\n", double(p.lx), unsigned(p.buttons));
    printf("phone: wheel %d at %.1f turned %.1f, pedal %d, pause button %d\n", v.wheel_shown,
           double(v.wheel_x - 0.6f * kW), double(v.wheel_deg), v.pedal_shown, v.pause_shown);
  }
  // The game presents between two reads now and then: a few ticks to match.
  if (w.checked < 0 && w.ticks >= w.touched + 2 && w.ticks < w.touched + 60 && screen_holds_game()) {
    w.checked = w.ticks;
    printf("phone: the screen holds the game's picture\n");
  }
  if (w.paused < 0 && lu_overlay_on() && lu_hlv_view_driving() == 0) w.paused = w.ticks;
  // Half a second on, the overlay and the controls' fades have settled.
  if (w.paused >= 0 && w.ticks == w.paused + 30) {
    uint32_t sw, sh;
    const std::vector<uint8_t> screen = last_picture(compositor_layer(), &sw, &sh);
    printf("phone: paused after the touch %d, shot %d\n", w.touched >= 0 && w.touched < w.paused,
           vxr_png_write(w.pause_png.c_str(), screen.data(), int32_t(sw), int32_t(sh), int32_t(sw) * 4, 1));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }
}

TEST(PhoneProgram, TouchSteersGameAsRaceAndThePauseMenuShowsOverIt) {
  temp_folder dir;
  const std::string disc = dir.path + "/disc", save = dir.path + "/save", script = dir.path + "/script.txt";
  ASSERT_TRUE(run_program({LU_ROMDATA_USA, "--time-attack", "--font", dir.path + "/romdata.bin"}, {}).exited(0));
  ASSERT_TRUE(run_program({PHONE_DEV_DISC, disc}, {}).exited(0));
  FILE* f = fopen(script.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs(kScript, f);
  fclose(f);
  s_watch.pause_png = dir.path + "/pause.png";

  const child_run run = run_child(
      [&] {
        for (const std::string& e : std::vector<std::string>
             {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HLV_CHECK=1", "HLV_FLAG_VX_RACES=0", "LU_LOG=1",
              "LU_PHONE_SCALE=1", "HLV_ROMDATA=" + dir.path + "/romdata.bin", "HLVP_ROMDATA=" + dir.path + "/none",
              "VX_RESDIR=" + dir.path, "XDG_DATA_HOME=" + save, std::string("LU_PAUSE_SCRIPT=") + kPause})
          putenv(strdup(e.c_str()));
        const std::string frames = std::to_string(kFrames);
        const char* argv[] = {"HalvaneLustra", "--frames", frames.c_str(), "--script", script.c_str(), nullptr};
        const PhoneHooks hooks{media_now, watch_tick, nullptr};
        printf("phone: run ended %d\n", phone_run(5, const_cast<char**>(argv), &hooks));
      },
      600);
  const std::string& out = run.out;
  ASSERT_TRUE(run.exited(0)) << out;
  EXPECT_NE(out.find("phone: pad x 1.000 buttons 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("phone: wheel 1 at 60.0 turned 120.0, pedal 1, pause button 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("phone: the screen holds the game's picture\n"), std::string::npos) << out;
  ASSERT_NE(out.find("phone: paused after the touch 1, shot 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("lustra: pause: open (menus)\n"), std::string::npos) << out;

  PngImage got, want;
  std::string why;
  ASSERT_TRUE(png_read(s_watch.pause_png, &got, &why)) << why;
  ASSERT_TRUE(png_read(std::string(HV_FIXTURES_DIR) + "/phone_pause_picture.png", &want, &why)) << why;
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  int worst = 0;
  const size_t apart = png_channels_apart(got, want, 4, &worst);
  if (apart > 80) {
    const std::string keep = ::testing::TempDir() + "phone_pause_picture.png";
    std::rename(s_watch.pause_png.c_str(), keep.c_str());
    ADD_FAILURE() << apart << " channels apart, worst " << worst << "; this run's picture: " << keep;
  }
}

}  // namespace
