// Generic model drawing, the track's scene-node walk, the start-light gantry
// and the debug print cursor of the object viewer.
#include <bit>

#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_fatal.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_model.h"
#include "gamea/engine/vx_perf.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_track.h"
#include "gamea/engine/vx_view.h"
#include "platform/sdk/sdk.h"

// Turns a relocated generic model into display-list commands and places the start-light gantry
// with it. VxModelDraw sets the render state, pushes the caller's matrix, then has draw_part push,
// draw and pop each listed part, so the matrix stack is level again on return. The scene-node
// functions set and clear a mark bit in a linked tree read from console memory, with limits on
// depth and steps because its links may loop. The gantry is first animated through VxAnimUpdate,
// then drawn at a position taken from the track's root record.
HLV_BEGIN

void* D_8026FF54[1];

namespace {

// Bounds of one scene-node walk: nesting depth and nodes visited.
constexpr u32 kNodeDepth = 64;
constexpr u32 kNodeSteps = 1u << 16;
constexpr u32 kNode = 24;  // bytes of a node the walk reads

f32 be_f32(const u8* p) { return std::bit_cast<f32>(hlv_be32(p)); }
// Drops the top three address bits, so 0x80351A20 becomes 0x00351A20, the form the display-list
// commands take.
u32 seg(const void* p) { return hlv_addr32(p) & 0x1FFFFFFFu; }

// Converts a float matrix into a pool matrix and multiplies it on (push).
void mult_push(const f32 (*m)[4]) {
  void* mtx = VxMtxAlloc();
  sdk::guMtxF2L(m, static_cast<sdk::mtx*>(mtx));
  VxEmit(0x01040040u, seg(mtx));
}

// Each state change made for a part is put back before returning, because the next part relies on
// the defaults that VxModelDraw set.
void draw_part(const u8* p) {
  const u8 light = p[VX_PART_LIGHT] & 4, fl = p[VX_PART_FLAGS];
  // Bit 7 asks for flat shading, but it takes effect only while the global switch is on.
  const bool two = fl & 4, flat = (fl & 0x80) && D_8028AA48;
  if (light) {
    VxEmit(0xBC00000Au, 0);
    VxEmit(0xBC00040Au, 0);
    VxEmit(0xBC00200Au, D_80271D9C[fl & 3]);
    VxEmit(0xBC00240Au, D_80271D9C[fl & 3]);
  }
  if (two) VxEmit(0xB6000000u, 0x00003000u);
  if (flat) VxEmit(0xB6000000u, 0x00000200u);
  VxEmit(0xBB000001u, 0xFFFFFFFFu);
  VxEmit(0xE8000000u, 0);
  f32 t[4][4];
  sdk::guTranslateF(t, be_f32(p + VX_PART_OFFSET), be_f32(p + VX_PART_OFFSET + 4), be_f32(p + VX_PART_OFFSET + 8));
  mult_push(t);
  VxEmit(0x06000000u, hlv_be32(p + VX_PART_DL));
  VxEmit(0xBD000000u, 0);
  if (flat) VxEmit(0xB7000000u, 0x00000200u);
  // Culling was cleared on both sides for this part. The side put back follows the same comparison
  // as the set-up in VxModelDraw, so the two must change together.
  if (two) VxEmit(0xB7000000u, D_8028A8A8 == D_8028A8AC ? 0x00002000u : 0x00001000u);
  if (light) {
    VxEmit(0xBC00000Au, 0xFFFFFF00u);
    VxEmit(0xBC00040Au, 0xFFFFFF00u);
    VxEmit(0xBC00200Au, 0x40404000u);
    VxEmit(0xBC00240Au, 0x40404000u);
  }
}

u8* node_at(u32 addr) { return static_cast<u8*>(hlv_rdram_span(addr, kNode)); }

// One budget is shared by reference through the whole recursion, so it bounds the total nodes
// visited and not just one chain. Once over is set it stays set for the final report.
struct walk {
  u32 steps = 0;
  bool over = false;
  bool step() {
    if (++steps <= kNodeSteps) return true;
    over = true;
    return false;
  }
};

// Follows siblings through the word at +4 and recurses into children through the word at +0. The
// mark is set before descending, so a child link leading back to a marked node is not entered
// again; a looping sibling chain ends on the step budget.
void mark(u32 node, u32 depth, walk& w) {
  if (depth >= kNodeDepth) {
    w.over = true;
    return;
  }
  for (u8* n; node && (n = node_at(node)) && w.step(); node = hlv_be32(n + 4)) {
    if ((n[22] & 0x80) || (n[23] & 1)) continue;
    n[22] |= 0x80;
    // This change outlives the walk: unmark clears only the mark bit and does not bring the 2
    // back.
    if (n[17] == 2 && (D_8028B940 == 3 || D_8028B940 == 8)) n[17] = 0;
    mark(hlv_be32(n), depth + 1, w);
  }
}

// Descends only below nodes that carry the mark, clearing it first, so it retraces the paths that
// mark took.
void unmark(u32 node, u32 depth, walk& w) {
  if (depth >= kNodeDepth) {
    w.over = true;
    return;
  }
  for (u8* n; node && (n = node_at(node)) && w.step(); node = hlv_be32(n + 4)) {
    if (!(n[22] & 0x80)) continue;
    n[22] &= 0x7F;
    unmark(hlv_be32(n), depth + 1, w);
  }
}

void walk_report(const walk& w) {
  if (w.over) VxFatal("ERROR: scene nodes loop or nest too deep");
}

}  // namespace

void VxModelDraw(const void* model, const f32 (*m)[4]) {
  const u32 addr = hlv_addr32(model);
  const u8* md = static_cast<const u8*>(hlv_rdram_span(addr, VX_MD_PART0));
  if (!md) return;
  const u32 parts = hlv_be32(md + VX_MD_PARTS);
  // Needs one matrix for the model and one per part on top of those already used: 20 parts with 10
  // used need 31 slots. Parts without a list are counted too. The 64-bit sum keeps a huge count
  // from wrapping past the test.
  if (u64(parts) + 1 + D_8028DFB0 > VX_MTX_SLOTS) {
    VxFatalf("ERROR: model parts (%u) > free matrices (%d)", parts, s32(VX_MTX_SLOTS) - s32(D_8028DFB0) - 1);
    return;
  }
  const u8* part = static_cast<const u8*>(hlv_rdram_span(addr + VX_MD_PART0, VX_MD_PART * parts));
  if (!part && parts) return;

  VxEmit(0xE7000000u, 0);
  VxEmit(0xBA001402u, 0x00100000u);
  // The no-depth request holds for a single model, so it is cleared as soon as it has been used.
  VxEmit(0xB900031Du, D_80271D98 ? 0x0C192008u : 0x0C192038u);
  D_80271D98 = 0;
  VxEmit(0xFC26A004u, 0x1FFC93F8u);
  VxEmit(0xF9000000u, 0);
  VxEmit(0xBA001102u, 0);
  VxEmit(0xBA001001u, 0);
  VxEmit(0xBA000E02u, 0);
  VxEmit(0xBA000C02u, D_8028A898);
  VxEmit(0xBA000602u, D_8028A8A0);
  VxEmit(0xBA000402u, D_8028A89C);
  VxEmit(0xB7000000u, 0x00000001u);
  VxEmit(0xB9000002u, 0x00000001u);
  VxEmit(0xBA001102u, 0);
  VxEmit(0xBA001001u, 0x00010000u);
  VxEmit(0xBA000E02u, 0);
  VxEmit(0xBA000C02u, D_8028A898);
  VxEmit(0xB6000000u, 0x00853200u);
  VxEmit(0xB7000000u, D_8028A8A8 == D_8028A8AC ? 0x000A2205u : 0x000A1205u);

  void* look = VxVpAlloc();
  sdk::guLookAtReflectF(D_8031AB50, static_cast<sdk::lookat*>(look), 0, -1, 15, 0, 0, 0, 0, 1, 0);
  VxEmit(0x03840010u, seg(look));
  VxEmit(0x03820010u, seg(look) + 16);
  mult_push(m);

  VxEmit(0xBB000001u, 0xFFFFFFFFu);
  VxEmit(0xB6000000u, 0x000C0000u);
  VxEmit(0xE8000000u, 0);
  VxEmit(0xF5100000u, 0x07000000u);
  VxEmit(0xF50001F0u, 0x06000000u);
  VxEmit(0xF5000100u, 0x05000000u);
  // Parts without flag bit 3 are drawn first and those with it second, each group in table order.
  for (u32 sweep = 0; sweep < 2; ++sweep)
    for (u32 j = 0; j < parts; ++j) {
      const u8* p = part + VX_MD_PART * j;
      if (bool(p[VX_PART_FLAGS] & 8) == bool(sweep) && hlv_be32(p + VX_PART_DL)) draw_part(p);
    }
  VxEmit(0xBD000000u, 0);
}

void VxNodeMarkPass(u32 node) {
  walk w;
  mark(node, 0, w);
  walk_report(w);
}

void VxNodeClearMarkPass(u32 node) {
  walk w;
  unmark(node, 0, w);
  walk_report(w);
}

void VxScenePassRun() {
  const u8* h = static_cast<const u8*>(hlv_rdram_span(VX_TRACK_HDR, VX_TRACK_HEADER));
  const u32 root = hlv_be32(h + VX_TRACK_ROOT);
  VxNodeMarkPass(root);
  VxNodeClearMarkPass(root);
}

// In the frozen state the shared time step is zeroed around the update, so the vertices are still
// written but for an unchanged time. It is restored afterwards because other code reads the same
// variable.
void VxSceneAnimate() {
  if (!D_8026FF58 || !D_8026FF54[0]) return;
  const f32 dt = D_8028AAD8;
  if (D_8026FF58 == -1) D_8028AAD8 = 0;
  VxAnimUpdate(D_8026FF54[0]);
  D_8028AAD8 = dt;
}

void VxSceneModelDraw() {
  const u8* h = static_cast<const u8*>(hlv_rdram_span(VX_TRACK_HDR, VX_TRACK_HEADER));
  const u32 root = hlv_be32(h + VX_TRACK_ROOT);
  if (!D_8026FF5C || !root || !D_8026FF54[0]) return;
  const u8* rec = static_cast<const u8*>(hlv_rdram_span(root, 100));
  if (!rec) return;
  f32 a[3], b[3];
  for (u32 i = 0; i < 3; ++i) {
    a[i] = be_f32(rec + 76 + 4 * i);
    b[i] = be_f32(rec + 88 + 4 * i);
  }
  f32 M[4][4] = {};
  const f32 up[3] = {0, 0, 1};
  VxVec3Direction(M[1], a, b);
  VxVec3Copy(M[2], up);
  VxVec3Cross(M[0], M[1], up);
  // Recomputing this axis from up and the side axis makes it horizontal, so a height difference
  // between the two points does not tilt the gantry.
  VxVec3Cross(M[1], up, M[0]);
  M[3][0] = a[0], M[3][1] = a[1], M[3][2] = a[2] + 2 + D_8026FF60;
  VxVec3MulAddTo(M[3], M[0], -0.3f);
  VxVec3MulAddTo(M[3], M[1], -0.6f);
  M[3][3] = 1;
  // VxModelDraw multiplies onto the current modelview, so the base matrix has to be loaded before
  // it is called.
  VxEmit(0x01060040u, seg(D_8028A8C0));
  if (D_8028A878[0]) VxEmit(0x01030040u, seg(D_8028A878[0]));
  f32 s[4][4];
  sdk::guScaleF(s, 1.0f / 1024, 1.0f / 1024, 1.0f / 1024);
  // The scale is the left factor, so it shrinks the model, 1024 units to 1, and leaves the
  // translation in M alone.
  sdk::guMtxCatF(s, M, M);
  VxModelDraw(D_8026FF54[0], M);
}

void VxObjViewReset() {
  // The mask keeps the shift within 0 to 15. A shift of 0 gives the cursor 16, 16 and a shift of 1
  // gives 64, 32.
  const u32 shift = u32(D_8028A850) & 15;
  D_8028DDD0 = s32(16u << (2 * shift));
  D_8028DDD4 = s32(16u << shift);
  D_8028DDDC = 0xFFFF;
  D_8028DDD8 = 0;
}

void VxObjViewFrame() {
  VxPerfMark(0, 255, 255, 255, 255);
  VxObjViewReset();
}

HLV_END
