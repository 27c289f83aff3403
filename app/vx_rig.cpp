// Game B's per-frame hook and the script commands it runs.
#include "app/vx_rig.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/vx_hooks.h"
#include "gameb/frontend/nav.h"
#include "gameb/platform/input.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/sound.h"
#include "gameb/render/vxr_present.h"
#include "host/host.h"

// Runs a test script inside game B's frame loop, with all progress kept in g_vxRig. plat_app_frame
// is called once per frame: the hand-off, trace and dump steps run on every call, and the first
// call loads the script named by VX_SCRIPT. With a script active, each frame then advances the
// virtual clock, lets go of keys that are due, steers if the autopilot is on, runs commands until
// one has to wait, and paces itself. The script can end the whole program: status 0 at its end
// command, 2 for a script that cannot be run, 3 for a wait that took too long.
VX_NS_BEGIN

VxRig g_vxRig = {0, {}, 0, 0, 0, 0, 0, 0, 0, {}, 0, 0, 0, {}, {}, 0, 0, 0, host_ticks_ns, host_sleep_ms};

namespace {

constexpr uint64_t kWaitFrames = 1800;

[[noreturn]] void finish(int status) {
  // exit, unlike an abrupt stop, still runs the atexit handlers, such as the farewell that peer
  // sync sends to the other copy.
  fflush(stderr);
  exit(status);
}

// Creates a folder and the folders above it.
void make_dirs(const char* path) {
  char p[1024];
  if (snprintf(p, sizeof p, "%s", path) >= int(sizeof p)) return;
  // Starting at the second character skips a leading slash: /a/b makes /a, then /a/b. Results are
  // ignored, so a folder that already exists does not stop the rest.
  for (char* c = p + 1; *c; ++c) {
    if (*c != '/') continue;
    *c = 0;
    host_mkdir(p);
    *c = '/';
  }
  host_mkdir(p);
}

void set_up() {
  VxRig& r = g_vxRig;
  r.set_up = 1;
  const char* shots = getenv("VX_SHOTS");
  snprintf(r.shots, sizeof r.shots, "%s", shots ? shots : "build/vexmoor/null-soft/shots");
  const char* path = getenv("VX_SCRIPT");
  if (!path || !*path) return;
  snprintf(r.script, sizeof r.script, "%s", path);
  FILE* f = fopen(path, "r");
  if (!f) {
    fprintf(stderr, "script: cannot open %s\n", path);
    finish(2);
  }
  const int32_t read = plat_script_read(f, &r.prog);
  fclose(f);
  if (!read) {
    fprintf(stderr, "script: %s is too long to hold\n", path);
    finish(2);
  }
  r.active = 1;
  make_dirs(r.shots);
  if (getenv("VX_PEER")) return;
  // The peer is started here, before any command runs, wherever its line stands in the script;
  // run_one later passes over that line. Only the first such line counts.
  for (int32_t i = 0; i < r.prog.count; ++i) {
    const VxScriptCmd& c = r.prog.cmd[i];
    if (strcmp(c.name, "peer") == 0 && c.nargs >= 1) {
      plat_peer_start(r.script, c.args[0], r.shots);
      break;
    }
  }
}

// A decimal count of an argument, or the default when it is absent.
uint64_t count_arg(const VxScriptCmd& c, int32_t i, uint64_t deflt) {
  if (c.nargs <= i) return deflt;
  return strtoull(c.args[i], nullptr, 10);
}

// The command's key: no return when it names none.
void key_arg(const VxScriptCmd& c, int32_t* vk, int32_t* scan) {
  const char* name = c.nargs >= 1 ? c.args[0] : "";
  if (plat_script_key_code(name, vk, scan)) return;
  fprintf(stderr, "script line %d: unknown key %s\n", c.line, name);
  finish(2);
}

void need_args(const VxScriptCmd& c, int32_t n) {
  if (c.nargs >= n) return;
  fprintf(stderr, "script line %d: %s takes %d argument%s\n", c.line, c.name, n, n == 1 ? "" : "s");
  finish(2);
}

// Queues a release at frame; a full queue keeps the key or button down.
void queue_release(int64_t frame, int32_t vk, int32_t scan, int32_t mouse) {
  VxRig& r = g_vxRig;
  if (r.nrel >= VX_RELEASES) return;
  r.rel[r.nrel++] = VxScriptRelease{frame, vk, scan, mouse};
}

bool compare(const char* op, uint64_t a, uint64_t b) {
  // Both sides are unsigned, and a data word arrives as 32 bits, so a word of all ones is matched
  // by 0xFFFFFFFF. An unknown operator does not hold, and its wait runs into the time limit.
  if (strcmp(op, "==") == 0) return a == b;
  if (strcmp(op, "!=") == 0) return a != b;
  if (strcmp(op, "<") == 0) return a < b;
  if (strcmp(op, "<=") == 0) return a <= b;
  if (strcmp(op, ">") == 0) return a > b;
  if (strcmp(op, ">=") == 0) return a >= b;
  return false;
}

// The value at a release address for wait (a pointer variable's release
// value, or a data word) or waitb (a data byte); no return when this build
// cannot read it. Pointer variables come first: the data map also spans the
// pointer tables, whose native pointers are wider than the release's.
uint32_t read_value(uint32_t addr, bool byte) {
  uint32_t v = 0;
  if (plat_script_orig_ptr(addr, &v)) {
    // A single byte of a pointer variable cannot be asked for: waitb on one falls through to the
    // error below.
    if (!byte) return v;
  } else if (void* p = plat_script_orig(addr, byte ? 1 : 4)) {
    if (byte) return *static_cast<uint8_t*>(p);
    memcpy(&v, p, 4);
    return v;
  }
  fprintf(stderr, "script: 0x%08X is not an address this build can read\n", addr);
  finish(2);
}

// A wait that did not hold this frame: no return once it has waited too long.
void keep_waiting(const VxScriptCmd& c, uint64_t limit, bool text) {
  VxRig& r = g_vxRig;
  if (!r.waiting) {
    r.waiting = 1;
    r.wait_start = r.frame;
  }
  // The count starts at the first failed try. With a limit of 1800 and a first failure at frame
  // 100, frame 1900 still waits and frame 1901 ends the program.
  if (r.frame - r.wait_start <= limit) return;
  if (text)
    fprintf(stderr, "script line %d: text '%s' never drawn\n", c.line, c.args[0]);
  else
    fprintf(stderr, "script line %d timed out\n", c.line);
  finish(3);
}

// Runs one command: true when the counter moved on.
bool run_one(const VxScriptCmd& c) {
  VxRig& r = g_vxRig;
  const char* n = c.name;
  int32_t vk = 0, scan = 0;
  if (strcmp(n, "sleep") == 0) {
    r.sleep_until = r.frame + count_arg(c, 0, 0);
  } else if (strcmp(n, "press") == 0) {
    key_arg(c, &vk, &scan);
    plat_script_key(vk, scan, 1);
    // A press at frame 10 with the default of 2 is released at frame 12, and the next command runs
    // at frame 13. The extra frame keeps the key up for a while before a following press of the
    // same key.
    const int64_t at = int64_t(r.frame + count_arg(c, 1, 2));
    queue_release(at, vk, scan, 0);
    r.sleep_until = uint64_t(at) + 1;
  } else if (strcmp(n, "hold") == 0 || strcmp(n, "release") == 0) {
    key_arg(c, &vk, &scan);
    plat_script_key(vk, scan, n[0] == 'h');
  } else if (strcmp(n, "mouse") == 0 || strcmp(n, "point") == 0) {
    need_args(c, 2);
    // The move takes two frames: the first sends a large negative move and returns false, so the
    // same command runs again in the next frame and sends its own arguments.
    if (!r.mouse_phase) {
      plat_mouse_move(-100000, -100000);
      r.mouse_phase = 1;
      return false;
    }
    plat_mouse_move(int32_t(strtol(c.args[0], nullptr, 10)), int32_t(strtol(c.args[1], nullptr, 10)));
    r.mouse_phase = 0;
    r.sleep_until = r.frame + 2;
  } else if (strcmp(n, "click") == 0) {
    plat_mouse_button(1);
    const int64_t at = int64_t(r.frame + count_arg(c, 0, 2));
    queue_release(at, 0, 0, 1);
    r.sleep_until = uint64_t(at) + 1;
  } else if (strcmp(n, "wait") == 0 || strcmp(n, "waitb") == 0) {
    need_args(c, 3);
    const auto addr = uint32_t(strtoul(c.args[0], nullptr, 0));
    const uint64_t want = strtoull(c.args[2], nullptr, 0);
    // The fifth character is 'b' in waitb and the terminator in wait.
    if (!compare(c.args[1], read_value(addr, n[4] == 'b'), want)) {
      keep_waiting(c, count_arg(c, 3, kWaitFrames), false);
      return false;
    }
  } else if (strcmp(n, "waittext") == 0) {
    need_args(c, 1);
    if (!plat_script_text_seen(c.args[0])) {
      keep_waiting(c, count_arg(c, 1, kWaitFrames), true);
      return false;
    }
  } else if (strcmp(n, "text") == 0) {
    plat_script_text_log(r.frame);
  } else if (strcmp(n, "autopilot") == 0) {
    r.autopilot = c.nargs >= 1 && strcmp(c.args[0], "on") == 0;
    if (!r.autopilot) plat_script_autopilot_off();
  } else if (strcmp(n, "shot") == 0) {
    need_args(c, 1);
    char path[sizeof r.shots + VX_SCRIPT_ARG + 8];
    const bool fits = snprintf(path, sizeof path, "%s/%s.png", r.shots, c.args[0]) < int(sizeof path);
    if (!fits || !vxr_shot(path)) fprintf(stderr, "script line %d: this renderer cannot take shots\n", c.line);
  } else if (strcmp(n, "end") == 0 || strcmp(n, "quit") == 0) {
    fprintf(stderr, "script: end at frame %lu\n", (unsigned long)r.frame);
    finish(0);
  } else if (strcmp(n, "files") && strcmp(n, "peer") && strcmp(n, "savefiles") && strcmp(n, "joystick") &&
             strcmp(n, "tmu") && strcmp(n, "mark")) {
    fprintf(stderr, "script line %d: '%s' is not supported by this host yet\n", c.line, n);
    finish(2);
  }
  // Reached only by a command that is done, so the next wait counts from its own first failure.
  r.waiting = 0;
  return true;
}

void release_due() {
  VxRig& r = g_vxRig;
  for (int32_t i = 0; i < r.nrel;) {
    const VxScriptRelease e = r.rel[i];
    if (e.frame > int64_t(r.frame)) {
      ++i;
      continue;
    }
    if (e.mouse)
      plat_mouse_button(0);
    else
      plat_script_key(e.vk, e.scan, 0);
    // The last entry fills the gap and i stays put, so the moved entry is checked as well. The
    // queue keeps no order.
    r.rel[i] = r.rel[--r.nrel];
  }
}

void pace() {
  VxRig& r = g_vxRig;
  if (!r.pace_read) {
    r.pace_read = 1;
    const char* v = getenv("VX_FPS");
    const long fps = v ? strtol(v, nullptr, 10) : 0;
    if (fps >= 1) r.pace_step = 1000000000ull / uint64_t(fps);
  }
  if (!r.pace_step) return;
  const uint64_t now = r.clock_ns();
  // The deadline grows from the last deadline, not from now, so rounding does not add up. At 60
  // frames per second a step is 16666666 ns; the sleep is cut to whole milliseconds and the rest
  // carries into the next frame. After a late frame the following ones sleep less or not at all.
  r.pace_deadline = (r.pace_deadline ? r.pace_deadline : now) + r.pace_step;
  if (r.pace_deadline > now) r.sleep_ms(uint32_t((r.pace_deadline - now) / 1000000u));
}

}  // namespace

void plat_script_run(void) {
  VxRig& r = g_vxRig;
  while (r.pc < r.prog.count && r.frame >= r.sleep_until) {
    const VxScriptCmd& c = r.prog.cmd[r.pc];
    // A command that is tried again each frame is logged only at its first try.
    if (!r.waiting && !r.mouse_phase)
      fprintf(stderr, "script: frame %lu: %s%s%s\n", (unsigned long)r.frame, c.name, c.nargs ? " " : "",
              c.nargs ? c.args[0] : "");
    if (!run_one(c)) break;
    ++r.pc;
  }
}

void plat_app_frame(void) {
  VxRig& r = g_vxRig;
  ++r.calls;
  plat_rig_handoff();
  plat_rig_trace_frame(r.calls);
  plat_rig_dump_frame(r.calls);
  if (!r.set_up) set_up();
  if (!r.active) return;
  plat_vclock_frame();
  ++r.frame;
  // Releases come before the script's commands, so a key due this frame is up before a command can
  // press it again.
  release_due();
  if (r.autopilot) plat_script_autopilot();
  plat_script_run();
  plat_audio_frame();
  pace();
}

int32_t plat_game_cursor(int32_t* x, int32_t* y) {
  const VxMenuPointerRec* p = g_pVxAA2E80;
  if (!p) return 0;
  if (x) *x = p->x;
  if (y) *y = p->y;
  return 1;
}

VX_NS_END
