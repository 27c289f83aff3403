// The pad records: reads through the serial-interface queue, action bits with
// edges and consume, the race control layouts, recording and playback, the
// stick's menu repeat; the rumble duty cycles; the app's cheat combination.
#include "gamea/console/hlv_pad.h"

#include <cstdio>
#include <cstdlib>

#include "app/lu_input.h"
#include "gamea/console/hlv_input.h"
#include "gamea/console/hlv_pak.h"
#include "gamea/frontend/vx_cheat.h"
#include "gamea/race/vx_race.h"
#include "host/host.h"

// Turns raw controller samples into the pad records that game code reads, and drives rumble on the
// first two ports. VxPadPollAll waits for a read, then VxPadMapRead rebuilds each record (action
// bits, race layout, recording or playback, scaled sticks) and VxPadEdges hides the bits already
// consumed. That order matters, since mapping overwrites pressed from scratch. Pad reads and
// rumble probes share one message queue, and D_802A4BE8 keeps VxRumbleUpdate away while a read is
// outstanding.
HLV_BEGIN

namespace {

// The repeat times are in the units of D_8028AADC, the step that repeat_step counts down by.
enum : u32 {
  REC_BITS = 0x3F0000,  // the driving bits a recording keeps (16 .. 21)
  REPEAT_FIRST = 500,
  REPEAT_NEXT = 200,
};

// Set by VxPadStartRead and cleared by VxPadRead, so a read started ahead of time is finished and
// not requested twice.
bool s_read_pending;

[[noreturn]] void fatal_addr(const char* what, u32 addr) {
  std::fprintf(stderr, "hlv: %s at %08X lies outside console memory\n", what, addr);
  std::abort();
}

f32 clamp1(f32 v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; }

u32 action_bits(u16 b) {
  static const struct {
    u16 button;
    u32 bit;
  } kMap[] = {
      {HLV_BTN_A, 0x10},    {HLV_BTN_B, 0x20},    {HLV_BTN_Z, 0x8000},  {HLV_BTN_START, 0x4000},
      {HLV_BTN_DU, 0x8},    {HLV_BTN_DD, 0x2},    {HLV_BTN_DL, 0x4},    {HLV_BTN_DR, 0x1},
      {HLV_BTN_L, 0x1000},  {HLV_BTN_R, 0x2000},  {HLV_BTN_CU, 0x100},  {HLV_BTN_CD, 0x400},
      {HLV_BTN_CL, 0x800},  {HLV_BTN_CR, 0x200},
  };
  u32 bits = 0;
  for (const auto& m : kMap)
    if (b & m.button) bits |= m.bit;
  return bits;
}

// The driving bits and the steering byte of the record's control layout.
void race_layout(VxPadState* p, u16 b, s8 x, s8 y) {
  auto on = [b](u16 m) { return (b & m) != 0; };
  u32 w = p->pressed;
  // Depends on the accelerator bit 0x10000, so each layout that uses it sets that bit first:
  // braking gives 0x80000 with the accelerator held and 0x40000 without it.
  auto brake = [&w](bool pressed) {
    if (pressed) w |= (w & 0x10000) ? 0x80000 : 0x40000;
  };
  auto c_buttons = [&] {
    if (on(HLV_BTN_CU)) w |= 0x1000000;
    if (on(HLV_BTN_CD)) w |= 0x4000000;
    if (on(HLV_BTN_CL)) w |= 0x8000000;
  };
  switch (p->layout) {
    case 0:
    case 1:
    case 4:
      if (on(p->layout == 4 ? HLV_BTN_L : HLV_BTN_Z)) w |= 0x200000;
      if (on(HLV_BTN_R)) w |= 0x100000;
      p->steer_byte = x;
      if (on(HLV_BTN_A)) w |= y <= -65 ? 0x30000 : 0x10000;
      if (p->layout == 1) {
        if (on(HLV_BTN_B)) w |= 0x40000;
        if (on(HLV_BTN_CD)) w |= 0x80000;
        if (on(HLV_BTN_CU)) w |= 0x1000000;
        if (on(HLV_BTN_CR)) w |= 0x4000000;
        if (on(HLV_BTN_CL)) w |= 0x8000000;
      } else {
        brake(on(HLV_BTN_B));
        c_buttons();
      }
      break;
    case 2:  // digital steering
      // Left and right together cancel out. 80 exceeds the divisor of 70 in VxPadMapRead, so steer
      // ends up at full lock, 1.0 or -1.0.
      p->steer_byte = on(HLV_BTN_DR) == on(HLV_BTN_DL) ? 0 : on(HLV_BTN_DR) ? 80 : -80;
      if (on(HLV_BTN_A)) w |= on(HLV_BTN_DD) ? 0x30000 : 0x10000;
      brake(on(HLV_BTN_B));
      if (on(HLV_BTN_R)) w |= 0x100000;
      if (on(HLV_BTN_L)) w |= 0x200000;
      c_buttons();
      break;
    case 3:  // stick pedals
      // Stick values from -16 to 32 press neither pedal.
      if (y >= 33) w |= 0x10000;
      if (y < -16) w |= 0x30000;
      p->steer_byte = x;
      brake(on(HLV_BTN_Z));
      if (on(HLV_BTN_A) || on(HLV_BTN_DD)) w |= 0x200000;
      if (on(HLV_BTN_B) || on(HLV_BTN_DU)) w |= 0x100000;
      c_buttons();
      break;
    default:
      break;
  }
  p->pressed = w;
}

// The 2-byte record at pos of a recording, or null when pos is not below its end.
u8* record_at(u32 buf, s32 pos, s32 end) {
  // A record must fit whole: with end 5, positions 0 and 2 are valid and 4 is not. The 64-bit sum
  // cannot overflow.
  if (pos < 0 || s64(pos) + 2 > s64(end)) return nullptr;
  u8* r = static_cast<u8*>(hlv_rdram_span(buf + u32(pos), 2));
  if (!r) fatal_addr("a pad recording", buf + u32(pos));
  return r;
}

// Each record is the steering byte followed by bits 16 to 21 moved down into a byte: pressed
// 0x110010 is stored as 0x11 and played back as 0x110000. A pause holds the position, and a full
// recording simply stops growing.
void record_and_play(VxPadState* p) {
  const bool paused = D_8026FF10 != 0;
  for (s32 j = 0; j < 2; j++) {
    if (!p->rec_buf[j]) continue;
    if (u8* r = record_at(p->rec_buf[j], p->rec_pos[j], p->rec_end[j])) {
      r[0] = u8(p->steer_byte);
      r[1] = u8((p->pressed & REC_BITS) >> 16);
      if (!paused) p->rec_pos[j] += 2;
    }
  }
  // Recording takes precedence over playback. Playback replaces just the driving bits and the
  // steering, so the other buttons stay live; past its end the car gets no driving input.
  if (p->rec_buf[0] || p->rec_buf[1] || !p->play_buf) return;
  p->pressed &= ~u32(REC_BITS);
  if (const u8* r = record_at(p->play_buf, p->play_pos, p->play_end)) {
    p->steer_byte = s8(r[0]);
    p->pressed |= u32(r[1] & 0x3F) << 16;
    if (!paused) p->play_pos += 2;
  } else {
    p->steer_byte = 0;
  }
}

VxPadState* pad_at(u32 addr) {
  auto* p = static_cast<VxPadState*>(hlv_rdram_span(addr, sizeof(VxPadState)));
  if (!p) fatal_addr("a pad record", addr);
  return p;
}

// One direction of the menu repeat: past = the value passes the press
// threshold, back = it is back across the release threshold.
void repeat_step(u32* bits, s32* counter, bool past, bool back, u32 bit) {
  // The counter's sign is the state: 0 is released, positive is the first delay, negative the
  // later ones. With a step of 100 the bit is set at the press, on the 5th call after it, then on
  // every 2nd call. Between the two thresholds the repeat keeps running.
  if (*counter == 0) {
    if (past) {
      *bits |= bit;
      *counter = REPEAT_FIRST;
    }
    return;
  }
  if (back) {
    *counter = 0;
    return;
  }
  const s64 dt = D_8028AADC;
  const s64 c = *counter > 0 ? s64(*counter) - dt : s64(*counter) + dt;
  if (*counter > 0 ? c <= 0 : c >= 0) {
    *bits |= bit;
    *counter = -s32(REPEAT_NEXT);
  } else {
    *counter = s32(c);
  }
}

u8* rumble_handle(s32 port) { return D_8031A3F8 + 0x68 * port; }

bool rumble_probe(s32 port) { return hlv_rumble_open(&D_80272D48, rumble_handle(port), port) == 0; }

// The car of a port plays back recorded input (or has no pad record).
bool playing_back(s32 port) {
  const u32 pad = hlv_ptr32_as<u32>(HLV_VEHICLE_BASE + HLV_VEHICLE_SIZE * u32(port) + HLV_VEHICLE_PAD)[0];
  const auto* p = static_cast<const VxPadState*>(hlv_rdram_span(pad, sizeof(VxPadState)));
  // A missing record counts as playback, so VxRumbleUpdate leaves the motor alone.
  return !p || p->play_buf != 0;
}

void rumble_duty(s32 port) {
  u8* h = rumble_handle(port);
  u16& count = D_802A4BFC[port];
  u16& phase = D_802A4BF0[port];
  // Testing for 0 first keeps the unsigned count from wrapping. With D_802A4BF4 at 2 and
  // D_802A4BF8 at 3 the motor runs for 2 calls and rests for 3.
  if (count == 0 || --count == 0) {
    phase = phase ? 0 : 1;
    if (phase) {
      count = D_802A4BF4[port];
      hlv_rumble_on(h);
    } else {
      count = D_802A4BF8[port];
      hlv_rumble_off(h);
    }
  }
  u16& left = D_802A4C00[port];
  // When the total runs out, phase and count are cleared so that the next request begins with the
  // motor on, and the request flag is dropped so that VxRumbleUpdate stops calling.
  if (left == 0 || --left == 0) {
    hlv_rumble_off(h);
    phase = 0;
    count = 0;
    D_802A4BEC[port] = 0;
  }
}

}  // namespace

void VxPadInit(void* pad) {
  auto* p = static_cast<VxPadState*>(pad);
  // The port is the record's index in the pad array, and it also selects the controller sample
  // that VxPadMapRead will read.
  const s64 port = p - hlv_pad_rec(0);
  if (port < 0 || port > 3) {
    std::fputs("hlv: VxPadInit on a record that is not one of the four pads\n", stderr);
    std::abort();
  }
  p->rec_buf[0] = p->rec_buf[1] = 0;
  p->play_buf = 0;
  p->port = s32(port);
  p->sample = hlv_addr32(D_8031A3E0 + port);
}

void VxPadStartRead() {
  if (s_read_pending) return;
  s_read_pending = true;
  D_802A4BE8 = 0;
  hlv_pad_read(&D_80272D48);
}

void VxPadRead() {
  VxPadStartRead();
  hlv_mq_recv(&D_80272D48, nullptr, 1);
  hlv_pad_get(D_8031A3E0);
  D_802A4BE8 = 1;
  s_read_pending = false;
}

void VxPadPollAll() {
  VxPadRead();
  for (s32 i = 0; i < 4; i++) {
    VxPadMapRead(hlv_pad_rec(i));
    VxPadEdges(hlv_pad_rec(i));
  }
}

void VxPadMapRead(void* pad) {
  auto* p = static_cast<VxPadState*>(pad);
  auto* s = static_cast<hlv_cont_pad*>(hlv_rdram_span(p->sample, sizeof(hlv_cont_pad)));
  if (!s) fatal_addr("a pad record's controller sample", p->sample);
  if (s->error) {
    p->no_controller = s->error == 8;
    s->buttons = 0;
    s->x = s->y = 0;
  } else {
    p->no_controller = 0;
  }
  // From here each step builds on the last: the layout adds driving bits and steer_byte, playback
  // may replace them, and only then is steer scaled. A value of 35 becomes 0.5, and 70 or more
  // becomes 1.0.
  p->pressed = action_bits(s->buttons);
  if (VxModeIs(VxRaceTick)) race_layout(p, s->buttons, s->x, s->y);
  record_and_play(p);
  p->x = clamp1(f32(s->x) / 70.0f);
  p->y = clamp1(f32(s->y) / 70.0f);
  p->steer = clamp1(f32(p->steer_byte) / 70.0f);
  VxCheatInput(p);
}

void VxPadEdges(void* pad) {
  auto* p = static_cast<VxPadState*>(pad);
  // A consumed bit stays hidden while its button is held and is forgotten on release. With 0x10
  // consumed and still down, pressed loses 0x10; after a release the next press comes through.
  p->consumed &= p->pressed;
  p->pressed &= ~p->consumed;
}

void VxPadConsume(void* pad, u32 bits) {
  auto* p = static_cast<VxPadState*>(pad);
  p->consumed |= p->pressed & bits;
  p->pressed &= ~bits;
}

void VxPadStickRepeatPos(u32* bits, s32* counter, f32 value, u32 bit) {
  repeat_step(bits, counter, value > D_802AB418, value < D_802AB414, bit);
}

void VxPadStickRepeatNeg(u32* bits, s32* counter, f32 value, u32 bit) {
  repeat_step(bits, counter, value < D_802AB420, value > D_802AB41C, bit);
}

// Sets the same bits as the directional pad does in action_bits. It must follow VxPadMapRead,
// which would otherwise overwrite them.
void VxPadStickToButtons(u32 pad) {
  VxPadState* p = pad_at(pad);
  VxPadStickRepeatPos(&p->pressed, &p->repeat[0], p->y, 0x8);
  VxPadStickRepeatNeg(&p->pressed, &p->repeat[1], p->y, 0x2);
  VxPadStickRepeatNeg(&p->pressed, &p->repeat[2], p->x, 0x4);
  VxPadStickRepeatPos(&p->pressed, &p->repeat[3], p->x, 0x1);
}

void VxRumbleUpdate(s32) {
  const bool pads_idle = D_802A4BE8 != 0;
#if HLV_JPN
  const bool pre_reset = jpn_D_8028C55C != 0;
#else
  const bool pre_reset = false;
#endif
  const bool racing = VxModeIs(VxRaceTick) && !D_802A4C04 && D_8026FF18 != 5 && !pre_reset && !D_8026FF10;
  for (s32 port = 0; port < 2 && pads_idle; port++) {
    if (!racing) {
      D_802A4BEC[port] = 0;
      if (rumble_probe(port)) {
        D_8031B1E8[port] = 1;
        hlv_rumble_off(rumble_handle(port));
      }
    } else if (D_8031B1E8[port] && D_802A4BEC[port] && !playing_back(port)) {
      rumble_duty(port);
    }
  }
  // The counter advances even while a read is outstanding; a probe that falls due then is skipped
  // until 64 calls later.
  if (++D_802A4C08 % 64 == 0 && pads_idle)
    for (s32 port = 0; port < 2; port++) D_8031B1E8[port] = rumble_probe(port) ? 1 : 0;
}

s32 lu_cheat_unlock() {
  static bool prev;
  static s32 count;
  host_pad pad;
  const bool ok = host_pad_read_n(0, &pad);
  const u32 a = lu_player_actions(0, hlv_input_dik(), ok ? &pad : nullptr);
  const bool press = (a & 0x80) != 0;
  s32 r = 0;
  // Both 0x60 bits must stay held while 0x80 is pressed three times; letting go of either restarts
  // the count. The result is 1 for a single call, because count then stays at 3 until the release.
  if ((a & 0x60) != 0x60) count = 0;
  else if (press && !prev && count < 3 && ++count == 3) r = 1;
  // Updated whether or not 0x60 is held, so a 0x80 that was already down does not count as a
  // press.
  prev = press;
  return r;
}

HLV_END
