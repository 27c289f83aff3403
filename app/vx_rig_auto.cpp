// The autopilot: steers a car towards a point of the track path ahead of
// it, eases off in sharp turns and backs out when it is stuck.
#include "app/vx_rig.h"

#include <cmath>

#include "gameb/race/car.h"
#include "gameb/race/path.h"

// Turns the car's place on the path into four wished keys, then sends game B the keys that
// changed. The wish for car 0 is worked out from its speed and a target entry further along the
// path. g_vxAuto carries the stuck and backing counters and the keys last sent from call to call,
// so asking for a wish advances the counters and is not a plain query.
VX_NS_BEGIN

VxAutoState g_vxAuto;

namespace {

constexpr int32_t kSteps = 400, kHops = 16;

// The path entry about dist ahead of entry idx of node (walked entry by
// entry, each step taking off how much the entries' distance falls).
const VxPathEntry* look_ahead(const VxPathNode* node, int32_t idx, float dist) {
  // Stops at the first entry past the distance: with entries 10 apart, 24 falls to 14, 4 and -6,
  // so the third entry ahead is returned. The step limit ends the walk on a closed path whose
  // distances do not use dist up.
  for (int32_t step = 0; dist >= 0.0f && step < kSteps; ++step) {
    const VxPathNode* next = node;
    int32_t nidx = idx + 1;
    // nSeg is itself a valid index, so the walk leaves the node only after it. Without a next node
    // the last entry reached is the target.
    if (nidx > node->nSeg) {
      next = VxPathNodeAt(node->next);
      for (int32_t hop = 0; next && (next->flags & VX_PATH_SHORTCUT) && hop < kHops; ++hop)
        next = VxPathNodeAt(next->alt);
      if (!next) break;
      nidx = 0;
    }
    dist -= node->entry[idx].dist - next->entry[nidx].dist;
    node = next;
    idx = nidx;
  }
  return &node->entry[idx];
}

}  // namespace

void plat_script_autopilot_want(int32_t i, VxAutoWant* want) {
  *want = VxAutoWant{1, 0, 0, 0};
  if (i < 0 || i > 1) return;
  const VxCar* car = g_aVxRaceDriver[i].car;
  if (!car || !car->pathNode) return;
  const VxPathNode* node = car->pathNode;
  int32_t idx = car->pathSeg;
  if (idx < 0) idx = 0;
  if (idx > node->nSeg) idx = node->nSeg;
  const float speed = std::hypot(car->velCopy[0], car->velCopy[1]);
  const VxPathEntry* target = look_ahead(node, idx, 0.6f * speed + 12.0f);
  const float tx = target->centre[0] - car->mat[12], ty = target->centre[1] - car->mat[13];
  float len = std::hypot(tx, ty);
  if (len == 0.0f) len = 1.0f;
  // The part of the target's direction that lies along the car's second matrix row: positive
  // steers left, negative right, and within 0.08 of zero neither.
  const float s = (car->mat[4] * tx + car->mat[5] * ty) / len;
  if (s > 0.08f) want->left = 1;
  if (s < -0.08f) want->right = 1;
  if (std::fabs(s) > 0.6f && speed > 25.0f) want->accel = 0;
  int32_t& stuck = g_vxAuto.stuck[i];
  int32_t& reverse = g_vxAuto.reverse[i];
  // The 46th slow call in a row starts 40 calls of backing: the first sets reverse to 39, the
  // others count it down to 0. Left and right are swapped meanwhile.
  stuck = speed < 2.0f ? stuck + 1 : 0;
  if (stuck > 45 || reverse > 0) {
    stuck = 0;
    reverse = reverse == 0 ? 39 : reverse - 1;
    *want = VxAutoWant{0, 1, want->right, want->left};
  }
}

void plat_script_autopilot_keys(const VxAutoWant* want) {
  struct Key {
    int32_t VxAutoWant::*field;
    int32_t vk, scan;
  };
  static const Key keys[] = {{&VxAutoWant::accel, 38, 200},
                             {&VxAutoWant::reverse, 40, 208},
                             {&VxAutoWant::left, 37, 203},
                             {&VxAutoWant::right, 39, 205}};
  for (const Key& k : keys) {
    const int32_t on = want->*k.field != 0;
    // Only a change becomes an event, so a held key is pressed once. The off call relies on sent
    // to release just what is down.
    if (on == (g_vxAuto.sent.*k.field != 0)) continue;
    plat_script_key(k.vk, k.scan, on);
    g_vxAuto.sent.*k.field = on;
  }
}

void plat_script_autopilot_off(void) {
  const VxAutoWant none{0, 0, 0, 0};
  plat_script_autopilot_keys(&none);
}

void plat_script_autopilot(void) {
  VxAutoWant want;
  plat_script_autopilot_want(0, &want);
  plat_script_autopilot_keys(&want);
}

VX_NS_END
