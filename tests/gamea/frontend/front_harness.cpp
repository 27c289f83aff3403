/*
 * Runs a test body inside the emulated console, in a child process of its own. A run installs the
 * data image, loads the input script if there is one and starts the console's threads; the idle
 * thread starts the main thread, which resets the engine and then calls the body. The body talks
 * back only through text: notes gather in one string, which is printed to stdout just before the
 * child exits. Pak, EEPROM and clock helpers keep their settings in statics that the main thread
 * and the frame helper read later.
 */
#include "tests/gamea/frontend/front_harness.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_os.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_pak.h"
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
std::string s_pak;     // the scratch pak file, "" when none
std::string s_eeprom;  // the EEPROM file, "" when none
// Handed over through a static because the thread entry gets no argument; it must be set before
// the console's threads start.
std::function<void()> s_body;
u8 s_idle[64], s_main[64];
// Unsigned, yet a step shorter than the fixed one still works: the difference wraps, and adding it
// to the 64-bit clock wraps back, which moves the clock down by that amount.
u64 s_step = 0;  // extra counts per frame on top of the fixed step

void main_thread(void*) {
  VxSchedInit();
  VxEntAllReset();
  VxFadeSet(0);
  VxIfaceMemReset();
  D_8028AB10 = 1;
  s_body();
  // Closed by hand because _exit below runs no destructors and flushes no stdio buffers; stdout
  // needs its own fflush for the same reason.
  hlv_trace_close();
  for (const std::string& f : {s_pak, s_eeprom})
    if (!f.empty())
      for (const char* suffix : {"", ".bad", ".tmp"}) unlink((f + suffix).c_str());
  // Notes come out only here, so a body that dies early leaves none of them in the child's output.
  fputs(s_notes.c_str(), stdout);
  fflush(stdout);
  _exit(0);
}

void idle_thread(void*) {
  D_8028AAB0 = 320;
  D_8028AAB4 = 240;
  hlv_thread_new(s_main, 3, main_thread, nullptr, nullptr, 10);
  hlv_thread_start(s_main);
  // Gives way to the main thread, which was created with the same 10 as this one.
  hlv_thread_pri(nullptr, 0);
  hlv_thread_idle();
}

void boot() {
  hlv_os_init();
  hlv_thread_new(s_idle, 1, idle_thread, nullptr, nullptr, 10);
  hlv_thread_start(s_idle);
}

}  // namespace

std::vector<u8> front_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
}

std::string front_pak(const std::vector<u8>& file) {
  s_pak = "/tmp/front_pak_" + std::to_string(getpid()) + ".bin";
  std::ofstream(s_pak, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  setenv("HLV_PAK_FILE", s_pak.c_str(), 1);
  const char* script = g_hlv.script;
  g_hlv.script = "front";  // a scripted run's pak: the file HLV_PAK_FILE names
  hlv_pak_init();
  g_hlv.script = script;
  hlv_pak_inserted = 1;
  return s_pak;
}

void front_eeprom(const std::string& path, const std::vector<u8>& image) {
  s_eeprom = path;
  // Removed first, so that an empty image means no file at all rather than one left from before.
  unlink(path.c_str());
  if (!image.empty())
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  setenv("HLV_EEPROM_FILE", path.c_str(), 1);
  const char* script = g_hlv.script;
  g_hlv.script = "front";  // a scripted run's EEPROM: the file HLV_EEPROM_FILE names
  hlv_eeprom_probe(nullptr);
  g_hlv.script = script;
}

void front_step_ms(f32 ms) {
  const u64 fixed = hlv_clock_rate * 33333333 / 1000000000;
  // With 125 ms the extra is 125 - 33.33 = 91.67 ms worth of counts.
  s_step = u64(f64(hlv_clock_rate) * f64(ms) / 1000.0) - fixed;
}

void front_note(const char* fmt, ...) {
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  // Cuts a note off at 511 characters.
  vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  s_notes += line;
  s_notes += '\n';
}

void front_frame(const std::function<void()>& mode) {
  // The clock moves before the mode runs, so the mode already sees the longer step.
  D_8028ADF8 += s_step;
  mode();
}

void front_printed(const std::function<void()>& body) {
  // The trace opens again only under a path pointer it has not closed: each
  // call's path is kept, at an address of its own.
  static std::deque<std::string> paths;
  // A deque leaves its elements in place as it grows, so earlier path pointers stay valid.
  paths.push_back("/tmp/front_trace_" + std::to_string(getpid()) + "_" + std::to_string(paths.size()));
  const std::string& path = paths.back();
  g_hlv.trace = path.c_str();
  body();
  hlv_trace_close();
  g_hlv.trace = nullptr;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(" text ");
    // Skips the 6 characters of " text "; the rest goes through "%s" because printed texts hold %
    // codes of their own, such as %ry.
    if (at != std::string::npos) front_note("%s", line.c_str() + at + 6);
  }
  unlink(path.c_str());
}

namespace {

child_run run(const hlv_romdata_image& img, const std::string* script, const std::function<void()>& body,
              const std::string& trace) {
  return run_child([&] {
    setenv("HLV_CHECK", "1", 1);
    static hlv_romdata_image copy = img;
    copy.install();
    hlv_addr_init();
    hlv_lift();
    // A null script loads nothing, while an empty one still loads an empty file.
    if (script) {
      char path[] = "/tmp/front_scriptXXXXXX";
      const int fd = mkstemp(path);
      if (fd >= 0) close(fd);
      std::ofstream(path) << *script;
      hlv_script_load(path);
      unlink(path);
    }
    g_hlv.headless = 1;
    g_hlv.frames = 100000;
    if (!trace.empty()) g_hlv.trace = trace.c_str();
    s_body = body;
    hlv_os_start(boot);
    hlv_os_wait();
  });
}

}  // namespace

child_run front_run(const hlv_romdata_image& img, const std::string& script, const std::function<void()>& body,
                    const std::string& trace) {
  return run(img, &script, body, trace);
}

child_run front_run_unscripted(const hlv_romdata_image& img, const std::function<void()>& body) {
  return run(img, nullptr, body, "");
}

child_run front_intro_run(const std::string& script) {
  return front_run(front_image(), script, [] {
    front_step_ms(125);
    VxModeSet(VxIntroScreen);
    f32 out = -1;
    // Ends when the intro hands over to another mode, or after 400 frames; the note is written
    // either way.
    for (s32 f = 0; f < 400 && VxModeIs(VxIntroScreen); f++) {
      // Keeps the value from the first frame on which the fade is out; -1 in the note means that
      // never happened.
      front_frame(VxModeRun);
      if (out < 0 && VxFadeIsOut()) out = D_80315E9C;
    }
    front_note("out at %.3f demo %d kind %d menu %d", out, VxModeIs(VxRaceTick), D_8026FF18, VxModeIs(VxMainMenu));
  });
}

}  // namespace HLV_NS
