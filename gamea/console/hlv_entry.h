// Game A's front door: the options, the data file, the debug prints and the
// entry routines of the app builds and the desktop programs.
#pragma once

#include "gamea/console/hlv.h"
#include "host/host.h"

#include <atomic>

HLV_BEGIN

// The options, written only while the arguments are parsed (the paths point
// into the argument vector).
struct hlv_options {
  s32 headless;
  s32 frames;  // frame limit, 0 = none
  const char* script;
  const char* trace;
  const char* shots;
  const char* shot_at;
};
extern hlv_options g_hlv;

extern std::atomic<s32> hlv_quit;    // ends the event pump
extern std::atomic<s32> hlv_paused;  // 1 while the window has lost focus
extern s32 hlv_app;                  // 1 when the app's entry ran, 0 for a desktop program

enum : u32 {
  HLV_CART_BASE = HLV_BY_BUILD(0x70AB0u, 0x72530u),  // cartridge offset of the file's first byte
  HLV_ROMDATA_SIZE = HLV_BY_BUILD(7927120u, 7920336u),
};

// Parses argv[1 ..] into g_hlv; a bad argument ends the process with the usage text.
void hlv_parse_args(int argc, char** argv);
[[noreturn]] void usage();

void hlv_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void hlv_print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Loads the data file into hlv_romdata .. hlv_romdata_end; 0 after printing why not.
s32 hlv_romdata_load();

// One host event of the pump; 0 when it asks the program to end.
s32 hlv_event_in(const host_event& ev);

// The shared entry routine; app = 1 for the app builds.
int hlv_main_run(int argc, char** argv, s32 app);

HLV_END

extern "C" {
// The app builds' entry (hlv_main / hlvp_main) and the desktop programs' entry.
int HLV_ENTRY(main)(int argc, char** argv);
int HLV_ENTRY(desktop_main)(int argc, char** argv);
// One of the two bitmap fonts in the console RAM image (app builds): size 0
// small, 1 large; its texel strip, stride (texels per row), glyph height,
// advance gap, glyph starts (native i32 columns, 55 edges), character map
// (glyph of each character 33..127) and shade table (8 bytes per texel row);
// null for any other size.
const void* HLV_ENTRY(font_get)(int size, const void** pixels, int* stride, int* height, int* gap,
                                const void** starts, const void** charmap, const void** shade);
}
