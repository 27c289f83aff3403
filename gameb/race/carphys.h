// A game B car's tick and its chassis physics: the car step (input, drive
// and brake split, the physics gate, replay hand-off and display matrices),
// the physics step (springs, tyres, axle grip, two-pass integration with the
// sign rule, dampers and drag), the 1/120 s substep advance with collisions
// and the upside-down counter, the wheel ground probes and the set-up.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxCar;
struct VxRigidBody;
struct VxForceNode;

void VxCarStep(VxCar* car);
void VxCarPhysStep(VxCar* car);
void VxCarPhysAdvance(VxCar* car, VxRigidBody* body);
void VxCarPhysDrag(VxRigidBody* body, VxForceNode* node);
// Writes the damper nodes (the head of the body's force list).
void VxCarPhysDamper(VxRigidBody* body);
void VxWheelSuspensionSetZ(VxRigidBody* body);
// Distance from the wheel's mount down the body's z axis to the ground (100.0
// with no ground); sets the wheel's contact fields.
float VxWheelGroundProbe(VxRigidBody* body, VxRigidBody* wheel);
// Physics set-up of a placed car.
void VxSub10062C50(VxCar* car);
// Replay hand-off and the display matrices of body and wheels.
void VxCarWheelSteerStep_1005ACE0(VxCar* car);

VX_NS_END
