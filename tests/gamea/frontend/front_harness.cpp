#include "tests/gamea/frontend/front_harness.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_os.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_script.h"
#include "gamea/console/hlv_trace.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_reset.h"

#define D_8028ADF8 HLV_GLOBAL(HLV_NS::u64, 0x8028ADF8, 0x8028ADF8)  // game clock, console counts
#define D_8028AB10 HLV_GLOBAL(HLV_NS::s32, 0x8028AB10, 0x8028AB10)  // fixed-step clock

namespace HLV_NS {

namespace {

std::string s_notes;
std::function<void()> s_body;
u8 s_idle[64], s_main[64];
u64 s_step = 0;  // extra counts per frame on top of the fixed step

void main_thread(void*) {
  VxSchedInit();
  VxEntAllReset();
  VxFadeSet(0);
  VxIfaceMemReset();
  D_8028AB10 = 1;
  s_body();
  hlv_trace_close();
  fputs(s_notes.c_str(), stdout);
  fflush(stdout);
  _exit(0);
}

void idle_thread(void*) {
  D_8028AAB0 = 320;
  D_8028AAB4 = 240;
  hlv_thread_new(s_main, 3, main_thread, nullptr, nullptr, 10);
  hlv_thread_start(s_main);
  hlv_thread_pri(nullptr, 0);
  hlv_thread_idle();
}

void boot() {
  hlv_os_init();
  hlv_thread_new(s_idle, 1, idle_thread, nullptr, nullptr, 10);
  hlv_thread_start(s_idle);
}

}  // namespace

void front_list(hlv_romdata_image& img, u32 list, const std::vector<front_row>& rows, u32* next) {
  for (size_t i = 0; i < rows.size(); i++) {
    const u32 row = *next, name = row + 20;
    img.be32(list + 4 * u32(i), row);
    img.be32(row, name);
    img.be32(row + 4, rows[i].flags);
    img.raw(name, rows[i].name.c_str(), rows[i].name.size() + 1);
    *next = (name + u32(rows[i].name.size()) + 4) & ~3u;
  }
  img.be32(list + 4 * u32(rows.size()), 0);
}

hlv_romdata_image front_image() {
  hlv_romdata_image img;
  u32 next = kFrontRows;
  front_list(img, VX_MAIN_LIST,
             {{"Season", 0}, {"Single Race", 0}, {"Time Attack", 0}, {"Practice", 0}, {"Paint Shop", 0},
              {"Data", 0}, {"Options", 0}},
             &next);
  front_list(img, VX_PLAYER_LIST, {{"One Player", 0}, {"Two Players", 0}}, &next);
  front_list(img, VX_COURSE_LIST, {{"Course A", 0}, {"Course B", 0}, {"x", 0}, {"x", 0}, {"x", 0}, {"x", 0}},
             &next);
  front_list(img, VX_WEATHER_LIST, {{"Clear", 0}, {"Rain", 0}, {"Fog", 0}}, &next);
  img.be32(0x8028AE04, 2);
  img.be32(0x8028B944, next);  // the first season's name
  img.raw(next, "First Season", 13);
  img.packed(HLV_MENU_TUNE, std::vector<u8>(64, 0));
  // The stick's press and release thresholds of the menu repeat.
  img.bef32(0x802AB414, 0.3f);
  img.bef32(0x802AB418, 0.5f);
  img.bef32(0x802AB41C, -0.3f);
  img.bef32(0x802AB420, -0.5f);
  // The menu and turntable display lists the screens call hold an end
  // command, as the real data's do.
  for (u32 dl : {u32(VX_MENU_RING_DL), u32(VX_MENU_MARKER_DL), 0x8028C368u, 0x8028C4F0u, 0x8028C5D8u})
    img.be32(dl, 0xB8000000u);
  return img;
}

void front_step_ms(f32 ms) {
  const u64 fixed = hlv_clock_rate * 33333333 / 1000000000;
  s_step = u64(f64(hlv_clock_rate) * f64(ms) / 1000.0) - fixed;
}

void front_note(const char* fmt, ...) {
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  s_notes += line;
  s_notes += '\n';
}

void front_frame(const std::function<void()>& mode) {
  D_8028ADF8 += s_step;
  mode();
}

void front_printed(const std::function<void()>& body) {
  const std::string path = "/tmp/front_trace_" + std::to_string(getpid());
  g_hlv.trace = path.c_str();
  body();
  hlv_trace_close();
  g_hlv.trace = nullptr;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(" text ");
    if (at != std::string::npos) front_note("%s", line.c_str() + at + 6);
  }
  unlink(path.c_str());
}

child_run front_run(const hlv_romdata_image& img, const std::string& script, const std::function<void()>& body,
                    const std::string& trace) {
  return run_child([&] {
    setenv("HLV_CHECK", "1", 1);
    static hlv_romdata_image copy = img;
    copy.install();
    hlv_addr_init();
    hlv_lift();
    char path[] = "/tmp/front_scriptXXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    std::ofstream(path) << script;
    hlv_script_load(path);
    unlink(path);
    g_hlv.headless = 1;
    g_hlv.frames = 100000;
    if (!trace.empty()) g_hlv.trace = trace.c_str();
    s_body = body;
    hlv_os_start(boot);
    hlv_os_wait();
  });
}

child_run front_intro_run(const std::string& script) {
  return front_run(front_image(), script, [] {
    front_step_ms(125);
    VxModeSet(VxIntroScreen);
    f32 out = -1;
    for (s32 f = 0; f < 400 && VxModeIs(VxIntroScreen); f++) {
      front_frame(VxModeRun);
      if (out < 0 && VxFadeIsOut()) out = D_80315E9C;
    }
    front_note("out at %.3f demo %d kind %d menu %d", out, VxModeIs(VxRaceTick), D_8026FF18, VxModeIs(VxMainMenu));
  });
}

}  // namespace HLV_NS
