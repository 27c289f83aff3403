// The car step and the chassis physics.
#include "gameb/race/carphys.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/lu_tick.h"
#include "gameb/net/net.h"
#include "gameb/platform/timing.h"
#include "gameb/race/car.h"
#include "gameb/race/collide.h"
#include "gameb/race/engine.h"
#include "gameb/race/ground.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/race.h"
#include "gameb/race/rigidbody.h"
#include "gameb/race/tuning.h"
#include "gameb/race/tyre.h"
#include "gameb/scene/scene.h"
#include "host/host.h"

// Advances a car by one tick. VxCarStep probes the ground, applies the controls, splits drive and
// brake over the wheels and, where physics_runs allows it, calls VxCarPhysStep; then it sends the
// state to the network or handles replay and display matrices. VxCarPhysStep adds spring, weight
// and tyre forces first, drag and damping second, and VxCarPhysAdvance moves the body through
// collision substeps. VxSub10062C50 has to run first with a model slot bound, since it links the
// force nodes and wheel pointers that both passes use.
VX_NS_BEGIN

namespace {
// The substep the state advances by, whatever the lifted substep length.
const float k_substep = 1.0f / 120.0f;
// The mass the wheel-weight node stands for (its weight over the body's
// weight per unit of mass).
const float k_wheel_mass = 103.005f / 15.45075f;

// Lets VxCarPhysStep compare the direction of a motion before and after damping.
int32_t sign_of(float v) { return v < g_vxCarSignZero ? -1 : v > g_vxCarSignZero ? 1 : 0; }

bool replay_view(void) { return g_vxRaceCtl[8] != 0; }

bool has_replay_source(const VxCar* car) { return car->ctl && car->ctl->replaySrc; }

// Moves the car along its forward axis without physics. Velocities are zeroed, so no old motion
// carries on when fly mode ends.
void fly_step(VxCar* car) {
  VxRigidBody* b = &car->body;
  const float* fwd = b->matrix;
  const float d = car->flyRate[2] * g_vxRaceFlyStep * g_vxCarFlyScale[0];
  VxEntSetPos(car, b->state.pos[0] + fwd[0] * d, b->state.pos[1] + fwd[1] * d, b->state.pos[2] + fwd[2] * d);
  VxEntSetVel(car, 0.0f, 0.0f, 0.0f);
  VxEntSetAngVel(car, 0.0f, 0.0f, 0.0f);
  car->rpm = 0.0f;
  const float s = g_vxRaceFlyStep * g_vxCarFlyScale[1];
  VxEntSetOrientation(car, car->flyRate[0] * s, car->flyRate[1] * s, car->flyRate[3] * s);
  if (car->ctl && (car->ctl->flags & 0x10)) {
    float m[16];
    VxRbBuildMatrix(m, &b->state);
    const float up[3] = {0.0f, 0.0f, 1.0f};
    // Levels the car: side is up x forward, and the new up is forward x side. This removes roll
    // but keeps heading and pitch.
    VxVec3Cross(m + 4, up, m);
    VxVec3Normalise(m + 4);
    VxVec3Cross(m + 8, m, m + 4);
    VxEntSetMatrix(car, m);
    VxBitLatchTake(car->ctl, 0x10);
  }
}

void drive_split(VxCar* car) {
  VxRigidBody* w = car->wheel;
  for (int i = 0; i < 4; ++i) w[i].drive = w[i].brake = 0.0f;
  float t = car->driveReq;
  if (t > g_vxCarDriveZero) {
    // The negated torque is written back to the car, since the sign of driveReq is read elsewhere
    // too.
    if (car->ctl && (car->ctl->flags & VX_CTL_REVERSE)) car->driveReq = t = -t;
    // A car without a model slot counts as rear-wheel drive.
    const uint8_t kind = car->modelSlot ? car->modelSlot->drive : 1;
    if (kind == 1) {
      w[0].drive = w[1].drive = t * g_vxCarRearShare;
    } else if (kind == 0) {
      w[0].drive = w[1].drive = t * g_vxCar4wdRear;
      w[2].drive = w[3].drive = t * g_vxCar4wdFront;
    } else {
      for (int i = 0; i < 4; ++i) w[i].drive = -t;
    }
  }
  const float brake = car->brakeReq;
  // A brake request is negative: -300 gives a brake value of 300. Braking cuts the rear drive; the
  // front wheels brake only while their own drive is below g_vxCarBrakeDriveMax.
  if (brake < g_vxCarDriveZero) {
    w[0].brake = w[1].brake = -brake;
    w[0].drive = w[1].drive = 0.0f;
    if (std::fabs(w[2].drive) < g_vxCarBrakeDriveMax) w[2].brake = w[3].brake = -brake;
  }
}

// False for cars whose pose comes from a replay, which VxCarWheelSteerStep_1005ACE0 applies
// instead. Its mode and index tests must match the ones there, or a car would be both simulated
// and replayed.
bool physics_runs(const VxCar* car) {
  const int32_t mode = g_vxRaceRules[3];
  if (replay_view()) return false;
  if (mode == 4) return !(car->index == 0 && has_replay_source(car));
  if (mode == 2 && car->index == 1 && has_replay_source(car)) return false;
  if (mode == 5 || g_vxRaceTick) return true;
  // While g_vxRaceTick is 0, the car is stepped only until wheel 2's contact value passes 90 * hz
  // / 30, which is 180 at 60 Hz.
  return car->wheel[2].contact <= int32_t(90 * lu_tick_hz() / 30);
}

void attach_first_pass(VxCar* car) {
  car->body.forces = &car->springNode[0];
  for (int i = 0; i < 4; ++i) {
    car->wheel[i].forces = &car->tyreNode[i];
    // Cleared because a step with skipTyres set does not call the tyre routine, and last tick's
    // force would count again.
    VxVec3Zero(car->tyreNode[i].force);
  }
}

void attach_second_pass(VxCar* car) {
  car->body.forces = &car->damperNode[0];
  // Without a chain, the wheels cannot bring tyre forces and wheel weights into the second sum.
  for (VxRigidBody& w : car->wheel) w.forces = nullptr;
}

void upside_down(VxCar* car, VxRigidBody* b) {
  const bool upright = b->matrix[10] >= 0.5f;
  const int32_t hz = int32_t(lu_tick_hz());
  int32_t& n = b->upsideDown;
  if (car->control == VxCtlAi) {
    n = upright ? 35 * hz / 30 : (n > -1 ? n : -1) - 1;
  } else if (upright) {
    n = 120 * hz / 30;
  } else {
    if (n < 0) n = -1;
    const float still = g_vxCarUnitLen * lu_step(1.0f);
    // For cars not driven by the computer, only ticks with almost no movement since the previous
    // call count. Squared lengths are compared, which saves the root.
    if (VxVec3DistSq(b->state.pos, car->uprightRef) < still * still) --n;
  }
  VxVec3Copy(car->uprightRef, b->state.pos);
}
}  // namespace

void VxCarPhysTuningCheck(void) {
  // The loop in VxCarPhysAdvance ends only because each turn takes g_vxCarSubstep off the
  // remaining time; a value of 0 would keep it running for ever. Written this way, the test also
  // rejects NaN.
  if (g_vxCarSubstep > 0.0f && g_vxCarRollWrap > 0.0f) return;
  fprintf(stderr, "race: the substep length %g or the roll wrap step %g of VXGlide.dll is not above 0\n",
          double(g_vxCarSubstep), double(g_vxCarRollWrap));
  host_message_box("The game's data (disc/VXGlide.dll) is damaged: its car physics steps are empty.", "Vexmoor");
  exit(1);
}

void VxCarStep(VxCar* car) {
  VxRigidBody* b = &car->body;
  if (car->fly) {
    fly_step(car);
  } else {
    VxGroundHit hit{};
    car->groundHits = VxGroundProbe(b->state.pos, &hit, car->groundList, &car->groundCount);
    car->groundHeight = hit.height;
    VxVec3Copy(car->groundNormal, hit.normal);
    car->groundSurface = hit.surface;
    // Only the front wheels steer. Their angle and the drive split are taken after
    // VxCtlInputApply, so input acts within the same tick.
    car->wheel[0].steer = car->wheel[1].steer = 0.0f;
    VxCtlInputApply(car);
    car->wheel[2].steer = car->wheel[3].steer = car->steer;
    drive_split(car);
    if (physics_runs(car)) VxCarPhysStep(car);
  }
  // In a network race only the human's car sends its state, and the replay and display step is not
  // called from here.
  if (g_vxRaceNet) {
    if (car->control == VxCtlHuman && !replay_view()) VxCarNetSendState(car);
  } else if (!replay_view()) {
    VxCarWheelSteerStep_1005ACE0(car);
  }
  // With wheel 2 off the ground the speed keeps its last value.
  if (car->wheel[2].contact != 0) car->speed = VxVec3Length(b->state.vel) * g_vxCarSpeedUnit;
}

void VxCarPhysStep(VxCar* car) {
  const float dt = lu_tick_dt();
  VxRigidBody* b = &car->body;
  VxRbState& s = b->state;
  attach_first_pass(car);
  VxCarPhysSpring(b);
  // VxSub10062C50 sets skipTyres, so the first step after a reset runs without tyre forces. The
  // flag is cleared below and lasts one step.
  if (car->skipTyres == 0) {
    // Each axle's two wheels add to one sum: index 0 is the rear, 1 the front.
    car->driveSum[0] = car->driveSum[1] = 0.0f;
    car->slide[0] = 0;
    VxCarPhysTyre(b, &car->wheel[0], &car->driveSum[0], &car->slide[0]);
    VxCarPhysTyre(b, &car->wheel[1], &car->driveSum[0], &car->slide[0]);
    VxCarPhysTyre(b, &car->wheel[2], &car->driveSum[1], &car->slide[1]);
    VxCarPhysTyre(b, &car->wheel[3], &car->driveSum[1], &car->slide[1]);
  }
  car->skipTyres = 0;
  VxRbAccumAll(b);
  VxVec3MulAddTo(s.vel, b->force, dt);
  VxVec3MulAddTo(s.omega, b->torque, dt);
  if (lu_tick_whole()) VxCarPhysDriveMatch(b, car->driveSum[0], car->driveSum[1], &car->slide[0], &car->slide[1]);
  VxRbQuatDerivative(&s);

  attach_second_pass(car);
  VxCarPhysDrag(b, &car->dragNode);
  VxCarPhysDamper(b);
  VxRbAccumAll(b);
  // The second pass is applied to a copy, so s still holds the velocities from before damping for
  // the comparison below.
  b->integ = s;
  VxVec3MulAddTo(b->integ.vel, b->force, dt);
  VxVec3MulAddTo(b->integ.omega, b->torque, dt);
  // Drag and dampers may stop a motion within a tick but never reverse it.
  for (int i = 0; i < 3; ++i) {
    // A speed of 0.2 that damping would turn into -0.3 becomes 0. A motion that was 0 also stays
    // 0, so damping cannot start one.
    s.vel[i] = sign_of(b->integ.vel[i]) == sign_of(s.vel[i]) ? b->integ.vel[i] : 0.0f;
    s.omega[i] = sign_of(b->integ.omega[i]) == sign_of(s.omega[i]) ? b->integ.omega[i] : 0.0f;
  }
  // VxCarPhysAdvance integrates from prev into integ, so prev needs the damped velocities and a
  // derivative made from the new omega.
  b->prev = s;
  VxRbQuatDerivative(&b->prev);
  VxCarPhysAdvance(car, b);
  s = b->integ;
  // Sets the wheel heights from the moved body's matrix, so it comes after the advance and before
  // the wheel matrices are built.
  VxWheelSuspensionSetZ(b);
  for (VxRigidBody& w : car->wheel) VxRbBuildMatrix(w.matrix, &w.state);
}

void VxCarPhysAdvance(VxCar* car, VxRigidBody* b) {
  VxCollRespListReset();
  float frame[16];
  const float tenth[3] = {0.1f, 0.1f, 0.1f};
  VxMat4BuildScaledTransposed(b->matrix, frame, tenth);
  // Runs once per tick, ahead of the substeps, right after the response list is reset.
  VxCollRespBroadPhase(b, frame);
  // Scales the body frame so that the collision box has unit size; no box side may be 0.
  const float scale[3] = {1.0f / b->collBox[0], 1.0f / b->collBox[1], 1.0f / b->collBox[2]};
  float remaining = lu_tick_dt();
  do {
    VxCollRespTipKick(b);
    VxCarCarCollide();
    // The state moves by a fixed 1/120 s, while the loop counts in g_vxCarSubstep. With that also
    // 1/120 and an end value just above 0, a tick of 1/30 s takes four turns. At least one turn is
    // made.
    VxRbIntegrateState(&b->integ, &b->prev, k_substep);
    VxRbBuildMatrix(b->matrix, &b->integ);
    VxMat4BuildScaledTransposed(b->matrix, frame, scale);
    frame[14] -= b->boxHeight;
    if (VxCrRespWalk(b, frame)) {
      // The response has changed the state, so its derivative and matrix are renewed before the
      // next substep starts from it.
      VxRbQuatDerivative(&b->integ);
      VxRbBuildMatrix(b->matrix, &b->integ);
    }
    remaining -= g_vxCarSubstep;
    b->prev = b->integ;
  } while (remaining > g_vxCarSubstepEnd);
  VxRbBuildMatrix(b->matrix, &b->integ);
  b->prev = b->integ;
  upside_down(car, b);
}

void VxCarPhysDrag(VxRigidBody* b, VxForceNode* node) {
  const float* v = b->state.vel;
  VxVec3Scale(node->force, v, -110.0f);
  bool soft = false;
  for (const VxRigidBody* w : b->child) soft |= w && w->surface == 4;
  // One wheel on surface 4 is enough. Above speed 4, and unless the weather is 3, the factor grows
  // from -110 to -330: at speed 10 the drag goes from 1100 to 3300.
  if (VxVec3Length(v) > 4.0f && g_vxRaceWeather != 3 && soft) VxVec3MulAddTo(node->force, v, -220.0f);
}

// Expects the chain from attach_second_pass, whose first four nodes match the wheels in order; the
// limit of 4 stops before the drag node.
void VxCarPhysDamper(VxRigidBody* b) {
  VxForceNode* node = b->forces;
  for (int32_t i = 0; i < 4 && node; ++i, node = node->next) {
    const VxRigidBody* w = b->child[i];
    float v[3];
    VxRbVelAtBodyPointXY(v, b, w);
    node->force[0] = node->force[1] = 0.0f;
    // Acts only while the body rises over a wheel in contact: 0.5 upwards with a damper of -3000
    // gives -1500.
    node->force[2] = w->contact != 0 && v[2] >= 0.0f ? v[2] * b->damper : 0.0f;
  }
}

void VxWheelSuspensionSetZ(VxRigidBody* b) {
  for (VxRigidBody* w : b->child) {
    if (!w) continue;
    const float h = VxWheelGroundProbe(b, w);
    w->suspension = -h;
    // h is the distance from the mount down to the ground. 0.25 puts the wheel at -0.25, and a
    // negative h, ground above the mount, puts it at 0. Past the droop limit the wheel hangs at
    // -0.4, as it does when the probe finds nothing and returns 100.
    w->state.pos[2] = h < 0.0f ? 0.0f : -h < g_vxCarDroopLimit ? -0.4f : -h;
  }
}

float VxWheelGroundProbe(VxRigidBody* b, VxRigidBody* w) {
  const float local[3] = {w->state.pos[0], w->state.pos[1], 0.0f};
  float mount[3], down[3];
  VxMat4TransformPoint(mount, b->matrix, local);
  VxVec3Negate(down, b->matrix + 8);
  // Only the triangle is cleared; surface and plane keep their last values when nothing is hit.
  w->contactTri = nullptr;
  const int32_t slot = VxCollGridCellAcquire(mount[0], mount[1]);
  float best = 100.0f;
  for (int32_t k = 0; k < g_aVxCollCellCount[slot]; ++k) {
    const VxCollTri* tri = &g_aVxCollCell[slot][k];
    const float pd = VxCrPlaneDist(tri, mount);
    if (!(std::fabs(pd) < 2.0f)) continue;
    const float c = VxVec3Dot(tri->n, down);
    if (!(std::fabs(c) > 0.001f)) continue;
    // Distance along the body's down axis to the plane. A mount 0.3 above flat ground has pd = 0.3
    // and c = -1, so t = 0.3; a mount below the surface gives a negative t.
    const float t = -pd / c;
    float hit[3];
    VxVec3MulAdd(hit, mount, down, t);
    // Skips walls and steep faces (normal z up to 0.2), hits 2 or more away and points outside the
    // triangle, and keeps the smallest t.
    if (!(tri->n[2] > 0.2f && std::fabs(t) < 2.0f && t < best && VxTriHitInside(tri, hit))) continue;
    w->contactTri = tri;
    w->surface = tri->surface;
    VxVec3Copy(w->plane, tri->n);
    w->plane[3] = tri->d;
    best = t;
  }
  return best;
}

void VxSub10062C50(VxCar* car) {
  car->skipTyres = 1;
  car->gear = 0;
  car->steer = 0.0f;
  car->rpm = 0.0f;
  // Without a model there are no wheel mounts, so only the control values above are reset.
  if (!car->modelSlot) return;
  const VxCarModel* m = car->modelSlot;
  VxRigidBody* b = &car->body;
  b->mass = 1000.0f;
  b->kind = VX_RB_BOX;
  b->box[0] = 3.5f, b->box[1] = 2.0f, b->box[2] = 1.5f;
  VxRbInitInertia(b);
  memset(&b->state, 0, sizeof b->state);
  b->state.pos[2] = 2.0f;
  b->state.q[0] = 1.0f;
  b->prev = b->integ = b->state;
  VxRbBuildMatrix(b->matrix, &b->state);
  b->spring = g_vxCarSpringK[2] * (g_vxCarSpringK[0] - g_vxCarSpringK[1] * float(car->suspension));
  b->damper = -3000.0f;
  // Rear wheels come first, the order used for drive, steering and axle sums. The model holds one
  // side, and the other is its mirror image in y.
  const float mounts[4][2] = {{m->rearMount[0], m->rearMount[1]},
                              {m->rearMount[0], -m->rearMount[1]},
                              {m->frontMount[0], m->frontMount[1]},
                              {m->frontMount[0], -m->frontMount[1]}};
  for (int i = 0; i < 4; ++i) {
    VxRigidBody* w = &car->wheel[i];
    w->kind = VX_RB_WHEEL;
    VxRbInitInertia(w);
    w->mass = k_wheel_mass;
    memset(&w->state, 0, sizeof w->state);
    w->state.pos[0] = mounts[i][0], w->state.pos[1] = mounts[i][1], w->state.pos[2] = -0.1f;
    w->state.q[0] = 1.0f;
    VxRbBuildMatrix(w->matrix, &w->state);
    b->child[i] = w;
  }
  static const float k_points[4][2] = {{-1.5f, -1.0f}, {-1.5f, 1.0f}, {1.5f, -1.0f}, {1.5f, 1.0f}};
  for (int i = 0; i < 4; ++i) {
    VxX100746E0(&car->springNode[i], 0, 0, 0, k_points[i][0], k_points[i][1], 0, 1);
    VxX100746E0(&car->damperNode[i], 0, 0, 0, k_points[i][0], k_points[i][1], 0, 1);
    VxX100746E0(&car->tyreNode[i], 0, 0, 0, 0, 0, 0, 1);
    // The spring chain ends in the body weight and the damper chain in the drag node. Both wheels
    // of an axle share one weight node as their tail, so a change to it affects the pair.
    car->springNode[i].next = i < 3 ? &car->springNode[i + 1] : &car->weightNode;
    car->damperNode[i].next = i < 3 ? &car->damperNode[i + 1] : &car->dragNode;
    car->tyreNode[i].next = &car->wheelWeight[i < 2 ? 0 : 1];
  }
  // 15450.75 over the mass of 1000 is 15.45075 per unit, the figure k_wheel_mass is derived from.
  VxX100746E0(&car->weightNode, 0, 0, -15450.75f, 0, 0, 0, 0);
  VxX100746E0(&car->dragNode, 0, 0, 0, 0, 0, 0, 0);
  for (VxForceNode& n : car->wheelWeight) VxX100746E0(&n, 0, 0, -103.005f, 0, 0, 0, 0);
  car->weightNode.next = car->dragNode.next = nullptr;
  car->wheelWeight[0].next = car->wheelWeight[1].next = nullptr;
  car->slide[0] = car->slide[1] = 0;
  car->driveSum[0] = car->driveSum[1] = 0.0f;
  car->steerDir = 0;
  // An up-shift past the seventh ratio would read beyond the gear table.
  if (car->maxGear > 6) car->maxGear = 6;
  // Tyre types from the ini file, the command line or a hand-off request
  // index only the rows the front end offers.
  b->tyre = uint8_t(car->tyreType < 0 ? 0 : car->tyreType > 2 ? 2 : car->tyreType);
}

void VxCarWheelSteerStep_1005ACE0(VxCar* car) {
  const int32_t mode = g_vxRaceRules[3];
  // A car posed from a replay needs its matrices rebuilt, as the physics has not done it this
  // tick; any other car is recorded.
  if (replay_view()) {
    VxReplayApplyCar(car);
    VxCarBuildMatrices(car);
  } else if (mode == 4 && car->index == 0 && has_replay_source(car)) {
    VxReplayApply(car, 1);
    VxCarBuildMatrices(car);
  } else if (mode == 2 && car->index == 1 && has_replay_source(car)) {
    VxReplayApplyCar(car);
    VxCarBuildMatrices(car);
  } else {
    VxReplayRecord(car);
  }
  VxRigidBody* b = &car->body;
  float r[16], rz[16];
  // Body roll goes only into the display matrix; the physics matrix stays as it is.
  VxMat4RotateAxis(r, b->roll, 1.0f, 0.0f, 0.0f);
  VxMat4Mul(r, b->matrix, car->mat);
  for (int i = 0; i < 4; ++i) {
    VxRigidBody* w = &car->wheel[i];
    w->matrix[14] -= g_vxCarWheelDrop;
    VxMat4RotateAxis(r, w->roll, 0.0f, 1.0f, 0.0f);
    // Front wheels spin about their axle first and are then turned by the steering, so the axle
    // follows the steering angle.
    if (i >= 2) {
      VxMat4RotateAxis(rz, w->steer * g_vxCarRadToDeg, 0.0f, 0.0f, 1.0f);
      VxMat4Mul(r, rz, r);
    }
    VxMat4Mul(r, b->matrix, car->wheelMat[i]);
    // Taken between the two height shifts, so it includes g_vxCarWheelDrop but not the 0.254
    // below.
    VxMat4TransformPoint(car->wheelPos[i], b->matrix, w->matrix + 12);
    w->matrix[14] -= 0.254f;
  }
}

VX_NS_END
