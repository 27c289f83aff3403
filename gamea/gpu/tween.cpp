// Frame interpolation: the matrices, rectangles and scissors of the newest
// two console frames, the replay of the newest display list with each of
// them blended by a factor that follows the clock, the 240 Hz cap, and the
// pause overlay's presents.
#include "gamea/gpu/hlv_tween.h"

#include "app/lu_input.h"
#include "app/lu_overlay.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_os.h"
#include "gamea/gpu/gpu.h"
#include "gamea/gpu/hlv_frame.h"
#include "gamea/gpu/hlv_gfx.h"
#include "gamea/gpu/rdr.h"
#include "gamea/race/vx_handoff.h"
#include "host/host.h"

#include <cstdlib>

HLV_BEGIN

hlv_tween_slot s_tw[2];
s32 s_tw_new;
s32 s_tw_imtx, s_tw_irect, s_tw_iscis;
f32 s_tw_k = 1;
s32 s_replay;
s32 s_tween_on = -1;
thread_local s32 hlv_render_thread;
std::atomic<u32> hlv_tween_presents;
u64 s_last_present;
s32 s_hold_presents;

namespace {

const u64 kCapNs = 4166666;         // 240 Hz
const u64 kStaleNs = 250000000;     // the console stopped producing frames
const u64 kApartNs = 200000000;     // frames further apart are not blended
const u64 kFreshNs = 1000001;       // the first millisecond of a frame is exempt from the cap

f64 blend_factor(const hlv_tween_slot& slot, const hlv_tween_slot& other, u64 age) {
  if (const char* k = getenv("LU_TWEEN_K")) return strtod(k, nullptr);
  if (!other.complete || other.time >= slot.time || slot.time - other.time >= kApartNs) return 1.0;
  const f64 k = f64(age) / f64(slot.time - other.time);
  return k < 1.0 ? k : 1.0;
}

}  // namespace

s32 tween_on() {
  if (s_tween_on < 0) {
    const char* v = getenv("LU_TWEEN");
    s_tween_on = !hlv_app ? 0 : v ? atoi(v) != 0 : !g_hlv.headless;
  }
  return s_tween_on;
}

s32 hlv_tween_render_thread() { return hlv_render_thread; }

void tw_quad(s32 kind, f32* a, f32* b, f32* c, f32* d) {
  if (!tween_on()) return;
  f32* v[4] = {a, b, c, d};
  hlv_tween_slot& other = s_tw[s_tw_new ^ 1];
  std::vector<f32>& list = kind ? other.scis : other.rect;
  const size_t i = size_t(kind ? s_tw_iscis++ : s_tw_irect++);
  if (!s_replay) {
    if (list.capacity() - list.size() < 4) list.reserve(2 * list.capacity() + 256);
    for (f32* x : v) list.push_back(*x);
    return;
  }
  const hlv_tween_slot& cur = s_tw[s_tw_new];
  const std::vector<f32>& now = kind ? cur.scis : cur.rect;
  if (s_tw_k < 1 && other.complete && list.size() == now.size() && 4 * i + 3 < list.size())
    for (size_t k = 0; k < 4; ++k) *v[k] = list[4 * i + k] + (*v[k] - list[4 * i + k]) * s_tw_k;
}

s32 hlv_tween_present() {
  const s32 n = s_tw_new;
  const u64 now = host_ticks_ns();
  if (hlv_app && lu_overlay_on() && lu_overlay_owner() == 0) {
    if (s_hold_presents || !hlv_render_thread || now - s_last_present < kCapNs) return 0;
    if (!rdr_overlay_present()) return 0;
  } else {
    if (!tween_on() || (!hlv_render_thread && !rdr_any_thread())) return 0;
    const hlv_tween_slot& slot = s_tw[n];
    if (!slot.complete) return 0;
    const u64 age = now - slot.time;
    if (age > kStaleNs || (age >= kFreshNs && now - s_last_present < kCapNs)) return 0;
    s_replay = 1;
    s_tw_k = f32(blend_factor(slot, s_tw[n ^ 1], age));
    s_tw_imtx = s_tw_irect = s_tw_iscis = 0;
    s_mvn = 0;
    s_kind = 0;
    run(slot.dl);
    if (s_frame_open) {
      frame_end();  // draws and presents the replay
      s_frame_open = 0;
    }
    s_replay = 0;
    s_tw_k = 1;
  }
  s_last_present = host_ticks_ns();
  ++hlv_tween_presents;
  return 1;
}

namespace {

// Waits until the retrace count moves on. Check mode's virtual time advances
// only while no console thread can run, so there the wait blocks on a queue
// that a one-retrace timer fills (the queue is static: a delivery after a
// failed wait finds it still in place and is dropped or read later).
hlv_mq s_hold_q;
u32 s_hold_slot[1];

void hold_wait(u32 frame) {
  if (hlv_os_checking()) {
    while (hlv_frame() == frame) {
      hlv_mq_init(&s_hold_q, s_hold_slot, 1);
      hlv_timer(nullptr, HLV_RETRACE_COUNTS, 0, &s_hold_q, 0);
      if (hlv_mq_recv(&s_hold_q, nullptr, 1) < 0) break;
    }
  }
  while (hlv_frame() == frame) host_sleep_ms(1);
}

}  // namespace

void hlv_pause_hold() {
  if (!lu_pause_poll(0)) return;
  s_hold_presents = hlv_render_thread || rdr_any_thread();
  while (lu_pause_frame()) {
    const u32 frame = hlv_frame();
    if (s_hold_presents) {
      hlv_gfx_lock();
      if (rdr_overlay_present()) ++hlv_tween_presents;
      hlv_gfx_unlock();
    }
    hold_wait(frame);
  }
  s_hold_presents = 0;
  hlv_clock_resume();
}

HLV_END
