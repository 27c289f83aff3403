// The test rig behind game B's per-frame hook: the VX_SCRIPT program with its
// commands, keys, waits and shots, the frame trace window, memory dumps, the
// texts drawn in the last frame, the lookups between release addresses and
// the program's own variables and functions, the fixtures copied into the
// save folder and the autopilot that drives car 0 along the track path.
// Everything runs on game B's thread.
#pragma once

#include <cstdint>
#include <cstdio>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// ---- script program (vx_rig_script.cpp) -------------------------------------------
enum : int32_t {
  VX_SCRIPT_NAME = 16,   // 15 characters and the terminator
  VX_SCRIPT_ARG = 64,    // 63 characters and the terminator
  VX_SCRIPT_ARGS = 4,
  VX_SCRIPT_LINE = 512,  // characters of a line that are read; the rest is cut
};
struct VxScriptCmd {
  char name[VX_SCRIPT_NAME];
  char args[VX_SCRIPT_ARGS][VX_SCRIPT_ARG];
  int32_t nargs;
  int32_t line;  // 1-based line of the file
};
// The program read from a script: a growing array of commands.
struct VxScriptProg {
  VxScriptCmd* cmd;
  int32_t count, cap;
};
// Splits one line (cut at '#', words apart at spaces, tabs, carriage returns
// and newlines) into cmd: 0 when the line holds no word. Longer words are cut
// to their records.
int32_t plat_script_split(const char* line, int32_t number, VxScriptCmd* cmd);
// Reads every line of the file into prog (emptied first); 0 when it runs out
// of memory (what was read stays).
int32_t plat_script_read(FILE* f, VxScriptProg* prog);
void plat_script_prog_free(VxScriptProg* prog);

// ---- keys (vx_rig_keys.cpp) ---------------------------------------------------------
// 1 and the virtual key and scan code of a script key name, else 0.
int32_t plat_script_key_code(const char* name, int32_t* vk, int32_t* scan);
void plat_script_key(int32_t vk, int32_t scan, int32_t down);

// ---- text capture (vx_rig_text.cpp) -------------------------------------------------
enum : int32_t { VX_TEXTS = 256, VX_TEXT_LEN = 96 };
struct VxTextTable {
  char text[VX_TEXTS][VX_TEXT_LEN];
  int32_t count;
};
// This frame's texts and the last frame's.
extern VxTextTable g_vxTextNow, g_vxTextLast;
// True when a text of the last frame holds needle (lower case, '_' for a space).
bool plat_script_text_seen(const char* needle);
void plat_script_text_log(uint64_t frame);

// ---- address maps (vx_rig_addr.cpp) -------------------------------------------------
// The native bytes of [address, address + size) when one data-map entry holds
// them all, else null.
void* plat_script_orig(uint32_t address, uint32_t size);
// For a pointer variable of the pointer map: 1 and the release address of
// what it points to (0 for null or nothing known); 0 for any other address.
int32_t plat_script_orig_ptr(uint32_t address, uint32_t* value);
// The release address of a mapped function, 0 for null or one not mapped.
uint32_t plat_orig_fn(void (*fn)(void));

// ---- dumps and trace window (vx_rig_dump.cpp) ---------------------------------------
enum : uint32_t { VX_DUMP_BASE = 0x10077000u, VX_DUMP_END = 0x118F0000u, VX_DUMP_SIZE = VX_DUMP_END - VX_DUMP_BASE };
static_assert(VX_DUMP_SIZE == 25661440u);
struct VxDumpMapEntry;
// Copies every entry of map that lies wholly inside the dumped addresses into
// img (VX_DUMP_SIZE bytes) at its address's offset.
void plat_dump_fill(uint8_t* img, const VxDumpMapEntry* map);
// Writes the dump image of the release data addresses to path (whole: a
// temporary file beside it, then renamed); 0 when it could not.
int32_t plat_dump_write(const char* path);
// Steps 2 and 3 of the frame hook at its call n: the trace window and the
// dumps of VX_TRACE_FRAMES, VX_DUMP and VX_DUMP_EVERY (each read once).
void plat_rig_trace_frame(uint64_t n);
void plat_rig_dump_frame(uint64_t n);

// ---- fixtures (vx_rig_script.cpp) ---------------------------------------------------
// Copies folder from, flattened, into the folder to: names lower-cased, a
// sub-folder's name and '_' before its files' names, entries starting with
// '.' left out; each file written whole. Returns the files copied.
int32_t plat_fixture_copy(const char* from, const char* to);

// ---- autopilot (vx_rig_auto.cpp) ----------------------------------------------------
struct VxAutoWant {
  int32_t accel, reverse, left, right;
};
struct VxAutoState {
  int32_t stuck[2], reverse[2];
  VxAutoWant sent;  // the last key state sent
};
extern VxAutoState g_vxAuto;
void plat_script_autopilot_want(int32_t car, VxAutoWant* want);
void plat_script_autopilot_keys(const VxAutoWant* want);
void plat_script_autopilot_off(void);
void plat_script_autopilot(void);

// ---- the frame hook's state (vx_rig.cpp) --------------------------------------------
enum : int32_t { VX_RELEASES = 64 };
struct VxScriptRelease {
  int64_t frame;
  int32_t vk, scan;
  int32_t mouse;  // 1 for the mouse button
};
struct VxRig {
  uint64_t calls;  // of the frame hook, 1 in the first
  VxScriptProg prog;
  int32_t pc;
  uint64_t frame;        // 1 on the first scripted frame
  uint64_t sleep_until;  // no command runs before this frame
  int32_t waiting;
  uint64_t wait_start;
  int32_t mouse_phase;
  int32_t autopilot;
  VxScriptRelease rel[VX_RELEASES];
  int32_t nrel;
  int32_t set_up, active;
  char script[1024];
  char shots[1024];
  // Pacing: nanoseconds per frame (0 off), the next deadline, and the clock
  // and sleep it uses (the host's; tests put their own).
  uint64_t pace_step, pace_deadline;
  int32_t pace_read;
  uint64_t (*clock_ns)(void);
  void (*sleep_ms)(uint32_t ms);
};
extern VxRig g_vxRig;
// Runs the commands of this frame (step 9 of the frame hook).
void plat_script_run(void);

// Step 1 of the frame hook: the race and menus hand-off of the app's build;
// nothing in the desktop program.
void plat_rig_handoff(void);

VX_NS_END
