// Cameras of the race: the frame's view and projection matrices (normal,
// widened for wide screens, fixed 2D-in-3D and orthographic) and the ground
// footprint of the view.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxCar;

// A camera view (68 bytes): forward, right, up and position rows, then the
// field of view in radians.
struct VxCamView {
  float m[16];
  float fov;
};
static_assert(sizeof(VxCamView) == 68);

// The camera of the view being drawn (a VxCamView's matrix).
extern float* g_VxCamera;
// View, projection and their product; the perspective normalisation, near
// and far, and the frame matrix the product was stored in.
extern float g_VxViewMat[16], g_VxProjMat[16], g_VxCurMat[16];
extern uint16_t g_VxPerspNorm;
extern float g_VxCamNear, g_VxCamFar;
extern float* g_VxMtxSlot;
extern uint16_t g_VxDrawScale;
// Footprint: six points, centre, right and up extents, distance and angle.
extern float g_aVxSpanPt[6][3];
extern float g_VxCamCentre[3], g_VxCamExtentR[3], g_VxCamExtentU[3];
extern float g_VxCamDist, g_VxCamFovIn;
// Lifted: the camera block (K00..K94 by their offsets / 4), the common field
// of view, the ortho scale and the angle factors.
extern float g_aVxCamK[38];
extern float g_VxCamScale, g_VxK08F514, g_VxK08F518, g_VxK08F51C;

void VxCamMatrixSetup(const float* camera, float fov, float far, float width, float height);
void VxCamMatrixSetupWide(const float* camera, float fov, float far, float width, float height);
// The wide set-up for screen scales sx, sy.
void vx_cam_setup_scaled(const float* camera, float fov, float far, float width, float height, float sx, float sy);
void VxCamMatrixSetupFixed(void);
void VxCamMatrixSetupOrtho(float width, float height);
void VxCamFrustumBuild(const float* camera, float fov, float distance, float width, float height);
void VxCamFrustumWiden(void);
void vx_cam_widen_scaled(float sx, float sy);
void VxCamFrameInitB(VxCar* car);

// Set when the chase position was pulled in front of track geometry this
// tick; the ticks to hold the bonnet view after a hit, and to keep it.
extern int32_t g_VxCamDemo;
extern int32_t g_VxCamHold, g_VxCamHold2;
// One tick of all five views of the car.
void VxCamChaseStep(VxCar* car);
// Orbit step of the chase view toward its place behind the car.
void FUN_100018f0(VxCar* car, VxCamView* view, float blend);
// Look-at point and zoom offset.
void VxCamChaseZoomStep(VxCar* car);
// Pulls the chase position in front of a triangle hiding the car; 1 on a hit.
int32_t FUN_10001510(VxCar* car, VxCamView* view, const float* previous);
// The chase view's rows from its position and the look-at point.
void FUN_10001bb0(VxCar* car, VxCamView* view);

VX_NS_END
