// Car reset, respawn and placement.
#include "gamea/race/vx_reset.h"

#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_sdk.h"
#include "gamea/engine/vx_math.h"
#include "gamea/race/vx_cam.h"
#include "gamea/race/vx_car.h"
#include "gamea/race/vx_coll.h"
#include "gamea/race/vx_rb.h"

#include <cstring>

// Sets up the four cars and puts a tipped or fallen one back on the track. A car's pose is held in
// its own matrix, the body matrix and three rigid states, so the placement functions write several
// copies together. The car's kind has to be settled before VxCarResetFrames, which uses it to pick
// the row of data it loads. Respawn reuses the placement functions, then clears the wheels' ground
// contact and moves the chase camera.
HLV_BEGIN

namespace {

constexpr u32 kRow = 76;

const u8* season(s32 s) { return s >= 0 && s < VX_SEASONS ? D_8028B944 + VX_SEASON_SIZE * s : nullptr; }

void last_column(f32* m) {
  m[3] = m[7] = m[11] = 0.0f;
  m[15] = 1.0f;
}

// The collision substeps keep their own start and end states, so an old quaternion left in either
// could bring back the previous orientation.
void copy_quat(VxRbBody& b) {
  memcpy(b.state2.q, b.state.q, 16);
  memcpy(b.state3.q, b.state.q, 16);
}

void heading_rows(VxVehicle* car, f32 a) {
  // A quarter turn more gives the side axis: a = 0 yields rows (1, 0, 0), (0, 1, 0), (0, 0, 1).
  // Only the rotation is written; the position in m[12] to m[14] stays.
  const f32 b = a + 1.5707964f;
  f32* m = car->mat;
  m[0] = cosf(a);
  m[1] = sinf(a);
  m[2] = 0.0f;
  m[4] = cosf(b);
  m[5] = sinf(b);
  m[6] = 0.0f;
  m[8] = 0.0f;
  m[9] = 0.0f;
  m[10] = 1.0f;
  VxRbBody& body = car->body;
  // A turn by a about z is the quaternion (cos a/2, 0, 0, sin a/2), so a half turn gives about (0,
  // 0, 0, 1).
  const f32 h = a / 2.0f;
  body.state.q[0] = cosf(h);
  body.state.q[1] = 0.0f;
  body.state.q[2] = 0.0f;
  body.state.q[3] = sinf(h);
  copy_quat(body);
  VxQuatToMat(body.mat, &body.state);
}

}  // namespace

f32 VxTrackF32(u32 addr) {
  const u8* p = VxTrackSpan(addr, 4);
  return p ? hlv_bef32(p) : 0.0f;
}

void VxEntAllReset() {
  for (s32 i = 0; i < VX_CARS; i++) {
    VxCarReset(D_8031B760 + i);
    VxPadInit(hlv_pad_rec(i));
  }
}

void VxCarBindPad(VxVehicle* car) {
  const s32 i = VxCarIndexOf(car);
  if (i < 0 || i >= VX_CARS) return;
  car->pad = hlv_addr32(hlv_pad_rec(i));
  guMtxIdent(reinterpret_cast<sdk::mtx*>(car->fixed_ident));
}

void VxCarReset(VxVehicle* car) {
  const s32 i = VxCarIndexOf(car);
  if (i < 0 || i >= VX_CARS) return;
  VxCarBindPad(car);
  car->index = i;
  if (i >= VX_PLAYERS) {
    car->player = 0;
  } else {
    VxPlayerRecord* p = D_80324300 + i;
    car->player = hlv_addr32(p);
    p->year = 0;
    p->season = 0;
    p->points[0] = 0;
    p->round = 0;
    p->car_unlock = 0x102;
    p->course_unlock = 4;
    p->unlock3 = 1;
    p->auto_box = 1;
    p->steer_setting = 0;
    p->suspension = 1;
    p->tyres = 2;
    p->control_layout = 0;
    // The course count is a data word: the record holds sixteen courses.
    const s32 courses = D_8028AE04 < VX_COURSES_MAX ? D_8028AE04 : VX_COURSES_MAX;
    for (s32 c = 0; c < courses; ++c) p->best_lap[c] = p->best_total[c] = 0.0f;
  }
  // Must follow the player link set above, because the season is read through car 0's link.
  // VxEntAllReset takes car 0 first, so the later cars see its season already zeroed.
  VxCarPickKind(car);
  car->keep_model = 0;
}

void VxCarPickKind(VxVehicle* car) {
  const s32 i = VxCarIndexOf(car);
  if (i < 0 || i >= VX_CARS) return;
  const s32 players = D_8026FF08;
  const VxPlayerRecord* p1 = static_cast<const VxPlayerRecord*>(hlv_rdram_span(D_8031B760[0].player, 296));
  const s32 s = p1 ? p1->season : 0;
  // A season byte past the six entries (a damaged save) picks nothing from them.
  const u8* entry = season(s);
  if (i < players) {
    if (D_8026FF18 == 0 && entry) car->kind = entry[16];
    return;
  }
  // In this mode the cars beyond the human players copy car 0's kind, so car 0 must have picked
  // first.
  if (D_8026FF18 == 1) {
    car->kind = D_8031B760[0].kind;
    return;
  }
  u16 mask;
  memcpy(&mask, season(s < 3 ? s : 3) + 18, 2);
  s32 d = 16;
  // Finds the lowest set bit: a mask of 0x000C gives d = 2. An empty mask leaves d at 16, which
  // becomes kind 5 below.
  if (mask & 1) d = 0;
  else
    for (s32 b = 1; b < 16; ++b)
      if (mask & (1u << b)) {
        d = b;
        break;
      }
  // The first car after the humans takes the season entry's own kind; the later ones take the one
  // found in the mask.
  if (i == players) {
    if (entry) car->kind = entry[16];
  } else {
    car->kind = d == 16 ? 5 : d;
  }
}

void VxCarDefaultColour(VxVehicle* car) {
  // Loads data by car->kind, so the kind must already be chosen.
  VxCarResetFrames(car);
  const s32 i = VxCarIndexOf(car);
  if (i >= 0 && i < VX_CARS) memcpy(car->rgb, D_8028B904 + 3 * i, 3);
  car->fade = 0;
  car->variant = 0;
  car->controller = 0;
}

void VxCarResetFrames(VxVehicle* car) {
  last_column(car->mat);
  // Camera 4, the spare, is left as it was.
  for (s32 c : {0, 1, 2, 3, 5}) {
    VxCamera& cam = car->cams[c];
    cam.fwd[3] = cam.side[3] = cam.up[3] = 0.0f;
    cam.pad60 = 1.0f;
    cam.half_fov = 0.5235988f;
  }
  car->cam = hlv_addr32(&car->cams[0]);
  car->model = 0;
  for (s32 k = 0; k < 4; ++k) last_column(car->wheel_mat[k]);
  VxVec3Zero(car->body.state.vel);
  VxVec3Zero(car->body.state3.vel);
  VxVec3Zero(car->body.state2.vel);
  VxVec3Zero(car->vel);
  // With no path, a respawn falls back to the track's start position.
  car->path = 0;
  car->node = 0;
  car->cam_last = 0;
  // A kind past the table (a damaged record) takes the first row.
  const s32 kind = car->kind >= 0 && car->kind < VX_CAR_KINDS ? car->kind : 0;
  // The copies below cover the 76-byte row without gaps: 28 + 16 + 4 + 4 + 4 + 16 + 4.
  const u8* row = D_8028B330 + kRow * kind;
  memcpy(car->gear_ratio, row, 28);
  memcpy(car->torque_poly, row + 28, 16);
  memcpy(&car->final_drive, row + 44, 4);
  memcpy(&car->top_gear, row + 48, 4);
  memcpy(&car->drive_layout, row + 52, 4);
  memcpy(car->body.box, row + 56, 16);
  memcpy(&car->class_index, row + 72, 4);
  car->auto_box = car->auto_setting;
}

void VxCarSetPos(VxVehicle* car, f32 x, f32 y, f32 z) {
  const f32 p[3] = {x, y, z};
  VxRbBody& b = car->body;
  VxVec3Copy(car->mat + 12, p);
  VxVec3Copy(car->skid_pt, p);
  VxVec3Copy(b.state.pos, p);
  VxVec3Copy(b.state3.pos, p);
  VxVec3Copy(b.state2.pos, p);
  VxQuatToMat(b.mat, &b.state);
}

void VxCarSetHeading(VxVehicle* car, f32 a) { heading_rows(car, a); }

void VxCarSetVel(VxVehicle* car, f32 x, f32 y, f32 z) {
  const f32 v[3] = {x, y, z};
  VxVec3Copy(car->body.state.vel, v);
  VxVec3Copy(car->body.state3.vel, v);
  VxVec3Copy(car->body.state2.vel, v);
  VxVec3Copy(car->vel, v);
}

void VxCarSetAngVel(VxVehicle* car, f32 x, f32 y, f32 z) {
  const f32 v[3] = {x, y, z};
  VxVec3Copy(car->body.state.angvel, v);
  VxVec3Copy(car->body.state3.angvel, v);
  VxVec3Copy(car->body.state2.angvel, v);
}

void VxCarRotate(VxVehicle* car, f32 az, f32 ay, f32 ax) {
  f32* q = car->body.state.q;
  const f32 rz[4] = {cosf(az / 2.0f), 0.0f, 0.0f, sinf(az / 2.0f)};
  const f32 ry[4] = {cosf(ay / 2.0f), 0.0f, sinf(ay / 2.0f), 0.0f};
  const f32 rx[4] = {cosf(ax / 2.0f), sinf(ax / 2.0f), 0.0f, 0.0f};
  // Each product is written over its own first operand, so VxQuatMul has to allow that overlap.
  // Neither matrix is rebuilt here.
  VxQuatMul(q, q, rz);
  VxQuatMul(q, q, ry);
  VxQuatMul(q, q, rx);
  VxVec4Normalise(q);
  copy_quat(car->body);
}

void VxCarRespawn(VxVehicle* car) {
  VxRbBody& b = car->body;
  // Goes on only if the upright counter is negative or the car is more than 10 below the floor.
  // With the floor at 0, a height of -10.5 respawns and -10 does not.
  if (b.upright >= 0 && !(car->mat[14] < VxTrackF32(u32(VX_TRACK_ADDR) + VX_TRK_FLOOR) - 10.0f)) return;
  VxCarPhysInit(car);
  // The node the car was last located at; without one (after a reset, or on
  // a track without a path) the track's start position and heading.
  const u8* sec = car->path ? VxTrackSpan(car->path, 64) : nullptr;
  const s32 count = sec ? s16(hlv_be16(sec + 20)) : -1;
  const u8* node = nullptr;
  // Nodes are 40 bytes each after a 64-byte header, so node 3 starts at path + 184. Without a
  // section the count is -1, which no node can pass.
  if (sec && car->node >= 0 && car->node <= count) node = VxTrackSpan(car->path + 64 + 40 * u32(car->node), 40);
  f32 c[3], heading;
  if (node) {
    for (s32 k = 0; k < 3; ++k) c[k] = hlv_bef32(node + 12 + 4 * k);
    heading = VxAtan2(car->track_dir[0], car->track_dir[1]);
  } else {
    for (s32 k = 0; k < 3; ++k) c[k] = VxTrackF32(u32(VX_TRACK_ADDR) + VX_TRK_START_POS + 4 * k);
    heading = VxTrackF32(u32(VX_TRACK_ADDR) + VX_TRK_START_HEADING);
  }
  // Keeps cars sent to the same node from sharing one exact point: car 3 lands 0.03 along x from
  // car 0. Modes 2 and 4 use no offset.
  const f32 dx = (D_8026FF18 == 2 || D_8026FF18 == 4) ? 0.0f : 0.01f * f32(car->index);
  VxCarSetPos(car, c[0] + dx, c[1], c[2] + 2.0f);
  heading_rows(car, heading);
  VxCarSetVel(car, 0.0f, 0.0f, 0.0f);
  VxCarSetAngVel(car, 0.0f, 0.0f, 0.0f);
  for (s32 k : {0, 1, 3, 2}) {
    VxRbBody* w = VxRbWheel(&b, k);
    if (!w) continue;
    // The cached triangle belongs to the place the car has just left.
    w->ground_tri = 0;
    w->contact = 0;
    w->surface = 2;
  }
  car->ai_fwd_timer = 0;
  car->ai_rev_timer = 0;
  car->ai_rev_count = 0;
  car->ai_fwd_count = -180;
  // Clears the tipped condition, so the next call returns at once unless the car has fallen below
  // the floor.
  b.upright = 0;
  car->fade = 2;
  car->opacity = 0.1f;
  // Comes after the body has its new position and heading, as the camera is placed relative to the
  // car.
  VxCarCamPlaceBehind(car, &car->cams[1], 1.0f);
  car->cam_cut = 1;
  VxVec3Copy(car->near_cam, car->cams[1].pos);
}

HLV_END
