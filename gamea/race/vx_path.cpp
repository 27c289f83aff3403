// Reading the track's path records.
#include "gamea/race/vx_path.h"

#include "gamea/race/vx_coll.h"

// Reads path records out of the loaded track image by console address. VxPathOpen checks a record
// once and returns a VxPathRef, which the node readers then index without asking VxTrackSpan
// again. VxPathMain and VxPathNextRec return only addresses, so a walker opens each one before
// reading its nodes.
HLV_BEGIN

namespace {

constexpr s32 kMaxBranchHops = 64;

void vec_at(const VxPathRef& p, s32 k, u32 off, f32* out) {
  if (!p.rec || k < 0 || k > p.count) {
    out[0] = out[1] = out[2] = 0.0f;
    return;
  }
  const u8* n = p.rec + VX_PATH_NODES + VX_PATH_NODE * u32(k) + off;
  for (s32 i = 0; i < 3; ++i) out[i] = hlv_bef32(n + 4 * i);
}

}  // namespace

bool VxPathOpen(u32 addr, VxPathRef* out) {
  *out = VxPathRef{};
  const u8* h = addr ? VxTrackSpan(addr, VX_PATH_NODES) : nullptr;
  if (!h) return false;
  // The count may be read only once the 64-byte header is known to fit. With n = 10 there are 11
  // nodes, so the second check covers 64 + 440 = 504 bytes.
  const s32 n = hlv_be16(h + 20);
  const u8* r = VxTrackSpan(addr, VX_PATH_NODES + VX_PATH_NODE * u32(n + 1));
  if (!r) return false;
  *out = VxPathRef{addr, r, n};
  return true;
}

u32 VxPathEnter(u32 addr) {
  for (s32 hop = 0; hop < kMaxBranchHops; ++hop) {
    const u8* h = addr ? VxTrackSpan(addr, VX_PATH_NODES) : nullptr;
    if (!h) return 0;
    if (!(h[23] & 1)) return addr;
    addr = hlv_be32(h + 4);
  }
  return 0;
}

u32 VxPathMain() {
  const u8* h = VxTrackSpan(VX_TRACK_ADDR, VX_TRK_PATH + 4);
  return h ? hlv_be32(h + VX_TRK_PATH) : 0;
}

u32 VxPathNextRec(const VxPathRef& p) { return p.rec ? VxPathEnter(hlv_be32(p.rec)) : 0; }

void VxPathEdgeA(const VxPathRef& p, s32 k, f32* out) { vec_at(p, k, 0, out); }
void VxPathCentre(const VxPathRef& p, s32 k, f32* out) { vec_at(p, k, 12, out); }
void VxPathEdgeB(const VxPathRef& p, s32 k, f32* out) { vec_at(p, k, 24, out); }
f32 VxPathDist(const VxPathRef& p, s32 k) {
  if (!p.rec || k < 0 || k > p.count) return 0.0f;
  return hlv_bef32(p.rec + VX_PATH_NODES + VX_PATH_NODE * u32(k) + 36);
}

HLV_END
