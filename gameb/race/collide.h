// Collision response of game B's cars: the four-slot cache of collision grid
// cells, the triangle-cube test in the car's box frame, impulses, contact and
// tip kicks, and car-against-car collision.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxRigidBody;

// A cached track triangle (48 bytes): normal . p + d = 0 on its plane.
struct VxCollTri {
  float n[3];
  float d;
  const float* v[3];  // +16: vertices a, b, c in the track image
  uint16_t index;     // +40: triangle number
  uint8_t surface;    // +42: 0..7
  uint8_t r43[5];
};
static_assert(sizeof(VxCollTri) == 48 && offsetof(VxCollTri, index) == 40 && offsetof(VxCollTri, surface) == 42,
              "VxCollTri keeps the release layout");

enum { VX_COLL_SLOTS = 4, VX_COLL_TRIS = 150, VX_CR_NODES = 200, VX_COLL_NO_CELL = 0xFFFF };

// The cell cache: four slots of 150 triangles with their counts, grid keys
// (VX_COLL_NO_CELL: no grid cell, always empty) and last-use stamps.
extern VxCollTri g_aVxCollCell[VX_COLL_SLOTS][VX_COLL_TRIS];
extern uint16_t g_aVxCollCellCount[VX_COLL_SLOTS];
extern uint16_t g_aVxCollCellKey[VX_COLL_SLOTS];
extern uint32_t g_aVxCollCellStamp[VX_COLL_SLOTS];
extern uint32_t g_vxCollClock;

// The response list, rebuilt once per physics step from a pool of 200 nodes.
struct VxCrNode {
  const VxCollTri* tri;
  VxCrNode* next;
};
extern VxCrNode* g_pVxCollRespList;
extern VxCrNode* g_pVxCrCursor;  // next free pool node

// Contact point (x, y, z in body units) and mode (0 impulse, 1 contact kick,
// 2 flat contact) of the triangle being resolved.
struct VxCrPlane {
  float pt[3];
  int32_t mode;
};
extern VxCrPlane g_vxCrPlane;
extern const VxCollTri* g_pVxCrCurPlane;

// Set with the track: the velocity factor of a hard impact.
extern float g_vxTrackImpactDamp;
// Set by the race set-up: candidates are gathered last to first.
extern int32_t g_vxRaceBeginMirrorOff;

int32_t VxCollGridCellAcquire(float x, float y);
void VxCollRespReset(void);
void VxCollRespListReset(void);
int32_t VxCollRespBroadPhase(VxRigidBody* body, const float* frame);
// Links the triangle at the head of the list; 0 when the pool is used up.
int32_t VxCrListPush(const VxCollTri* tri);
// 1 when the triangle (three points in the frame) touches the cube |x|, |y|, |z| <= 0.5.
int32_t VxCrTest(const float tri[3][3], const float* normal);
// Outcome of the outcode stage: 1 touches, 0 misses, -1 undecided.
int32_t VxCollRespBoxClassify(const float tri[3][3]);
// 1 when the segment from p along e touches the cube.
int32_t VxCollRespSegBox(const float* p, const float* e);
// Non-zero when the point lies inside the triangle seen along the normal.
int32_t VxCollRespPointInTri(const float* p, const float tri[3][3], const float* normal);
float VxCrPlaneDist(const VxCollTri* tri, const float* point);
int32_t VxCrRespWalk(VxRigidBody* body, const float* frame);
// Flat contact: the contact point (corner, body units) becomes the centre of
// a box face picked by the centroid of the triangle (points in the frame).
void VxCrPlaneResolve(VxRigidBody* body, const float* normal, float* corner, const float tri[3][3], float offset);
int32_t VxCrImpulseSolve(VxRigidBody* body, const float* point, const float* normal, int32_t damp, float restitution);
int32_t VxCrContactKick(VxRigidBody* body, const float* normal, int32_t damp, int32_t spin);
int32_t VxCollRespTipKick(VxRigidBody* body);
void VxCarCarCollide(void);
// 1 when box B (rotation r, translation t in A's frame) overlaps box A.
int32_t VxObbOverlap(const float* r, const float* t, const float* a, const float* b);

VX_NS_END
