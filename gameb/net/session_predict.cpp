// Remote cars between their states: the two newest states carried ahead to
// now, by at most 0.2 seconds, keeping the newest state's ground clearance.
#include <cmath>

#include "gameb/net/session.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/timing.h"
#include "gameb/race/car.h"
#include "gameb/race/ground.h"
#include "gameb/race/rigidbody.h"

// Estimates where a remote car is now from its stored history and applies the result to the car.
// VxCarPredictRemote asks VxGhostPickBlend for a state, which is extrapolated under the network
// and slot mutexes, then normalized and clamped before use.
VX_NS_BEGIN

void vx_net_clamp_state(VxCarState* s) {
  float* q = s->f;
  float sum = 0.0f;
  for (int i = 0; i < 4; ++i) {
    q[i] = VxCarClampUnit(q[i]);
    sum += q[i] * q[i];
  }
  // Scales the first four values to unit length: 1, 1, 0, 0 sums to 2 and becomes 0.707, 0.707, 0,
  // 0. A zero sum cannot be scaled, so it becomes 1, 0, 0, 0.
  if (sum > 0.0f) {
    const float k = 1.0f / std::sqrt(sum);
    for (int i = 0; i < 4; ++i) q[i] *= k;
  } else {
    q[0] = 1.0f;
    q[1] = q[2] = q[3] = 0.0f;
  }
  s->f[4] = VxCarClampPosXY(s->f[4]);
  s->f[5] = VxCarClampPosXY(s->f[5]);
  s->f[6] = VxCarClampPosZ(s->f[6]);
}

int32_t VxGhostPickBlend(int32_t slot, VxCarState* out) {
  if (slot < 0 || slot >= VX_NET_SLOTS || !out) return 0;
  VxNetSlot& s = g_aVxNetSlot[slot];
  const uint32_t pair[2] = {g_hVxNetMutex, s.mutex};
  const bool both = pair[0] && pair[1];
  // Waiting for both at once avoids holding one mutex while blocked on the other.
  if (both) vx_os_wait_many(2, pair, 1, VX_INFINITE);
  int32_t newest = -1, prev = -1, filled = 0;
  for (int32_t i = 0; i < VX_NET_HIST; ++i) {
    if (!s.h.kinds[i]) continue;
    ++filled;
    if (newest < 0 || s.h.stamps[i] > s.h.stamps[newest]) newest = i;
  }
  int32_t result = 0;
  // One state gives no motion to extend, so the call fails with only f[31] written.
  if (filled <= 1) {
    out->f[31] = 400.0f;
  } else {
    for (int32_t i = 0; i < VX_NET_HIST; ++i)
      if (i != newest && s.h.kinds[i] && (prev < 0 || s.h.stamps[i] > s.h.stamps[prev])) prev = i;
    const uint32_t rate = vx_net_rate();
    const uint32_t v = s.h.stamps[newest], w = s.h.stamps[prev];
    if (newest == s.newest) {
      if (s.repeat < rate * 15 / 30) ++s.expected, ++s.repeat;
    } else {
      s.newest = newest;
      if (int32_t(v - (s.expected + 1)) <= 0 && s.catchup < rate * 20 / 30 && v != w) {
        s.repeat = 1;
        ++s.catchup;
        ++s.expected;
      } else {
        s.repeat = s.catchup = 0;
        s.expected = v;
      }
    }
    const VxCarState& nv = s.h.states[newest];
    if (v == w) {
      *out = nv;
    } else {
      // With a rate of 30, stamps 97 and 100 and tick 102, the factor is (3 + 2) / 3. At tick 110
      // the lead is cut from 10 to 6, giving 3. Equal stamps were handled above, as the span would
      // be 0.
      int32_t d = int32_t(uint32_t(VxTicks30FromMs()) - v);
      const int32_t cap = int32_t(rate * 6 / 30);
      if (d > cap) d = cap;
      const float span = float(int32_t(v - w));
      VxCarStateLerp(out, &s.h.states[prev], &nv, (span + float(d)) / span);
      const float at_newest = VxGroundProbeZ(&nv.f[4]), at_result = VxGroundProbeZ(&out->f[4]);
      out->f[6] += at_newest - at_result;
    }
    vx_net_clamp_state(out);
    result = 1;
  }
  if (both) {
    vx_os_release(pair[1]);
    vx_os_release(pair[0]);
  }
  return result;
}

int32_t VxCarPredictRemote(VxCar* car) {
  // The local car and a paused race are left untouched.
  if (!car || car->netSlot == g_id || g_vxNetRacePaused) return 0;
  VxCarState s;
  if (!VxGhostPickBlend(car->netSlot, &s)) return 0;
  VxCarGhostApply_10059A80(car, &s);
  return 1;
}

VX_NS_END
