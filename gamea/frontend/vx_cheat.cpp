#include "gamea/frontend/vx_cheat.h"

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_tables.h"
#include "gamea/engine/vx_frame.h"

HLV_BEGIN

namespace {

// Player 1's record (car record 0's bound record), or null when that word
// names no record of the image.
u8* player1() {
  const u32 at = HLV_VEHICLE_BASE + 3676;
  const u32 rec = *static_cast<const u32*>(hlv_ptr32(at));
  if (!rec) return nullptr;
  return static_cast<u8*>(hlv_rdram_span(rec, 296));
}

void unlock(u32 offset, u16 bits) {
  if (u8* p = player1()) *reinterpret_cast<u16*>(p + offset) |= bits;
}

// The handler of a table word: only routines of the function table run.
hlv_func handler(u32 addr) {
  const hlv_tables* t = hlv_tab;
  if (!t || !addr) return nullptr;
  u32 lo = 0, hi = t->nfns;
  while (lo < hi) {
    const u32 mid = (lo + hi) / 2;
    if (t->fns[mid].addr == addr) return t->fns[mid].fn;
    if (t->fns[mid].addr < addr) lo = mid + 1;
    else hi = mid;
  }
  return nullptr;
}

// Whether the ring from the newest entry on holds the sequence (newest
// first); at most the ring's 128 entries are compared.
bool matches(const VxPadState* p, s32 index, const u8* seq, u32 words) {
  for (u32 i = 0; i < words; i++) {
    const u16 w = hlv_be16(seq + 2 * i);
    if (w == VX_CHEAT_END) return true;
    if (i >= VX_CHEAT_RING || p->ring[(index + i) % VX_CHEAT_RING] != w) return false;
  }
  return false;  // no end word inside the image
}

}  // namespace

void VxCheatInput(void* pad) {
  auto* p = static_cast<VxPadState*>(pad);
  const u16 a = u16(p->pressed);
  const s32 index = s32(u32(p->ring_index) % VX_CHEAT_RING);
  if (p->ring[index] == a) return;
  const s32 next = s32((u32(index) + VX_CHEAT_RING - 1) % VX_CHEAT_RING);
  p->ring_index = next;
  p->ring[next] = a;
  if (VX_CHEAT_TABLE == 0) return;
  const u32* table = static_cast<const u32*>(hlv_rdram_span(VX_CHEAT_TABLE, 8 * VX_CHEAT_PAIRS));
  for (u32 k = 0; table && k < VX_CHEAT_PAIRS; k++) {
    const u32 seq_addr = table[2 * k + 1];
    // The sequence may lie anywhere in the image: the words up to its end.
    const u8* seq = static_cast<const u8*>(hlv_rdram_span(seq_addr, 2));
    if (!seq) break;
    const u32 room = (HLV_RDRAM_SIZE - (seq_addr & 0x7FFFFF)) / 2;
    if (!matches(p, next, seq, room)) continue;
    if (hlv_func fn = handler(table[2 * k])) fn();
  }
}

void VxCheatUnlockCars() { unlock(204, 0x01FF); }
void VxCheatUnlock0200() { unlock(204, 0x0200); }
void VxCheatUnlock0400() { unlock(204, 0x0400); }
void VxCheatUnlock0800() { unlock(204, 0x0800); }
void VxCheatUnlock1000() { unlock(204, 0x1000); }
void VxCheatUnlock8000() { unlock(204, 0x8000); }
void VxCheatUnlockCE1F() { unlock(206, 0x001F); }
void VxCheatUnlockCE3E0() { unlock(206, 0x03E0); }
void VxCheatToggleFF20() { D_8026FF20 = !D_8026FF20; }
void VxCheatToggleAA68() { D_8028AA68 = !D_8028AA68; }
void VxCheatToggleAA94() { D_8028AA94 = !D_8028AA94; }
#if HLV_JPN
void VxCheatFinish() {
  jpn_D_80272248 = 1;
  hlv_print("FINISH!\n");
}
#endif

namespace {
// The handlers' console addresses are not known here; they are kept in a
// block past console RAM, where no code of the image lies.
const hlv_fn_entry kFns[] = {
    {0x80FE0000, VxCheatUnlockCars}, {0x80FE0004, VxCheatUnlock0200}, {0x80FE0008, VxCheatUnlock0400},
    {0x80FE000C, VxCheatUnlock0800}, {0x80FE0010, VxCheatUnlock1000}, {0x80FE0014, VxCheatUnlock8000},
    {0x80FE0018, VxCheatUnlockCE1F}, {0x80FE001C, VxCheatUnlockCE3E0}, {0x80FE0020, VxCheatToggleFF20},
    {0x80FE0024, VxCheatToggleAA68}, {0x80FE0028, VxCheatToggleAA94},
#if HLV_JPN
    {0x80FE002C, VxCheatFinish},
#endif
};
const int kRegistered = (hlv_fns_add(kFns, sizeof kFns / sizeof kFns[0]), 0);
}  // namespace

HLV_END
