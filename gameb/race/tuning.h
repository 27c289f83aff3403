// Tuning values of the car simulation, the collision response and the path
// code. The data-image lift fills them at start-up (lift.manifest); they are
// zero before it, and nothing here runs before it.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// Math library: the zero and the -1 and +1 of the quaternion extraction, the
// unit over the determinant of the 3x3 solve.
extern float g_vxQuatZero, g_vxQuatUnitNeg, g_vxQuatUnitPos;
extern float g_vxMat3SolveUnit;

// Rigid bodies: the unit of the inverse inertia; the zero and the path
// distance tolerance of the state load.
extern float g_vxRbUnit;
extern float g_vxCarStateZero, g_vxCarStateDistTol;

// Collision response.
extern float VxCrK_Zero, VxCrK_Half, VxCrK_Flat, VxCrK_Pushout;
extern float g_vxCrImpactDampX;  // x factor of the normal part at a hard impact
extern float g_vxCrTangentX;     // x factor of the damped tangential term
extern float g_vxCrImpulseBase;  // subtracted from the restitution term
extern float g_vxCrTipLimit[3];  // first wheel's, minimum and approach limits of the tip kick
extern float g_vxCrTipFactor;
extern float g_vxCarPairDist;     // distance under which two cars are tested
extern float g_vxCarPairContact;  // contact distance of the car-pair impulse
extern float g_vxCarHitA, g_vxCarHitB, g_vxCarHitMax;  // car-hit sound byte a - b x min(h, max)
extern float g_vxCrUnitNeg;       // -1

// The zero and unit bounds of the ground probes' inside test.
extern float g_vxHitZero, g_vxHitUnit;

// Track path: keep distance of the current segment, search radius, the
// least forward offset of a candidate segment, the lap-distance window, the
// accepted step of the path distance, the side-offset threshold.
extern float g_vxPathKeepDist, g_vxPathSearchRadius, g_vxPathBehindMin, g_vxPathWindow;
extern float g_vxPathStepMin, g_vxPathStepMax, g_vxPathSideMin;

// Car physics step: the zero the requested torques are compared with; the
// rear share of a rear-wheel drive and the rear and front shares of a
// four-wheel drive; the front drive magnitude under which the front wheels
// brake; the substep length and the end threshold of the substep loop; the
// unit length of the upside-down check; the droop limit of the suspension;
// the wheel display offset; the fly scales (position, orientation); the
// speed readout factor; the radians-to-degrees factor; the zero of the sign
// rule; the spring constants k1, k2, k3 (k3 x (k1 - k2 x setting)).
extern float g_vxCarDriveZero, g_vxCarRearShare, g_vxCar4wdRear, g_vxCar4wdFront, g_vxCarBrakeDriveMax;
extern float g_vxCarSubstep, g_vxCarSubstepEnd;
extern float g_vxCarUnitLen, g_vxCarDroopLimit, g_vxCarWheelDrop;
extern float g_vxCarFlyScale[2];
extern float g_vxCarSpeedUnit, g_vxCarRadToDeg, g_vxCarSignZero;
extern float g_vxCarSpringK[3];

// Springs and tyres: the lower bound of the suspension value (compared in
// double precision), the rest value r, the wrap step of the roll angle.
extern float g_vxCarSpringLow, g_vxCarSpringRest, g_vxCarRollWrap;
// Axle grip: the brake factors k1 and k2 (k2 is also the skid ratio), the
// unit and the cap of the brake term, the threshold of a brake term, the
// brake penalties p1 and p2, the rear axle's lower slide threshold, the
// front axle's slide thresholds (not sliding, sliding), the grip scale, the
// straight-line factor, the low speed and its slope, the rear brake's least
// speed, and the smoothed slide value's scale, step, down-step and up-step.
extern float g_vxGripBrakeK[2], g_vxGripUnit, g_vxGripBrakeCap, g_vxGripBrakeMin, g_vxGripBrakeP[2];
extern float g_vxGripRearLow, g_vxGripFront[2], g_vxGripScale, g_vxGripStraight;
extern float g_vxGripLowSpeed, g_vxGripLowSlope, g_vxGripRearBrakeMin;
extern float g_vxGripSlideScale, g_vxGripSlideStep, g_vxGripSlideDown, g_vxGripSlideUp;
// The grip tables of the two sets (per tyre type 0..2, weather block 0..2
// and surface 0..7; the T2 and T3 tables per weather block and surface).
enum { VX_GRIP_TYRES = 3, VX_GRIP_WS = 24 };
extern float g_aVxCarPhysGripA[VX_GRIP_TYRES * VX_GRIP_WS], g_aVxCarPhysGripB[VX_GRIP_TYRES * VX_GRIP_WS];
extern float g_aVxCarPhysDrvT1A[VX_GRIP_TYRES * VX_GRIP_WS], g_aVxCarPhysDrvT1B[VX_GRIP_TYRES * VX_GRIP_WS];
extern float g_aVxCarPhysDrvT2A[VX_GRIP_WS], g_aVxCarPhysDrvT2B[VX_GRIP_WS];
extern float g_aVxCarPhysDrvT3[VX_GRIP_WS];

// Steering: analog: the low and high speeds of the speed factor and its
// slope, the bases b1 and b2, the unit u, q1, the ranges r0..r7; digital:
// the dead zone, the least and greatest forward speed, the target factors of
// settings 0, 1, 2, 3..6 and the rest, the speed factors of settings 0..6,
// the lock gain, the threshold and the lower and upper bounds of the
// steer, the factors u1 and u2.
extern float g_vxSteerSpeed[2], g_vxSteerSlope, g_vxSteerBase[2], g_vxSteerUnit, g_vxSteerQ1;
extern float g_aVxSteerRange[8];
extern float g_vxSteerDead, g_vxSteerFwd[2], g_aVxSteerTarget[5], g_aVxSteerSpeedG[7], g_vxSteerLockGain;
extern float g_vxSteerThresh, g_vxSteerLo, g_vxSteerHi, g_vxSteerU[2];
// Engine and gearbox: the rpm floor; the automatic's down-shift rpm, least
// stick throttle, slope and gap; the catch-up torques of a network race (slot
// 1, further slots) and of a single race (gain, offset, maximum); the manual
// factor; the throttle scale; the two rpm factors; the rev rates of a car
// held at the start (throttle, none); the least and greatest rpm; the slew.
extern float g_vxEngRpmFloor, g_vxGearDown, g_vxGearThrMin, g_vxGearSlope, g_vxGearGap;
extern float g_vxCatchNet[2], g_vxCatchGain, g_vxCatchOffset, g_vxCatchMax;
extern float g_vxEngManual, g_vxEngThrottle, g_vxEngRpmK[2], g_vxEngRevRate[2];
extern float g_vxEngRpmMin, g_vxEngRpmMax, g_vxEngSlew;

VX_NS_END
