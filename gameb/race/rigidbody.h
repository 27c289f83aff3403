// Rigid bodies of game B's cars: the record, its state and matrix, force and
// torque sums from force-node lists, the acceleration solve, the state
// integration, point velocities, and the car setters and state load.
//
// A body's matrix has rows 0..2 the body's x (forward), y (side) and z (up)
// axes in world coordinates and row 3 its position, so M v (VxMat4MulVec3)
// takes a world vector into body coordinates and M^T v a body vector into
// world coordinates. Angular velocities are in world coordinates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxCar;
struct VxCollTri;

// Position, velocity, orientation (w, x, y, z), angular velocity, quaternion derivative.
struct VxRbState {
  float pos[3];
  float vel[3];
  float q[4];
  float omega[3];
  float qdot[4];
};
static_assert(sizeof(VxRbState) == 68, "VxRbState is 17 floats");

// One force of a force list: frame 0 a world force, frame 1 force and point
// in body coordinates; the point is always in body coordinates.
struct VxForceNode {
  VxForceNode* next;
  int32_t frame;
  float force[3];
  float point[3];
};
static_assert(sizeof(VxForceNode) == 40, "VxForceNode");

enum { VX_RB_BOX = 1, VX_RB_WHEEL = 2 };

// The rigid-body record (560 bytes). Its offsets are read by the scene code
// through the car record (the body at car +360, the wheels from car +920).
struct VxRigidBody {
  uint8_t r0[8];
  VxRigidBody* child[4];  // +8: wheels 0..3 (null in a wheel)
  VxForceNode* forces;    // +40
  int32_t kind;           // +48: 0 or 1 box, 2 wheel
  float box[3];           // +52: full box lengths
  float mass;             // +64
  float inertia[9];       // +68
  float invInertia[9];    // +104: diagonal only written
  uint8_t r140[8];
  VxRbState state;        // +148
  float matrix[16];       // +216
  float force[3];         // +280: after the solve, the linear acceleration (world)
  float torque[3];        // +292: after the solve, the angular acceleration (world)
  VxRbState prev;         // +304: start of the current substep
  VxRbState integ;        // +372: end of the current substep
  const VxCollTri* contactTri;  // +440: wheel: ground triangle, or null
  uint8_t surface;        // +448: wheel: 0..7
  uint8_t r449[3];
  float plane[4];         // +452: wheel: contact normal and plane offset
  int32_t contact;        // +468: wheel: ticks in contact (0 = airborne)
  float spring;           // +472: body
  float damper;           // +476: body
  float steer;            // +480: wheel, radians
  float spin;             // +484: wheel
  float radius;           // +488: wheel
  float drive;            // +492: wheel drive torque
  float brake;            // +496: wheel brake torque
  float roll;             // +500: wheel roll angle (degrees); body smoothed slide value
  float suspension;       // +504: wheel: negated ground distance of the last probe
  uint8_t r508[4];
  float collBox[3];       // +512: body: collision box sizes
  float boxHeight;        // +524: body: subtracted from the collision frame's z, in box units
  float impactPt[3];      // +528: body: contact point of the last impact, body units
  int32_t upsideDown;     // +540: body
  uint8_t impactLevel;    // +544: body: 0..27
  uint8_t tyre;           // +545: body: row of the per-tyre grip tables
  uint8_t impactByte;     // +546: body: highest impact byte since the sound step cleared it
  uint8_t contactAge;     // +547: body: collision substeps since the last track contact (stops at 40)
  uint8_t landing;        // +548: body: 0x80 when a wheel has just touched down
  uint8_t skid;           // +549: body: 0x80 while the rear axle skids
  uint8_t r550[10];
};
static_assert(sizeof(VxRigidBody) == 560, "VxRigidBody keeps the release size");
static_assert(offsetof(VxRigidBody, child) == 8 && offsetof(VxRigidBody, state) == 148 &&
                  offsetof(VxRigidBody, matrix) == 216 && offsetof(VxRigidBody, prev) == 304 &&
                  offsetof(VxRigidBody, integ) == 372 && offsetof(VxRigidBody, surface) == 448 &&
                  offsetof(VxRigidBody, contact) == 468 && offsetof(VxRigidBody, collBox) == 512,
              "VxRigidBody offsets the scene code reads");

// A received or recorded car state: 40 four-byte fields, all float.
struct VxCarState {
  float f[40];
};
static_assert(sizeof(VxCarState) == 160, "VxCarState");

void VxRbInitInertia(VxRigidBody* body);
void VxRbIntegrateState(VxRbState* out, const VxRbState* in, float h);
void VxRbQuatDerivative(VxRbState* state);
void VxRbBuildMatrix(float* matrix, const VxRbState* state);
void VxRbAccumAll(VxRigidBody* body);
void VxRbAccumOwnForces(VxRigidBody* body);
void VxRbAccumChildForces(VxRigidBody* body, VxRigidBody* wheel);
void VxRbSolveAccel(VxRigidBody* body);
// World velocity of the body at a point in body coordinates.
void VxRbVelAtPoint(float* out, const VxRigidBody* body, const float* point);
// The same at the wheel's state position.
void VxRbVelAtBodyPoint(float* out, const VxRigidBody* body, const VxRigidBody* wheel);
// The same at (mount x, mount y, 0), in body coordinates.
void VxRbVelAtBodyPointXY(float* out, const VxRigidBody* body, const VxRigidBody* wheel);
// Fills a force node; its next pointer is the caller's.
void VxX100746E0(VxForceNode* node, float fx, float fy, float fz, float px, float py, float pz, int32_t frame);

// Car setters.
void VxEntSetHeading(VxCar* car, float heading);
// Writes the position into every copy and rebuilds the body matrix.
void VxEntSetPos(VxCar* car, float x, float y, float z);
void VxEntSetMatrix(VxCar* car, const float* m);
void VxEntSetVel(VxCar* car, float x, float y, float z);
void VxEntSetOrientation(VxCar* car, float a, float b, float c);
void VxEntSetAngVel(VxCar* car, float x, float y, float z);
// Loads a received or recorded state into the car.
void VxCarGhostApply_10059A80(VxCar* car, const VxCarState* state);

VX_NS_END
