// Rumble pulse trains: the table shared with the car sound step, the rumble
// lock, the pulse starts and the 10 ms tick of the pulse thread.
#include "app/lu_rumble.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

VX_NS_BEGIN

VxRumblePulse g_vxRumblePulse[2];

const int16_t g_aLuKnockPulse[LU_KNOCKS][3] = {
    {5, 1, 30},    // 300 ms
    {100, 1, 30},  // 300 ms, on throughout
    {3, 2, 20},    // 200 ms
};

namespace {

host_mutex s_m;
std::once_flag s_m_once;

int32_t s_race, s_paused, s_live[2];

host_mutex rumble_mutex() {
  std::call_once(s_m_once, [] { s_m = host_mutex_new(); });
  return s_m;
}

bool log_starts() {
  static const bool on = getenv("VX_RUMBLE_LOG") != nullptr;
  return on;
}

const uint64_t TICK_NS = 10000000;
const uint64_t LATE_NS = 100000000;

}  // namespace

void lu_rumble_lock(void) { host_mutex_lock(rumble_mutex()); }
void lu_rumble_unlock(void) { host_mutex_unlock(rumble_mutex()); }

void lu_rumble_start(int32_t pad, int32_t on, int32_t off, int32_t remaining) {
  if (pad < 0 || pad > 1) return;
  VxRumblePulse& p = g_vxRumblePulse[pad];
  p.counter = 0;
  p.phase = 0;
  p.on = int16_t(on);
  p.off = int16_t(off);
  p.remaining = int16_t(remaining);
  p.active = 1;
  if (log_starts())
    fprintf(stderr, "RUMBLE %d start %d %d %d %.1f\n", pad, on, off, remaining, double(host_ticks_ns()) / 1e6);
}

void lu_rumble_knock_pulses(int32_t pad, const uint8_t knock[LU_KNOCKS], int32_t level, int32_t priority) {
  // Knock k starts when it is above the level so far, or when it is set and
  // outranks the priority so far; a later start replaces an earlier one.
  const int32_t ranks[LU_KNOCKS] = {100, 90, 80};
  for (int k = 0; k < LU_KNOCKS; ++k) {
    if (!(level < knock[k] || (knock[k] && priority <= ranks[k] - 1))) continue;
    lu_rumble_start(pad, g_aLuKnockPulse[k][0], g_aLuKnockPulse[k][1], g_aLuKnockPulse[k][2]);
    priority = ranks[k];
    level = knock[k];
  }
}

void lu_rumble_state(int32_t race, int32_t paused, const int32_t live[2]) {
  lu_rumble_lock();
  s_race = race;
  s_paused = paused;
  s_live[0] = live[0];
  s_live[1] = live[1];
  lu_rumble_unlock();
}

namespace {

void refresh(const LuRumbleIo& io, LuRumbleThread& st, int pad) {
  st.pak[pad] = io.can_rumble(pad) ? 1 : 0;
  if (!st.pak[pad]) st.on[pad] = 0;
}

// Switches the pad when it has haptics and is not in that state; a failed
// switch keeps the state, so it is tried again at the next change.
void set_pad(const LuRumbleIo& io, LuRumbleThread& st, int pad, int on) {
  if (!st.pak[pad] || st.on[pad] == on) return;
  if (io.rumble(pad, on)) st.on[pad] = on;
}

void step_pad(const LuRumbleIo& io, LuRumbleThread& st, int pad, bool live) {
  enum { KEEP = -1 };
  lu_rumble_lock();
  VxRumblePulse& p = g_vxRumblePulse[pad];
  // A pad without haptics steps its train too, calling nothing, so that the
  // train runs out.
  if (!p.active || !live) {
    lu_rumble_unlock();
    return;
  }
  int want = KEEP;
  if (p.counter) {
    --p.counter;
  } else {
    want = p.phase == 0 ? 1 : 0;
    p.counter = p.phase == 0 ? p.on : p.off;
    p.phase ^= 1;
  }
  if (p.remaining) {
    --p.remaining;
    lu_rumble_unlock();
    if (want != KEEP) set_pad(io, st, pad, want);
    return;
  }
  p.phase = p.counter = p.active = 0;
  lu_rumble_unlock();
  set_pad(io, st, pad, 0);
}

}  // namespace

uint64_t lu_rumble_tick(uint64_t t, const LuRumbleIo& io, LuRumbleThread& st) {
  const uint64_t d = t + TICK_NS;
  uint64_t now = io.now_ns();
  while (now < d) {
    io.sleep_ms(uint32_t((t + TICK_NS + 999999 - now) / 1000000));
    now = io.now_ns();
  }
  const uint64_t next = now - d > LATE_NS ? now : d;

  lu_rumble_lock();
  const int32_t race = s_race, paused = s_paused, live[2] = {s_live[0], s_live[1]};
  lu_rumble_unlock();

  if (!race || paused) {
    for (int pad = 0; pad < 2; ++pad) {
      lu_rumble_lock();
      g_vxRumblePulse[pad].active = 0;
      lu_rumble_unlock();
      refresh(io, st, pad);
      set_pad(io, st, pad, 0);
    }
  }
  if (!paused)
    for (int pad = 0; pad < 2; ++pad) step_pad(io, st, pad, live[pad] != 0);

  st.count = (st.count + 1) % 64;
  if (st.count == 0)
    for (int pad = 0; pad < 2; ++pad) refresh(io, st, pad);
  return next;
}

VX_NS_END
