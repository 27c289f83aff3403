// The per-step input poll: keyboard, joystick and mouse through the active
// binding table into the action word, car 0's pad record and the human cars'
// control records.
#include "gameb/race/input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/vx_hooks.h"
#include "gameb/frontend/nav.h"
#include "gameb/net/net.h"
#include "gameb/platform/input.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/timing.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"
#include "gameb/race/vx_ctrlcfg.h"
#include "gameb/scene/frame.h"
#include "gameb/scene/hud.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/world.h"

// Turns raw device state into control records once per step. VxPadTranslateAll has frame_begin
// poll the devices and pack the action word into car 0's pad record, calls vx_race_pads, then
// translates and splits the record of each human car. Keyboard, joystick and mouse states live in
// pairs of buffers that swap at a poll, and a press is a code down in the current buffer and up in
// the previous one. An extra poll within a step therefore uses up the presses of the one before.
VX_NS_BEGIN

uint32_t g_VxX18ABAD0;
VxInDevice* g_pVxDik18ABDD0;
int32_t g_vxDikUses;
// The current index picks the newest of the two tables and the previous index the one before. The
// joystick has no previous index, as joy_rec takes the other record.
uint8_t g_aVxKeyTable[2][256];
int32_t g_vxKeyCur, g_vxKeyPrev;
uint8_t g_aVxJoyRec[2][272];
int32_t g_vxJoyCur;
VxMouseRec g_aVxMouseRec[2];
int32_t g_vxMouseCur, g_vxMousePrev, g_vxMouseReacquire;
int32_t g_vxMouseDivTable[8];
int32_t g_vxPollCount;
int32_t g_vxPauseRequest, g_vxRaceStartRequest;
int32_t g_vxPadFrameBegun;
uint16_t g_vxPadReady;
int32_t g_vxHudPositions;
float g_vxPadScale;

namespace {
constexpr int32_t kInputLost = int32_t(0x8007001Eu);
constexpr int32_t kJoyButtons = 48;  // the first of the 128 button bytes
constexpr int32_t kVkEscape = 27;

// Set while the joystick was read in this poll: its codes fire only then.
bool s_joy_live;
// The benchmark's start: game milliseconds and frames at poll 1.
int32_t s_bench_ms;
uint32_t s_bench_frames;

int32_t cur_key() { return g_vxKeyCur & 1; }
int32_t prev_key() { return g_vxKeyPrev & 1; }
int32_t cur_mouse() { return g_vxMouseCur & 1; }
int32_t prev_mouse() { return g_vxMousePrev & 1; }

// The active binding table: the record's pointer when it points at one of
// its tables, else the table of the device selector.
const VxCtrlBind* table() {
  VxCtrlCfg& c = g_VxCtrlCfg;
  for (int32_t t = 0; t < 4; ++t)
    if (c.active == c.tables[t]) return c.active;
  return VxCtrlTableFor(&c, c.device);
}

const uint8_t* joy_rec(bool current) { return g_aVxJoyRec[current ? (g_vxJoyCur & 1) : ((g_vxJoyCur & 1) ^ 1)]; }

int32_t read_i32(const uint8_t* p) {
  int32_t v;
  memcpy(&v, p, 4);
  return v;
}

// Axis 0..11 of the current or previous state: joystick X, Y, Z (two codes
// each), then the scaled mouse X, Y, Z.
int32_t axis_value(int32_t axis, bool current) {
  // Two neighbouring codes share one axis: 2 and 3 both read the joystick value at byte 4, and 8
  // and 9 both read scaled[1].
  if (axis < 6) return s_joy_live ? read_i32(joy_rec(current) + 4 * (axis / 2)) : 0;
  return g_aVxMouseRec[current ? cur_mouse() : prev_mouse()].scaled[(axis - 6) / 2];
}

bool code_down(uint16_t code, bool current) {
  int32_t i = 0;
  switch (vx_bind_kind(code, &i)) {
    case VX_BIND_KEY: return (g_aVxKeyTable[current ? cur_key() : prev_key()][i] & 0x80) != 0;
    case VX_BIND_JOY_BUTTON: return s_joy_live && (joy_rec(current)[kJoyButtons + i] & 0x80) != 0;
    case VX_BIND_MOUSE_BUTTON: return (g_aVxMouseRec[current ? cur_mouse() : prev_mouse()].buttons[i] & 0x80) != 0;
    case VX_BIND_AXIS: {
      const int32_t v = axis_value(i, current);
      // An odd code means the positive half of the axis and an even one the negative half. Values
      // from -50 to 50 count as centred, so a resting stick presses nothing.
      return i % 2 ? v > 50 : v < -50;
    }
    default: return false;
  }
}

// Alternates are plain key codes; 0 and anything above 255 is skipped, which also keeps the key
// table index in range.
bool alt_key(uint16_t alt) { return alt >= 1 && alt <= 255; }

const VxCtrlBind* binding(int32_t action) {
  return action >= 0 && action < VX_CTRL_ACTIONS ? &table()[action] : nullptr;
}

// The analog value of an axis-bound action, toward zero: an even (below)
// code reads negative values, an odd (above) code positive ones; sign picks
// which of the two gives a positive result.
bool axis_drive(uint16_t code, bool below_positive, int32_t* out) {
  const int32_t a = vx_bind_axis(code);
  if (a < 0) return false;
  // Widened to 64 bits so that a large joystick value times 80 cannot overflow. The result maps
  // 128 to 80, so 64 gives 40.
  const int64_t v = axis_value(a, true);
  if (a % 2 == 0 && v < 0) {
    *out = int32_t(below_positive ? v * -80 / 128 : v * 80 / 128);
    return true;
  }
  if (a % 2 == 1 && v > 0) {
    *out = int32_t(below_positive ? v * 80 / 128 : v * -80 / 128);
    return true;
  }
  return false;
}

// Keyboard into key table t: once more after an input loss.
int32_t read_keys(uint8_t* keys) {
  int32_t r = vx_in_state(g_pVxDik18ABDD0, 256, keys);
  if (r == kInputLost) {
    vx_in_acquire(g_pVxDik18ABDD0);
    r = vx_in_state(g_pVxDik18ABDD0, 256, keys);
  }
  return r;
}

// For selectors other than 1 and 2 the records are not swapped and s_joy_live stays false, which
// makes joystick buttons read as up and joystick axes as 0.
void read_joystick() {
  s_joy_live = false;
  const int32_t dev = g_VxCtrlCfg.device;
  if (dev != 1 && dev != 2) return;
  g_vxJoyCur = (g_vxJoyCur & 1) ^ 1;
  uint8_t* rec = g_aVxJoyRec[g_vxJoyCur];
  int32_t r = g_vxFfb ? vx_in_poll(g_vxFfb) : VX_E_FAIL;
  if (r >= 0) r = vx_in_state(g_vxFfb, 272, rec);
  if (r != VX_DI_OK) {
    if (r == kInputLost) vx_in_acquire(g_vxFfb);
    // The axes keep their last values; the buttons read up.
    memcpy(rec, g_aVxJoyRec[g_vxJoyCur ^ 1], kJoyButtons);
    memset(rec + kJoyButtons, 0, 128);
  }
  // A failed read still counts as live, because the record was just filled with the last axes and
  // released buttons. A missing device does not.
  s_joy_live = g_vxFfb != nullptr;
}

int32_t saturate(int64_t v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v); }

void read_mouse() {
  g_vxMousePrev = cur_mouse();
  g_vxMouseCur = g_vxMousePrev ^ 1;
  VxMouseRec& m = g_aVxMouseRec[cur_mouse()];
  const VxMouseRec& p = g_aVxMouseRec[prev_mouse()];
  VxInDevice* mouse = g_pVxAA2E80 ? g_pVxAA2E80->device : nullptr;
  if (!mouse) {
    // Without a mouse the current record is zeroed, so its axes read as centred and its buttons as
    // up.
    memset(&m, 0, sizeof m);
    return;
  }
  if (g_vxMouseReacquire) {
    vx_in_acquire(mouse);
    g_vxMouseReacquire = 0;
  }
  VxMouseState st{};
  const int32_t r = vx_in_state(mouse, sizeof st, &st);
  if (r == kInputLost) vx_in_acquire(mouse);
  // A failed read holds the pointer position but releases the buttons, so no button stays stuck
  // down.
  if (r != VX_DI_OK) {
    memcpy(m.scaled, p.scaled, sizeof m.scaled);
    memcpy(m.acc, p.acc, sizeof m.acc);
    memset(m.buttons, 0, sizeof m.buttons);
    return;
  }
  // The clamp keeps car 0's setting inside the eight divisors.
  int32_t sens = g_aVxRaceCar[0].mouseSens;
  sens = sens < 0 ? 0 : sens > 7 ? 7 : sens;
  const int64_t div = g_vxMouseDivTable[sens];
  const int32_t delta[3] = {st.dx, st.dy, st.dz};
  for (int32_t a = 0; a < 3; ++a) {
    // Movement adds up into a virtual stick position, where div counts mean full deflection. With
    // div 400, a total of 100 scales to 32. A total of 500 would scale to 160, so it is cut to 128
    // and the total pinned at 400; moving back then takes effect at once.
    int64_t acc = int64_t(p.acc[a]) + delta[a];
    int64_t s = div ? acc * 128 / div : 0;
    if (s < -128) {
      s = -128;
      acc = -div;
    } else if (s > 128) {
      s = 128;
      acc = div;
    }
    // With a zero divisor the scaled value stays 0 and the total is not pinned above, so it has to
    // be limited to 32 bits here.
    m.acc[a] = saturate(acc);
    m.scaled[a] = int32_t(s);
  }
  memcpy(m.buttons, st.buttons, sizeof m.buttons);
}

bool key_edge(int32_t scan) {
  return (g_aVxKeyTable[cur_key()][scan] & 0x80) && !(g_aVxKeyTable[prev_key()][scan] & 0x80);
}

// F5 record times, F6 lap counter, F7 split times, F8 dial, F9 position,
// F10 entrants.
void function_keys() {
  // The order must match the consecutive scan codes from F5 to F10, since the index is added to
  // VX_DIK_F5.
  int32_t* const sw[6] = {&g_vx0BCBF4, &g_vx100BCBF0, &DAT_100bcbf8, &DAT_100bcbfc, &g_vx100BCC00, &DAT_100bcc04};
  for (int32_t i = 0; i < 6; ++i)
    if (key_edge(VX_DIK_F5 + i)) *sw[i] = !*sw[i];
  if (key_edge(VX_DIK_F11)) VxCdTrackPrev();
  if (key_edge(VX_DIK_F12)) VxCdTrackNext();
  if (g_vxPollCount > 15) {
    if (vx_os_key('F') & 1) g_VxFpsGuard = !g_VxFpsGuard;
    if (vx_os_key('P') & 1) g_vxHudPositions = !g_vxHudPositions;
  }
}

// VxInputPoll returns through this on all its paths, so g_VxX18ABAD0 holds the word it last
// returned.
uint32_t finish(uint32_t word) {
  g_VxX18ABAD0 = word;
  return word;
}

uint32_t replay_word(int32_t view) {
  uint32_t w = 0;
  if (view == 2) {
    if (VxInputJustPressed(8)) w |= 0x100;
    if (VxInputJustPressed(9)) w |= 0x200;
    if (VxInputJustPressed(10)) w |= 0x400;
  }
  if (VxInputJustPressed(11)) w |= 0x800;
  if (VxInputJustPressed(21)) w |= 0x100400;
  if (VxInputIsDown(22)) w |= 0x200000;
  if (VxInputIsDown(23)) w |= 0x400000;
  if (VxInputIsDown(24)) w |= 0x800000;
  if (VxInputIsDown(25)) w |= 0x1000000;
  // Actions 26 and 27 share their bits with 22 and 23, but fire once per press instead of for as
  // long as they are held.
  if (VxInputJustPressed(26)) w |= 0x200000;
  if (VxInputJustPressed(27)) w |= 0x400000;
  return w;
}

uint32_t benchmark(uint32_t w) {
  vx_os_key(kVkEscape);
  // Poll 1 takes the start time and frame count and returns 0x400. Polls 2 to 59 return 0, later
  // ones the throttle bit 4, and poll 441 prints the average frame rate and ends the program.
  if (g_vxPollCount == 1) {
    s_bench_ms = VxSub10075020();
    s_bench_frames = g_vxAppFrames;
    g_VxFpsGuard = 1;
    w = 0x400;
  } else {
    w = g_vxPollCount < 60 ? 0 : 4;
  }
  if (g_vxPollCount == 441) {
    const int64_t ms = int64_t(VxSub10075020()) - s_bench_ms;
    const double frames = double(g_vxAppFrames - s_bench_frames);
    fprintf(stderr, "fps = %0.2f\n", ms > 0 ? frames * 1000.0 / double(ms) : 0.0);
    exit(1);
  }
  return w;
}
}  // namespace

uint8_t VxInputIsDown(int32_t action) {
  const VxCtrlBind* b = binding(action);
  if (!b) return 0;
  bool down = code_down(b->code, true);
  for (uint16_t alt : b->alt)
    if (alt_key(alt)) down = down || (g_aVxKeyTable[cur_key()][alt] & 0x80);
  return down ? 1 : 0;
}

uint8_t VxInputJustPressed(int32_t action) {
  const VxCtrlBind* b = binding(action);
  if (!b) return 0;
  // The main code and the alternates are tested for a press separately, so pressing an alternate
  // while the main code is held counts as a new press.
  bool pressed = code_down(b->code, true) && !code_down(b->code, false);
  for (uint16_t alt : b->alt)
    if (alt_key(alt)) pressed = pressed || key_edge(alt);
  return pressed ? 1 : 0;
}

// The order of the stages decides what gets through: a lost keyboard, a pause request and a replay
// each return early. Both outputs are optional and are zeroed first, so those exits leave the car
// with neutral steering and throttle.
int32_t VxInputPoll(int32_t* steer, int32_t* throttle) {
  int32_t st = 0, th = 0;
  if (steer) *steer = 0;
  if (throttle) *throttle = 0;
  if (g_vxPollCount <= 32766) ++g_vxPollCount;

  // The tables swap before the read, so the last state survives as the previous one for press
  // detection.
  g_vxKeyPrev = cur_key();
  g_vxKeyCur = g_vxKeyPrev ^ 1;
  uint8_t* keys = g_aVxKeyTable[cur_key()];
  if (read_keys(keys) != VX_DI_OK) return int32_t(finish(0));
  keys[0] = 0;
  read_joystick();
  read_mouse();

  const int32_t mode = g_vxRaceRules[3];
  const bool paused = g_VxX06909B4 != 0;
  if (VxInputJustPressed(15)) {
    // In a network race that is running, with car 0 still short of its laps, the pause action
    // calls the net lock and the poll carries on. Otherwise it raises a pause request and returns
    // 0x4000 alone, dropping the other actions of this poll.
    if (g_vxRaceNet && g_vxRaceTick && !g_vxRaceCtl[VX_RC_REPLAY] && VxCarLapsDone(0) < g_CBE8) {
      VxNetLockSetIfZero22AAF4();
    } else {
      g_vxPauseRequest = 1;
      if (paused) lu_pause_note(0x4000);
      return int32_t(finish(0x4000));
    }
  }
  function_keys();
  if (const int32_t view = g_vxRaceCtl[VX_RC_REPLAY]) return int32_t(finish(replay_word(view)));

  // In modes 4 and 5 the steering and race-start actions are ignored, while throttle and brake
  // still register.
  const bool demo = mode == 4 || mode == 5;
  if (VxInputJustPressed(16) && !paused && !demo) {
    g_vxRaceStartRequest = 1;
    if (!g_vxRaceNet) {
      g_vxRaceTick = 1;
      if (mode == 2) VxSet_1006AA90();
    } else {
      VxNetLockSet22AAA8();
    }
  }

  const VxCtrlBind* t = table();
  uint32_t w = VxInputJustPressed(14) ? 0x8000 : 0;
  if (!demo) {
    // Action 0 yields negative values and action 1 positive ones, whichever half of an axis each
    // is bound to. If both are active, action 1 wins.
    axis_drive(t[0].code, false, &st);
    axis_drive(t[1].code, true, &st);
  }
  if (steer) *steer = st;
  // While paused, actions 0 to 2 count as single presses instead of held controls, and the
  // throttle output stays 0.
  if (paused) {
    if (VxInputJustPressed(12)) w |= 0x1000;
    if (VxInputJustPressed(13)) w |= 0x2000;
    if (VxInputJustPressed(0)) w |= 1;
    if (VxInputJustPressed(1)) w |= 2;
    if (VxInputJustPressed(2)) w |= 4;
    return int32_t(finish(w));
  }

  // A throttle bound to an axis takes its strength from that axis. If an alternate key holds
  // action 2 meanwhile, bit 4 is set but th stays 0 unless the axis is deflected.
  const bool analog = vx_bind_axis(t[2].code) >= 0;
  if (VxInputIsDown(2)) {
    w |= 4;
    if (!analog) th = 80;
  }
  if (analog) axis_drive(t[2].code, true, &th);
  if (VxInputIsDown(3)) w |= 8;
  // Comes after the axis read so that it overrides any throttle. The -80 lies below the -64 at
  // which VxPadTranslate adds the reverse flag.
  if (VxInputIsDown(4)) {
    th = -80;
    w |= 0x10;
  }
  if (!demo) {
    if (VxInputIsDown(0)) w |= 1;
    if (VxInputIsDown(1)) w |= 2;
  }
  // The action number picks the bit in each of these runs: 5 to 7 give 0x20 to 0x80, 8 to 10 give
  // 0x100 to 0x400, and 17 to 20 give 0x10000 to 0x80000.
  for (int32_t a = 5; a <= 7; ++a)
    if (VxInputIsDown(a)) w |= 0x20u << (a - 5);
  for (int32_t a = 8; a <= 10; ++a)
    if (VxInputJustPressed(a)) w |= 0x100u << (a - 8);
  for (int32_t a = 17; a <= 20; ++a)
    if (VxInputJustPressed(a)) w |= 0x10000u << (a - 17);
  if (throttle) *throttle = th;
  if (g_demoFlag) w = benchmark(w);
  return int32_t(finish(w));
}

int32_t VxPadPackButtons(VxPadRec* pad) {
  int32_t steer = 0, throttle = 0;
  const uint32_t w = uint32_t(VxInputPoll(&steer, &throttle));
  if (!pad) return int32_t(w);
  const auto stick = [](int32_t v) { return int8_t(v < -128 ? -128 : v > 127 ? 127 : v); };
  pad->x = stick(steer);
  pad->y = stick(throttle);
  uint8_t hi = 0, lo = 0;
  // Word bits 0x10 and 0x4 both press A and differ in the direction: 0x84 is A with down, 0x88 is
  // A with up.
  if (w & 0x10) hi |= 0x84;
  if (w & 0x4) hi |= 0x88;
  if (w & 0x1) hi |= 0x02;
  if (w & 0x2) hi |= 0x01;
  if (w & 0x8) hi |= 0x40;
  if (w & 0x8000) hi |= 0x10;
  if (w & 0x760) {
    if (w & 0x80) lo |= 0x08;
    if (w & 0x200) lo |= 0x02;
    if (w & 0x400) lo |= 0x04;
    if (w & 0x60) {
      if (w & 0x20) lo |= 0x10;
      if (w & 0x40) lo |= 0x20;
    }
  }
  pad->buttons[0] = lo;
  pad->buttons[1] = hi;
  return int32_t(w);
}

void VxPadTranslate(VxCarCtl* ctl) {
  if (!ctl || !ctl->pad) return;
  VxPadRec* pad = reinterpret_cast<VxPadRec*>(ctl->pad);
  // A non-zero status clears the buttons and stick in the record itself, so the code below
  // produces neutral controls from it.
  if (pad->status) {
    ctl->padKind = pad->status == 8;
    pad->buttons[0] = pad->buttons[1] = 0;
    pad->x = pad->y = 0;
  } else {
    ctl->padKind = 0;
  }
  // The second byte is the high half: 0x84 there reads as 0x8400, A and down.
  const uint16_t b = uint16_t(pad->buttons[0] | (pad->buttons[1] << 8));
  static const struct {
    uint16_t button;
    uint32_t flag;
  } k_map[] = {{VX_PAD_RIGHT, 0x1},   {VX_PAD_DOWN, 0x2},   {VX_PAD_LEFT, 0x4},  {VX_PAD_UP, 0x8},
               {VX_PAD_A, 0x10},      {VX_PAD_B, 0x20},     {VX_PAD_CRIGHT, 0x200}, {VX_PAD_CDOWN, 0x400},
               {VX_PAD_CLEFT, 0x800}, {VX_PAD_CUP, 0x100},  {VX_PAD_L, 0x1000},  {VX_PAD_R, 0x2000},
               {VX_PAD_START, 0x4000}, {VX_PAD_Z, 0x8000}};
  uint32_t f = 0;
  for (const auto& m : k_map)
    if (b & m.button) f |= m.flag;
  // L and R double as gear down and gear up, but only while VxRaceStep is the game step.
  if (VxGameStepIs(VxRaceStep)) {
    if (b & VX_PAD_L) f |= 0x200000;
    if (b & VX_PAD_R) f |= 0x100000;
  }
  const VxCtrlBind* t = table();
  int8_t sv = 0;
  // With steering bound to an axis the stick value is used as it is. Otherwise left and right give
  // -80 and 80, and both together cancel to 0.
  if (vx_bind_axis(t[0].code) >= 0 || vx_bind_axis(t[1].code) >= 0)
    sv = pad->x;
  else if ((f & 0x5) == 0x4)
    sv = -80;
  else if ((f & 0x5) == 0x1)
    sv = 80;
  ctl->steerValue = sv;
  if (f & 0x10) {
    f |= 0x10000;
    if (pad->y < -64) f |= 0x20000;
  }
  // B counts as the brake only without A; with A held it sets 0x80000 instead. This must follow
  // the block above, which sets 0x10000 from A.
  if (f & 0x20) f |= (f & 0x10000) ? 0x80000 : 0x40000;
  // Copies bits 0x100, 0x400 and 0x800 up to 0x1000000, 0x4000000 and 0x8000000; 0x200 is left
  // out.
  f |= (f & 0xD00) << 16;
  ctl->flags = f;

  // Both counters stand still during a pause. They move in steps of 2, so one can end a single
  // count past an odd limit: with a limit of 5, 4 becomes 6.
  if (!g_VxX06909B4) {
    if (ctl->effectA && ctl->counterA < ctl->limitA) ctl->counterA += 2;
    if (ctl->effectB && ctl->counterB < ctl->limitB) ctl->counterB += 2;
  }
  const auto unit = [](float v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; };
  ctl->steer = unit(g_vxPadScale * float(pad->x));
  ctl->axis2 = unit(g_vxPadScale * float(pad->y));
  ctl->throttleAxis = unit(g_vxPadScale * float(sv));
}

// Takes out of flags the bits already in held, and out of held the bits no longer down. Flags 0x30
// with held 0x11 become flags 0x20 and held 0x10. VxPadTranslate has to run first, as it rebuilds
// flags from the pad.
void VxBitEdgeSplit(VxCarCtl* ctl) {
  if (!ctl) return;
  const uint32_t flags = ctl->flags, held = ctl->held;
  ctl->flags = flags & ~held;
  ctl->held = flags & held;
}

namespace {
// The flag guards only the clearing of g_vxPadReady. The device poll runs at each call, so
// VxPadFrameBegin followed by VxPadTranslateAll polls twice.
void frame_begin() {
  if (!g_vxPadFrameBegun) {
    g_vxPadFrameBegun = 1;
    g_vxPadReady = 0;
  }
  VxPadPackButtons(reinterpret_cast<VxPadRec*>(g_aVxEntRecs));
  vx_race_pads();
}
}  // namespace

int32_t VxPadTranslateAll(void) {
  frame_begin();
  g_vxPadReady = 1;
  g_vxPadFrameBegun = 0;
  const int32_t n = vx_race_humans();
  // At most 16 control records are translated, but the full number of humans is returned.
  for (int32_t i = 0; i < n && i < 16; ++i) {
    VxPadTranslate(&g_aVxEnts[i]);
    VxBitEdgeSplit(&g_aVxEnts[i]);
  }
  return n;
}

void VxPadFrameBegin(void) { frame_begin(); }
// Marks the frame as begun without polling, so g_vxPadReady is not cleared until VxPadTranslateAll
// has reset the flag.
void VxPadFrameInit(void) { g_vxPadFrameBegun = 1; }
int32_t VxRet1_1002F238(void) { return 1; }
void VxSub_1002F242(void) { VxRet1_1002F238(); }

VX_NS_END
