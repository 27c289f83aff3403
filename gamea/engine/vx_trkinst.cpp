/*
 * Finds a placed instance's record in console memory, rereading the count and table address from
 * the track header on each lookup, so no pointer is kept across a track change.
 */
#include "gamea/engine/vx_trkinst.h"

#include "gamea/engine/vx_track.h"

HLV_BEGIN

namespace {
u32 header_word(u32 off) {
  const u8* p = static_cast<const u8*>(hlv_rdram_span(VX_TRACK_HDR + off, 4));
  return p ? hlv_be32(p) : 0;
}
}  // namespace

u32 VxTrackInstCount() {
  const u32 n = header_word(VX_TRACK_INST_COUNT);
  return n > VX_INST_MAX ? u32(VX_INST_MAX) : n;
}

const u8* VxTrackInstAt(u32 index) {
  if (index >= VxTrackInstCount()) return nullptr;
  // Summed in 64 bits so a bad table address cannot wrap round to a low one.
  const u64 addr = u64(header_word(VX_TRACK_INST_TABLE)) + u64(index) * VX_INST_REC;
  if (addr > 0xFFFFFFFFull) return nullptr;
  return static_cast<const u8*>(hlv_rdram_span(u32(addr), VX_INST_REC));
}

u8 VxTrackInstFlagsB(u32 index) {
  const u8* p = VxTrackInstAt(index);
  return p ? p[VX_INST_FLAGS_B] : 0;
}

HLV_END
