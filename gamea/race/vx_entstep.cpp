// The per-entity race step.
#include "gamea/race/vx_entstep.h"

#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_math.h"
#include "gamea/race/vx_ai.h"
#include "gamea/race/vx_car.h"
#include "gamea/race/vx_gates.h"
#include "gamea/race/vx_grid.h"
#include "gamea/race/vx_path.h"

#include <cmath>

// Advances one race entity by one step. An entity with a car gets its pad adjusted and its
// controller run according to whether it is held, finished or racing; one without a car is carried
// along the path and then passes through the gate step. The states are tested in a fixed order and
// the first that applies ends the step. VxPathWalk hands its result back through globals, which
// the caller must copy before the next walk.
HLV_BEGIN

namespace {

constexpr s32 kMaxSegments = 1 << 16;

void run_controller(VxVehicle* car) {
  if (!car->controller) return;
  if (auto fn = hlv_fn_as<void (*)(VxVehicle*)>(car->controller)) fn(car);
}

}  // namespace

// Here t is the share of segment k still ahead: 1 at node k, 0 at node k + 1. On a segment 10 long
// with t = 0.4, 4 remain; a step of 1 ends a quarter of the way to the next node, and a step of 6
// carries 2 into the next segment. A path that cannot be opened leaves the record address 0.
void VxPathWalk(u32 path, s32 node, f32 t, f32 step) {
  VxPathRef p;
  D_8028B824 = 0;
  D_8028B828 = 0;
  if (!VxPathOpen(VxPathEnter(path), &p) || p.count < 1) return;
  s32 k = node < 0 ? 0 : node >= p.count ? p.count - 1 : node;
  for (s32 i = 0; i < kMaxSegments; ++i) {
    f32 ck[3], ck1[3];
    VxPathCentre(p, k, ck);
    VxPathCentre(p, k + 1, ck1);
    const f32 h = t * (VxPathDist(p, k) - VxPathDist(p, k + 1));
    if (step <= h || i + 1 == kMaxSegments) {
      f32 at[3];
      VxVec3Lerp(at, ck, ck1, t);  // c(k + 1) + t (c(k) - c(k + 1))
      // Zero span and zero step: the point stays where it is.
      const f32 f = h != 0.0f ? step / h : 0.0f;
      VxVec3Lerp(D_8031B750, ck1, at, f);
      break;
    }
    step -= h;
    t = 1.0f;
    if (++k >= p.count) {
      VxPathRef q;
      if (!VxPathOpen(VxPathNextRec(p), &q) || q.count < 1) {
        // The path ends here: the point rests on the last node and the node index is the count,
        // which callers have to clamp.
        VxVec3Copy(D_8031B750, ck1);
        k = p.count;
        break;
      }
      p = q;
      k = 0;
    }
  }
  D_8028B824 = p.addr;
  D_8028B828 = k;
}

void VxGhostPlaybackStep(VxEntity* ent) {
  VxVehicle* car = VxCarAt(ent->car);
  VxPadState* pad = car && car->pad ? static_cast<VxPadState*>(hlv_rdram_span(car->pad, sizeof(VxPadState))) : nullptr;
  const s32 mode = D_8026FF18;
  if (car && pad && car->controller == hlv_fnaddr_of(&VxCtlAi) && mode != 5) {
    pad->pressed &= 0x0F000000u;
    pad->steer = 0.0f;
  }
  if (D_8026FF10) {
    for (s32 v = 0; v < 5; ++v) {
      D_802A4920[v].step = 0;
      D_802A4920[v].req = 0;
    }
    return;
  }
  const f32 dt = D_8028AAD8;
  if (ent->flags & VX_ENT_HELD) {
    if (!car) return;
    if (pad) pad->pressed |= VX_ACT_BRAKE;
    car->gear = 0;
    VxVec3Copy(car->prev_pos, car->mat + 12);
    run_controller(car);
    // Cleared again because the controller may have picked a gear.
    car->gear = 0;
    return;
  }
  if (ent->flags & VX_ENT_DONE) {
    if (!car) return;
    const bool player = car->index < D_8026FF08;
    if (mode != 0 || player) {
      if (pad) {
        pad->pressed = 0xC0000;
        pad->steer_byte = -127;
        pad->steer = -1.0f;
      }
    } else {
      // Fade state 2 also means fading in, but this branch returns before the fade-in code, so the
      // opacity only falls while the car is finished.
      car->fade = 2;
      car->opacity = car->opacity - dt > 0.0f ? car->opacity - dt : 0.0f;
    }
    VxVec3Copy(car->prev_pos, car->mat + 12);
    run_controller(car);
    return;
  }
  if (car) {
    if (car->fade == 2) {
      car->opacity += dt * D_802A9D54;
      if (mode == 2 && car->index != 0) {
        if (car->opacity > 0.375f) car->opacity = 0.375f;
      } else if (car->opacity >= 1.0f) {
        car->opacity = 1.0f;
        car->fade = 0;
      }
    }
    // Taken before the controller moves the car, since the gate test uses the line from prev_pos
    // to the new position.
    VxVec3Copy(car->prev_pos, car->mat + 12);
    run_controller(car);
    car->distance += car->hud_speed * dt;
    return;
  }
  VxVec3Copy(ent->prev_pos, ent->pos);
  VxPathRef main, p;
  const f32 L = VxPathOpen(VxPathMain(), &main) ? VxPathDist(main, 0) : 0.0f;
  if (VxPathOpen(ent->path, &p) && p.count >= 1) {
    const s32 k = ent->node < 0 ? 0 : ent->node >= p.count ? p.count - 1 : ent->node;
    const f32 span = VxPathDist(p, k) - VxPathDist(p, k + 1);
    // Path distances count down to the lap's end. With L = 1000, lap_count 0, distance 930 and
    // nodes at 80 and 60, 70 remain and t = (70 - 60) / 20 = 0.5.
    const f32 t = span != 0.0f ? (f32(ent->lap_count + 1) * L - ent->distance - VxPathDist(p, k + 1)) / span : 0.0f;
    const s32 ref = D_8026FF08 + ent->ref_group;
    const VxVehicle* rc = ref >= 0 && ref < VX_CARS ? D_8031B760 + ref : nullptr;
    if (!rc || rc->entity == 0) {
      VxPathWalk(ent->path, k, t, 2.22f);
      ent->distance += D_802A9D58;
    } else {
      const f32 s = VxVec3Length(rc->vel) * dt;
      VxPathWalk(ent->path, k, t, s);
      ent->distance += s;
    }
    // A zero address means the walk failed, and the object keeps its place.
    if (D_8028B824) {
      ent->path = D_8028B824;
      ent->node = D_8028B828;
      VxVec3Copy(ent->pos, D_8031B750);
    }
  }
  if (dt != 0.0f)
    for (s32 i = 0; i < 3; ++i) ent->vel[i] = (ent->pos[i] - ent->prev_pos[i]) / dt;
  VxRaceGateStep(ent);
}

HLV_END
