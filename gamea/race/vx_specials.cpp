// The track's specials: turning scene objects, the airplane and its flight
// along the midline of its two paths, and the waterfall sound sources. The
// special records, the paths and the scene objects are track data: every
// count, index and address is checked before use.
#include "gamea/race/vx_specials.h"

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_sdk.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_hud.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_sfx.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_track.h"
#include "gamea/engine/vx_trackdraw.h"
#include "gamea/engine/vx_trkinst.h"
#include "gamea/race/vx_cam.h"
#include "gamea/race/vx_racetick.h"

#include <bit>
#include <cstring>

// Drives the moving parts of a track from its list of special records. vx_specials_setup reads the
// list and gathers the airplane's object, paths, trigger zone and lap into the shared state
// `plane`. vx_specials_step then starts the flight when a car sets it off, turns objects and moves
// the airplane by rewriting their matrices in place. vx_specials_sounds offers the airplane and
// the waterfalls found by the set-up to the sound code. A zero plane.object means that there is no
// airplane, and the trigger and the flight both rely on that.
HLV_BEGIN

namespace {

VxAirplane plane;

struct Special {
  s32 a;
  u32 b;  // a count, or the bits of an f32 angle
  s32 kind;
};

const u8* header(u32 off, u32 n) { return static_cast<const u8*>(hlv_rdram_span(VX_TRACK_HDR + off, n)); }

s32 special_count() {
  const u8* p = header(VX_SPECIAL_COUNT, 4);
  const u32 n = p ? hlv_be32(p) : 0;
  return n > VX_SPECIALS_MAX ? s32(VX_SPECIALS_MAX) : s32(n);
}

Special special(s32 i) {
  const u8* p = header(VX_SPECIALS + u32(i) * VX_SPECIAL_REC, VX_SPECIAL_REC);
  // Kind -1 matches no case, so the set-up and the step both pass over a record that cannot be
  // read.
  if (!p) return {0, 0, -1};
  return {s32(hlv_be32(p)), hlv_be32(p + 4), p[8]};
}

// The scene object a special names, or null when the index is not one of
// the loaded track's objects.
u8* object(s32 index) {
  if (index < 0) return nullptr;
  return const_cast<u8*>(VxTrackInstAt(u32(index)));
}

// Byte 48 is element 12 of the object's matrix, the start of its position row, which fly writes as
// m[12] to m[14].
void object_pos(const u8* obj, f32* out) {
  for (s32 k = 0; k < 3; ++k) out[k] = hlv_bef32(obj + 48 + 4 * k);
}

// Point i of a path of the airplane.
void path_point(u32 path, s32 i, f32* out) {
  const u8* p = static_cast<const u8*>(hlv_rdram_span(path + u32(i) * VX_PATH_POINT, VX_PATH_POINT));
  for (s32 k = 0; k < 3; ++k) out[k] = p ? hlv_bef32(p + 4 * k) : 0.0f;
}

// A path of n points at addr, or 0 when it does not lie wholly in the image.
u32 path_at(s32 addr, u32 n) {
  // The bound on n comes first so that n * VX_PATH_POINT cannot overflow 32 bits in the span
  // check.
  if (n == 0 || n > u32(HLV_RDRAM_SIZE) / u32(VX_PATH_POINT)) return 0;
  return hlv_rdram_span(u32(addr), n * VX_PATH_POINT) ? u32(addr) : 0;
}

void midpoint(s32 i, f32* out) {
  f32 l[3], r[3];
  path_point(plane.left, i, l);
  path_point(plane.right, i, r);
  VxVec3Midpoint(out, l, r);
}

void unit_between(f32* out, const f32* from, const f32* to) {
  VxVec3Sub(out, to, from);
  VxVec3Normalise(out);
}

// The rotation goes in front of the object's matrix, so the object turns about its own origin and
// its position row stays the same. The angle is in degrees and is added again on each call.
void turn(u8* obj, s32 kind, u32 angle_bits) {
  f32 rot[4][4], m[4][4], out[4][4];
  const f32 ax = kind == VX_SP_TURN_X ? 1.0f : 0.0f, ay = kind == VX_SP_TURN_Y ? 1.0f : 0.0f,
            az = kind == VX_SP_TURN_Z ? 1.0f : 0.0f;
  guRotateF(rot, std::bit_cast<f32>(angle_bits), ax, ay, az);
  vx_mat4_from(&m[0][0], obj);
  guMtxCatF(rot, m, out);
  vx_mat4_to(obj, &out[0][0]);
  obj[VX_INST_FLAGS_A] &= u8(~VX_INST_FLAG_MOVED);
}

// Takes the finished segment's length off the distance and keeps the rest: 130 along a segment of
// 100 becomes 30 into the next. After the set-up seg and len are 0, so the first movement enters
// segment 1 through here.
bool next_segment() {
  plane.dist -= plane.len;
  plane.seg += 1;
  // Segment seg ends at point seg, so the last one is points - 1. Passing it ends the flight and
  // clears the object, which keeps the trigger from starting it again before the next set-up.
  if (plane.seg >= plane.points) {
    vx_specials_airplane_off();
    return false;
  }
  f32 a[3], b[3], d[3];
  midpoint(plane.seg - 1, a);
  midpoint(plane.seg, b);
  VxVec3Sub(d, b, a);
  plane.len = VxVec3Length(d);
  unit_between(plane.cur, a, b);
  // The first segment has no forerunner and the last no follower; the current direction stands in,
  // so the heading stays straight at both ends.
  if (plane.seg >= 2) {
    f32 z[3];
    midpoint(plane.seg - 2, z);
    unit_between(plane.prev, z, a);
  } else {
    VxVec3Copy(plane.prev, plane.cur);
  }
  if (plane.seg + 1 < plane.points) {
    f32 c[3];
    midpoint(plane.seg + 1, c);
    unit_between(plane.next, b, c);
  } else {
    VxVec3Copy(plane.next, plane.cur);
  }
  return true;
}

void fly() {
  const s32 course = D_8028B940;
  plane.dist += D_8028AAD8 * (course == 1 || course == 6 ? 18.0f : 50.0f);
  // A loop, since one step may pass several short segments.
  while (plane.dist > plane.len)
    if (!next_segment()) return;
  u8* obj = object(s32(plane.object));
  if (!obj) {
    vx_specials_airplane_off();
    return;
  }
  const f32 t = plane.len > 0.0f ? plane.dist / plane.len : 0.0f;
  f32 l0[3], l1[3], r0[3], r1[3], P[3], Q[3], pos[3];
  path_point(plane.left, plane.seg - 1, l0);
  path_point(plane.left, plane.seg, l1);
  path_point(plane.right, plane.seg - 1, r0);
  path_point(plane.right, plane.seg, r1);
  VxVec3Lerp(P, l1, l0, t);
  VxVec3Lerp(Q, r1, r0, t);
  VxVec3Midpoint(pos, P, Q);
  f32 fwd[3], diff[3], side[3], up[3];
  // The heading blends over the joints. At t = 0 it is halfway between prev and cur, at 0.5
  // exactly cur, at 1 halfway between cur and next. The next segment starts with that same halfway
  // value, so the nose does not jump.
  if (t <= 0.5f) {
    VxVec3Sub(diff, plane.cur, plane.prev);
    VxVec3MulAdd(fwd, plane.prev, diff, t + 0.5f);
  } else {
    VxVec3Sub(diff, plane.next, plane.cur);
    VxVec3MulAdd(fwd, plane.cur, diff, t - 0.5f);
  }
  VxVec3Normalise(fwd);
  // The line between the two paths sets the bank. It need not be square to the heading, so up is
  // taken from both and side is then rebuilt from up and fwd.
  VxVec3Sub(side, P, Q);
  VxVec3Cross(up, fwd, side);
  VxVec3Normalise(up);
  VxVec3Cross(side, up, fwd);
  VxVec3Normalise(side);
  f32 m[16];
  // The matrix is read first because the fourth element of each row is not set below and has to
  // survive.
  vx_mat4_from(m, obj);
  const f32 s = plane.scale;
  for (s32 k = 0; k < 3; ++k) {
    m[0 + k] = fwd[k] * s;
    m[4 + k] = up[k] * s;
    m[8 + k] = side[k] * -s;
    m[12 + k] = pos[k];
  }
  vx_mat4_to(obj, m);
}

// A human car on the trigger lap standing on the trigger zone starts the
// flight (the ground ray lists one zone, so the count is at most 1 in play).
void trigger() {
  if (!plane.object || plane.flying) return;
  const s32 course = D_8028B940;
  // With one of these three flags set, courses 2 and 7 have no flight.
  if ((D_8028AA8C || D_8028AA84 || D_8028AA80) && (course == 2 || course == 7)) return;
  const s32 humans = D_8026FF08 == 2 ? 2 : 1;
  for (s32 h = 0; h < humans; ++h) {
    const VxVehicle& c = D_8031B760[h];
    if (c.laps != plane.lap) continue;
    const s32 n = c.found < 0 ? 0 : c.found > 32 ? 32 : c.found;
    for (s32 k = 0; k < n; ++k)
      if (s32(c.zones[k]) == plane.zone) plane.flying = 1;
  }
}

}  // namespace

const VxAirplane& vx_airplane() { return plane; }

void vx_mat4_to(void* dst, const f32* src) {
  u8* p = static_cast<u8*>(dst);
  for (s32 i = 0; i < 16; ++i) hlv_put_be32(p + 4 * i, std::bit_cast<u32>(src[i]));
}

void vx_specials_airplane_off() {
  plane.object = 0;
  plane.flying = 0;
}

void vx_specials_setup() {
  std::memset(&plane, 0, sizeof plane);
  D_802707C4 = 0;
  // The trigger lap is the last one: in a race of 3 laps a car must have done 2.
  plane.lap = D_8028B304 - 1;
  const s32 n = special_count();
  hlv_print("specials: %d\n", n);
  s32 left_n = 0, right_n = 0;
  for (s32 i = 0; i < n; ++i) {
    const Special s = special(i);
    switch (s.kind) {
      case VX_SP_AIRPLANE:
        if (object(s.a)) plane.object = u32(s.a);
        hlv_print("airplane = %d\n", s.a);
        break;
      case VX_SP_PATH_LEFT:
        plane.left = path_at(s.a, s.b);
        left_n = plane.left ? s32(s.b) : 0;
        hlv_print("airplanePathLeft = %08x\n", u32(s.a));
        break;
      case VX_SP_PATH_RIGHT:
        plane.right = path_at(s.a, s.b);
        right_n = plane.right ? s32(s.b) : 0;
        hlv_print("airplanePathRight = %08x\n", u32(s.a));
        break;
      case VX_SP_TRIGGER:
        plane.zone = s.a;
        hlv_print("airplanetrigger = %d\n", s.a);
        break;
      case VX_SP_WATERFALL:
        // A waterfall needs a valid object and a free place in the list; after 16 the rest are
        // left out.
        if (object(s.a) && D_802707C4 < s32(VX_WATERFALLS_MAX)) D_80315DF8[D_802707C4++] = s.a;
        hlv_print("waterfall = %d\n", s.a);
        break;
      default: break;
    }
  }
  // The shorter path decides, so that a point index is valid in both: 12 left and 10 right give
  // 10.
  plane.points = left_n < right_n ? left_n : right_n;
  const u8* obj = object(s32(plane.object));
  // Zone 0 counts as no trigger. If zone, path or object is missing, the airplane is switched off
  // for the whole race.
  if (plane.zone && plane.left && plane.right && obj) {
    f32 m[16], p[3];
    const f32 x[3] = {1.0f, 0.0f, 0.0f};
    vx_mat4_from(m, obj);
    VxMat4ProjectPoint(p, x, m);
    // Measured here because fly builds the rows from unit vectors and needs this factor to keep
    // the airplane's size.
    plane.scale = VxVec3Length(p);
  } else {
    vx_specials_airplane_off();
  }
}

void vx_specials_step() {
  trigger();
  const s32 n = special_count();
  for (s32 i = 0; i < n; ++i) {
    const Special s = special(i);
    // The range test relies on the three turning kinds being numbered 0 to 2 without a gap.
    if (s.kind >= VX_SP_TURN_Z && s.kind <= VX_SP_TURN_Y) {
      if (u8* obj = object(s.a)) turn(obj, s.kind, s.b);
    } else if (s.kind == VX_SP_AIRPLANE && plane.flying) {
      fly();
    }
  }
}

void vx_specials_sounds() {
  const s32 views = D_8028AB0C == 2 ? 2 : 1;
  const s32* table = static_cast<const s32*>(hlv_rdram_span(VX_VIEWS, 40));
  for (s32 v = 0; v < views; ++v) {
    // A view has five words and the last is its car; an index outside the cars falls back to car
    // 0.
    const s32 ci = table ? table[5 * v + 4] : 0;
    VxVehicle* c = &D_8031B760[ci >= 0 && ci < VX_CARS ? ci : 0];
    const u8* cam = c->cam ? static_cast<const u8*>(hlv_rdram_span(c->cam, sizeof(VxCamera))) : nullptr;
    if (cam) {
      f32 pos[3];
      if (plane.flying)
        if (const u8* obj = object(s32(plane.object))) {
          object_pos(obj, pos);
          VxSndNearestOfferTrack(s32(plane.object), pos, cam);
        }
      const s32 falls = D_802707C4 < 0 ? 0 : D_802707C4 > s32(VX_WATERFALLS_MAX) ? s32(VX_WATERFALLS_MAX) : D_802707C4;
      for (s32 k = 0; k < falls; ++k)
        if (const u8* obj = object(D_80315DF8[k])) {
          object_pos(obj, pos);
          VxSndNearestOfferDefault(D_80315DF8[k], pos, cam);
        }
    }
    // Runs for a view without a camera as well.
    VxStub8022BA98();
  }
}

HLV_END
