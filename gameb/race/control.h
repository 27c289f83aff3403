// Car control: the human step drives a car from its control record and picks
// the camera of a watched car; the computer step writes the same record from
// a look-ahead point on the racing path, a line-of-sight scan of the road
// ahead, obstacle braking, a stuck-and-reverse manoeuvre and passing. Both
// end in the car step. VxCtlHuman and VxCtlAi are declared in race.h.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxCar;
struct VxPathNode;

void VxCtlAiBody(VxCar* car);
// One depth of the corridor scan from a node's entry; non-zero when a new
// best depth was found at or below it. A null node stands for the path's
// first node, entry 0.
int32_t VxAiScanCorridor(VxCar* car, int32_t depth, int32_t entry, const VxPathNode* node);
// Puts the car's trackside view just ahead of it and makes it current.
void VxVec3Predict(VxCar* car);

// Lifted tuning: the fly yaw bounds and gain (from the selected steer) and
// the fly speed bounds and gain (from the stick throttle); the trackside
// cameras' height limit and squared range; the autopilot's marks (the path
// distance from which it slows, stops braking lightly, stops), its end
// distance and gain, its steering gain and the pull of the path offset; the
// corridor scan's half factor; the AI speed factors of season races by
// group + 8 x round + 2 x race.
extern float g_vxFlyYawLo, g_vxFlyYawHi, g_vxFlyYawGain;
extern float g_vxFlySpeedLo, g_vxFlySpeedHi, g_vxFlySpeedGain;
extern float g_vxCamSideHeight, g_vxCamSideRange;
extern float g_vxAutoMark, g_vxAutoMark2, g_vxAutoMark3, g_vxAutoEnd, g_vxAutoGain, g_vxAutoSteer, g_vxAutoPull;
extern float g_vxScanHalf;
enum : int32_t { VX_AI_DIFF = 48 };
extern float g_aVxAiDiffScale[VX_AI_DIFF];

// Corridor scan state: per depth 1..8 the two insets, the centre and the two
// midpoints; the best depth, its two aim points; the inset-B and centre
// points of depths 0..best; the bias flags.
enum : int32_t { VX_SCAN_DEPTH = 8, VX_AI_STEPS = 400 };
extern float g_aScanInsetA[VX_SCAN_DEPTH + 1][3], g_aScanInsetB[VX_SCAN_DEPTH + 1][3];
extern float g_aScanCentre[VX_SCAN_DEPTH + 1][3];
extern float g_aScanMidA[VX_SCAN_DEPTH + 1][3], g_aScanMidB[VX_SCAN_DEPTH + 1][3];
extern int32_t g_vxAiScanDepth;
extern float g_vxAiScanAim[3], g_vxAiScanAim2[3];
extern float g_aVxAiScanA[VX_SCAN_DEPTH + 1][3], g_aVxAiScanB[VX_SCAN_DEPTH + 1][3];
extern int32_t g_vxAiBiasPos, g_vxAiBiasNeg;

// Camera choice: g_VxCamHold2 the hold ticks and g_VxCamHold the flag
// (camera.h); the view alternation. The global car reset request.
extern int32_t g_vxCamAltToggle;
extern int32_t g_vxCarResetRequest;

VX_NS_END
