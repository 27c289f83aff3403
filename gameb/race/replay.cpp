// Replay buffers.
#include "gameb/race/replay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/lu_tick.h"
#include "gameb/net/carstate.h"
#include "gameb/platform/fixup.h"
#include "gameb/platform/shell.h"
#include "gameb/race/car.h"
#include "gameb/race/racestep.h"
#include "gameb/race/rigidbody.h"
#include "gameb/scene/scene.h"

// Records packed car states tick by tick and puts them back on cars. VxReplayRecord writes each
// car at its slot's current count and VxReplayAdvance then moves the counts on, so all cars must
// be recorded before the advance that ends the tick. For playback, VxReplaySeek or VxReplayAdvance
// moves the cursors and VxReplayApply unpacks the record under one. In modes 2 and 4 slot 0
// records while slot 1 plays, which is why several loops stop after slot 0.
VX_NS_BEGIN

int32_t g_VxReplayCount[VX_REPLAY_SLOTS];
int32_t g_aVxReplayCursor[VX_REPLAY_SLOTS];
int32_t g_aVxReplayHalf[VX_REPLAY_SLOTS];
int32_t g_aVxReplayHz[VX_REPLAY_SLOTS];
int32_t g_VxReplayOn;

namespace {
VxReplayRec* s_buf;

bool paused() { return g_VxX06909B4 != 0; }
int32_t mode() { return g_vxRaceRules[3]; }
bool ghost_modes() { return mode() == 2 || mode() == 4; }
bool slot_ok(int32_t slot) { return slot >= 0 && slot < VX_REPLAY_SLOTS; }
int32_t tick_hz() { return int32_t(lu_tick_hz()); }
// A slot recorded at half the tick rate.
bool half_rate(int32_t slot) { return g_aVxReplayHz[slot] != 0 && 2 * g_aVxReplayHz[slot] == tick_hz(); }
int32_t last(int32_t slot) { return g_VxReplayCount[slot] > 0 ? g_VxReplayCount[slot] - 1 : 0; }

// Moves a slot's cursor by step ticks, within the slot's records.
void step_cursor(int32_t slot, int32_t step) {
  int32_t& cur = g_aVxReplayCursor[slot];
  if (half_rate(slot)) {
    // Counts in half records. Cursor 5 with the half flag set is 11, so a step of -1 gives 10,
    // which is cursor 5 without the flag.
    int32_t v = step + g_aVxReplayHalf[slot] + 2 * cur;
    if (v < 0) v = 0;
    cur = v / 2;
    g_aVxReplayHalf[slot] = v % 2;
  } else {
    cur += step;
    if (cur < 0) cur = 0;
  }
  if (cur > last(slot)) cur = last(slot);
}
}  // namespace

// The first call allocates all slots at once, zeroed, and a failed allocation ends the program. A
// slot number out of range yields slot 0 rather than null, so callers that must not touch slot 0
// check the number first.
VxReplayRec* vx_replay_slot(int32_t slot) {
  if (!s_buf) {
    s_buf = static_cast<VxReplayRec*>(calloc(size_t(VX_REPLAY_SLOTS) * VX_REPLAY_RECS, sizeof(VxReplayRec)));
    if (!s_buf) {
      fprintf(stderr, "vx: no memory for the replay buffers\n");
      exit(1);
    }
  }
  return s_buf + size_t(slot_ok(slot) ? slot : 0) * VX_REPLAY_RECS;
}

uint8_t* VxReplayGetBuf(void) { return vx_replay_slot(0)->b; }
uint32_t VxReplayGetSize(void) { return uint32_t(g_VxReplayCount[0]) * VX_REPLAY_REC; }
uint8_t* VxReplayGetBuf2(void) { return vx_replay_slot(1)->b; }

void VxReplayCountFromBytes(uint32_t n) {
  // A partial record at the end is dropped: 50 bytes make two records of 24. The count is also
  // held to the slot's size.
  const uint32_t c = n / VX_REPLAY_REC;
  g_VxReplayCount[1] = int32_t(c > uint32_t(VX_REPLAY_RECS) ? uint32_t(VX_REPLAY_RECS) : c);
}

void lu_replay_slot_hz(int32_t slot, int32_t hz) {
  if (!slot_ok(slot)) return;
  // The tick rate is stored as 0, which half_rate reads as not half.
  g_aVxReplayHz[slot] = hz == tick_hz() ? 0 : hz;
  g_aVxReplayHalf[slot] = 0;
}

void VxReplayRecord(VxCar* car) {
  if (!g_VxReplayOn || paused()) return;
  const int32_t slot = car->index;
  // A full slot drops further records and keeps the ones it has.
  if (!slot_ok(slot) || g_VxReplayCount[slot] >= VX_REPLAY_RECS) return;
  VxCarState s;
  VxCarRecordToState(&s, car);
  VxCarStatePack(vx_replay_slot(slot) + g_VxReplayCount[slot], &s);
}

void VxReplayAdvance(void) {
  if (!g_VxReplayOn || paused()) return;
  for (int32_t k = 0; k < VX_REPLAY_SLOTS; ++k) {
    if (ghost_modes() && k != 0) break;
    if (g_VxReplayCount[k] < VX_REPLAY_RECS) ++g_VxReplayCount[k];
  }
  if (!ghost_modes() || g_aVxReplayCursor[1] >= g_VxReplayCount[1] - 1) return;
  if (tick_hz() == 30 || !half_rate(1)) {
    ++g_aVxReplayCursor[1];
  } else {
    // The same half-record count as in step_cursor: cursor 3 becomes 3 and a half, then 4.
    int32_t v = g_aVxReplayHalf[1] + 2 * g_aVxReplayCursor[1] + 1;
    if (v < 0) v = 0;
    g_aVxReplayCursor[1] = v / 2;
    g_aVxReplayHalf[1] = v % 2;
  }
}

void VxReplayApply(VxCar* car, int32_t slot) {
  if (!slot_ok(slot) || car->index < 0 || car->index >= VX_REPLAY_SLOTS) return;
  const int32_t count = g_VxReplayCount[slot];
  if (count <= 0) return;
  int32_t cur = g_aVxReplayCursor[slot];
  if (cur < 0) cur = 0;
  if (cur > count - 1) cur = count - 1;
  const VxReplayRec* recs = vx_replay_slot(slot);
  VxCarState s;
  VxFixDecodeRecord_10007AA0(&s, recs + cur);
  float r = float(g_aVxReplayHz[slot] ? g_aVxReplayHz[slot] : tick_hz());
  // Halfway between two records the state is their midpoint. The next record is then only half an
  // interval away, so the rate doubles, from 30 to 60 for a 30 Hz slot.
  if (g_aVxReplayHalf[slot] && half_rate(slot) && cur < count - 1) {
    VxCarState n;
    VxFixDecodeRecord_10007AA0(&n, recs + cur + 1);
    VxCarStateLerp(&s, &s, &n, 0.5f);
    r *= 2.0f;
  }
  // Puts the car's own distance in place of the recorded one, so applying the state leaves
  // pathDist unchanged.
  s.f[30] = car->pathDist;
  VxCarGhostApply_10059A80(car, &s);
  if (g_vxRaceCtl[VX_RC_REPLAY] == 2)
    for (VxRigidBody& w : car->wheel) w.spin = 0.0f;
  // Replaces the recorded velocity with the distance to the next record times the rate. The last
  // two records keep the velocity they hold.
  if (cur < count - 2) {
    VxCarState n;
    VxFixDecodeRecord_10007AA0(&n, recs + cur + 1);
    const float* p = car->body.state.pos;
    VxEntSetVel(car, (n.f[4] - p[0]) * r, (n.f[5] - p[1]) * r, (n.f[6] - p[2]) * r);
  }
}

void VxReplayApplyCar(VxCar* car) { VxReplayApply(car, car->index); }

void VxReplaySeek(void) {
  const uint32_t press = g_VxX18ABAD0;
  // The view value is 1 while playing, 3 on a tick with a seek press and 2 while standing still.
  // If several seek bits are set the last in the table wins, and the play bit overrides them all.
  int32_t& view = g_vxRaceCtl[VX_RC_REPLAY];
  int32_t step = 0;
  bool pressed = false;
  static const struct {
    uint32_t bit;
    int32_t step;
  } k_seek[4] = {{0x200000u, 1}, {0x400000u, -1}, {0x800000u, 10}, {0x1000000u, -10}};
  for (const auto& s : k_seek)
    if (press & s.bit) view = 3, step = s.step, pressed = true;
  if (press & 0x100000u) view = 1, step = 1, pressed = true;
  if (!pressed) {
    if (view == 1) step = 1;
    else if (view == 3) view = 2;
  }
  for (int32_t k = 0; k < VX_REPLAY_SLOTS; ++k) step_cursor(k, step);
}

void VxReplayReset(void) {
  for (int32_t k = 0; k < VX_REPLAY_SLOTS; ++k) {
    if (k != 0 && ghost_modes()) break;
    g_VxReplayCount[k] = 0;
    g_aVxReplayHz[k] = 0;
    g_aVxReplayHalf[k] = 0;
  }
  g_VxReplayOn = 0;
}

void VxReplayRewind(void) {
  for (int32_t k = 0; k < VX_REPLAY_SLOTS; ++k) g_aVxReplayCursor[k] = 0, g_aVxReplayHalf[k] = 0;
}

void VxSet_1006AA90(void) { g_VxReplayOn = 1; }

void VxRaceSaveLastLapInfo(VxCar* car) {
  if (!car || g_vxRaceCtl[VX_RC_REPLAY] || ghost_modes() || g_VxReplayOn) return;
  const int32_t players = g_vxRaceNEntrant < 0 ? 0 : g_vxRaceNEntrant > 2 ? 2 : g_vxRaceNEntrant;
  const int32_t k = car->index;
  if (k < 0 || k >= players) return;
  // With g_CBE8 at 3 this passes when lapsDone is 2. Below 2 laps the test is skipped and
  // recording starts at once.
  if (g_CBE8 >= 2 && car->lapsDone + 1 != g_CBE8) return;
  // Being on makes later calls return early, so only the first player car to get here saves.
  VxSet_1006AA90();
  // Model slot 15 - k: the players' recorders of car k, then the race variables.
  if (!g_pVxCarModelTable) return;
  uint8_t* area = g_pVxCarModelTable + size_t(15 - k) * VX_CAR_SLOT;
  for (int32_t i = 0; i < players; ++i) {
    VxCarCtl* ctl = g_aVxRaceCar[i].ctl;
    if (!ctl) continue;
    uint8_t* buf = area + size_t(i) * VX_LAP_RECORDER;
    if (k == 0)
      ctl->effectA = buf, ctl->counterA = 0, ctl->limitA = VX_LAP_RECORDER;
    else
      ctl->effectB = buf, ctl->counterB = 0, ctl->limitB = VX_LAP_RECORDER;
  }
  VxWrap_10067940(area);
}
int32_t VxReplayIsOn(void) { return g_VxReplayOn; }

VX_NS_END
