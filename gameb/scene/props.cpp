// Prop models, the special object and its animation gate.
#include "gameb/scene/props.h"

#include <cstring>

#include "gameb/platform/datalift.h"
#include "gameb/platform/fixup.h"
#include "gameb/platform/timing.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/scenedl.h"

// Draws prop models made of a short header and a row of part records, each with its own display
// list and offset. VxScenePropsDraw checks the model's extent, sets up state, lights and matrix,
// and then draws the parts in two sweeps. FUN_10011d20 places the special object from a track
// record and draws it through that routine. VxS17DrawGated advances the same object's animation,
// with the time step held at 0 when the gate is -1.
VX_NS_BEGIN

uint8_t* g_pVxSpecialModel;
// Added to the special object's height in FUN_10011d20.
float g_vxRaceFade;
int32_t g_vxRaceAnimGate;
int32_t g_vxPropsOneShot;
float g_vxSpecialLiftK;
uint32_t g_aVxPropAmbient[4];
float g_aVxPropLookEye[3], g_aVxPropLookAt[3];

namespace {

const int32_t k_props_comb[16] = {1002, 1001, 1013, 1001, 1002, 1001, 1013, 1001, 1000, 0, 1004, 0, 0, 0, 0, 1000};

// True when exactly one of the two switches is on; with both on they cancel out.
bool mirrored(void) { return (g_vxRaceBeginDifficulty != 0) != (VxG_6C1174 != 0); }


void colours(uint32_t d, uint32_t a) {
  vx_dl_emit(0xBC00000Au, d);
  vx_dl_emit(0xBC00040Au, d);
  vx_dl_emit(0xBC00200Au, a);
  vx_dl_emit(0xBC00240Au, a);
}

// The model's state, up to the texture set-up.
void state(bool mirror) {
  vx_dl_emit(0xE7000000u, 0);
  vx_dl_emit(0xBA001402u, 0x00100000u);
  vx_dl_emit(0xB900031Du, g_vxPropsOneShot ? 0x0C192008u : 0x0C192038u);
  // Cleared once used, so the other mode word applies to just one model.
  g_vxPropsOneShot = 0;
  vx_combine_emit(k_props_comb);
  vx_dl_emit(0xF9000000u, 0);
  vx_dl_emit(0xBA001102u, 0);
  vx_dl_emit(0xBA001001u, 0);
  vx_dl_emit(0xBA000E02u, 0);
  vx_dl_emit(0xBA000C02u, g_VxEnvOthermode);
  vx_dl_emit(0xBA000602u, uint32_t(g_vxRenderModeWord));
  vx_dl_emit(0xBA000402u, 0);
  vx_dl_emit(0xB7000000u, 0x00000001u);
  vx_dl_emit(0xB9000002u, 1);
  vx_dl_emit(0xBA001102u, 0);
  vx_dl_emit(0xBA001001u, 0x00010000u);
  vx_dl_emit(0xBA000E02u, 0);
  vx_dl_emit(0xBA000C02u, g_VxEnvOthermode);
  vx_dl_emit(0xB6000000u, 0x00853200u);
  // The mirrored and plain words differ in bits 0x1000 and 0x2000, because mirroring swaps the
  // side a face shows. The restore in part must choose the same bit.
  vx_dl_emit(0xB7000000u, mirror ? 0xA1205u : 0xA2205u);
}

// Draws one part. Whatever its flags change before the display list runs is put back afterwards,
// so the next part starts from the state set by state().
void part(const uint8_t* p, bool mirror) {
  const uint16_t flags = vx_ld16(p + 4);
  const bool own = flags & VX_PROP_OWN_COLOURS, both = flags & VX_PROP_DOUBLE_SIDED,
             flat = (flags & VX_PROP_FLAT) && g_vxSmoothShadeOn;
  if (own) colours(0, g_aVxPropAmbient[flags & VX_PROP_RAMP]);
  if (both) vx_dl_emit(0xB6000000u, 0x3000u);
  if (flat) vx_dl_emit(0xB6000000u, 0x200u);
  vx_dl_emit(0xBB000001u, 0xFFFFFFFFu);
  vx_dl_emit(0xE8000000u, 0);
  float t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Puts the part's offset into the translation row of an identity matrix.
  memcpy(t + 12, p + 8, 12);
  float* slot = VxSub_10069490();
  VxGuMtxStore(t, slot);
  vx_dl_emit(0x01040040u, vx_addr32(slot));
  vx_dl_emit(0x06000000u, vx_ld32(p));
  // Takes off the part's matrix pushed above, leaving the model's matrix for the next part.
  vx_dl_emit(0xBD000000u, 0);
  if (flat) vx_dl_emit(0xB7000000u, 0x200u);
  // Both side bits were cleared for this part; only the one that state() had set comes back.
  if (both) vx_dl_emit(0xB7000000u, mirror ? 0x1000u : 0x2000u);
  if (own) colours(0xFFFFFF00u, 0x40404000u);
}

}  // namespace

void VxScenePropsDraw(const uint8_t* model, const float* m) {
  // The header has to lie within the track data before the part count is read from it. The next
  // check covers all the parts, in 64 bits so that the product cannot wrap.
  if (!model || !m || !vx_trk_holds(model, VX_PROP_HEAD)) return;
  const uint32_t n = vx_ld16(model + 2);
  if (!vx_trk_holds(model, VX_PROP_HEAD + uint64_t(n) * VX_PROP_PART)) return;
  const bool mirror = mirrored();
  state(mirror);

  uint8_t* light = VxPool32Alloc();
  VxLightDirsFromLookAt(g_VxCurMat, light, g_aVxPropLookEye, g_aVxPropLookAt);
  vx_dl_emit(0x03840010u, vx_addr32(light));
  vx_dl_emit(0x03820010u, vx_addr32(light) + 16);
  float* mm = VxSub_10069490();
  VxGuMtxStore(m, mm);
  vx_dl_emit(0x01040040u, vx_addr32(mm));
  vx_dl_emit(0xBB001001u, 0xFFFFFFFFu);
  vx_dl_emit(0xB6000000u, 0x000C0000u);
  vx_tile_setups_emit();

  // The first sweep draws the opaque parts and the second the translucent ones, which must blend
  // over what is already there. A part whose display-list word is 0 is skipped in both.
  for (int sweep = 0; sweep < 2; ++sweep)
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* p = model + VX_PROP_HEAD + i * VX_PROP_PART;
      const bool second = vx_ld16(p + 4) & VX_PROP_TRANSLUCENT;
      if (vx_ld32(p) && second == (sweep == 1)) part(p, mirror);
    }
  vx_dl_emit(0xBD000000u, 0);
}

// The special object, between the two scene passes of the main view.
void FUN_10011d20(void) {
  if (!g_vxRaceCtl[4]) return;
  const uint8_t* rec = static_cast<const uint8_t*>(vx_trk_span(g_vxTrkHdr.root, VX_SPECIAL_REC, 4));
  if (!rec) return;
  float pos[3], aim[3], f[3];
  memcpy(pos, rec + 76, sizeof pos);
  memcpy(aim, rec + 88, sizeof aim);
  VxVec3Direction(f, pos, aim);
  // r = f x up, f = up x r with up = (0, 0, 1): the heading on the ground
  // plane, as long as f's horizontal part.
  const float r[3] = {f[1], -f[0], 0.0f};
  const float g[3] = {f[0], f[1], 0.0f};
  const float k = 1.0f / 1024.0f;
  // Model units are 1/1024 of a track unit. The two ground rows shorten as the aim tilts up or
  // down, while the height row keeps its scale.
  float M[16] = {r[0] * k, r[1] * k, 0, 0, g[0] * k, g[1] * k, 0, 0, 0, 0, k, 0, 0, 0, 0, 1};
  const float z = pos[2] + g_vxRaceFade - g_vxSpecialLiftK;
  // Shifts the origin back along both ground axes. For f = (1, 0, 0), r is (0, -1, 0), so the
  // object sits at pos.x - 0.6 and pos.y + 0.3.
  M[12] = pos[0] - 0.3f * r[0] - 0.6f * g[0];
  M[13] = pos[1] - 0.3f * r[1] - 0.6f * g[1];
  M[14] = z;

  // The base matrix is registered before its address goes into the list.
  vx_dl_block_add(g_aVxBaseMtx, sizeof g_aVxBaseMtx);
  vx_dl_emit(0x01060040u, vx_addr32(g_aVxBaseMtx));
  vx_dl_emit(0x01030040u, vx_addr32(g_VxMtxSlot));
  VxScenePropsDraw(g_pVxSpecialModel, M);
}

void VxS17DrawGated(void) {
  if (!g_vxRaceAnimGate || !g_pVxSpecialModel || !vx_trk_holds(g_pVxSpecialModel, VX_PROP_HEAD)) return;
  if (g_vxRaceAnimGate != -1) return VxAnimUpdate(g_pVxSpecialModel);
  // A gate of -1 updates the animation without advancing time. The step is shared with other
  // per-tick code, such as the particles, so it must be restored straight after the call.
  const float step = g_vxRaceFlyStep;
  g_vxRaceFlyStep = 0.0f;
  VxAnimUpdate(g_pVxSpecialModel);
  g_vxRaceFlyStep = step;
}

VX_NS_END
