// Rigid bodies and force records. Every expression keeps the order it is
// written in; the physics is chaotic past its thresholds.
#include "gamea/race/vx_rb.h"

#include "gamea/console/hlv_entry.h"
#include "gamea/engine/vx_math.h"

#include <cmath>
#include <cstring>

// Turns lists of forces into motion for car bodies and their wheels. VxRbForcesClear zeroes the
// sums, adds the body's and wheels' forces and solves for accelerations; VxRbIntegrate then
// updates the velocities, VxRbQuatDerivative the rate of turn, VxRbStateStep the position and
// orientation, and VxQuatToMat the matrix. The fields force and torque change meaning on the way:
// first sums, then linear and angular acceleration in the same storage. VxMat4RotateVecT goes from
// body to world axes, VxMat4RotateVec back.
HLV_BEGIN

namespace {

// The force list of a record: at most a handful of records, and a damaged
// link (outside the image, or a cycle) ends it.
template <typename F>
void each_mount(cp head, F f) {
  for (s32 n = 0; head && n < 16; ++n) {
    const VxWheelMount* m = VxMountAt(head);
    if (!m) return;
    f(m);
    head = m->next;
  }
}

}  // namespace

u32 VxStub80258070(u32 x) { return x; }
u32 VxStub80258078(u32 x) { return x; }
s32 VxStub8025BBA4() { return 1; }
s32 VxStub8025D35C() { return 0; }

VxRbBody* VxRbWheel(const VxRbBody* body, s32 i) { return VxRbAt(body->wheel[i]); }

// Kind, mass and size must be set before the call, and mass and sizes must be nonzero for the
// inverse to be finite.
void VxRbBodyInit(VxRbBody* rec) {
  VxStub80258070(hlv_addr32(rec));
  rec->contact = 0;
  rec->ground_tri = 0;
  memset(rec, 0, 24);
  rec->steer = 0.174f;
  rec->spin = 0.0f;
  rec->radius = 0.5f;
  rec->drive = 0.0f;
  // Indices 0, 4 and 8 are the diagonal, so this is the identity matrix.
  for (s32 i = 0; i < 9; ++i) rec->inertia[i] = (i % 4 == 0) ? 1.0f : 0.0f;
  rec->brake = 0.0f;
  if (rec->kind < VX_RB_WHEEL) {
    const f32 m = rec->mass, a = rec->size[0], b = rec->size[1], c = rec->size[2];
    // m/12 first, then times the sum of squares.
    const f32 m12 = m * 0.083333336f;
    // The inertia of a solid box about its centre. Mass 12 and sizes 1, 2, 3 give m12 = 1 and a
    // diagonal of 13, 10 and 5.
    rec->inertia[0] = m12 * (b * b + c * c);
    rec->inertia[4] = m12 * (c * c + a * a);
    rec->inertia[8] = m12 * (b * b + a * a);
  }
  // The inertia is diagonal, so the reciprocals of its diagonal are enough. Wheels get no inverse,
  // and so must not reach torque_to_angaccel.
  if (rec->kind != VX_RB_WHEEL) {
    rec->inv_inertia[0] = 1.0f / rec->inertia[0];
    rec->inv_inertia[4] = 1.0f / rec->inertia[4];
    rec->inv_inertia[8] = 1.0f / rec->inertia[8];
  }
  rec->roll = 0.0f;
  rec->depth = 0.0f;
}

// Frame 1 marks a force given in body axes, any other value one in world axes. The point is in
// body axes either way. The link to the next record is left alone.
void VxRbSetParams(VxWheelMount* m, s32 frame, f32 fx, f32 fy, f32 fz, f32 px, f32 py, f32 pz) {
  m->frame = frame;
  m->force[0] = fx;
  m->force[1] = fy;
  m->force[2] = fz;
  m->point[0] = px;
  m->point[1] = py;
  m->point[2] = pz;
}

namespace {

// Adds one force of the body's own list to its accumulators (world frame).
void add_body_force(VxRbBody* rec, const VxWheelMount* m) {
  f32 f[3];
  if (m->frame == 1) VxMat4RotateVecT(f, rec->mat, m->force);
  else VxVec3Copy(f, m->force);
  VxVec3AddTo(rec->force, f);
  // Torque is lever arm cross force, in that order; swapping them would reverse the turn. With an
  // unrotated body, a force (1, 0, 0) at (0, 1, 0) adds (0, 0, -1). Wheel records take no torque.
  if (rec->kind != VX_RB_WHEEL) {
    f32 r[3], t[3];
    VxMat4RotateVecT(r, rec->mat, m->point);
    VxVec3Cross(t, r, f);
    VxVec3AddTo(rec->torque, t);
  }
}

// The torque accumulator becomes the angular acceleration: the inverse
// inertia applied in the body frame.
void torque_to_angaccel(VxRbBody* rec) {
  // The inverse inertia is constant only in body axes, so the torque is rotated there, multiplied,
  // and rotated back over the sum it came from.
  f32 t[3];
  VxMat4RotateVec(t, rec->mat, rec->torque);
  const f32* I = rec->inv_inertia;
  const f32 w[3] = {I[0] * t[0] + I[1] * t[1] + I[2] * t[2], I[3] * t[0] + I[4] * t[1] + I[5] * t[2],
                    I[6] * t[0] + I[7] * t[1] + I[8] * t[2]};
  VxMat4RotateVecT(rec->torque, rec->mat, w);
}

}  // namespace

// Adds the force before printing, so the second line shows the running totals including this
// record.
void VxRbAddForce(VxRbBody* rec, const VxWheelMount* m) {
  add_body_force(rec, m);
  hlv_print("Force = %10.4f, %10.4f, %10.4f, %10.4f, %10.4f, %10.4f\n", m->force[0], m->force[1], m->force[2],
            m->point[0], m->point[1], m->point[2]);
  hlv_print("F/T = %10.4f, %10.4f, %10.4f, %10.4f, %10.4f, %10.4f\n", rec->force[0], rec->force[1],
            rec->force[2], rec->torque[0], rec->torque[1], rec->torque[2]);
}

void VxRbApplyForces(VxRbBody* rec) {
  each_mount(rec->forces, [&](const VxWheelMount* m) { VxRbAddForce(rec, m); });
}

// The same sum as VxRbApplyForces without the printing. It adds to what is there, so the sums must
// be cleared first.
void VxRbAddForces(VxRbBody* body) {
  each_mount(body->forces, [&](const VxWheelMount* m) { add_body_force(body, m); });
}

void VxRbAddWheelForces(VxRbBody* body, VxRbBody* wheel) {
  each_mount(wheel->forces, [&](const VxWheelMount* m) {
    f32 f[3];
    // A wheel's sum is kept in the body's axes, the reverse of the body's own list: here a frame 1
    // force is copied and a world force is rotated.
    if (m->frame == 1) VxVec3Copy(f, m->force);
    else VxMat4RotateVec(f, body->mat, m->force);
    VxVec3AddTo(wheel->force, f);
    // Only a wheel touching the ground turns the body. The vertical part is dropped from the
    // torque, and the wheel's matrix position serves as the lever arm in body axes.
    if (wheel->contact != 0) {
      const f32 flat[3] = {f[0], f[1], 0.0f};
      f32 h[3], r[3], t[3];
      VxMat4RotateVecT(h, body->mat, flat);
      VxMat4RotateVecT(r, body->mat, wheel->mat + 12);
      VxVec3Cross(t, r, h);
      VxVec3AddTo(body->torque, t);
    }
  });
}

// Adds the wheels' x and y forces to the body's, all in body axes; their z part is left out. With
// mass 2, a body force of (4, 0, -20) and four wheels giving 1 along x, the acceleration is (4, 0,
// -10). The result overwrites force in world axes, so a second call without new sums would divide
// by the mass again.
void VxRbSolveAccel(VxRbBody* body) {
  f32 F[3];
  VxMat4RotateVec(F, body->mat, body->force);
  f32 sx = F[0], sy = F[1];
  for (s32 i = 0; i < 4; ++i) {
    if (const VxRbBody* w = VxRbWheel(body, i)) {
      sx += w->force[0];
      sy += w->force[1];
    }
  }
  const f32 m = body->mass;
  const f32 a[3] = {sx / m, sy / m, F[2] / m};
  VxMat4RotateVecT(body->force, body->mat, a);
  torque_to_angaccel(body);
}

// The wheel sums must be zero before the wheel lists are added, and the solve must come last
// because it reads the body's and all wheels' sums.
void VxRbForcesClear(VxRbBody* body) {
  VxVec3Zero(body->force);
  VxVec3Zero(body->torque);
  for (s32 i = 0; i < 4; ++i)
    if (VxRbBody* w = VxRbWheel(body, i)) VxVec3Zero(w->force);
  VxRbAddForces(body);
  for (s32 i = 0; i < 4; ++i)
    if (VxRbBody* w = VxRbWheel(body, i)) VxRbAddWheelForces(body, w);
  VxRbSolveAccel(body);
}

// The simpler counterpart of VxRbSolveAccel for a single record: no wheel forces are gathered, and
// a wheel stops after the linear part.
void VxRbAccel(VxRbBody* rec) {
  VxVec3DivBy(rec->force, rec->mass);
  if (rec->kind == VX_RB_WHEEL) return;
  torque_to_angaccel(rec);
}

// ---- integration ------------------------------------------------------------

void VxRbIntegrate(VxRbState* s, const VxRbBody* rec, f32 dt) {
  for (s32 i = 0; i < 3; ++i) s->vel[i] = s->vel[i] + dt * rec->force[i];
  for (s32 i = 0; i < 3; ++i) s->angvel[i] = s->angvel[i] + dt * rec->torque[i];
}

// Half the quaternion product of the angular velocity, in world axes, with q. It must run again
// whenever angvel or q changes, since VxRbStateStep uses the stored qdot.
void VxRbQuatDerivative(VxRbState* s) {
  const f32 w = s->q[0], x = s->q[1], y = s->q[2], z = s->q[3];
  const f32 wx = s->angvel[0], wy = s->angvel[1], wz = s->angvel[2];
  s->qdot[0] = -(wx * x + wy * y + wz * z) / 2.0f;
  s->qdot[1] = (wx * w + wy * z - wz * y) / 2.0f;
  s->qdot[2] = (wy * w + wz * x - wx * z) / 2.0f;
  s->qdot[3] = (wz * w + wx * y - wy * x) / 2.0f;
}

// Position and orientation move by the rates stored in the input; velocities and qdot pass through
// unchanged. The result is built in a local, so out and in may be the same state.
void VxRbStateStep(VxRbState* out, const VxRbState* in, f32 dt) {
  VxRbState r;
  for (s32 i = 0; i < 3; ++i) r.pos[i] = in->pos[i] + dt * in->vel[i];
  VxVec3Copy(r.vel, in->vel);
  for (s32 i = 0; i < 4; ++i) r.q[i] = in->q[i] + dt * in->qdot[i];
  // A straight step along qdot lengthens q: from (1, 0, 0, 0) with qdot (0, 0, 0, 1) and dt 0.1
  // the length is about 1.005. Without this the matrix would gain scale.
  VxVec4Normalise(r.q);
  VxVec3Copy(r.angvel, in->angvel);
  memcpy(r.qdot, in->qdot, sizeof r.qdot);
  *out = r;
}

// Needs a unit quaternion. The first three rows are the body's axes in world terms and the fourth
// is the position: with w and z both about 0.7071, the first row is (0, 1, 0), a quarter turn
// about z.
void VxQuatToMat(f32* m, const VxRbState* s) {
  const f32 w = s->q[0], x = s->q[1], y = s->q[2], z = s->q[3];
  const f32 r[16] = {
      w * w + x * x - y * y - z * z, 2.0f * x * y + 2.0f * w * z, 2.0f * x * z - 2.0f * w * y, 0.0f,
      2.0f * x * y - 2.0f * w * z, w * w - x * x + y * y - z * z, 2.0f * w * x + 2.0f * y * z, 0.0f,
      2.0f * w * y + 2.0f * x * z, 2.0f * y * z - 2.0f * w * x, w * w - x * x - y * y + z * z, 0.0f,
      s->pos[0], s->pos[1], s->pos[2], 1.0f};
  memcpy(m, r, sizeof r);
  VxStub80258078(0);
}

// The product is not commutative: as rotations, b acts first and then a. The local result lets out
// be the same array as a or b.
void VxQuatMul(f32* out, const f32* a, const f32* b) {
  const f32 r[4] = {a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
                    a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
                    a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
                    a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]};
  memcpy(out, r, sizeof r);
}

// The input must not be all zero, since its length is the divisor.
void VxVec4Normalise(f32* q) {
  const f32 s = 1.0f / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (s32 i = 0; i < 4; ++i) q[i] = q[i] * s;
}

void VxVec3NormaliseF(f32* v) {
  const f32 s = 1.0f / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  VxVec3ScaleBy(v, s);
}

// ---- velocity at a point ------------------------------------------------------

void VxRbVelAtPoint(f32* out, const VxRbBody* body, const f32* point) {
  f32 r[3], c[3];
  VxMat4RotateVecT(r, body->mat, point);
  VxVec3Cross(c, body->state.angvel, r);
  VxVec3Add(out, body->state.vel, c);
}

// Works because a wheel's state.pos is taken as a point in the body's axes, not in the world.
void VxRbVelAtBodyPoint(f32* out, const VxRbBody* body, const VxRbBody* wheel) {
  VxRbVelAtPoint(out, body, wheel->state.pos);
}

// Ignores the wheel's height and, unlike the two above, returns the velocity in body axes.
void VxRbVelAtFlatPoint(f32* out, const VxRbBody* body, const VxRbBody* wheel) {
  const f32 p[3] = {wheel->state.pos[0], wheel->state.pos[1], 0.0f};
  f32 v[3];
  VxRbVelAtPoint(v, body, p);
  VxMat4RotateVec(out, body->mat, v);
}

HLV_END
