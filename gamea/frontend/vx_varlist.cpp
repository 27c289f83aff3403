// The saved-variable lists: flat snapshots of the listed variables, the
// last-lap blocks in the car-model slots, the small snapshot of the pause
// and the demo's recorded snapshots. The lists are game data: every entry is
// checked against the console RAM image before anything is copied.
#include "gamea/frontend/vx_varlist.h"

#include <cstring>

#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_fatal.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/race/vx_cam.h"
#include "gamea/race/vx_collresp.h"
#include "gamea/race/vx_racetick.h"
#include "gamea/race/vx_records.h"

HLV_BEGIN

namespace {

// The entries of a list up to its end or its room; false when one is unusable.
struct walk {
  const VxVarListEntry* e;
  u32 n;
  s64 total;
};
bool list_walk(u32 list, u32 room, u32 offset, walk* w) {
  w->e = static_cast<const VxVarListEntry*>(hlv_rdram_span(list, room * sizeof(VxVarListEntry)));
  w->n = 0;
  w->total = 0;
  if (!w->e) return false;
  for (; w->n < room && w->e[w->n].addr; w->n++) {
    const VxVarListEntry& v = w->e[w->n];
    if (v.len < 0 || (v.len && !hlv_rdram_span(v.addr + offset, u32(v.len)))) {
      hlv_print("variable list %08X: entry %u (%08X, %d) refused\n", list, w->n, v.addr, v.len);
      return false;
    }
    w->total += v.len;
  }
  return true;
}

// Taken snapshots: the last-lap blocks of cars 0 and 1, the small one.
bool s_block_taken[2];
bool s_small_taken;

// The human car whose last-lap block this is, -1 when it is none.
s32 block_car(const u8* block) {
  const u32 a = hlv_addr32(block);
  for (s32 c = 0; c < 2; c++)
    if (a == VX_LAP_BLOCKS + u32(3 - c) * VX_LAP_BLOCK) return c;
  return -1;
}

VxPadState* pad_of(const VxVehicle* c) {
  return c->pad ? static_cast<VxPadState*>(hlv_rdram_span(c->pad, sizeof(VxPadState))) : nullptr;
}

}  // namespace

s32 VxVarListSave(u32 list, u32 room, u8* dst, s32 avail, u32 offset) {
  walk w;
  if (!list_walk(list, room, offset, &w)) return 0;
  if (w.total > avail) {
    VxFatalf("VAR SAVE OVERFLOW (%d avail, %d used)", avail, w.total > 0x7FFFFFFF ? 0x7FFFFFFF : s32(w.total));
    return 0;
  }
  s32 at = 0;
  for (u32 i = 0; i < w.n; i++) {
    const VxVarListEntry& v = w.e[i];
    if (v.len) std::memcpy(dst + at, hlv_rdram_span(v.addr + offset, u32(v.len)), size_t(v.len));
    at += v.len;
  }
  return at;
}

s32 VxVarListLoad(u32 list, u32 room, const u8* src, s32 have, u32 offset) {
  walk w;
  if (!list_walk(list, room, offset, &w) || w.total > have) return 0;
  s32 at = 0;
  for (u32 i = 0; i < w.n; i++) {
    const VxVarListEntry& v = w.e[i];
    if (v.len) std::memcpy(hlv_rdram_span(v.addr + offset, u32(v.len)), src + at, size_t(v.len));
    at += v.len;
  }
  return at;
}

namespace {
// A snapshot of a list into dst: true when every listed byte was saved.
bool snapshot(u32 list, u32 room, u8* dst, s32 avail) {
  walk w;
  return list_walk(list, room, 0, &w) && VxVarListSave(list, room, dst, avail, 0) == w.total && w.total <= avail;
}
}  // namespace

void VxVarSaveAll(u8* block) {
  const bool taken = snapshot(VX_VARS_RACE, VX_VARS_RACE_ROOM, block + VX_LAP_VARS, VX_LAP_VARS_ROOM);
  const s32 c = block_car(block);
  if (c >= 0) s_block_taken[c] = taken;
}

s32 VxVarLoadAll(u8* block) {
  const s32 c = block_car(block);
  if (c >= 0 && s_block_taken[c])
    VxVarListLoad(VX_VARS_RACE, VX_VARS_RACE_ROOM, block + VX_LAP_VARS, VX_LAP_VARS_ROOM, 0);
  return 0;
}

void VxVarSaveSmall() { s_small_taken = snapshot(VX_VARS_SMALL, VX_VARS_SMALL_ROOM, D_8034E570, VX_SMALL_ROOM); }

void VxVarLoadSmall() {
  if (s_small_taken) VxVarListLoad(VX_VARS_SMALL, VX_VARS_SMALL_ROOM, D_8034E570, VX_SMALL_ROOM, 0);
}

void VxLastLapSave(void* car) {
  auto* c = static_cast<VxVehicle*>(car);
  const s32 k = VxCarIndexOf(c);
  const s32 kind = D_8026FF18;
  if (D_80270788 || kind == 2 || kind == 4 || k < 0 || k >= VxRaceHumans() || k > 1) return;
  VxPadState* own = pad_of(c);
  if (!own || own->rec_buf[k]) return;
  const s32 laps = D_8028B304;
  if (laps >= 2 && c->laps + 1 != laps) {
    s_block_taken[k] = false;  // this race has not taken the block yet
    return;
  }
  u8* block = static_cast<u8*>(hlv_rdram_span(VX_LAP_BLOCKS + u32(3 - k) * VX_LAP_BLOCK, VX_LAP_BLOCK));
  if (!block) return;
  hlv_print("SAVING LAST LAP INFO\n");
  for (s32 i = 0; i < VxRaceHumans(); i++) {
    VxPadState* p = pad_of(&D_8031B760[i]);
    if (!p) continue;
    p->rec_pos[k] = 0;
    p->rec_end[k] = VX_LAP_INPUT;
    p->rec_buf[k] = hlv_addr32(block) + u32(i) * VX_LAP_INPUT;
  }
  VxVarSaveAll(block);
}

#if HLV_JPN
void VxDemoVarsLoad() {
  jpn_D_8028D8F0++;
  if (D_8026FF18 != 4 || D_8026FF1C != 0) return;
  VxVehicle* car0 = &D_8031B760[0];
  VxPadState* p = pad_of(car0);
  if (!p || !p->play_buf || p->play_pos < 0 || p->play_pos >= p->play_end) return;
  const u8* mark = static_cast<const u8*>(hlv_rdram_span(p->play_buf + u32(p->play_pos), 2));
  if (!mark || p->play_end - p->play_pos < 2 || mark[0] != 0xFF || mark[1] != 0xFF) return;
  static const u32 kLists[3][2] = {{VX_VARS_DEMO_A, VX_VARS_DEMO_A_ROOM},
                                   {VX_VARS_DEMO_B, VX_VARS_DEMO_B_ROOM},
                                   {VX_VARS_DEMO_C, VX_VARS_DEMO_C_ROOM}};
  walk w[3];
  s64 total = 0;
  for (s32 i = 0; i < 3; i++) {
    if (!list_walk(kLists[i][0], kLists[i][1], 0, &w[i])) return;
    total += w[i].total;
  }
  const s64 from = s64(p->play_pos) + 2;
  if (from + total > p->play_end) return;
  const u8* src = static_cast<const u8*>(hlv_rdram_span(p->play_buf + u32(from), u32(total)));
  if (!src && total) return;
  s32 at = 0;
  for (s32 i = 0; i < 3; i++) {
    at += VxVarListLoad(kLists[i][0], kLists[i][1], src + at, s32(total) - at, 0);
    for (u32 e = 0; e < w[i].n; e++)
      if (w[i].e[e].len) hlv_be_to_native(w[i].e[e].addr, u32(w[i].e[e].len));
  }
  p->play_pos = s32(from + ((total + 1) & ~s64(1)));
  car0->cam_cut = 1;
  VxCamTracksidePick(car0);
  VxCamTracksideAim(car0, &car0->cams[VX_CAM_TRACKSIDE]);
}
#endif

HLV_END
