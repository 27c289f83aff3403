// The race cameras.
#include "gamea/race/vx_cam.h"

#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_sdk.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_model.h"
#include "gamea/race/vx_coll.h"

#include <cmath>
#include <cstring>

// Places the cameras of a car and decides which one is active. The chase step moves the chase
// camera on from its last unpushed position, keeps it out of walls, then sets the eye, bumper,
// rear and trackside views from the car's matrix. The active camera is held as the 32-bit address
// of one array entry, and code that switches it during play also sets cam_cut. The init has to run
// first, as it seeds positions and smoothing values that the step carries on.
HLV_BEGIN

namespace {

constexpr f32 kPi10 = 31.415928f;
s32 s_trackside_toggle;

const f32* fwd(const VxVehicle* car) { return car->mat; }
const f32* left(const VxVehicle* car) { return car->mat + 4; }
const f32* up(const VxVehicle* car) { return car->mat + 8; }
const f32* pos(const VxVehicle* car) { return car->mat + 12; }

// A big-endian float of the car's model (0 without a model).
f32 model_f32(const VxVehicle* car, u32 off) {
  const u8* m = car->model ? static_cast<const u8*>(hlv_rdram_span(car->model, off + 4)) : nullptr;
  return m ? hlv_bef32(m + off) : 0.0f;
}

// v scaled to length len; left as it is when its length is 0.
void set_length(f32* v, f32 len) {
  const f32 l = VxVec3Length(v);
  if (l != 0.0f) VxVec3ScaleBy(v, len / l);
}

// v made a unit vector; left as it is when its length is 0.
void unit(f32* v) { set_length(v, 1.0f); }

// The nearest triangle of the cache slots hit by from + t c, lo < t < hi;
// its parameter, or -1.
f32 ray_hit(const s32* slots, s32 nslots, const f32* from, const f32* c, f32 hi, const VxTriRec** hit) {
  f32 best = -1.0f;
  for (s32 s = 0; s < nslots; ++s) {
    const VxTriRec* t = VxTriSlot(slots[s]);
    const s32 n = VxTriSlotCount(slots[s]);
    for (s32 i = 0; i < n; ++i) {
      const f32 dn = VxVec3Dot(c, t[i].n);
      // Skips triangles facing away from the ray or parallel to it, which also keeps the division
      // below defined.
      if (!(dn < 0.0f)) continue;
      f32 v[3], d[3];
      VxTrackVertex(t[i].v[0], v);
      VxVec3Sub(d, v, from);
      const f32 k = VxVec3Dot(d, t[i].n) / dn;
      if (!(k > 0.0f && k < hi)) continue;
      f32 p[3];
      VxVec3MulAdd(p, from, c, k);
      if (!VxCrTriContainsPoint(&t[i], p)) continue;
      hi = best = k;
      *hit = &t[i];
    }
  }
  return best;
}

// The track's trackside points (12-byte big-endian x, y, z), or null and 0
// when the list is missing or does not lie inside the track image.
const u8* trackside_list(s32* count) {
  const u8* h = VxTrackSpan(VX_TRACK_ADDR, 140);
  *count = 0;
  if (!h) return nullptr;
  const u32 at = hlv_be32(h + VX_TRK_TRACKSIDE);
  const s32 n = s32(hlv_be32(h + VX_TRK_TRACKSIDE_COUNT));
  // The limit is checked before 12 * n is formed, so the product cannot wrap.
  if (at == 0 || n <= 0 || u32(n) > VX_TRACK_SIZE / 12) return nullptr;
  const u8* p = VxTrackSpan(at, 12 * u32(n));
  if (p) *count = n;
  return p;
}

}  // namespace

void VxCarCamActivate(VxVehicle* car, s32 k) { car->cam = hlv_addr32(&car->cams[k]); }

s32 VxCarCamActive(const VxVehicle* car) {
  for (s32 k = 0; k < 6; ++k)
    if (car->cam == hlv_addr32(&car->cams[k])) return k;
  return -1;
}

void VxCarCamInit(VxVehicle* car) {
  VxCarCamActivate(car, D_8026FF18 == 5 ? VX_CAM_CHASE : VX_CAM_EYE);
  car->cam_last = car->cam;
  f32* p = car->cams[VX_CAM_CHASE].pos;
  VxVec3MulAdd(p, pos(car), up(car), 4.0f);
  VxVec3SubFrom(p, fwd(car));
  if (D_80270788) VxVec3MulAddTo(p, fwd(car), 10.0f);
  VxVec3Copy(car->cams[VX_CAM_TRACKSIDE].pos, p);
  VxVec3Copy(car->near_cam, p);
  VxVec3Copy(car->chase_start, p);
  car->chase_bump = 0.0f;
  car->chase_lift = 2.0f;
}

void VxCarCamPlaceBehind(VxVehicle* car, VxCamera* cam, f32 w) {
  // The 2.4 of height is taken off first so that the lengths and the blend work on the offset
  // without it; the end puts it back.
  cam->pos[2] -= 2.4f;
  f32 r[3], p[3];
  VxVec3Sub(r, cam->pos, pos(car));
  set_length(r, D_8028AB0C == 1 ? 11.0f : 19.8f);
  if (D_80270788) {
    VxVec3Scale(p, fwd(car), 11.0f);
  } else if (D_8026FF18 == 5) {
    VxVec3Scale(p, left(car), -11.0f);
    VxVec3MulAddTo(p, fwd(car), -13.0f);
  } else {
    VxVec3Scale(p, fwd(car), -11.0f);
  }
  set_length(p, 11.0f);
  // w = 0 keeps the present direction and w = 1 gives the rest offset p. With both in line,
  // lengths 19.8 and 11 and w = 0.1 give 18.92.
  for (s32 i = 0; i < 3; ++i) cam->pos[i] = pos(car)[i] + (r[i] + w * (p[i] - r[i]));
  cam->pos[2] += 2.4f;
}

void VxCarCamTargetStep(VxVehicle* car) {
  f32* t = car->chase_target;
  VxVec3Copy(t, pos(car));
  t[2] += 0.66f;
  if (D_8026FF18 == 5) return;
  const f32 a = VxVec3Length(car->body.state.angvel);
  // Spin draws the aim point back to the car: a = 5.25 gives b = 1, and 7 or more gives 0. The
  // lift follows by at most 0.1 per call.
  const f32 b = a < 3.5f ? 2.0f : a < 7.0f ? 4.0f - 0.5714286f * a : 0.0f;
  f32& lift = car->chase_lift;
  if (lift < b) lift = lift + 0.1f < b ? lift + 0.1f : b;
  else if (lift > b) lift = lift - 0.1f > b ? lift - 0.1f : b;
  VxVec3MulAddTo(t, fwd(car), lift);
}

void VxCarCamLookAt(VxVehicle* car, VxCamera* cam) {
  f32 d[3];
  VxVec3Sub(d, car->chase_target, cam->pos);
  // A camera exactly on its target keeps its last direction, or takes the car's when it has none.
  if (VxVec3Length(d) != 0.0f) {
    VxVec3Normal(cam->fwd, d);
  } else if (cam->fwd[0] == 0.0f && cam->fwd[1] == 0.0f && cam->fwd[2] == 0.0f) {
    VxVec3Copy(cam->fwd, fwd(car));
  }
  const f32 z[3] = {0.0f, 0.0f, 1.0f};
  VxVec3Cross(cam->side, z, cam->fwd);
  VxVec3Cross(cam->up, cam->fwd, cam->side);
}

void VxCarCamWallPush(VxVehicle* car, VxCamera* cam, const f32* old) {
  D_8028B710 = 0;
  const f32* target = car->chase_target;
  s32 slots[2];
  slots[0] = VxCollGridCellAcquire(target[0], target[1]);
  slots[1] = VxCollGridCellAcquire(cam->pos[0], cam->pos[1]);
  const s32 nslots = slots[1] == slots[0] ? 1 : 2;
  f32 c[3];
  VxVec3Sub(c, cam->pos, target);
  const f32 len = VxVec3Length(c);
  if (len == 0.0f) return;
  const VxTriRec* hit = nullptr;
  // The first ray asks whether a wall stands between target and camera, reaching 0.1 past the
  // camera. The second follows the camera's own move to find where it went through; without such a
  // crossing the camera is left as placed.
  if (ray_hit(slots, nslots, target, c, (len + 0.1f) / len, &hit) < 0.0f) return;
  VxVec3Sub(c, cam->pos, old);
  const f32 k = ray_hit(slots, nslots, old, c, 1.0f, &hit);
  if (k < 0.0f) return;
  f32 p[3];
  VxVec3MulAdd(p, old, c, k);
  VxVec3MulAdd(cam->pos, p, hit->n, 0.1f);
  f32 r[3];
  VxVec3Sub(r, cam->pos, target);
  // Lifting off the wall must not take the camera farther from the target than before.
  if (VxVec3Length(r) > len) {
    set_length(r, len);
    VxVec3Add(cam->pos, target, r);
  }
  D_8028B710 = 1;
}

void VxCamTracksideAim(VxVehicle* car, VxCamera* cam) {
  f32 aim[3], d[3];
  VxVec3Add(aim, pos(car), up(car));
  VxVec3Sub(d, aim, cam->pos);
  const f32 dist = VxVec3Length(d);
  if (dist != 0.0f) VxVec3Scale(cam->fwd, d, 1.0f / dist);
  const f32 z[3] = {0.0f, 0.0f, 1.0f};
  VxVec3Cross(cam->side, z, cam->fwd);
  VxVec3Cross(cam->up, cam->fwd, cam->side);
  const f32 c = dist <= 1.0f ? 0.0f : dist >= 101.0f ? 100.0f : dist - 1.0f;
  // The field narrows with distance: the factor is about 1.004 at 1 unit or less and 0.45 at 101
  // or more.
  cam->half_fov = D_8028AAC0 * ((51.0f - c) * 0.004f + 0.1f * cosf((c - 1.0f) * 0.0418879f) + 0.7f);
}

void VxCamTracksidePick(VxVehicle* car) {
  s32 n;
  const u8* list = trackside_list(&n);
  f32 best = 16777216.0f, pt[3] = {0.0f, 0.0f, 0.0f};
  for (s32 i = 0; i < n; ++i) {
    f32 q[3];
    for (s32 k = 0; k < 3; ++k) q[k] = hlv_bef32(list + 12 * i + 4 * k);
    if (q[2] < pos(car)[2] - 10.0f) continue;
    const f32 d = VxVec3DistSq(q, pos(car));
    if (d < best) {
      best = d;
      VxVec3Copy(pt, q);
    }
  }
  VxCamera& ts = car->cams[VX_CAM_TRACKSIDE];
  // Within 150 units. A cut is asked for only when the view or the point changes, so following one
  // point runs on smoothly.
  if (best < 22500.0f) {
    if (VxCarCamActive(car) != VX_CAM_TRACKSIDE || memcmp(pt, ts.pos, sizeof pt) != 0) car->cam_cut = 1;
    VxVec3Copy(ts.pos, pt);
    VxCarCamActivate(car, VX_CAM_TRACKSIDE);
  } else if (VxCarCamActive(car) == VX_CAM_TRACKSIDE) {
    car->cam_cut = 1;
    // Leaving the trackside view alternates between chase and eye, but takes the eye while
    // D_8028B7FC still counts down after a wall hit.
    VxCarCamActivate(car, s_trackside_toggle == 0 && D_8028B7FC == 0 ? VX_CAM_CHASE : VX_CAM_EYE);
    s_trackside_toggle ^= 1;
    D_8028B7F8 = 60;
  }
}

void VxCarCamPlaceChase(VxVehicle* car) {
  VxCarCamActivate(car, VX_CAM_TRACKSIDE);
  f32* p = car->cams[VX_CAM_TRACKSIDE].pos;
  // Borrows the trackside camera, 6 ahead and 2 to the left, so that a car moving forward passes
  // it.
  VxVec3MulAdd(p, pos(car), fwd(car), 6.0f);
  VxVec3MulAddTo(p, left(car), 2.0f);
  VxVec3AddTo(p, up(car));
  car->cam_cut = 2;
}

void VxCarCamClearCut(VxVehicle* car) { car->cam_cut = 0; }

void VxStub8022BA98() {}

void VxCamChaseStep(VxVehicle* car) {
  VxCamera& chase = car->cams[VX_CAM_CHASE];
  f32 old[3];
  VxVec3Copy(old, chase.pos);
  f32 y = VxVec3Length(car->body.state.angvel) - 2.5f;
  y = y < 0.0f ? 0.0f : y > kPi10 ? kPi10 : y;
  // Spin counts at once when it rises and closes only 5% of the gap per step when it falls.
  car->chase_turn = y <= car->chase_turn ? 0.95f * car->chase_turn + 0.05f * y : y;
  f32 s = 0.3f * VxVec3Length(car->body.state.vel);
  if (s > kPi10) s = kPi10;
  car->chase_speed = (0.95f * car->chase_speed + 0.05f * s) * (1.0f - 18.181818f * car->chase_bump);
  VxVec3Copy(chase.pos, car->near_cam);
  const f32 k = D_80270788 ? 0.015915494f : 0.004774648f;
  // At their caps turn takes off 0.3 and speed adds 0.15, or 0.5 with D_80270788 set. A wall hit
  // takes off 0.05, which fades over ten steps.
  f32 w = 0.07f - car->chase_bump - 0.009549296f * car->chase_turn + k * car->chase_speed;
  if (w < 0.0f) w = 0.0f;
  VxCarCamPlaceBehind(car, &chase, w);
  VxCarCamTargetStep(car);
  // Saved before the wall push, so the next step starts from the free position and the push does
  // not build up.
  VxVec3Copy(car->near_cam, chase.pos);
  VxCarCamWallPush(car, &chase, old);
  if (D_8028B710) {
    if (D_80270788) {
      D_8028B7FC = 30;
      if (VxCarCamActive(car) == VX_CAM_CHASE) {
        VxCarCamActivate(car, VX_CAM_EYE);
        car->cam_cut = 2;
        D_8028B7F8 = 60;
      }
    }
    car->chase_bump = 0.05f;
  } else {
    if (D_8028B7FC != 0) --D_8028B7FC;
    car->chase_bump = car->chase_bump - 0.005f < 0.0f ? 0.0f : car->chase_bump - 0.005f;
  }
  VxCarCamLookAt(car, &chase);
  VxCamera& eye = car->cams[VX_CAM_EYE];
  VxVec3MulAdd(eye.pos, pos(car), fwd(car), model_f32(car, VX_CM_EYE_FWD));
  VxVec3MulAddTo(eye.pos, up(car), model_f32(car, VX_CM_EYE_H));
  f32 f[3];
  VxVec3Scale(f, fwd(car), 20.0f);
  // Subtracting the last direction at a twentieth of the weight turns the view slightly ahead of
  // the car's own turn.
  VxVec3SubFrom(f, eye.fwd);
  unit(f);
  VxVec3Copy(eye.fwd, f);
  VxVec3Copy(eye.side, left(car));
  VxVec3Cross(eye.up, eye.fwd, eye.side);
  VxCamera& bumper = car->cams[VX_CAM_BUMPER];
  memcpy(&bumper, &eye, sizeof bumper);
  VxVec3MulAddTo(bumper.pos, fwd(car), 0.5f);
  VxCamTracksideAim(car, &car->cams[VX_CAM_TRACKSIDE]);
  // The trackside camera is left out because its aim sets its own field.
  bumper.half_fov = chase.half_fov = eye.half_fov = car->cams[VX_CAM_REAR].half_fov = D_8028AAC0;
  VxCamera& rear = car->cams[VX_CAM_REAR];
  VxVec3MulAdd(rear.pos, pos(car), up(car), model_f32(car, VX_CM_EYE_H));
  VxVec3MulAddTo(rear.pos, fwd(car), 2.0f * model_f32(car, VX_CM_REAR_FWD));
  VxVec3Negate(rear.fwd, fwd(car));
  VxVec3Negate(rear.side, left(car));
  VxVec3Copy(rear.up, up(car));
  // Comes last so that it includes a switch to the eye made above.
  car->cam_last = car->cam;
}

HLV_END
