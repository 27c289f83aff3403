// The three builds' entries and the hand-off's, as the app's core suites see
// them: each records its calls in g_builds, and the entry routines run what
// the test sets.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "app/lu_builds.h"
#include "host/host.h"

struct fake_builds_state {
  // hlv_main / hlvp_main / vx_main bodies (default: return 0 at once).
  std::function<int(int, char**)> hlv_main, hlvp_main, vx_main;
  std::vector<std::string> hlvp_argv;  // what hlvp_main was given
  std::atomic<int> hlvp_mains{0}, vx_mains{0};
  std::vector<int> boot_to_menu;
  hlv_other_engine_fn hlv_other = nullptr, hlvp_other = nullptr;
  hlv_race_engine_fn hlv_race = nullptr, hlvp_race = nullptr;
  hlv_menus_engine_fn hlv_menus = nullptr, hlvp_menus = nullptr;
  int flag[2][2] = {{1, 1}, {1, 1}};  // [USA, PAL/Japan][flag]
  int vx_flag[2] = {0, 0};
  int mute[2] = {-1, -1};
  float vx_gain = -1.0f, vx_fx_gain = -1.0f, vx_volume = 1.0f;
  int vx_quiet = -1;
  std::vector<std::string> calls;  // touch forwarding: "hlv_touch_tap" ...
  // the hand-off
  std::atomic<int> serves{0}, gone{0};
  std::function<int32_t(const race_request*, race_result*)> race_run;
  std::atomic<int> front_in_run{-1};
  std::vector<std::pair<float, float>> clicks;
  // game A's fonts, as hlv_font_get hands them out (null texels: none)
  struct font {
    const void* texels = nullptr;
    int stride = 0, height = 0, gap = 0;
    const void *starts = nullptr, *charmap = nullptr, *shade = nullptr;
  } fonts[2];
  std::atomic<int> quits{0};
};
extern fake_builds_state g_builds;
