// Rigid bodies of game B's cars.
#include "gameb/race/rigidbody.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "gameb/race/car.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/tuning.h"
#include "gameb/scene/scene.h"
#include "platform/sdk/sdk.h"

// Moves the cars' rigid bodies and writes positions, headings and received states into them.
// VxRbAccumAll clears the sums, gathers the force nodes of the body and its wheels and lets
// VxRbSolveAccel turn the totals into accelerations, while VxRbQuatDerivative and
// VxRbIntegrateState carry a state forward in time. Each matrix holds the body's axes as rows, so
// the transposed product turns body vectors to world and the plain one turns world vectors to
// body. A body keeps three states (state, prev and integ), and the setters write all three so that
// no old value survives in one of them.
VX_NS_BEGIN

namespace {
// Unit quaternion of q; a zero quaternion (a damaged received state can hold
// one) becomes the identity instead of four NaNs.
void quat_unit(float* q) {
  // The comparison is also false when a component is NaN, so such a quaternion becomes the
  // identity too.
  if (q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3] > 0.0f) {
    VxVec4Normalise(q);
  } else {
    q[0] = 1.0f;
    q[1] = q[2] = q[3] = 0.0f;
  }
}

// Keeps the low eight bits of the converted integer, so 256 becomes 0.
uint8_t to_u8(float f) { return uint8_t(VxFtolArg(f)); }

void copy_state_to_saved(VxRigidBody* b) {
  b->prev = b->state;
  b->integ = b->state;
}
}  // namespace

void VxRbInitInertia(VxRigidBody* b) {
  b->contactTri = nullptr;
  b->contact = 0;
  for (VxRigidBody*& c : b->child) c = nullptr;
  b->brake = 0.0f;
  b->steer = 0.174f;
  b->radius = 0.5f;
  memset(b->inertia, 0, sizeof b->inertia);
  b->inertia[0] = b->inertia[4] = b->inertia[8] = 1.0f;
  b->roll = 0.0f;
  b->suspension = 0.0f;
  // Mass and box must be set before this call. Mass 12 and box 1, 2, 3 give 12 * (4 + 9) / 12 =
  // 13, then 10 and 5 on the diagonal.
  if (b->kind == 0 || b->kind == VX_RB_BOX) {
    const float a = b->box[0], bb = b->box[1], c = b->box[2], m = b->mass, k = 1.0f / 12.0f;
    b->inertia[0] = m * (bb * bb + c * c) * k;
    b->inertia[4] = m * (c * c + a * a) * k;
    b->inertia[8] = m * (bb * bb + a * a) * k;
  }
  // Wheels get no inverse here. For the other kinds only the diagonal of invInertia is written.
  if (b->kind != VX_RB_WHEEL)
    for (int i = 0; i < 3; ++i) b->invInertia[i * 4] = g_vxRbUnit / b->inertia[i * 4];
}

// One Euler step of length h. The result is built in a local copy, so out and in may be the same
// state, and the quaternion is made unit again because adding h * qdot changes its length.
void VxRbIntegrateState(VxRbState* out, const VxRbState* in, float h) {
  VxRbState r = *in;
  for (int i = 0; i < 3; ++i) r.pos[i] = in->pos[i] + h * in->vel[i];
  for (int i = 0; i < 4; ++i) r.q[i] = in->q[i] + h * in->qdot[i];
  quat_unit(r.q);
  *out = r;
}

// Half the product of omega and q, with omega in world axes. For the identity and omega (0, 0, 2)
// the result is (0, 0, 0, 1).
void VxRbQuatDerivative(VxRbState* s) {
  const float w = s->q[0], *v = s->q + 1, *o = s->omega;
  float c[3];
  VxVec3Cross(c, o, v);
  s->qdot[0] = -0.5f * VxVec3Dot(o, v);
  for (int i = 0; i < 3; ++i) s->qdot[1 + i] = 0.5f * (w * o[i] + c[i]);
}

// Expects a unit quaternion, since any other length would scale the axes. A quarter turn about z
// (w = z = 0.7071) gives the first row (0, 1, 0) and the second (-1, 0, 0).
void VxRbBuildMatrix(float* m, const VxRbState* s) {
  const float w = s->q[0], x = s->q[1], y = s->q[2], z = s->q[3];
  m[0] = w * w + x * x - y * y - z * z;
  m[1] = 2.0f * (x * y + w * z);
  m[2] = 2.0f * (x * z - w * y);
  m[4] = 2.0f * (x * y - w * z);
  m[5] = w * w - x * x + y * y - z * z;
  m[6] = 2.0f * (y * z + w * x);
  m[8] = 2.0f * (x * z + w * y);
  m[9] = 2.0f * (y * z - w * x);
  m[10] = w * w - x * x - y * y + z * z;
  m[3] = m[7] = m[11] = 0.0f;
  m[12] = s->pos[0];
  m[13] = s->pos[1];
  m[14] = s->pos[2];
  m[15] = 1.0f;
}

// The order matters: the accumulators only add, so every sum is cleared first, and the solve
// overwrites force and torque, so it comes last.
void VxRbAccumAll(VxRigidBody* b) {
  VxVec3Zero(b->force);
  VxVec3Zero(b->torque);
  for (VxRigidBody* w : b->child)
    if (w) VxVec3Zero(w->force);
  VxRbAccumOwnForces(b);
  for (VxRigidBody* w : b->child)
    if (w) VxRbAccumChildForces(b, w);
  VxRbSolveAccel(b);
}

void VxRbAccumOwnForces(VxRigidBody* b) {
  for (const VxForceNode* n = b->forces; n; n = n->next) {
    float f[3], arm[3], t[3];
    // Frame 1 means the force is given in body axes, and the sum is kept in world axes. The point
    // is in body axes whatever the frame.
    if (n->frame == 1)
      VxMat4MulVec3Transposed(f, b->matrix, n->force);
    else
      VxVec3Copy(f, n->force);
    VxVec3AddTo(b->force, f);
    if (b->kind != VX_RB_WHEEL) {
      VxMat4MulVec3Transposed(arm, b->matrix, n->point);
      VxVec3Cross(t, arm, f);
      VxVec3AddTo(b->torque, t);
    }
  }
}

void VxRbAccumChildForces(VxRigidBody* b, VxRigidBody* w) {
  for (const VxForceNode* n = w->forces; n; n = n->next) {
    float l[3];
    // Wheel forces are summed in the body's axes, so here it is the world force, frame 0, that
    // gets turned.
    if (n->frame == 0)
      VxMat4MulVec3(l, b->matrix, n->force);
    else
      VxVec3Copy(l, n->force);
    VxVec3AddTo(w->force, l);
    // Only a wheel with contact turns the body. Its z force is left out of the torque, and the
    // lever arm is the wheel's position in body axes turned to world.
    if (w->contact != 0) {
      const float flat[3] = {l[0], l[1], 0.0f};
      float arm[3], f[3], t[3];
      VxMat4MulVec3Transposed(arm, b->matrix, w->matrix + 12);
      VxMat4MulVec3Transposed(f, b->matrix, flat);
      VxVec3Cross(t, arm, f);
      VxVec3AddTo(b->torque, t);
    }
  }
}

// Leaves accelerations in b->force and b->torque, both in world axes. A second call without
// clearing the sums would divide by the mass again.
void VxRbSolveAccel(VxRigidBody* b) {
  float f[3], a[3], t[3], it[3];
  VxMat4MulVec3(f, b->matrix, b->force);
  float wx = 0.0f, wy = 0.0f;
  for (const VxRigidBody* w : b->child)
    if (w) wx += w->force[0], wy += w->force[1];
  // The wheels add their x and y forces only, and their z force does not reach the body here.
  a[0] = (f[0] + wx) / b->mass;
  a[1] = (f[1] + wy) / b->mass;
  a[2] = f[2] / b->mass;
  VxMat4MulVec3Transposed(b->force, b->matrix, a);
  VxMat4MulVec3(t, b->matrix, b->torque);
  // The inertia belongs to the body's axes, so the torque is turned into them for this product and
  // back afterwards.
  VxMat3MulVec3(it, b->invInertia, t);
  VxMat4MulVec3Transposed(b->torque, b->matrix, it);
}

void VxRbVelAtPoint(float* out, const VxRigidBody* b, const float* point) {
  float r[3], c[3];
  VxMat4MulVec3Transposed(r, b->matrix, point);
  // The velocity of a point is that of the centre plus omega crossed with the arm, in world axes.
  VxVec3Cross(c, b->state.omega, r);
  VxVec3Add(out, b->state.vel, c);
}

void VxRbVelAtBodyPoint(float* out, const VxRigidBody* b, const VxRigidBody* w) {
  VxRbVelAtPoint(out, b, w->state.pos);
}

void VxRbVelAtBodyPointXY(float* out, const VxRigidBody* b, const VxRigidBody* w) {
  // The mount lies at height 0 in the body, and the result is turned into body axes, unlike that
  // of VxRbVelAtBodyPoint.
  const float mount[3] = {w->state.pos[0], w->state.pos[1], 0.0f};
  VxRbVelAtPoint(out, b, mount);
  VxMat4MulVec3(out, b->matrix, out);
}

void VxX100746E0(VxForceNode* n, float fx, float fy, float fz, float px, float py, float pz, int32_t frame) {
  n->frame = frame;
  n->force[0] = fx, n->force[1] = fy, n->force[2] = fz;
  n->point[0] = px, n->point[1] = py, n->point[2] = pz;
}

void VxEntSetHeading(VxCar* car, float h) {
  // The second row is the first turned by a further quarter turn, so heading 0 gives the identity.
  const float h2 = h + 1.5707964f;
  const float rows[12] = {sdk::cosf(h), sdk::sinf(h), 0.0f, 0, sdk::cosf(h2), sdk::sinf(h2), 0.0f, 0, 0.0f, 0.0f,
                          1.0f, 0};
  for (int r = 0; r < 3; ++r) memcpy(car->mat + r * 4, rows + r * 4, 3 * sizeof(float));
  VxRigidBody* b = &car->body;
  const float q[4] = {sdk::cosf(h * 0.5f), 0.0f, 0.0f, sdk::sinf(h * 0.5f)};
  for (VxRbState* s : {&b->state, &b->prev, &b->integ}) memcpy(s->q, q, sizeof q);
  VxRbBuildMatrix(b->matrix, &b->state);
}

void VxEntSetPos(VxCar* car, float x, float y, float z) {
  const float p[3] = {x, y, z};
  VxRigidBody* b = &car->body;
  VxVec3Copy(car->mat + 12, p);
  VxVec3Copy(car->posCopy, p);
  for (VxRbState* s : {&b->state, &b->prev, &b->integ}) VxVec3Copy(s->pos, p);
  VxRbBuildMatrix(b->matrix, &b->state);
}

void VxEntSetMatrix(VxCar* car, const float* m) {
  // memmove allows m to be car->mat itself. Only car->mat takes the position in m, as the body
  // matrix is rebuilt with the position already in the body's state.
  memmove(car->mat, m, sizeof car->mat);
  VxRigidBody* b = &car->body;
  VxQuatFromMatrix(car->mat, b->state.q);
  memcpy(b->prev.q, b->state.q, sizeof b->prev.q);
  memcpy(b->integ.q, b->state.q, sizeof b->integ.q);
  VxRbBuildMatrix(b->matrix, &b->state);
}

void VxEntSetVel(VxCar* car, float x, float y, float z) {
  const float v[3] = {x, y, z};
  VxRigidBody* b = &car->body;
  for (VxRbState* s : {&b->state, &b->prev, &b->integ}) VxVec3Copy(s->vel, v);
  VxVec3Copy(car->velCopy, v);
}

// Turns the car from its present orientation rather than setting a new one: a about z, b about y,
// c about x. Neither car->mat nor the body matrix is rebuilt here.
void VxEntSetOrientation(VxCar* car, float a, float b, float c) {
  VxRigidBody* body = &car->body;
  float* q = body->state.q;
  const float qa[4] = {sdk::cosf(a * 0.5f), 0.0f, 0.0f, sdk::sinf(a * 0.5f)};
  const float qb[4] = {sdk::cosf(b * 0.5f), 0.0f, sdk::sinf(b * 0.5f), 0.0f};
  const float qc[4] = {sdk::cosf(c * 0.5f), sdk::sinf(c * 0.5f), 0.0f, 0.0f};
  VxQuatMul(q, q, qa);
  VxQuatMul(q, q, qb);
  VxQuatMul(q, q, qc);
  quat_unit(q);
  memcpy(body->prev.q, q, sizeof body->prev.q);
  memcpy(body->integ.q, q, sizeof body->integ.q);
}

void VxEntSetAngVel(VxCar* car, float x, float y, float z) {
  const float w[3] = {x, y, z};
  VxRigidBody* b = &car->body;
  for (VxRbState* s : {&b->state, &b->prev, &b->integ}) VxVec3Copy(s->omega, w);
}

void VxCarGhostApply_10059A80(VxCar* car, const VxCarState* cs) {
  const float* f = cs->f;
  VxRigidBody* b = &car->body;
  memcpy(b->state.q, f, 4 * sizeof(float));
  VxVec3Copy(b->state.pos, f + 4);
  VxMat4FromCarState(b->matrix, &b->state);
  VxVec3Copy(b->state.vel, f + 7);
  VxVec3Copy(b->state.omega, f + 10);
  b->roll = f[13];
  car->wheel[2].steer = car->wheel[3].steer = f[14];
  for (int i = 0; i < 4; ++i) {
    car->wheel[i].roll = f[15 + i];
    car->wheel[i].contact = VxFtolArg(f[19 + i]);
    car->wheel[i].surface = to_u8(f[23 + i]) & 7;  // a row of the eight-row grip tables
  }
  b->skid = to_u8(f[27]);
  if (car->ctl) {
    if (f[28] != g_vxCarStateZero)
      car->ctl->flags |= 0x40000u;
    else
      car->ctl->flags &= ~0x40000u;
  }
  car->driveReq = f[29] == g_vxCarStateZero ? 1.0f : -1.0f;
  // The recorded distance is taken if the car has none yet or if it lies behind the car's by more
  // than the tolerance. A larger recorded distance does not move a car that already has one.
  if (car->pathDist <= g_vxCarStateZero || f[30] < car->pathDist - g_vxCarStateDistTol) car->pathDist = f[30];
  car->rpm = f[31];
  car->carHitByte = to_u8(f[32]);
  b->impactByte = to_u8(f[33]);
  b->landing = to_u8(f[34]);
  for (int i = 0; i < 5; ++i) car->effectBytes[i] = to_u8(f[35 + i]);
  // Needs the new q and omega, and has to come before the copy so that prev and integ receive the
  // matching qdot.
  VxRbQuatDerivative(&b->state);
  copy_state_to_saved(b);
}

VX_NS_END
