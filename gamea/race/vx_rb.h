// Rigid bodies and their force records: the box body of a car and its four
// wheels, forces accumulated through linked records and solved in the body
// frame, explicit integration with a unit quaternion.
#pragma once

#include "gamea/race/vx_records.h"

HLV_BEGIN

void VxRbBodyInit(VxRbBody* rec);
void VxRbSetParams(VxWheelMount* m, s32 frame, f32 fx, f32 fy, f32 fz, f32 px, f32 py, f32 pz);
void VxRbAddForce(VxRbBody* rec, const VxWheelMount* m);
void VxRbApplyForces(VxRbBody* rec);
void VxRbAddForces(VxRbBody* body);
void VxRbAddWheelForces(VxRbBody* body, VxRbBody* wheel);
void VxRbSolveAccel(VxRbBody* body);
void VxRbForcesClear(VxRbBody* body);
void VxRbAccel(VxRbBody* rec);

void VxRbIntegrate(VxRbState* state, const VxRbBody* rec, f32 dt);
void VxRbQuatDerivative(VxRbState* state);
void VxRbStateStep(VxRbState* out, const VxRbState* in, f32 dt);
void VxQuatToMat(f32* m, const VxRbState* state);
void VxQuatMul(f32* out, const f32* a, const f32* b);
void VxVec4Normalise(f32* q);
void VxVec3NormaliseF(f32* v);  // no zero check

void VxRbVelAtFlatPoint(f32* out, const VxRbBody* body, const VxRbBody* wheel);
void VxRbVelAtBodyPoint(f32* out, const VxRbBody* body, const VxRbBody* wheel);
void VxRbVelAtPoint(f32* out, const VxRbBody* body, const f32* point);

// The body's wheel i (rear A, rear B, front A, front B), or null when the
// pointer does not name a record in the image.
VxRbBody* VxRbWheel(const VxRbBody* body, s32 i);

// Console debug stubs.
u32 VxStub80258070(u32 x);
u32 VxStub80258078(u32 x);
s32 VxStub8025BBA4();
s32 VxStub8025D35C();

HLV_END
