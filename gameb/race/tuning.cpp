// Tuning values of the car simulation, filled by the data-image lift.
#include "gameb/race/tuning.h"

// Defines the storage of the simulation's constants, with no logic of its own. Without
// initialisers they start at zero, and the tyre code uses some as divisors' factors and loop
// steps, so they must be filled before the first physics step.
VX_NS_BEGIN

float g_vxQuatZero, g_vxQuatUnitNeg, g_vxQuatUnitPos;
float g_vxMat3SolveUnit;
float g_vxRbUnit;
float g_vxCarStateZero, g_vxCarStateDistTol;
// VxCrK_Half also averages the axle speeds and bounds the slide value in VxCarPhysDriveMatch.
float VxCrK_Zero, VxCrK_Half, VxCrK_Flat, VxCrK_Pushout;
float g_vxCrImpactDampX, g_vxCrTangentX, g_vxCrImpulseBase;
float g_vxCrTipLimit[3], g_vxCrTipFactor;
float g_vxCarPairDist, g_vxCarPairContact;
float g_vxCarHitA, g_vxCarHitB, g_vxCarHitMax;
float g_vxCrUnitNeg;
float g_vxHitZero, g_vxHitUnit;
float g_vxPathKeepDist, g_vxPathSearchRadius, g_vxPathBehindMin, g_vxPathWindow;
float g_vxPathStepMin, g_vxPathStepMax, g_vxPathSideMin;

float g_vxCarDriveZero, g_vxCarRearShare, g_vxCar4wdRear, g_vxCar4wdFront, g_vxCarBrakeDriveMax;
float g_vxCarSubstep, g_vxCarSubstepEnd;
float g_vxCarUnitLen, g_vxCarDroopLimit, g_vxCarWheelDrop;
float g_vxCarFlyScale[2];
float g_vxCarSpeedUnit, g_vxCarRadToDeg, g_vxCarSignZero;
float g_vxCarSpringK[3];
// g_vxCarRollWrap has to be positive, since VxCarPhysTyre adds it repeatedly until a negative roll
// reaches 0.
float g_vxCarSpringLow, g_vxCarSpringRest, g_vxCarRollWrap;
// g_vxGripUnit bounds the brake term and the slide share and is the skid test's speed floor, so a
// change moves all three.
float g_vxGripBrakeK[2], g_vxGripUnit, g_vxGripBrakeCap, g_vxGripBrakeMin, g_vxGripBrakeP[2];
float g_vxGripRearLow, g_vxGripFront[2], g_vxGripScale, g_vxGripStraight;
float g_vxGripLowSpeed, g_vxGripLowSlope, g_vxGripRearBrakeMin;
float g_vxGripSlideScale, g_vxGripSlideStep, g_vxGripSlideDown, g_vxGripSlideUp;
// Rows of 24 per tyre type: type 1, weather block 2 and surface 5 read entry 24 + 2 x 8 + 5 = 45.
float g_aVxCarPhysGripA[VX_GRIP_TYRES * VX_GRIP_WS], g_aVxCarPhysGripB[VX_GRIP_TYRES * VX_GRIP_WS];
float g_aVxCarPhysDrvT1A[VX_GRIP_TYRES * VX_GRIP_WS], g_aVxCarPhysDrvT1B[VX_GRIP_TYRES * VX_GRIP_WS];
float g_aVxCarPhysDrvT2A[VX_GRIP_WS], g_aVxCarPhysDrvT2B[VX_GRIP_WS];
float g_aVxCarPhysDrvT3[VX_GRIP_WS];
float g_vxSteerSpeed[2], g_vxSteerSlope, g_vxSteerBase[2], g_vxSteerUnit, g_vxSteerQ1;
float g_aVxSteerRange[8];
float g_vxSteerDead, g_vxSteerFwd[2], g_aVxSteerTarget[5], g_aVxSteerSpeedG[7], g_vxSteerLockGain;
float g_vxSteerThresh, g_vxSteerLo, g_vxSteerHi, g_vxSteerU[2];
float g_vxEngRpmFloor, g_vxGearDown, g_vxGearThrMin, g_vxGearSlope, g_vxGearGap;
float g_vxCatchNet[2], g_vxCatchGain, g_vxCatchOffset, g_vxCatchMax;
float g_vxEngManual, g_vxEngThrottle, g_vxEngRpmK[2], g_vxEngRevRate[2];
float g_vxEngRpmMin, g_vxEngRpmMax, g_vxEngSlew;

VX_NS_END
