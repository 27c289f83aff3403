// Cameras of the race: view matrices and the ground footprint.
#include "gameb/scene/camera.h"

#include <cmath>
#include <cstring>

#include "gameb/platform/datalift.h"
#include "gameb/race/car.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/race.h"
#include "gameb/render/gbi.h"
#include "gameb/render/wide.h"
#include "gameb/scene/dlprim.h"
#include "gameb/scene/scene.h"
#include "platform/sdk/sdk.h"

// Builds the race's view and projection matrices and a pyramid of points that outlines what the
// camera sees. The perspective set-ups go through setup, which leaves the combined matrix in a new
// slot at g_VxMtxSlot; the fixed and orthographic ones also emit the commands that load it. The
// footprint is separate state: VxCamFrustumBuild fills it, and VxCamFrustumWiden then enlarges it
// by the same view scale that VxCamMatrixSetupWide uses. VxCamFrameInitB places a car's cameras at
// the start.
VX_NS_BEGIN

float* g_VxCamera;
float g_VxViewMat[16], g_VxProjMat[16], g_VxCurMat[16];
uint16_t g_VxPerspNorm;
float g_VxCamNear, g_VxCamFar;
float* g_VxMtxSlot;
uint16_t g_VxDrawScale;
// Point 0 is the eye, 1 to 4 are the corners drawn in towards it, and 5 is the centre of the far
// rectangle.
float g_aVxSpanPt[6][3];
float g_VxCamCentre[3], g_VxCamExtentR[3], g_VxCamExtentU[3];
float g_VxCamDist, g_VxCamFovIn;
float g_aVxCamK[38];
float g_VxCamScale, g_VxK08F514, g_VxK08F518, g_VxK08F51C;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Stores each product in a slot of its own, because display-list commands refer to matrices by
// address.
void store_current(void) {
  vx_dl_mtx_mul(g_VxCurMat, g_VxViewMat, g_VxProjMat);
  g_VxMtxSlot = VxSub_10069490();
  VxGuMtxStore(g_VxCurMat, g_VxMtxSlot);
}

void emit_current(uint16_t norm) {
  vx_dl_emit(0xBC00000Eu, norm);
  store_current();
  vx_dl_emit(0x01030040u, vx_addr32(g_VxMtxSlot));
}

// View from the camera rows and a perspective of vertical angle deg.
void setup(const float* cam, float deg, float aspect, float far) {
  const float eye[3] = {cam[12], cam[13], cam[14]};
  // Row 0 of the camera points forward, the row at 8 is up and the one at 12 is the position, so
  // the target is one forward step from the eye.
  const float at[3] = {cam[12] + cam[0], cam[13] + cam[1], cam[14] + cam[2]};
  VxMat4LookAt(g_VxViewMat, eye, at, cam + 8);
  g_VxCamNear = 0.8f;
  g_VxCamFar = far;
  VxMat4Perspective7(g_VxProjMat, &g_VxPerspNorm, deg, aspect, 0.8f, far, 1.0f);
  store_current();
}

// Works from the stored centre and extents, so it must run again after either changes. The signs
// walk round the rectangle: (+,+), (-,+), (-,-), (+,-).
void corners(void) {
  const float* P0 = g_aVxSpanPt[0];
  const float* c = g_VxCamCentre;
  const float* R = g_VxCamExtentR;
  const float* U = g_VxCamExtentU;
  const float sr[4] = {1, -1, -1, 1}, su[4] = {1, 1, -1, -1};
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 3; ++i) {
      const float corner = c[i] + sr[k] * R[i] + su[k] * U[i];
      // Places the point three quarters of the way out: a corner 100 ahead and 50 aside becomes 75
      // ahead and 37.5 aside.
      g_aVxSpanPt[1 + k][i] = P0[i] + 0.75f * (corner - P0[i]);
    }
}

}  // namespace

void VxCamMatrixSetup(const float* camera, float fov, float far, float width, float height) {
  // Written as a negated comparison so that NaN is refused as well as zero and negative sizes.
  if (!camera || !(width > 0.0f) || !(height > 0.0f)) return;
  setup(camera, g_VxK08F51C * ((height / width) * (fov * g_VxK08F518)), width / height, far);
}

void vx_cam_setup_scaled(const float* camera, float fov, float far, float width, float height, float sx, float sy) {
  if (!camera || !(width > 0.0f) || !(height > 0.0f)) return;
  if (!(sx > 1.0f) && !(sy > 1.0f)) {
    VxCamMatrixSetup(camera, fov, far, width, height);
    return;
  }
  // The picture is stretched by sx across and sy down on the target. The
  // aspect follows the stretch, so that what is round in the world stays
  // round on the screen: across a wider target the angle across widens by
  // sx (2 atan(sx tan(a / 2))); down a taller one the angle down by sy.
  const double down = double(g_VxK08F51C) * ((height / width) * (fov * g_VxK08F518));
  // Dividing by 360 halves the angle and converts it to radians in one step. 60 degrees with sy =
  // 1.2 becomes about 69.4, less than 72, because the tangent is scaled and not the angle.
  const double wide_down = sy > 1.0f ? 2.0 * std::atan(std::tan(down * kPi / 360.0) * sy) * 180.0 / kPi : down;
  // A 4:3 view with sx = 1.333 gets an aspect of 16:9.
  const double aspect = (double(width) * (sx > 1.0f ? sx : 1.0f)) / (double(height) * (sy > 1.0f ? sy : 1.0f));
  setup(camera, float(wide_down), float(aspect), far);
}

void VxCamMatrixSetupWide(const float* camera, float fov, float far, float width, float height) {
  float sx = 1.0f, sy = 1.0f;
  plat_view_scale(&sx, &sy);
  vx_cam_setup_scaled(camera, fov, far, width, height, sx, sy);
}

void VxCamMatrixSetupFixed(void) {
  const float eye[3] = {512, 384, 1000}, at[3] = {512, 384, 0}, up[3] = {0, 1, 0};
  VxMat4LookAt(g_VxViewMat, eye, at, up);
  // The scale goes to g_VxDrawScale, so g_VxPerspNorm keeps the value of the last race camera; the
  // view and projection matrices are overwritten.
  VxMat4Perspective7(g_VxProjMat, &g_VxDrawScale, 45.0f, 1.3333334f, 10.0f, 2000.0f, 1.0f);
  emit_current(g_VxDrawScale);
}

void VxCamMatrixSetupOrtho(float width, float height) {
  memset(g_VxCurMat, 0, sizeof g_VxCurMat);
  // A zero size gives a zero scale instead of a division by zero. With the -1 offsets below, x = 0
  // maps to -1 and x = width to g_VxK08F514 - 1.
  g_VxCurMat[0] = width != 0.0f ? g_VxK08F514 / width : 0.0f;
  g_VxCurMat[5] = height != 0.0f ? g_VxK08F514 / height : 0.0f;
  g_VxCurMat[12] = -1.0f, g_VxCurMat[13] = -1.0f, g_VxCurMat[15] = 1.0f;
  vx_dl_emit(0xBC00000Eu, g_VxPerspNorm);
  g_VxMtxSlot = VxSub_10069490();
  VxGuMtxStore(g_VxCurMat, g_VxMtxSlot);
  vx_dl_emit(0x01030040u, vx_addr32(g_VxMtxSlot));
}

void VxCamFrustumBuild(const float* camera, float fov, float distance, float width, float height) {
  if (!camera || !(width > 0.0f)) return;
  const float r = distance * float(sdk::sinf(fov));
  // The half height follows the view's shape: r = 50 in a 320 x 240 view gives 37.5.
  float u = height * r / width;
  if (g_vxMode0AA8B4 == 2 && g_VxK08F514 != 0.0f) u /= g_VxK08F514;
  for (int i = 0; i < 3; ++i) {
    g_aVxSpanPt[0][i] = camera[12 + i];
    g_VxCamCentre[i] = camera[12 + i] + camera[i] * distance;
    g_VxCamExtentR[i] = camera[4 + i] * r;
    g_VxCamExtentU[i] = camera[8 + i] * u;
    g_aVxSpanPt[5][i] = g_VxCamCentre[i];
  }
  corners();
  g_VxCamDist = distance;
  g_VxCamFovIn = fov;
}

// Scales the extents in place, so it must run once after each VxCamFrustumBuild; a second call
// would widen them again.
void vx_cam_widen_scaled(float sx, float sy) {
  if (!(sx > 1.0f) && !(sy > 1.0f)) return;
  for (int i = 0; i < 3; ++i) g_VxCamExtentR[i] *= sx, g_VxCamExtentU[i] *= sy;
  corners();
}

void VxCamFrustumWiden(void) {
  float sx = 1.0f, sy = 1.0f;
  plat_view_scale(&sx, &sy);
  vx_cam_widen_scaled(sx, sy);
}

void VxCamFrameInitB(VxCar* car) {
  if (!car) return;
  void* first = car->cam[g_vxRaceRules[3] == 5 ? 1 : 0];
  car->camCur = car->camSecond = first;
  const float* m = car->mat;
  const float ahead = g_vxRaceCtl[8] ? 10.0f : 0.0f;
  float p[3];
  // The position plus four units along the row at 8 and (ahead - 1) along the forward row: one
  // unit behind the car, or nine in front when g_vxRaceCtl[8] is set.
  for (int i = 0; i < 3; ++i) p[i] = m[12 + i] + m[8 + i] * 4.0f + m[i] * ahead - m[i];
  VxCamView* chase = reinterpret_cast<VxCamView*>(car->cam[1]);
  VxCamView* high = reinterpret_cast<VxCamView*>(car->cam[3]);
  memcpy(chase->m + 12, p, sizeof p);
  memcpy(high->m + 12, p, sizeof p);
  // Saved chase position (x, y at +10904, z at +10912), pull-in, copies, zoom offset.
  float* c = reinterpret_cast<float*>(car->chase);  // +10880
  // Floats are 4 bytes, so c[6] is +10880 + 24 = +10904, and c[7] and c[8] follow it.
  c[6] = p[0], c[7] = p[1], c[8] = p[2];
  c[9] = 0.0f;
  c[11] = p[0];
  memcpy(reinterpret_cast<uint8_t*>(car) + 10924, p, 4);
  // The 8 bytes from +10928 are c[12] and c[13], which take y and z after the x in c[11].
  memcpy(reinterpret_cast<uint8_t*>(car) + 10928, p + 1, 8);
  c[2] = 2.0f;
}

VX_NS_END
