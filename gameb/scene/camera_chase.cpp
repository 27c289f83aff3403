// The per-tick step of a car's five camera views: the smoothed chase orbit,
// its look-at point and zoom, the pull-in when track geometry hides the car,
// the bonnet, cockpit, high and mirror views.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/lu_tick.h"
#include "gameb/race/car.h"
#include "gameb/race/collide.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/race.h"
#include "gameb/scene/camera.h"
#include "gameb/scene/scene.h"

// Steps the camera views of one car each tick, with VxCamChaseStep as the driver. It turns the
// lengths of two body state vectors into a blend, lets FUN_100018f0 move the chase position and
// VxCamChaseZoomStep place the look-at point, then stores that position in the car's Chase block
// before FUN_10001510 may pull it out of track geometry. FUN_10001bb0 builds the rows afterwards,
// because it needs the final position and the look-at point. The remaining views are then set from
// the car's matrix, view 2 as a copy of view 0. The hit flag and hold counters are globals, not
// per car.
VX_NS_BEGIN

int32_t g_VxCamDemo;
int32_t g_VxCamHold, g_VxCamHold2;

namespace {

// The camera block by byte offset.
float K(int off) { return g_aVxCamK[off / 4]; }

// The chase state at car +10880.
struct Chase {
  // Smoothed excess of the omega length over K(0x44); it rises at once and falls gradually.
  float zoomSmooth;  // +10880
  float swing;       // +10884
  // Shift of the look-at point along the car's forward axis.
  float zoomOffset;  // +10888
  float lookAt[3];   // +10892
  // Chase position before any pull-in, so that the orbit continues on its own path and not from
  // the corrected place.
  float saved[3];    // +10904
  // Set to 0.05 by a hit and run down to zero afterwards; while above zero it lowers the blend.
  float pullIn;      // +10916
};
// The struct is overlaid on the car's raw chase storage, so it must not outgrow it.
static_assert(sizeof(Chase) <= sizeof(VxCar::chase));

Chase* chase_of(VxCar* car) { return reinterpret_cast<Chase*>(car->chase); }
VxCamView* view_of(VxCar* car, int i) { return reinterpret_cast<VxCamView*>(car->cam[i]); }

const float* fwd(const VxCar* car) { return car->mat; }
const float* right(const VxCar* car) { return car->mat + 4; }
const float* up(const VxCar* car) { return car->mat + 8; }
const float* pos(const VxCar* car) { return car->mat + 12; }

bool race_flag(void) { return g_vxRaceCtl[8] != 0; }
bool mode5(void) { return g_vxRaceRules[3] == 5; }
bool split1(void) { return g_vxMode0AA8B4 == 1; }

// Scales v to length len; a zero vector stays zero.
void set_length(float* v, float len) {
  const float l = VxVec3Length(v);
  if (l > 0.0f) VxVec3ScaleBy(v, len / l);
}

// Normalises v; false (v unchanged) when it has no length.
bool unit(float* v) {
  const float l = VxVec3Length(v);
  // The negated test also rejects a NaN length.
  if (!(l > 0.0f)) return false;
  VxVec3ScaleBy(v, 1.0f / l);
  return true;
}

// A float of the car's model at a file offset; 0 without a model.
float model_float(const VxCar* car, size_t off) {
  if (!car->modelSlot) return 0.0f;
  float f;
  memcpy(&f, reinterpret_cast<const uint8_t*>(car->modelSlot) + off, 4);
  return f;
}

// The nearest hit of the segment from o along d against the triangles of
// the cells holding its ends, inside the segment but K04 short of its end.
struct Hit {
  float t;
  float pt[3];
  const VxCollTri* tri;
};

bool cast(const float* o, const float* d, Hit* hit) {
  const float len = VxVec3Length(d);
  if (!(len > 0.0f)) return false;
  // As a fraction of d. A segment no longer than K(0x04) gives zero or less, and then no triangle
  // can pass the range test below.
  const float tmax = (len - K(0x04)) / len;
  float end[3];
  VxVec3Add(end, o, d);
  int32_t slot[2];
  slot[0] = VxCollGridCellAcquire(o[0], o[1]);
  slot[1] = VxCollGridCellAcquire(end[0], end[1]);
  // Both ends often share a cell; testing it once is enough.
  const int ncell = slot[1] == slot[0] ? 1 : 2;
  hit->tri = nullptr;
  hit->t = tmax;
  for (int c = 0; c < ncell; ++c) {
    if (slot[c] < 0 || slot[c] >= VX_COLL_SLOTS) continue;
    const int32_t n = std::min<int32_t>(g_aVxCollCellCount[slot[c]], VX_COLL_TRIS);
    for (int32_t i = 0; i < n; ++i) {
      const VxCollTri* tri = &g_aVxCollCell[slot[c]][i];
      if (!tri->v[0] || !tri->v[1] || !tri->v[2]) continue;
      const float dn = VxVec3Dot(d, tri->n);
      // Only triangles facing the origin count, so the segment passes freely through their back
      // sides. This also keeps dn away from zero for the division.
      if (!(dn < 0.0f)) continue;
      float rel[3];
      VxVec3Sub(rel, tri->v[0], o);
      const float t = VxVec3Dot(rel, tri->n) / dn;
      // hit->t starts at tmax and shrinks with each accepted hit, so the last one stored is the
      // nearest.
      if (!(t > 0.0f) || !(t < hit->t)) continue;
      float p[3], corner[3][3];
      VxVec3MulAdd(p, o, d, t);
      for (int k = 0; k < 3; ++k) VxVec3Copy(corner[k], tri->v[k]);
      if (!VxCollRespPointInTri(p, corner, tri->n)) continue;
      hit->t = t;
      VxVec3Copy(hit->pt, p);
      hit->tri = tri;
    }
  }
  return hit->tri != nullptr;
}

}  // namespace

// Moves the chase position: the old offset from the car is brought to a set length, then mixed
// with the wanted offset by the blend. With a blend of 0 the camera is merely dragged along by the
// car. A fixed camera skips all smoothing and sits 2.4 up and 11 or 19.8 back.
void FUN_100018f0(VxCar* car, VxCamView* view, float blend) {
  float* p = view->m + 12;
  if (car->camFixed) {
    const float back = split1() ? -11.0f : -19.8f;
    for (int i = 0; i < 3; ++i) p[i] = pos(car)[i] + up(car)[i] * 2.4f + fwd(car)[i] * back;
    return;
  }
  p[2] -= K(0x14);
  float o[3], want[3];
  VxVec3Sub(o, p, pos(car));
  set_length(o, split1() ? K(0x18) : K(0x1C));
  if (race_flag()) {
    VxVec3Scale(want, fwd(car), 11.0f);
  } else if (mode5()) {
    for (int i = 0; i < 3; ++i) want[i] = right(car)[i] * -11.0f + fwd(car)[i] * -13.0f;
  } else {
    VxVec3Scale(want, fwd(car), -11.0f);
  }
  // The literals above give only a direction; the distance comes from here.
  set_length(want, K(0x18));
  // The blend is the share of the way to the wanted offset closed per 30 Hz
  // tick, so it is rescaled as a fraction.
  const float b = lu_per_tick(blend);
  for (int i = 0; i < 3; ++i) p[i] = pos(car)[i] + o[i] + b * (want[i] - o[i]);
  p[2] -= K(0x20);
}

void VxCamChaseZoomStep(VxCar* car) {
  Chase* c = chase_of(car);
  if (car->camFixed) {
    VxVec3MulAdd(c->lookAt, pos(car), up(car), 1.1f);
    return;
  }
  c->lookAt[0] = pos(car)[0], c->lookAt[1] = pos(car)[1], c->lookAt[2] = pos(car)[2] - K(0x24);
  if (mode5()) return;
  const float speed = VxVec3Length(car->body.state.omega);
  // Three bands: a constant below K(0x28), a line falling or rising with speed up to K(0x30), then
  // K(0x00).
  const float target = speed < K(0x28) ? K(0x2C) : speed < K(0x30) ? K(0x38) - speed * K(0x34) : K(0x00);
  if (target > c->zoomOffset) {
    // The branch decides the direction, so the step is made positive; the clamp after it prevents
    // overshooting and jitter around the target.
    c->zoomOffset += std::fabs(lu_step(K(0x04)));
    if (c->zoomOffset > target) c->zoomOffset = target;
  } else if (target < c->zoomOffset) {
    c->zoomOffset -= std::fabs(lu_step(K(0x3C)));
    if (c->zoomOffset < target) c->zoomOffset = target;
  }
  VxVec3MulAddTo(c->lookAt, fwd(car), c->zoomOffset);
}

// Two casts: the first, from the look-at point, decides whether the car is hidden; the second,
// along the camera's move since the last tick, finds the surface to stop at. When only the first
// hits, the result is still 1 but the position stays and g_VxCamDemo remains 0.
int32_t FUN_10001510(VxCar* car, VxCamView* view, const float* previous) {
  g_VxCamDemo = 0;
  Chase* c = chase_of(car);
  float* p = view->m + 12;
  float d[3];
  VxVec3Sub(d, p, c->lookAt);
  Hit hit;
  if (!cast(c->lookAt, d, &hit)) return 0;
  VxVec3Sub(d, p, previous);
  Hit second;
  if (cast(previous, d, &second)) {
    const float before = VxVec3Dist(p, c->lookAt);
    float q[3];
    // Stands 0.3 off the surface along its normal.
    VxVec3MulAdd(q, second.pt, second.tri->n, 0.3f);
    const float after = VxVec3Dist(q, c->lookAt);
    if (after > before && after > 0.0f) {
      float back[3];
      VxVec3Sub(back, q, c->lookAt);
      // The push must not lengthen the view distance: 11 before and 12 after scales the offset by
      // 11/12, back to 11.
      VxVec3MulAdd(q, c->lookAt, back, before / after);
    }
    VxVec3Copy(p, q);
    g_VxCamDemo = 1;
  }
  return 1;
}

void FUN_10001bb0(VxCar* car, VxCamView* view) {
  float* m = view->m;
  float f[3];
  VxVec3Sub(f, chase_of(car)->lookAt, m + 12);
  if (unit(f)) {
    VxVec3Copy(m, f);
  } else if (VxVec3Length(m) == 0.0f) {
    // With the camera exactly on the look-at point the old forward row is kept, unless it is still
    // zero.
    VxVec3Copy(m, fwd(car));
  }
  const float zup[3] = {0, 0, 1};
  VxVec3Cross(m + 4, car->camFixed ? up(car) : zup, m);
  VxVec3Cross(m + 8, m, m + 4);
}

void VxCamChaseStep(VxCar* car) {
  if (!car) return;
  Chase* c = chase_of(car);
  VxCamView* chase = view_of(car, 1);
  const bool at30 = lu_tick_hz() == 30;
  const float B = lu_per_tick(K(0x4C));
  // Away from 30 Hz the two weights are made to sum to one.
  const float A = at30 ? K(0x50) : 1.0f - B;
  float previous[3];
  // Must be read before the saved position overwrites the row; it is last tick's shown place,
  // pull-in included.
  VxVec3Copy(previous, chase->m + 12);
  const float s = VxVec3Length(car->body.state.omega);
  const float w = VxVec3Length(car->body.state.vel);

  float e = s > K(0x44) ? s - K(0x44) : K(0x00);
  if (e > K(0x48)) e = K(0x48);
  // A rising value skips this mix and is taken directly.
  if (c->zoomSmooth >= e) e = c->zoomSmooth * A + e * B;
  c->zoomSmooth = e;

  float v = w * K(0x40);
  if (v > K(0x48)) v = 31.415928f;
  c->swing = (c->swing * A + v * B) * lu_per_tick_mul(K(0x08) - c->pullIn * K(0x54));

  VxVec3Copy(chase->m + 12, c->saved);
  const float t = race_flag() ? K(0x58) : K(0x5C);
  const float lead = c->swing * t * K(0x64);
  // Equals K(0x68) + lead - pullIn - e * K(0x60), held at zero from below.
  const float blend = c->pullIn + (e * K(0x60) - lead) > K(0x68) ? 0.0f : lead - (c->pullIn + e * K(0x60) - K(0x68));
  FUN_100018f0(car, chase, blend);
  VxCamChaseZoomStep(car);
  VxVec3Copy(c->saved, chase->m + 12);

  if (!car->camFixed) {
    if (FUN_10001510(car, chase, previous)) {
      const int32_t hz = int32_t(lu_tick_hz());
      if (race_flag()) {
        // One second of ticks, and two seconds for g_VxCamHold2: at 60 Hz that is 60 and 120.
        g_VxCamHold = hz * 30 / 30;
        if (car->camCur == chase) {
          car->camCur = view_of(car, 0);
          car->camSwitch = 2;
          g_VxCamHold2 = hz * 60 / 30;
        }
      }
      c->pullIn = 0.05f;
    } else {
      if (g_VxCamHold > 0) --g_VxCamHold;
      c->pullIn -= lu_step(K(0x78));
      if (c->pullIn < K(0x00)) c->pullIn = 0.0f;
    }
  }
  FUN_10001bb0(car, chase);

  // Bonnet view.
  VxCamView* v0 = view_of(car, 0);
  if (car->camFixed) {
    memcpy(v0->m, car->mat, sizeof v0->m);
  } else {
    const float high = model_float(car, 32952), ahead = model_float(car, 32944);
    for (int i = 0; i < 3; ++i) v0->m[12 + i] = pos(car)[i] + up(car)[i] * high + fwd(car)[i] * ahead;
    float f[3];
    for (int i = 0; i < 3; ++i) f[i] = 20.0f * fwd(car)[i] - v0->m[i];
    if (unit(f)) VxVec3Copy(v0->m, f);
    VxVec3Copy(v0->m + 4, right(car));
    VxVec3Cross(v0->m + 8, v0->m, v0->m + 4);
  }
  // Cockpit-like view: the bonnet view a little ahead.
  VxCamView* v2 = view_of(car, 2);
  // Copies the finished bonnet view, so it has to follow the block above.
  memcpy(v2, v0, sizeof *v2);
  VxVec3MulAddTo(v2->m + 12, fwd(car), 0.6f);
  // High view, its angle following the distance.
  VxCamView* v3 = view_of(car, 3);
  float f[3];
  // Only the direction is renewed, toward a point one up vector above the car; the position row is
  // left as it was.
  for (int i = 0; i < 3; ++i) f[i] = pos(car)[i] + up(car)[i] - v3->m[12 + i];
  const float C = VxVec3Length(f);
  if (unit(f)) VxVec3Copy(v3->m, f);
  const float zup[3] = {0, 0, 1};
  VxVec3Cross(v3->m + 4, zup, v3->m);
  VxVec3Cross(v3->m + 8, v3->m, v3->m + 4);
  const float E = C <= K(0x08) ? 0.0f : C >= K(0x7C) ? 100.0f : C - K(0x08);
  v3->fov = g_VxCamScale * (std::cos((E - K(0x08)) * K(0x84)) * K(0x3C) - (K(0x88) - E) * K(0x8C) - K(0x90));
  // Common angle; the rear mirror.
  v0->fov = chase->fov = v2->fov = g_VxCamScale;
  VxCamView* v4 = view_of(car, 5);
  v4->fov = g_VxCamScale;
  // Negating two axes and keeping up is a half turn, so the rows keep their handedness.
  VxVec3Negate(v4->m, fwd(car));
  VxVec3Negate(v4->m + 4, right(car));
  VxVec3Copy(v4->m + 8, up(car));
  const float high = model_float(car, 32952), back = model_float(car, 32948) * K(0x94);
  for (int i = 0; i < 3; ++i) v4->m[12 + i] = pos(car)[i] + up(car)[i] * high - fwd(car)[i] * back;
  // Taken last, so that a switch to the bonnet view in this tick is included.
  car->camSecond = car->camCur;
}

VX_NS_END
