// The menu turntable views.
#include "gamea/engine/vx_menu3d.h"

#include <cstring>

#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_model.h"
#include "gamea/engine/vx_view.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"
#include "platform/sdk/sdk.h"

// Emits the drawing commands for the menu's backdrop, its 3D view and its cars. Each entry point
// first has head() send the shared view setup, and draws nothing when that has no matrix pointer.
// The car path also builds a matrix per call, from the kind record of the slot its model address
// falls in.
HLV_BEGIN

namespace {

u32 seg(const void* p) { return hlv_addr32(p) & 0x1FFFFFFFu; }

bool head() {
  if (!D_8028A878[0]) return false;
  VxEmit(0x01030040u, seg(D_8028A878[0]));
  VxEmit(0xBC00000Eu, D_8028A874);
  return true;
}

void build_disc() {
  for (u32 i = 0; i < VX_DISC_VERTS; ++i) {
    u8* v = D_80351A20 + 16 * i;
    // Steps of 12 degrees at radius 256: point 5 is at 60 degrees, x = 128. Record 0 is afterwards
    // moved to the centre.
    const f32 a = f32(i) * 0.20943952f;
    hlv_put_be16(v, u16(s16(256 * sdk::cosf(a))));
    hlv_put_be16(v + 2, u16(s16(256 * sdk::sinf(a))));
    hlv_put_be16(v + 4, 0);
    std::memset(v + 12, 0xFF, 4);
  }
  std::memset(D_80351A20, 0, 6);
  f32 s[4][4], r[4][4];
  // Scales the radius of 256 to 2.5 units.
  sdk::guScaleF(s, 0.009765625f, 0.009765625f, 0.009765625f);
  sdk::guRotateF(r, -45, 0, 0, 1);
  sdk::guMtxCatF(s, r, s);
  sdk::guMtxF2L(s, reinterpret_cast<sdk::mtx*>(D_803519E0));
}

}  // namespace

void VxMenuBackdropBegin() {
  if (!D_8028C360) build_disc();
  if (head()) VxEmit(0x06000000u, hlv_addr32(D_8028C368));
}

void VxMenu3DBegin() {
  if (head()) VxEmit(0x06000000u, hlv_addr32(D_8028C4F0));
}

void VxMenuCarDraw(const VxVehicle* car) {
  const u32 model = car->model;
  const u32 off = model - VX_CAR_SLOT0;
  // Testing model first matters, since off wraps to a large value below the first slot.
  if (model < VX_CAR_SLOT0 || off / VX_CAR_SLOT >= VX_CAR_SLOTS) return;
  const s32 slot = s32(off / VX_CAR_SLOT);
  const u8* rec = static_cast<const u8*>(hlv_rdram_span(lu_slot_rec(slot, D_8031B238[slot]), VX_KIND_REC));
  if (!rec || !head()) return;
  void* mtx = VxMtxAlloc();
  const f32 len = *reinterpret_cast<const f32*>(rec + VX_KIND_LEN);
  const f32 wid = *reinterpret_cast<const f32*>(rec + VX_KIND_WIDTH);
  f32 s[4][4], m[4][4];
  // The width counts twice, so it acts as a half width; a length of 128 scales by 0.5.
  sdk::guScaleF(s, len / 256, wid * 2 / 256, 1.0f / 256);
  // Works on a copy, so lowering z leaves the vehicle's own matrix unchanged.
  std::memcpy(m, car->mat, sizeof m);
  m[3][2] -= D_802A9EF0;
  sdk::guMtxCatF(s, m, m);
  sdk::guMtxF2L(m, static_cast<sdk::mtx*>(mtx));
  VxEmit(0x01040040u, seg(mtx));
  VxEmit(0x06000000u, hlv_addr32(D_8028C5D8));
}

HLV_END
