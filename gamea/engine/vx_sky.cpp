// The sky.
#include "gamea/engine/vx_sky.h"

#include "gamea/console/hlv_sdk.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_fog.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_hud.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_track.h"
#include "gamea/engine/vx_view.h"
#include "gamea/race/vx_race.h"

#include <cstring>

// Paints the background of a race view before the scene. VxSkyDraw sends the clip settings in
// every case, then stops if D_8028AA5C is set, fills the view with one colour in split screen, or
// draws the track's sky model moved to the camera. The model path pushes a matrix and changes the
// geometry mode, and its last commands undo the push and turn part of that mode back on.
HLV_BEGIN

namespace {

u32 phys(const void* p) { return p ? hlv_addr32(p) & 0x1FFFFFFFu : 0; }

// Only odd positive values are lit, so a value that steps by one flickers.
bool lightning_lit() { return D_8028C818 >= 1 && (D_8028C818 & 1); }

// The current view in the fog colour, brightened while a flash is lit.
void plain_background() {
  s32 r = D_8028AB20 & 0xFF, g = D_8028AB24 & 0xFF, b = D_8028AB28 & 0xFF;
  // One quarter flash colour to three quarters fog: a red of 100 becomes (300 + 240) / 4 = 135.
  if (lightning_lit()) r = (3 * r + 240) / 4, g = (3 * g + 248) / 4, b = (3 * b + 255) / 4;
  const u32 view = u32(D_8028AAEC);
  if (view > 1) return;
  const s32* v = D_8031B2C8 + 5 * view;
  VxGfxFillRect(v[0], v[1], v[2], v[3], r, g, b);
}

}  // namespace

s32 VxStub802607AC(s32 value) { return value; }

void VxSkyDraw() {
  VxEmit(0xBC000404u, 1);
  VxEmit(0xBC000C04u, 1);
  VxEmit(0xBC001404u, 0xFFFF);
  VxEmit(0xBC001C04u, 0xFFFF);
  if (D_8028AA5C) return;
  if (VxRaceSplitScreen()) return plain_background();

  const u8* cam = static_cast<const u8*>(D_8028AAF4[0]);
  f32 pos[3] = {0, 0, 0};
  // The position is read only from a valid camera record; otherwise the sky stays at the origin.
  if (cam && hlv_record_place(cam, VX_CAM_POS + 12) >= 0) memcpy(pos, cam + VX_CAM_POS, sizeof pos);
  guTranslateF(D_8031AB10, pos[0], pos[1], pos[2] * 0.99f);
  void* m = VxMtxAlloc();
  guMtxF2L(D_8031AB10, static_cast<sdk::mtx*>(m));
  const u8* hdr = static_cast<const u8*>(hlv_rdram_span(VX_TRACK_HDR, VX_TRACK_HDR_BYTES));

  VxEmit(0x01030040u, phys(D_8028A878[0]));
  VxEmit(0x01040040u, phys(m));
  VxEmit(0xE7000000u, 0);
  VxEmit(0xBA001402u, 0);
  if (!D_8028AA78) {
    VxEmit(0xFCFFFFFFu, 0xFFFCF87Cu);
  } else {
    VxEmit(0xFC167E2Cu, 0x55FEF379u);
    VxEmit(0xFB000000u, u32(D_8028AB20 & 0xFF) << 24 | u32(D_8028AB24 & 0xFF) << 16 | u32(D_8028AB28 & 0xFF) << 8 |
                            u32(D_8028AB2C & 0xFF));
  }
  VxEmit(0xB900031Du, 0x0F0A4200u);
  VxEmit(0xBA000C02u, D_8028A898);
  VxEmit(0xB6000000u, 0x000F0205u);
  // Which face is culled depends on whether the two globals agree. The other bit is cleared each
  // time, as having both set would drop every triangle.
  if (D_8028A8AC == D_8028A8A8) {
    VxEmit(0xB7000000u, 0x00002000u);
    VxEmit(0xB6000000u, 0x00001000u);
  } else {
    VxEmit(0xB7000000u, 0x00001000u);
    VxEmit(0xB6000000u, 0x00002000u);
  }
  VxEmit(0xBA001001u, 0);
  VxEmit(0xBB000001u, 0xFFFFFFFFu);
  VxEmit(0xB6000000u, 0x000C0000u);
  VxEmit(0xE8000000u, 0);
  VxEmit(0xF5100000u, 0x07000000u);
  VxEmit(0xF50001F0u, 0x06000000u);
  VxEmit(0xF5000100u, 0x05000000u);
  VxEmit(0x06000000u, hlv_be32(hdr + VX_TRACK_SKY));
  VxEmit(0xE7000000u, 0);
  VxEmit(0xBA001402u, 0);
  // Depth testing, shading and lighting return here; the fog bit cleared above stays off.
  VxEmit(0xB7000000u, 0x00020205u);
  // Pops the matrix pushed above, so the stack does not grow with each view.
  VxEmit(0xBD000000u, 0);
}

HLV_END
