// Each view's background, laid down before its scene.
#include "gameb/scene/background.h"

#include <cstring>

#include "gameb/platform/datalift.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/camera.h"
#include "gameb/scene/dlprim.h"
#include "gameb/scene/scene.h"

// Writes the display-list commands that fill a view before its scene. VxSceneSetupFrame emits four
// set-up words, then leaves the view alone, fills it with the fog colour or draws the track's sky
// list. The sky path loads the matrix last stored in g_VxMtxSlot, so the view's camera has to be
// set up first.
VX_NS_BEGIN

float g_VxDrawCombined[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

namespace {

const int32_t k_sky_comb[16] = {0, 0, 0, 1001, 0, 0, 0, 1004, 0, 0, 0, 1001, 0, 0, 0, 1004};

// Either flag alone mirrors the view; both together cancel out.
bool mirrored(void) { return (g_vxRaceBeginDifficulty != 0) != (VxG_6C1174 != 0); }

void plain_fill(const VxScreenView* v) {
  int32_t r = g_aVxFogRgb[0], g = g_aVxFogRgb[1], b = g_aVxFogRgb[2];
  // Only odd counts brighten the fill, so it flickers as the count changes. A red of 100 becomes
  // (300 + 240) >> 2 = 135, and 255 stays at most 255.
  if (g_vxLightningCount > 0 && (g_vxLightningCount & 1))
    r = (3 * r + 240) >> 2, g = (3 * g + 248) >> 2, b = (3 * b + 255) >> 2;
  VxGfxFillRect(v->x, v->y, v->w, v->h, r, g, b);
}

void sky(void) {
  // The list refers to the matrix by address, so each call fills a slot of its own instead of
  // changing g_VxDrawCombined.
  float* m = VxSub_10069490();
  memcpy(m, g_VxDrawCombined, sizeof g_VxDrawCombined);
  // The sky moves along with the camera and so never comes nearer; height follows at 99 %, so a
  // camera at z = 100 puts it at 99. Without a camera it stays at the origin.
  if (g_VxCamera) m[12] = g_VxCamera[12], m[13] = g_VxCamera[13], m[14] = 0.99f * g_VxCamera[14];
  const bool base = g_aVxEntRecs[30] != 0, mir = mirrored();
  vx_dl_emit(0x01030040u, vx_addr32(g_VxMtxSlot));
  vx_dl_emit(0x01040040u, vx_addr32(m));
  vx_dl_emit(0xE7000000u, 0);
  vx_dl_emit(0xBA001402u, 0);
  vx_combine_emit(k_sky_comb);
  // One byte per channel, for example 255, 128, 0 and amount 64 make 0xFF800040. Only the amount
  // is masked, so the colours must lie in 0..255.
  if (base)
    vx_dl_emit(0xFB000000u, uint32_t(g_aVxFogRgb[0]) << 24 | uint32_t(g_aVxFogRgb[1]) << 16 |
                                uint32_t(g_aVxFogRgb[2]) << 8 | (uint32_t(g_vxFogAmount) & 0xFF));
  vx_dl_emit(0xB900031Du, 0x0F0A4200u);
  vx_dl_emit(0xBA000C02u, g_VxEnvOthermode);
  vx_dl_emit(0xB6000000u, 0x000F0205u);
  if (base) vx_dl_emit(0xB7000000u, 0x00010000u);
  // Mirroring reverses the winding of triangles, so the two culling bits trade places.
  vx_dl_emit(0xB7000000u, mir ? 0x2000u : 0x1000u);
  vx_dl_emit(0xB6000000u, mir ? 0x1000u : 0x2000u);
  vx_dl_emit(0xBA001001u, 0);
  vx_dl_emit(0xBB000001u, 0xFFFFFFFFu);
  vx_dl_emit(0xB6000000u, 0x000C0000u);
  vx_tile_setups_emit();
  // The list address is non-zero here, because VxSceneUsePlainClear sends a track without a sky to
  // the plain fill.
  vx_dl_emit(0x06000000u, g_vxTrkHdr.sky);
  vx_dl_emit(0xE7000000u, 0);
  vx_dl_emit(0xBA001402u, 0);
  vx_dl_emit(0xB7000000u, 0x00020205u);
  // Pops the sky matrix pushed by the 0x01040040 command, leaving the matrix stack as it was.
  vx_dl_emit(0xBD000000u, 0);
}

}  // namespace

int32_t VxSceneUsePlainClear(void) {
  if (g_aVxEntRecs[31] || g_aVxEntRecs[32] || g_aVxEntRecs[33] || g_vxTrkHdr.sky == 0) return 1;
  return g_vxRaceNEntrant == 2;
}

void VxSceneSetupFrame(VxScreenView* views) {
  vx_dl_emit(0xBC000404u, 1);
  vx_dl_emit(0xBC000C04u, 1);
  vx_dl_emit(0xBC001404u, 0xFFFFu);
  vx_dl_emit(0xBC001C04u, 0xFFFFu);
  if (g_aVxEntRecs[26]) return;
  if (VxSceneUsePlainClear()) {
    // Without views nothing is filled, and the sky is still not drawn.
    if (views) plain_fill(&views[vx_view_section()]);
    return;
  }
  sky();
}

VX_NS_END
