// The race mode: set-up by race kind, the order of one tick's work, the
// state script (start lights, racing, results, leaving) and the race end
// that prepares a replay or chooses the next mode; and the game clock.
#include "gamea/race/vx_racetick.h"

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_os.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/console/hlv_tables.h"
#include "gamea/console/hlv_view.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_hud.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_model.h"
#include "gamea/engine/vx_music.h"
#include "gamea/engine/vx_particle.h"
#include "gamea/engine/vx_perf.h"
#include "gamea/engine/vx_sfx.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_track.h"
#include "gamea/engine/vx_view.h"
#include "gamea/engine/vx_weather.h"
#include "gamea/frontend/vx_cheat.h"
#include "gamea/frontend/vx_debug.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_timefmt.h"
#include "gamea/race/vx_ai.h"
#include "gamea/race/vx_cam.h"
#include "gamea/race/vx_cartick.h"
#include "gamea/race/vx_collresp.h"
#include "gamea/race/vx_entstep.h"
#include "gamea/race/vx_gates.h"
#include "gamea/race/vx_grid.h"
#include "gamea/race/vx_handoff.h"
#include "gamea/race/vx_player.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_rank.h"
#include "gamea/race/vx_reset.h"
#include "gamea/race/vx_specials.h"
#include "gamea/race/vx_tyre.h"
#include "gamea/race/vx_results.h"

#include <cstring>

// Runs a race as a mode, one tick and one frame per VxRaceTick call. The first call does setup();
// after that each tick advances the clock, steps the state script, moves the cars, makes the
// sounds, draws and ends the frame. The script is a table of states with durations that
// start_entry copies into D_80315E78 and D_802F7EF0. Leaving takes two steps: some code starts a
// fade and sets D_802707CC, and once the screen is dark race_end prepares a replay or calls
// vx_race_next_mode. Clearing D_802707C8 there makes the next tick set up afresh.
HLV_BEGIN

void* D_8028AAF0[1];
void* D_8028AAF4[1];

#define D_8028ADF8 HLV_GLOBAL(HLV_NS::u64, 0x8028ADF8, 0x8028ADF8)  // game clock, console counts
#define D_8028AE00 HLV_GLOBAL(HLV_NS::u32, 0x8028AE00, 0x8028AE00)  // last raw count
#define D_8028AAD0 HLV_GLOBAL(HLV_NS::s32, 0x8028AAD0, 0x8028AAD0)  // previous milliseconds
#define D_8028AB10 HLV_GLOBAL(HLV_NS::s32, 0x8028AB10, 0x8028AB10)  // fixed-step clock
#if HLV_JPN
#define jpn_D_8028D8F0 HLV_GLOBAL(HLV_NS::s32, 0x8028D8F0, 0x8028D8F0)  // demo-snapshot marker
#endif

namespace {

enum : s32 { kSeason = 0, kSingle = 1, kTimeAttack = 2, kPractice = 3, kDemo = 4, kSeasonEnd = 5 };

// ROM offsets of the demo recordings and of the start-light model.
#if HLV_JPN
const u32 kDemoRom[3] = {0xADB30, 0xAFEE0, 0xB02A0};
const u32 kLightsRom[2] = {0x1E0210, 0x1EEAF0};
#else
const u32 kDemoRom[3] = {0xAD400, 0xAD740, 0xADB00};
const u32 kLightsRom[2] = {0x1CB410, 0x1D9CF0};
#endif

// Fixed console addresses of the controllers a car record names, so that
// the records are the same in every process.
const hlv_fn_entry kFns[] = {
    {0x80FE0100, reinterpret_cast<hlv_func>(&VxCarCamStep)},
    {0x80FE0104, reinterpret_cast<hlv_func>(&VxCtlAi)},
};
// The comma expression registers the table during static initialisation, before a race can ask
// hlv_fnaddr_of for a controller's address.
const int kRegistered = (hlv_fns_add(kFns, sizeof kFns / sizeof kFns[0]), 0);

s32 kind() { return s32(D_8026FF18); }
// Held to 1 or 2, since the result indexes cars, player records and the pads' two recording slots.
s32 humans() {
  const s32 h = D_8026FF08;
  return h < 1 ? 1 : h > 2 ? 2 : h;
}
s32 cars() { return VxRaceCars(); }
s32 entities() { return VxRaceEntities(); }
VxVehicle* car(s32 i) { return &D_8031B760[i]; }
VxPadState* pad_of(const VxVehicle* c) {
  return c->pad ? static_cast<VxPadState*>(hlv_rdram_span(c->pad, sizeof(VxPadState))) : nullptr;
}
// The blocks are numbered backwards: c = 0 lies three blocks past VX_LAP_BLOCKS and c = 1 two
// blocks past it.
u8* block_of(s32 c) { return static_cast<u8*>(hlv_rdram_span(VX_LAP_BLOCKS + u32(3 - c) * VX_LAP_BLOCK, VX_LAP_BLOCK)); }

struct Entry {
  s32 state;
  f32 seconds;
};
Entry entry(s32 i) {
  if (i < 0) i = 0;
  if (i >= s32(VX_SCRIPT_LEN)) i = VX_SCRIPT_LEN - 1;
  const auto* e = reinterpret_cast<const s32*>(hlv_ptr32(VX_SCRIPT + 8u * u32(i)));
  Entry out;
  out.state = e[0];
  std::memcpy(&out.seconds, e + 1, 4);
  return out;
}
// Starts script entry i; the index stops at the table's last entry.
void start_entry(s32 i) {
  if (i >= s32(VX_SCRIPT_LEN)) i = VX_SCRIPT_LEN - 1;
  D_802F7EF8 = i;
  const Entry e = entry(i);
  D_80315E78 = e.state;
  D_802F7EF0 = e.seconds;
}
// On the last entry this starts the same entry again, with its full time.
void next_entry() { start_entry(D_802F7EF8 + 1); }

f32 beep_at(s32 n) {
  f32 v;
  std::memcpy(&v, hlv_ptr32(VX_BEEPS + 4u * u32(n)), 4);
  return v;
}

bool human_car(const VxVehicle* c) { return c >= car(0) && c < car(humans()); }

// A recording's header fields are usable: course and car kind in the tables.
bool header_ok(const u8* rec) { return rec[0] < 10 && rec[1] < VX_KINDS; }

void setup_demo() {
  VxVehicle* c = car(0);
  c->keep_model = 0;
  VxPadState* pad = pad_of(c);
  const s32 variant = D_8026FF1C < 0 || D_8026FF1C > 2 ? 0 : D_8026FF1C;
  if (variant == 2) VxRaceCueLayout();
  if (!pad) return;
  // Playback is switched off first and on again only after the size, the unpacking and the header
  // have passed, so a bad recording leaves the car without playback.
  pad->play_buf = 0;
  pad->rec_buf[0] = pad->rec_buf[1] = 0;
  c->rgb[0] = c->rgb[1] = c->rgb[2] = 0xFF;
  const u32 size = VxRomReadSize(kDemoRom[variant]);
  u8* buf = static_cast<u8*>(hlv_rdram_span(VX_GHOST_BUF, VX_REC_SIZE));
  if (size < 8 || size > VX_REC_SIZE || !buf || VxRomUnpack(buf, kDemoRom[variant], nullptr) != size ||
      !header_ok(buf)) {
    hlv_print("WRONG TRACK (%d!=%d)\n", buf ? buf[0] : -1, D_8028B940);
    return;
  }
  pad->play_buf = VX_GHOST_BUF;
  pad->play_end = s32(size);
  // Bytes 0 to 7 are the header read below; the recorded input starts at 8.
  pad->play_pos = 8;
  D_8028B940 = buf[0];
  c->kind_shown = c->kind = buf[1];
  c->steer_setting = buf[2];
  c->auto_setting = buf[3];
  c->tyre_setting = buf[4];
  c->susp_setting = buf[5];
  pad->layout = buf[6];
}

// Prepares both sides of a time attack: the car after the last human plays the stored recording,
// and each human starts a new one that ghost_store may later keep.
void setup_ghost() {
  const s32 g = humans();
  VxVehicle* ghost = car(g);
  VxPadState* pad = pad_of(ghost);
  const s32 len = D_80270784;
  hlv_print("savedRecordingLength = %d\n", len);
  u8* buf = static_cast<u8*>(hlv_rdram_span(VX_GHOST_BUF, VX_REC_SIZE));
  const u8* stored = static_cast<const u8*>(hlv_rdram_span(VX_GHOST_STORE, VX_REC_SIZE));
  if (pad) pad->play_buf = 0;
  if (pad && buf && stored && len >= 8 && len <= s32(VX_REC_SIZE) && header_ok(stored)) {
    // Playback uses a copy, so the store stays as it is until ghost_store replaces it.
    // setup_settings also reads the ghost's settings from this copy.
    std::memcpy(buf, stored, size_t(len));
    ghost->kind_shown = ghost->kind = buf[1];
    // A recording from another course still gives the ghost its car kind, but its input is not
    // played.
    if (buf[0] == D_8028B940) {
      pad->play_buf = VX_GHOST_BUF;
      pad->play_pos = 8;
      pad->play_end = len;
      hlv_print("TRACK=%d\n", buf[0]);
      hlv_print("PLAYLIMIT=%d\n", len);
    } else {
      hlv_print("WRONG TRACK (%d!=%d)\n", buf[0], D_8028B940);
    }
  } else if (stored && len >= 8 && len <= s32(VX_REC_SIZE) && !header_ok(stored)) {
    hlv_print("WRONG TRACK (%d!=%d)\n", stored[0], D_8028B940);  // course or car kind past the tables
  }
  for (s32 j = 0; j < humans(); ++j) {
    VxVehicle* c = car(j);
    VxPadState* p = pad_of(c);
    const VxPlayerRecord& r = D_80324300[j];
    u8* rec = static_cast<u8*>(hlv_rdram_span(VX_REC_BUF + u32(j) * VX_REC_SIZE, 8));
    if (!p || !rec) continue;
    // Player j records into slot j of its own pad record, the slot ghost_store looks at. Recording
    // starts at 8, behind the header written here.
    p->rec_buf[j] = VX_REC_BUF + u32(j) * VX_REC_SIZE;
    rec[0] = u8(D_8028B940);
    rec[1] = u8(c->kind);
    rec[2] = u8(r.steer_setting);
    rec[3] = u8(r.auto_box);
    rec[4] = u8(r.tyres);
    rec[5] = u8(r.suspension);
    rec[6] = u8(r.control_layout);
    rec[7] = 0;
    p->rec_pos[j] = 8;
    p->rec_end[j] = VX_REC_LIMIT;
  }
}

void setup_settings() {
  const s32 k = kind();
  for (s32 i = 0; i < cars(); ++i) {
    VxVehicle* c = car(i);
    VxPadState* pad = pad_of(c);
    if (i < humans()) {
      const VxPlayerRecord& r = D_80324300[i];
      c->auto_setting = r.auto_box;
      c->susp_setting = r.suspension;
      c->tyre_setting = r.tyres;
      c->steer_setting = r.steer_setting;
      if (pad) pad->layout = u8(r.control_layout);
    } else if (k == kTimeAttack) {
      const u8* g = static_cast<const u8*>(hlv_rdram_span(VX_GHOST_BUF, 8));
      if (!g) continue;
      // The ghost gets the settings from its recording's header, so the recorded input drives a
      // car set up as it was then.
      c->steer_setting = g[2];
      c->auto_setting = g[3];
      c->tyre_setting = g[4];
      c->susp_setting = g[5];
      if (pad) pad->layout = g[6];
    } else {
      c->tyre_setting = 2;
      c->susp_setting = 1;
      c->steer_setting = 0;
      c->auto_setting = 1;
      if (pad) pad->layout = 0;
    }
  }
}

void setup_cars(bool replay) {
  const s32 k = kind();
  if (replay) {
    // A replay keeps the loaded cars and only repaints those not driven by humans. Each colour
    // channel goes from 8 bits to 5, so 255 becomes 31.
    for (s32 i = humans(); i < cars(); ++i) {
      VxVehicle* c = car(i);
      if (c->model) VxEntPaintTexture(hlv_ptr32(c->model), c->rgb[0] >> 3, c->rgb[1] >> 3, c->rgb[2] >> 3);
    }
    return;
  }
  D_80270790 = 0;
  for (s32 i = 0; i < cars(); ++i) {
    VxVehicle* c = car(i);
    c->opacity = 1.0f;
    const bool ghost = k == kTimeAttack && i == humans();
    if (i < humans() || ghost) {
      // The ghost shares the humans' controller because its recording reaches it through a pad
      // record like theirs.
      c->controller = hlv_fnaddr_of(&VxCarCamStep);
      c->fade = ghost ? 2 : 0;
      if (ghost) c->opacity = 0.375f;
    } else {
      VxCarPickKind(c);
      c->controller = hlv_fnaddr_of(&VxCtlAi);
    }
    if (!c->keep_model) {
      const bool painted = i < humans() || (i == 1 && (k == kSingle || k == kTimeAttack));
#if HLV_JPN
      if (painted) VxEntLoadRecordPainted(c, i, c->kind);
      else VxEntLoadRecord(c, i, c->kind);
#else
      (void)painted;
      VxEntLoadRecord(c, i, c->kind);
#endif
    } else {
      hlv_print("not loading %d\n", i);
    }
    VxCarGridStart(c);
    c->word3916 = 0;
    c->msg1 = 0;
    c->msg2 = 0;
  }
}

void setup() {
  D_8028A884 = 1;
  for (int i = 0; i < 2; ++i) {
    VxFrameBeginLayout0();
    VxFrameEnd();
  }
  // The same seed for each set-up makes the random sequence repeat, in a replay as in the race
  // before it.
  VxRandSeed(123);
  D_8027078C = 0;
  const s32 k = kind();
  if (k == kSingle) {
    D_8028B7F0 = 2;
    D_8028B7F4 = 2;
  } else {
    D_8028B304 = 3;
    switch (k) {
      case kSeason: D_8028B7F0 = 20, D_8028B7F4 = 3; break;
      case kTimeAttack:
        D_8028B7F0 = D_8028B7F4 = humans() + 1;
        D_8028C800 = D_8028B940 == 3 || D_8028B940 == 8 ? 1 : 0;
        break;
      case kPractice: D_8028B7F0 = D_8028B7F4 = humans(); break;
      case kDemo: D_8028C800 = 1, D_8026FF08 = 1, D_8028B7F0 = 1, D_8028B7F4 = 1; break;
      case kSeasonEnd: D_8026FF08 = 1, D_8028B7F0 = 1, D_8028B7F4 = 1, D_80270788 = 0; break;
      default: D_8028B7F0 = D_8028B7F4 = humans(); break;
    }
  }
  D_802A4A30 = 0;
  const bool replay = D_80270788 != 0;
  if (k == kSeason || k == kSingle) {
    if (replay) {
      const s32 best = D_80315E40 < 0 || D_80315E40 > 1 ? 0 : D_80315E40;
      if (u8* b = block_of(best)) VxVarLoadAll(b);
      for (s32 v = 0; v < 6; ++v) D_802A4920[v].step = 0;
      for (s32 i = 0; i < humans(); ++i)
        if (VxPadState* p = pad_of(car(i))) {
          p->play_buf = D_80315E48[i];
          p->play_end = D_80315E58[i];
          // A replay is played from position 0, unlike demo and ghost recordings, which begin with
          // an 8-byte header.
          p->play_pos = 0;
        }
    } else {
      for (s32 i = 0; i < humans(); ++i)
        if (VxPadState* p = pad_of(car(i))) p->play_buf = p->rec_buf[0] = p->rec_buf[1] = 0;
    }
    // A nonzero value asks race_end for a replay. Only a live season or single race sets it, so
    // one replay does not lead to another.
    D_8027078C = !replay;
  }
  if (k == kTimeAttack) setup_ghost();
  if (k == kDemo) setup_demo();
  if (k == kSeasonEnd) car(0)->keep_model = 1;
  // Read after setup_demo, which may have changed the course to that of its recording. A course
  // outside 0 to 9 loads track 0.
  const u32 track = u32(D_8028B940) < 10 ? u32(D_8028B940) : 0;
  if (k == kSeasonEnd) {
    D_8028A8AC = 0;
  } else {
    const u8* rec = D_80271D1C[track] ? static_cast<const u8*>(hlv_rdram_span(D_80271D1C[track] + 4, 4)) : nullptr;
    // Bit 0x10 of the course record's second word marks a mirrored course, and VxCarPlayerCtl
    // turns the steering round while this is nonzero.
    D_8028A8AC = rec ? s32(hlv_be32(rec) & 0x10) : 0;
  }
  if (k != kDemo && !replay) {
    VxRumbleProbe();
    VxMusicLoadTrack();
  }
  VxCarSfxLoad();
  VxTrackLoad(k == kSeasonEnd ? 10 : s32(track));
  if (!replay) {
    vx_specials_setup();
    D_8028AB0C = humans();
  } else {
    D_8028AB0C = 1;
  }
  s32* views = reinterpret_cast<s32*>(hlv_ptr32(VX_VIEWS));
  const s32 best = D_80315E40 == 1 ? 1 : 0;
  // Words 4 and 9 are the car indexes of the first and second view. A replay draws one view and
  // starts it on the car prepare_replay chose.
  views[4] = replay ? best : 0;
  views[9] = replay ? 1 - best : 1;
  // Skipped for a demo, whose settings setup_demo has already taken from the recording.
  if (k != kDemo) setup_settings();
  setup_cars(replay);
  // The demo's chase camera is set after the grid start, which resets it.
  if (k == kSeasonEnd || k == kDemo) {
    car(0)->cam = hlv_addr32(&car(0)->cams[1]);
#if HLV_JPN
    D_8028B7F8 = k == kDemo && D_8026FF1C != 0 ? 180 : 0;
#else
    // Gives the demo 180 ticks, 6 seconds at the 1/30 s step, before VxCarPlayerCtl starts picking
    // trackside cameras.
    D_8028B7F8 = k == kDemo ? 180 : 0;
#endif
  }
  if (!replay) {
    start_entry(k == kSeasonEnd || (k == kDemo && D_8026FF1C == 0) ? 4 : 0);
    D_8028B300 = 0;
    for (s32 i = 0; i < entities(); ++i) VxCarEntInit(&D_803239A0[i]);
  } else {
    start_entry(4);
  }
  VxRaceSetKind(D_8028C800);
  if (!D_8028AA80 && (track == 0 || track == 5)) vx_specials_airplane_off();
  VxFadeTo(1.0f, 0.2f);
  VxSfxFadeTo(1.0f, 0.2f);
  VxMusicFadeTo(1.0f, 0.2f);
  D_80315E38 = 2;
  // Marks the race as set up: VxRaceTick skips setup() and VxRaceHandoff declines until race_end
  // clears it.
  D_802707C8 = 1;
  VxModelReadRaw(hlv_addr32(D_802F7F00), kLightsRom[0], kLightsRom[1]);
  D_8026FF54[0] = D_802F7F00;
  VxAnimSetOnce(D_802F7F00);
  VxParticleReset();
  VxTriCacheReset();
  D_8026FF10 = 0;
  D_802707CC = 0;
  D_80315E74 = -1;
  D_80315E68 = 0;
  D_80315E6C = 0;
  // Switches VxClockTick to its constant step for the whole race; race_end switches back to real
  // time.
  D_8028AB10 = 1;
  if (!replay) {
    VxRaceClockReset();
    VxSndNearestReset();
  }
  D_80315E70 = 0;
  D_8028A884 = 0;
#if HLV_JPN
  jpn_D_8028D8F0 = -1;
#endif
}

// The end of state 4 for a finished time-attack human: its recording may
// become the stored ghost.
void ghost_store(s32 j) {
  VxVehicle* c = car(j);
  VxPadState* p = pad_of(c);
  if (!p || !p->rec_buf[j]) return;
  const s32 len = p->rec_pos[j];
  const u8* rec = static_cast<const u8*>(hlv_rdram_span(p->rec_buf[j], u32(len > 0 ? len : 1)));
  if (!rec || len < 8 || len > s32(VX_REC_SIZE)) {
    p->rec_buf[j] = 0;
    return;
  }
  hlv_print("# Format SB BitSize 24 Rows %d Columns 1\n", (len - 8) / 2);
  if (j == 0) {
    const u8* stored = static_cast<const u8*>(hlv_rdram_span(VX_GHOST_STORE, 8));
    const s32 have = D_80270784;
    // Length stands for time, so a recording of 2008 bytes replaces one of 2400. A store shorter
    // than 9 bytes holds no input after its header and is replaced too, as is one from another
    // course.
    if (len < have || have < 9 || (stored && stored[0] != rec[0])) {
      u8* dst = static_cast<u8*>(hlv_rdram_span(VX_GHOST_STORE, u32(len)));
      if (dst) {
        std::memmove(dst, rec, size_t(len));
        D_80270784 = len;
        c->msg1 = VxRaceText("NEW RECORD!");
        c->msg1_time = 1.0f;
        VxTimeFormat(c->msg_buf, c->race_time);
        c->msg2 = hlv_addr32(c->msg_buf);
        c->msg2_time = 1.0f;
        D_802707A8 = 1;
      }
    }
  }
  // Clearing the slot makes this happen once per race, since state_racing calls here on each tick
  // while a finished car waits for the other player.
  p->rec_buf[j] = 0;
}

void state_racing() {
  const s32 k = kind();
  bool done = true;
  for (s32 i = 0; i < entities(); ++i) {
    VxEntity* e = &D_803239A0[i];
    VxVehicle* c = VxCarAt(e->car);
    if (c && human_car(c) && !(e->flags & VX_ENT_DONE)) done = false;
  }
  // Running out of time ends a one-player single race even though the car has not finished, and
  // clearing D_8027078C drops its replay.
  if (k == kSingle && humans() == 1 && car(0)->time_left <= 0.0f) {
    for (s32 i = 0; i < 2; ++i) {
      car(i)->msg1 = VxRaceText("%ryTIME UP!");
      car(i)->msg1_time = 2.0f;
    }
    D_8027078C = 0;
    done = true;
  }
  const VxPadState* p0 = pad_of(car(0));
  bool demo_end = false;
  if (k == kDemo) {
    // Demos 2 and 1 stop at set race times, 140 s and 39.6 s, while demo 0 stops when its
    // recording is used up.
    if (D_8026FF1C == 2) demo_end = car(0)->race_time > 140.0f;
    else if (D_8026FF1C == 1) demo_end = car(0)->race_time > 39.6f;
    else demo_end = p0 && p0->play_pos == p0->play_end;
  } else if (k == kSeasonEnd) {
    demo_end = car(0)->race_time > 16.0f;
  }
  if (demo_end && D_8028B754 != 0.0f) {
    VxFadeTo(0.0f, 0.2f);
    VxSfxFadeTo(0.0f, 0.2f);
    D_802707CC = 1;
    D_80270788 = 0;
    D_8027078C = 0;
  }
  for (s32 j = 0; j < humans(); ++j) {
    VxVehicle* c = car(j);
    const VxEntity* e = VxEntAt(c->entity);
    if (!e || !(e->flags & VX_ENT_DONE)) continue;
    if (k == kTimeAttack) ghost_store(j);
    // Pulls the end of both slots back to the current position once the car has finished, which
    // sets the length of the recording a replay will use.
    if (k == kSingle)
      if (VxPadState* p = pad_of(c))
        for (s32 s = 0; s < 2; ++s) p->rec_end[s] = p->rec_pos[s];
  }
  if (done) next_entry();
}

// States 0 to 3 and state 6 reach the countdown at the bottom. The others return earlier and last
// until their own condition moves the script on or a fade ends the race.
void state_step(bool paused) {
  D_8026FF58 = 0;
  D_8026FF5C = 0;
  const s32 st = D_80315E78;
  const s32 k = kind();
  switch (st) {
    case 0:
    case 1:
    case 2:
      D_8026FF5C = 1;
      for (s32 i = 0; i < entities(); ++i) {
        VxEntity* e = &D_803239A0[i];
        e->flags |= VX_ENT_HELD;
        VxVehicle* c = VxCarAt(e->car);
        if (!c || !human_car(c)) continue;
        if (k == kSingle) c->time_left = VxRaceTimeLeft(c->class_index);
        c->msg1_time = 1.0f;
        if (st == 2) {
          D_8026FF58 = 1;
          // D_802F7EF4 is the next beep due, sounded once the seconds left fall below its table
          // time. The fourth beep uses the second sound, and state 0 sets the index back to the
          // start.
          if (D_802F7EF4 >= 0 && D_802F7EF4 < s32(VX_BEEP_COUNT) && D_802F7EF0 < beep_at(D_802F7EF4)) {
            if (++D_802F7EF4 == 4) VxSfxSrcBeep2();
            else VxSfxSrcBeep();
          }
        } else if (st == 0) {
          D_8026FF58 = -1;
          D_802F7EF4 = 0;
        }
      }
      D_8026FF60 = 0;
      break;
    case 3: {
      D_8026FF58 = 1;
      D_8026FF5C = 1;
      for (s32 i = 0; i < entities(); ++i) D_803239A0[i].flags &= ~VX_ENT_HELD;
      const f32 d = entry(D_802F7EF8).seconds;
      // The elapsed share is squared, so the value rises slowly at first: halfway through it is
      // 0.25 * 15 = 3.75, and 15 at the end. An entry with no duration counts as complete, which
      // avoids dividing by zero.
      const f32 t = d > 0.0f ? (d - D_802F7EF0) / d : 1.0f;
      D_8026FF60 = t * t * 15.0f;
      break;
    }
    case VX_ST_RACING: state_racing(); return;
    case VX_ST_SAVE:
      if (k <= kTimeAttack && !D_80270788) VxRaceResultSave();
      next_entry();
      return;
    case 6: break;
    case VX_ST_LEAVE:
      // The state lasts many ticks while the screen darkens, so the flag lets the fades start only
      // once. The music plays on when a replay is to follow.
      if (!D_802707CC) {
        VxSfxFadeTo(0.0f, 0.2f);
        if (!D_8027078C) VxMusicFadeTo(0.0f, 0.2f);
        VxFadeTo(0.0f, 0.2f);
        D_802707CC = 1;
      }
      return;
    default: return;
  }
  if (!paused) {
    D_802F7EF0 -= D_8028AAD8;
    if (D_802F7EF0 < 0.0f) next_entry();
  }
}

// Step 3: the end of an instant replay.
void replay_end() {
  const s32 k = kind();
  if (!(k == kDemo && (D_8026FF1C == 1 || D_8026FF1C == 2))) D_802A4A30 = !D_802A4A30;
  if (!D_80270788 || D_80315E78 != VX_ST_RACING) return;
  s32* views = reinterpret_cast<s32*>(hlv_ptr32(VX_VIEWS));
  bool ended;
  if (k == kSingle) {
    const s32 shown = views[4] == 1 ? 1 : 0;
    const VxPadState* ps = pad_of(car(shown));
    ended = ps && ps->play_pos >= ps->play_end;
    if (humans() == 2 && ended) {
      const s32 best = D_80315E40 == 1 ? 1 : 0;
      const VxPadState* other = pad_of(car(1 - best));
      // In a two-player replay the view stays on the chosen car until the other car's playback
      // stands 240 positions past the shown recording's end: with an end of 3000 the view changes
      // at 3240. From then on the other car's recording decides when the replay is over.
      if (shown == best && other && other->play_pos == ps->play_end + 240) {
        views[4] = 1 - best;
        views[9] = best;
        const VxPadState* now = pad_of(car(1 - best));
        ended = now && now->play_pos >= now->play_end;
      } else if (shown == best) {
        ended = false;
      }
    }
  } else {
    const VxPadState* p0 = pad_of(car(0));
    ended = p0 && p0->play_pos == p0->play_end;
  }
  if (ended && !D_802707CC) {
    D_802707CC = 1;
    D_8027078C = 0;
    VxSfxFadeTo(0.0f, 0.2f);
    VxFadeTo(0.0f, 0.2f);
  }
}

void prepare_replay() {
  if (D_80270788) return;
  s32 b = 0, fewest = 0;
  for (s32 h = 0; h < humans(); ++h) {
    const VxPadState* p = pad_of(car(h));
    const s32 n = p ? p->rec_pos[h] : 0;
    // The shortest recording wins and a tie keeps the first player: lengths 3000 and 2800 choose
    // index 1.
    if (h == 0 || n < fewest) b = h, fewest = n;
  }
  D_80315E40 = b;
  hlv_print("bestNumber = %d, bestIndex = %d\n", b, fewest);
  for (s32 k = 0; k < humans(); ++k) {
    const VxPadState* p = pad_of(car(k));
    // Slot b is taken from each human's pad, not each player's own slot, so both recordings match
    // the state block setup() loads for b. The slots are cleared only after these copies are made.
    D_80315E48[k] = p ? p->rec_buf[b] : 0;
    D_80315E58[k] = p ? p->rec_pos[b] : 0;
  }
  for (s32 k = 0; k < humans(); ++k)
    if (VxPadState* p = pad_of(car(k)))
      for (s32 s = 0; s < 2; ++s) {
        hlv_print("veh[%d]->recIndex[%d] = %d\n", k, s, p->rec_pos[s]);
        p->rec_buf[s] = 0;
      }
  // Tells the next setup() to load the saved state and play the recordings back. It also makes a
  // second call here return at once.
  D_80270788 = 1;
}

void race_end() {
  // Called on each tick, but nothing below happens until the screen has faded out and the fade has
  // settled.
  if (!VxFadeIsOut() || !VxFadeAtTarget()) return;
  for (s32 i = 0; i < VX_CARS; ++i)
    if (VxPadState* p = pad_of(car(i)))
      for (s32 h = 0; h < humans(); ++h) p->rec_end[h] = p->rec_pos[h];
  D_802A49B0 = 0;
  for (s32 v = 0; v < 6; ++v) D_802A4920[v].step = 0, D_802A4920[v].req = 0;
  D_8028AB10 = 0;
  if (D_802707CC) {
    bool replaying = false;
    if (D_8027078C) {
      prepare_replay();
      replaying = true;
    } else {
      VxScreenFlush2Layout1();
      D_8028A8AC = 0;
      vx_race_next_mode();
    }
    if (!replaying) D_80270788 = 0;
    // The next VxRaceTick runs setup() again, either for the replay just prepared or for a new
    // race.
    D_802707C8 = 0;
  }
  D_802A4C04 = 1;
  for (s32 i = 0; i < VX_CARS; ++i)
    if (VxPadState* p = pad_of(car(i))) p->play_buf = 0;
}

}  // namespace

// The next mode after a race, also used after a handed-off race.
void vx_race_next_mode() {
  const s32 k = kind();
  bool season = false;
  if (k == kSeasonEnd) {
    if (D_80324300[0].season != 0) season = true;
    else VxDemoRaceStartC();
  } else if (k == kDemo && D_8026FF1C == 2) {
    season = true;
  } else if (k <= kTimeAttack && D_80270790) {
    VxRaceResultRestore();
    VxModeSet(VxResultsRun);
  } else if (k == kDemo && D_8026FF1C == 1) {
    VxModeSet(VxOptionsScreen);
  } else if (k == kDemo && D_8026FF1C == 0 && !D_80315E70) {
    VxModeSet(VxIntroScreen);
  } else {
    VxModeSet(VxMainMenu);
  }
  // Both ways into the season, the season-end race and demo 2, meet here. The race kind becomes
  // season before VxSeasonPickRace runs.
  if (season) {
    D_8026FF18 = 0;
    VxSeasonPickRace();
    D_802724F4 = 1;
    VxModeSet(VxLoadSaveScreen);
  }
}

void VxRaceClockReset() {
  // Zero means the clock has not started. In real time the first VxClockTick then takes the raw
  // count whole instead of adding a difference to it.
  D_8028ADF8 = 0;
  D_8028AE00 = 0;
  D_8028AAD4 = 0;
  D_8028AAD0 = 0;
  D_8028AADC = 0;
  D_8028AAD8 = 0.0f;
}

void VxStub8021C6A8() {}

void VxClockTick() {
  const u32 now = u32(hlv_clock());
  if (D_8028AB10) {
    // Adds 33,333,333 ns in console counts however long the frame really took, so each race tick
    // covers the same game time on a slow or a fast host.
    D_8028ADF8 += hlv_clock_rate * 33333333 / 1000000000;
  } else if (D_8028ADF8 == 0) {
    D_8028ADF8 = now;
  } else {
    // The 32-bit subtraction stays right when the raw counter wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32.
    D_8028ADF8 += u32(now - D_8028AE00);
  }
  D_8028AE00 = now;
  D_8028AAD0 = D_8028AAD4;
  D_8028AAD4 = hlv_clock_rate ? s32(D_8028ADF8 * 1000000 / hlv_clock_rate / 1000) : 0;
  VxPadPollAll();
  VxStub80254870();
  VxStub80254F2C();
  // Taking the difference of two running totals keeps rounding from adding up: 1/30 s steps total
  // 33, 66, 99 and 133 ms, so the ticks read 33, 33, 33 and 34.
  D_8028AADC = hlv_sub32(D_8028AAD4, D_8028AAD0);
  D_8028AAD8 = f32(D_8028AADC) / 1000.0f;
}

void hlv_clock_resume() {
  const u64 now = hlv_clock();
  // A clock that has not started gets its milliseconds here as well, or the next tick would count
  // the whole raw time as one step.
  if (D_8028ADF8 == 0) {
    D_8028ADF8 = now;
    D_8028AAD4 = hlv_clock_rate ? s32(now * 1000000 / hlv_clock_rate / 1000) : 0;
  }
  D_8028AE00 = u32(now);
}

void VxRaceTick() {
  (void)kRegistered;
  // When this returns 1 the race is already over and the next mode chosen, so nothing here may
  // run. Otherwise the tick goes on as usual.
  if (VxRaceHandoff()) return;
  if (!D_802707C8) setup();
  const s32 k = kind();
  const bool paused = D_8026FF10 != 0;
  D_802A4C04 = 0;
#if HLV_JPN
  VxDemoVarsLoad();
#endif
  if (D_80315E78 == VX_ST_RACING)
    for (s32 i = 0; i < humans(); ++i) VxLastLapSave(car(i));
  replay_end();
  // Must come before state_step, which takes this tick's D_8028AAD8 off the countdown.
  VxClockTick();
  state_step(paused);
  VxPerfMark(1, 255, 0, 0, 255);
  VxClearList();
  for (s32 i = 0; i < cars(); ++i) VxCarCamClearCut(car(i));
  // All entities take their playback step before any of them ticks, so no car moves while another
  // still waits for its recorded input.
  for (s32 i = 0; i < entities(); ++i) VxGhostPlaybackStep(&D_803239A0[i]);
  for (s32 i = 0; i < entities(); ++i) VxCarEntTick(&D_803239A0[i]);
  if (k == kSeason)
    for (s32 i = 0; i < humans(); ++i) VxCarSlotSwap(car(i));
  VxRankUpdate();
  if (!paused) {
    VxParticleFrame();
    VxWeatherStep();
    vx_specials_step();
  }
  for (s32 i = 0; i < cars(); ++i) VxSndCarStep(reinterpret_cast<u8*>(car(i)));
  VxSndNearestInvalidate();
  vx_specials_sounds();
  VxSndNearestCommit();
  const VxPadState* p0 = pad_of(car(0));
  // Demo 0 keeps its fade frozen until playback passes position 2025; in other races the fade
  // moves on each tick.
  if (!(k == kDemo && D_8026FF1C == 0) || (p0 && p0->play_pos > 2025)) VxFadeStep();
  VxFrameBeginLayout0();
  // The app's touch controls and taps know a race view is drawn.
  if (hlv_app) hlv_view_race(1);
  vx_race_views();
  if (hlv_app) hlv_view_race(0);
  VxStub80217C8C();
  VxScissorSet(0, 0, D_8028AAB0, D_8028AAB4);
#if HLV_JPN
  if (jpn_D_80272248) {
    // Ends the race by hand: both cars are marked finished with places 0 and 1, the replay is
    // dropped, and an earlier state jumps to racing, where state_racing sees the flags on the next
    // tick.
    for (s32 i = 0; i < 2; ++i) {
      car(i)->laps = D_8028B304;
      car(i)->place = i;
      if (VxEntity* e = VxEntAt(car(i)->entity)) e->flags |= VX_ENT_DONE;
    }
    D_8027078C = 0;
    if (D_80315E78 < VX_ST_RACING) D_80315E78 = VX_ST_RACING;
    jpn_D_80272248 = 0;
  }
#endif
  // The pause code works on a copy, so D_8026FF10 keeps one value through the whole frame. The
  // change is applied at the end, with variables saved on entering the pause and loaded on leaving
  // it.
  s32 next_paused = D_8026FF10;
  vx_race_pause(&next_paused);
  VxFadeBarsDraw();
  VxTexAnimUpdate();
  VxFrameSetHook(VxRaceDrawLayers);
#if HLV_JPN
  if (k == kDemo && D_8026FF1C == 0 && p0 && p0->play_pos >= p0->play_end - 30) VxScreenClear(0, 0, 0);
#endif
  VxFrameEnd();
  race_end();
  if (next_paused != D_8026FF10) {
    if (next_paused) VxVarSaveSmall();
    else VxVarLoadSmall();
    D_8026FF10 = next_paused;
  }
}

HLV_END
