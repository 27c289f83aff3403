// Track loading and the conversion of the track body.
#include "gameb/platform/trackload.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gameb/platform/chkfile.h"
#include "gameb/platform/config.h"
#include "gameb/platform/datalift.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/fixup.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/race/tyre.h"
#include "gameb/render/gbi.h"
#include "gameb/render/tex.h"
#include "gameb/scene/scene.h"

// Reads a track file into the fixed track image and converts its big-endian data in place.
// VxTrackLoad drives it: it points the segment window at the image, reads and checks the header,
// reads the body, then runs the header commands and VxGlTrackFixupAll before the passes that need
// host-order data. Stored pointers are handles that are resolved against that window. Swapping a
// field twice would undo it, so each conversion has to run once per load, and shared display lists
// are checked against a registry first.
VX_NS_BEGIN

char g_aVxTrackFile[VX_TRACKS][VX_TRK_NAME];
VxRaceDiff g_aVxRaceDiff[VX_TRACKS];
VxReflNames g_aVxReflNames[2 * VX_TRACKS];
char g_szVxFmtSS[8];
char s_VxTrackTexExt[8];
char s_VxTrackTooLarge[64];
char s_VxTrackTooMany[64];
char s_VxTrackBadHeader[64];
float DAT_10077524, DAT_10077528;
uint8_t* DAT_106ec77c;
int32_t DAT_100aa02c, DAT_100aa030;

namespace {
constexpr auto ld32 = vx_ld32;
constexpr auto st32 = vx_st32;

uint32_t* words(VxTrackHeader* h) { return reinterpret_cast<uint32_t*>(h); }
uint16_t ld16(const uint8_t* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}
void st16(uint8_t* p, uint16_t v) { memcpy(p, &v, 2); }
// The swap comes first because the pointer rule works on the host-order value.
void swap_ptr(uint8_t* p) {
  VxSwapU32Array(p, 1);
  VxSegPtrFixup(p);
}

// How many of want items of size bytes at the handle lie inside the image
// (0 for a null or outside handle), and where they start.
uint8_t* run_at(uint32_t handle, int64_t want, uint32_t size, int32_t* n) {
  *n = 0;
  uint8_t* p = vx_seg_at(handle, 0);
  if (!p || want <= 0) return p;
  // Counts whole items up to the end of the segment: with 60 bytes left and 12-byte items, a want
  // of 8 gives 5. Callers must loop to n, not to want, as the pointer can be valid while n is 0.
  const uint64_t room = (g_vxSegSize - uint64_t(p - g_vxSegHostBase)) / size;
  *n = int32_t(uint64_t(want) < room ? uint64_t(want) : room);
  return p;
}

// The Part's messages leave with status 1 after writing to standard output.
[[noreturn]] void refuse(const char* text) {
  fputs(text, stdout);
  fputc('\n', stdout);
  fflush(stdout);
  VxFatalExit(1);
}

// A lifted name of at most 32 bytes, cut there when it has no terminator.
void name32(char (&out)[VX_TRK_NAME + 1], const char (&name)[VX_TRK_NAME]) {
  const size_t n = strnlen(name, VX_TRK_NAME);
  memcpy(out, name, n);
  out[n] = 0;
}

const char* track_dir(void) { return g_aVxCfgTrackDir; }

void track_path(char* out, size_t cap, int32_t track) {
  char name[VX_TRK_NAME + 1];
  name32(name, g_aVxTrackFile[track]);
  snprintf(out, cap, vx_lifted_format(g_szVxFmtSS, "%s%s", "ss"), track_dir(), name);
}

// Guards the track tables, which are indexed directly; valid tracks are 0..15.
void check_track(int32_t track) {
  if (track < 0 || track >= int32_t(VX_TRACKS)) VxLogFatalPrintf("track %d is not in the track tables", track);
}

void recolor(uint8_t* inst, uint8_t* list) {
  // The record must already be in host order. g_value1441 is set before VxDlRecolor is called, and
  // bit 8 of the flags records that it reported a change.
  const uint16_t flags = ld16(inst + 76);
  g_value1441 = !(flags & 4) && g_Vx0B380C != 2 && g_Vx0B380C != 8;
  if (VxDlRecolor(reinterpret_cast<uint32_t*>(list), g_VxDlTableA)) st16(inst + 76, uint16_t(flags | 8));
}

// Node pass: an explicit stack, and a budget of steps that a chain looping
// through skipped nodes cannot exceed. The tree's links keep console form.
uint8_t* node_at(uint32_t word) {
  // The word is still big-endian. 0x80025E30 becomes offset 560, the first byte after the header.
  // A null link lies below the console base and so ends the chain, and a node needs 24 bytes
  // inside the segment.
  const uint32_t a = __builtin_bswap32(word), off = a - VX_TRK_CONSOLE;
  if (a < VX_TRK_CONSOLE || off >= g_vxSegSize || g_vxSegSize - off < 24) return nullptr;
  return g_vxSegHostBase + off;
}

// Word 0 of a node links to its children and word 1 to its next sibling; siblings are followed in
// the loop, children go on the stack. The mark pass takes nodes with neither 0x8000 nor bit 0 set
// and sets 0x8000; the other pass takes marked nodes and clears it, so 0x0004 becomes 0x8004 and
// then 0x0004 again. A skipped node's children are not entered from it, but its siblings are.
void node_walk(uint8_t* root, bool mark) {
  uint64_t budget = uint64_t(g_vxSegSize) / 4 + 16;
  std::vector<uint8_t*> stack;
  if (root) stack.push_back(root);
  while (!stack.empty() && budget) {
    uint8_t* n = stack.back();
    stack.pop_back();
    for (; n && budget; n = node_at(ld32(n + 4))) {
      --budget;
      const uint16_t f = uint16_t(n[22] << 8 | n[23]);
      if (mark ? (f & 0x8001) != 0 : !(f & 0x8000)) continue;
      const uint16_t g = mark ? uint16_t(f | 0x8000) : uint16_t(f & 0x7FFF);
      n[22] = uint8_t(g >> 8), n[23] = uint8_t(g);
      if (mark && n[17] == 2 && (g_Vx0B380C == 9 || g_Vx0B380C == 3)) n[17] = 0;
      if (uint8_t* c = node_at(ld32(n))) stack.push_back(c);
    }
  }
}
}  // namespace

void VxTrackSurfaceSet(int32_t track) { VxCarPhysGripTablesSet(track); }

void VxTrackLoadHandling(int32_t track) {
  check_track(track);
  char path[1280];
  track_path(path, sizeof path, track);
  // The texture list shares the track file's path up to the last dot; only the extension is
  // replaced.
  if (char* dot = strrchr(path, '.')) *dot = 0;
  const size_t n = strlen(path);
  snprintf(path + n, sizeof path - n, "%s", vx_lifted_text(s_VxTrackTexExt, ".txl"));
  FUN_10031030(path);
}

void VxGlTrackHdrRead(VxTrackHeader* hdr, VxChkFile* file) {
  VxChkFRead(hdr, VX_TRK_HDR, 1, file);
  uint8_t* h = reinterpret_cast<uint8_t*>(hdr);
  // Word indexes of the header's pointers. Word 32 is left unswapped, and so is everything from
  // byte 356 on, where the command table starts; VxGlTrackFixupCmds converts that part.
  static const uint8_t kPtr[] = {3, 5, 7, 8, 9, 20, 21, 22, 23, 24, 26, 27, 28, 29, 30, 33, 35, 36, 37};
  VxSwapU32Array(h, 32);
  VxSwapU32Array(h + 132, 89 - 33);
  for (uint8_t w : kPtr) VxSegPtrFixup(h + 4 * w);
}

void VxGlTrackFixupCmds(VxTrackHeader* hdr) {
  uint8_t* h = reinterpret_cast<uint8_t*>(hdr);
  VxSwapU32Array(h + 548, 1);
  const uint32_t count = ld32(h + 548);
  // Vertex count of the last type 4 command. Type 5 has no count of its own and reuses it: after a
  // type 4 with 10, a type 5 converts 10 vertices at its own pointer. With no type 4 before it, it
  // converts none.
  int32_t k = 0;
  for (uint32_t i = 0; i < count && i < VX_TRK_CMDS; ++i) {
    uint8_t* e = h + 356 + 12 * i;
    // The type is a single byte, so it can be read before any swap; it decides which of the two
    // words before it are numbers and which are pointers.
    const uint8_t type = e[8];
    if (type <= 2) {
      VxSwapU32Array(e, 2);
    } else if (type == 3 || type == 6 || type == 7) {
      VxSwapU32Array(e, 1);
    } else if (type == 4 || type == 5) {
      swap_ptr(e);
      if (type == 4) VxSwapU32Array(e + 4, 1), k = int32_t(ld32(e + 4));
      int32_t n;
      uint8_t* v = run_at(ld32(e), k, 12, &n);
      if (v) VxSwapVec3Array(v, n);
    }
  }
}

void VxTexCopyRecords(uint8_t* records, int32_t count) {
  for (int32_t i = 0; records && i < count; ++i) {
    uint8_t* r = records + size_t(i) * VX_TEX_REC;
    const uint32_t flags = ld32(r + 32), bytes = flags & 0x3FFFF;
    uint8_t* list = vx_seg_at(ld32(r + 8), 8 + 12);
    if (!ld32(r) || !(flags & 0x100000u) || !list || ld16(list + 2) != 2 || ld32(list + 8) != 0xFFFFFFFFu || !bytes)
      continue;
    auto copy = [](uint32_t dst, uint32_t off, uint32_t n) {
      uint8_t* d = vx_seg_at(dst, n);
      // Comparing n with the room left after off avoids an overflowing sum. The blob lies in the
      // same image as the destinations, so the ranges may overlap and memmove is needed.
      if (d && g_vxRcaBlob && off <= g_vxRcaBlobSize && n <= g_vxRcaBlobSize - off) memmove(d, g_vxRcaBlob + off, n);
    };
    copy(ld32(r), ld32(list + 12), bytes);
    if (ld32(r + 4)) copy(ld32(r + 4), ld32(list + 16), (flags >> 24 & 15) == 1 ? 32 : 512);
  }
}

// Converts one 84-byte instance: 18 words, then 6 halfwords. An unusable list handle is zeroed.
void VxTrackFixupRec54(uint8_t* inst) {
  VxSwapU32Array(inst, 18);
  VxSegPtrFixup(inst + 68);
  VxSwapU16Array(inst + 72, 6);
  const uint32_t h = ld32(inst + 68);
  uint8_t* list = vx_seg_list_at(h);
  if (!list) {
    st32(inst + 68, 0);
    return;
  }
  // Instances can share a display list; a registered one was converted earlier, and a second pass
  // would swap it back.
  if (VxPtrListContains(h)) return;
  VxF3DListFixup(list);
  recolor(inst, list);
  VxFontSetRenderDst(1);
  if (g_pfn18AA0C4) g_pfn18AA0C4(reinterpret_cast<VxGbiCmd*>(list));
}

// A segment record has a 64-byte fixed part followed by 40-byte entries, one more than the
// halfword at 20 says: a value of 2 means 3 entries, or 30 words. That halfword must be swapped
// before it is used as a count.
void VxTrackFixupSegRec(uint8_t* seg) {
  for (int i = 0; i < 4; ++i) swap_ptr(seg + 4 * i);
  VxSwapU16Array(seg + 20, 2);
  VxSwapU32Array(seg + 24, 10);
  int32_t n;
  uint8_t* sub = run_at(vx_addr32(seg + 64), int64_t(ld16(seg + 20)) + 1, 40, &n);
  if (sub) VxSwapU32Array(sub, 10 * n);
}

void VxGlTrackFixupAll(VxTrackHeader* hdr) {
  uint32_t* w = words(hdr);
  int32_t n;
  uint8_t* p;
  if ((p = run_at(w[5], int32_t(w[4]), 12, &n))) VxSwapVec3Array(p, n);
  uint8_t* rec = vx_seg_at(w[7], int32_t(w[6]) > 0 ? uint64_t(w[6]) * VX_TEX_REC : 1);
  // A missing, misaligned or empty texture table gives a count of 0, and the later calls then get
  // a null table.
  const int32_t nrec = rec && int32_t(w[6]) > 0 && reinterpret_cast<uintptr_t>(rec) % 4 == 0 ? int32_t(w[6]) : 0;
  VxRcaFixupArray(nrec ? rec : nullptr, nrec);

  // The first grid, its cell list, the object starts and the object list.
  int32_t cells = 0, nmax = 0;
  // 4096 cells plus an end entry. The last entry is the length of the cell list, so the table is
  // swapped before it is read, and a table cut short by the segment end is left alone.
  if ((p = run_at(w[9], 4097, 2, &n)) && n == 4097) {
    VxSwapU16Array(p, 4097);
    uint8_t* list = run_at(w[8], ld16(p + 2 * 4096), 2, &cells);
    if (list) VxSwapU16Array(list, cells);
    // The file's object count is not relied on: the highest index found in the cell list sizes the
    // tables that follow. Entry 0 is left out of the search.
    for (int32_t i = 1; i < cells; ++i) nmax = ld16(list + 2 * i) > nmax ? ld16(list + 2 * i) : nmax;
  }
  int32_t starts = 0, mmax = 0;
  uint8_t* st = run_at(w[36], int64_t(nmax) + 1, 2, &starts);
  if (st) VxSwapU16Array(st, starts);
  for (int32_t i = 1; i <= nmax && i < starts; ++i) mmax = ld16(st + 2 * i) > mmax ? ld16(st + 2 * i) : mmax;
  int32_t olen;
  if (uint8_t* ol = run_at(w[35], INT32_MAX, 2, &olen)) {
    // The object list has no stored length, so the scan starts at the highest start index and runs
    // to a zero entry. If that start is 10 and entry 12 is the first zero, 12 entries are swapped.
    // Zero reads the same in either byte order, so the test works before the swap.
    int32_t L = mmax < olen ? mmax : olen;
    while (L < olen && ld16(ol + 2 * L)) ++L;
    VxSwapU16Array(ol, L);
  }
  // Replaces the header's count with the highest index plus one, for example 58 when the highest
  // is 57.
  w[2] = uint32_t(cells < 2 ? 1 : nmax + 1);
  if ((p = run_at(w[3], int32_t(w[2]), 8, &n))) VxSwapU16x4Array(p, n);

  // The sky list, the detail copy and its pre-scan.
  uint8_t* sky = vx_seg_list_at(w[20]);
  if (!sky) w[20] = 0;
  // The copy for weather 3 must follow both the record and the list conversion, and comes before
  // the hook sees the list.
  if (sky && !VxPtrListContains(w[20])) {
    VxF3DListFixup(sky);
    VxFontSetRenderDst(4);
    if (g_vxRaceWeather == 3) VxTexCopyRecords(nrec ? rec : nullptr, nrec);
    if (g_pfn18AA0C4) g_pfn18AA0C4(reinterpret_cast<VxGbiCmd*>(sky));
  }
  uint8_t* inst = vx_seg_at(w[24], uint64_t(int32_t(w[25]) > 0 ? w[25] : 0) * VX_TRK_INST);
  for (int32_t i = 0; inst && i < int32_t(w[25]); ++i) VxTrackFixupRec54(inst + size_t(i) * VX_TRK_INST);
  // Puts back destination 1 after the sky's 4, even when there are no instances.
  VxFontSetRenderDst(1);
  if (DAT_118ed1e4) DAT_118ed1e4(nrec ? rec : nullptr, nrec);

  if ((p = run_at(w[27], 4097, 2, &n)) && n == 4097) {
    VxSwapU16Array(p, 4097);
    if (uint8_t* list = run_at(w[26], ld16(p + 2 * 4096), 2, &n)) VxSwapU16Array(list, n);
  }
  if (uint8_t* segs = run_at(w[30], int32_t(w[31]), 4, &n))
    for (int32_t i = 0; i < n; ++i) {
      uint8_t* sp = segs + 4 * i;
      // The pointer table entry has to be converted before it can be followed to its segment
      // record.
      swap_ptr(sp);
      if (uint8_t* seg = vx_seg_at(ld32(sp), 64)) VxTrackFixupSegRec(seg);
    }
  if ((p = run_at(w[33], int32_t(w[34]), 12, &n))) VxSwapVec3Array(p, n);
}

// The second walk removes the marks of the first. What remains is byte 17, which the first walk
// changes from 2 to 0 when g_Vx0B380C is 3 or 9.
void VxNodeRunMarkPass(void) {
  uint8_t* root = vx_seg_at(g_vxTrkHdr.root, 24);
  node_walk(root, true);
  node_walk(root, false);
}

void VxTrackLoad(int32_t track) {
  check_track(track);
  VxTrackLoadHandling(track);
  uint8_t* image = g_abVxTrkImage;
  vx_addr32_window(image);
  g_vxKeyBias = VX_TRK_CONSOLE - vx_addr32(image);
  char path[1280];
  track_path(path, sizeof path, track);
  VxChkFile* f = VxChkFReadOpen(path);
  const int64_t size = VxChkFileSize(f);
  // The window covers the file's own length, not the whole image, so run_at stops at the file's
  // last byte. A size out of range narrows it to the 560 header bytes until the checks below
  // refuse the file. It is set before the header read, which converts pointers.
  VxSegSetBases(VX_TRK_CONSOLE, image, uint32_t(size >= int64_t(VX_TRK_HDR) && size <= int64_t(VX_TRK_IMAGE_SIZE) ? uint32_t(size) : uint32_t(VX_TRK_HDR)));
  VxSegSetFlag(1);
  if (size < int64_t(VX_TRK_HDR)) VxChkFClose(f), VxLogFatalPrintf("track %d: %d bytes, shorter than its header", track, int32_t(size));
  VxGlTrackHdrRead(&g_vxTrkHdr, f);
  char msg[256];
  // The image holds 3,841,184 bytes: a file past it is refused, not the release's 4,000,000.
  if (size > int64_t(VX_TRK_IMAGE_SIZE)) {
    snprintf(msg, sizeof msg, vx_lifted_format(s_VxTrackTooLarge, "track %d is %d bytes, more than %d", "ddd"), track,
             int32_t(size), int32_t(VX_TRK_IMAGE_SIZE));
    // The file is closed first because refuse does not return.
    VxChkFClose(f);
    refuse(msg);
  }
  // Damaged headers are refused before any conversion.
  const uint32_t* w = words(&g_vxTrkHdr);
  if (w[1] != VX_TRK_HDR) {
    snprintf(msg, sizeof msg, vx_lifted_format(s_VxTrackBadHeader, "track header size %d, not %d", "dd"),
             int32_t(w[1]), int32_t(VX_TRK_HDR));
    VxChkFClose(f);
    refuse(msg);
  }
  if (int32_t(w[25]) < 0 || w[25] > VX_TRK_INST_MAX) {
    snprintf(msg, sizeof msg, vx_lifted_format(s_VxTrackTooMany, "%d instances, more than %d", "dd"), int32_t(w[25]),
             int32_t(VX_TRK_INST_MAX));
    VxChkFClose(f);
    refuse(msg);
  }
  // This word is still big-endian here; VxGlTrackFixupCmds swaps it in place later.
  const uint32_t cmds = __builtin_bswap32(w[137]);
  if (cmds > VX_TRK_CMDS) VxChkFClose(f), VxLogFatalPrintf("track %d: %u header commands, more than %u", track, cmds, unsigned(VX_TRK_CMDS));
  // The count is at most 2048 by now, so the product stays at or below 172,032 bytes. The whole
  // table must fit and be 4-byte aligned.
  const uint8_t* inst = vx_seg_at(w[24], uint64_t(w[25]) * VX_TRK_INST);
  if (w[25] && (!inst || reinterpret_cast<uintptr_t>(inst) % 4))
    VxChkFClose(f), VxLogFatalPrintf("track %d: %u instance records outside the track image", track, unsigned(w[25]));
  // Clears what a longer, earlier track may have left behind. The body goes in at byte 560, so
  // offsets in the image equal offsets in the file.
  memset(image + VX_TRK_HDR, 0, VX_TRK_IMAGE_SIZE - VX_TRK_HDR);
  if (size > int64_t(VX_TRK_HDR)) VxChkFRead(image + VX_TRK_HDR, uint32_t(size - VX_TRK_HDR), 1, f);
  VxChkFClose(f);
  // Needs the body in place, because the vertices of types 4 and 5 lie there.
  VxGlTrackFixupCmds(&g_vxTrkHdr);

  // Reflection textures, named by the name blocks of the track's race-table
  // entry: a 32-byte palette and a texel file of at most 2048 bytes each. A
  // texture without a name block stays blank.
  uint8_t* pal[2] = {vx_blockdata_118ED1F0, DAT_118ee210};
  uint8_t* tex[2] = {DAT_118eda10, DAT_118ed210};
  const VxReflNames* names[2] = {g_aVxRaceDiff[track].refl_a, g_aVxRaceDiff[track].refl_b};
  for (int k = 0; k < 2; ++k) {
    if (!names[k]) {
      memset(pal[k], 0, 32);
      memset(tex[k], 0, 2048);
      continue;
    }
    char name[VX_TRK_NAME + 1], file[1280];
    name32(name, names[k]->file[0]);
    snprintf(file, sizeof file, "%s%s", track_dir(), name);
    VxFileReadInto(pal[k], 32, file, 32);
    name32(name, names[k]->file[1]);
    snprintf(file, sizeof file, "%s%s", track_dir(), name);
    VxFileReadInto(tex[k], 2048, file, -1);
  }
  VxSub10073AC0();
  VxSub10073B00();

  // Everything from word 0's offset to the end of the file is the texture blob: 900,000 in a file
  // of 1,000,000 bytes leaves 100,000. An offset past the end gives an empty blob. This must be
  // set before VxGlTrackFixupAll, whose texture copy reads it.
  const uint32_t blob = w[0] < uint32_t(size) ? w[0] : uint32_t(size);
  g_vxRcaBlob = image + blob;
  g_vxRcaBlobSize = uint32_t(size) - blob;
  DAT_106ec77c = image - w[1];
  VxGlTrackFixupAll(&g_vxTrkHdr);
  DAT_100aa02c = DAT_100aa030 = -1;

  uint8_t* recs = vx_seg_at(w[24], uint64_t(w[25]) * VX_TRK_INST);
  // Computes each instance's scale from the length of its transformed x axis, so the matrices must
  // already be in host order. With DAT_10077524 at 1, a length of 2 gives 0.5. Bit 0x2000 is set
  // when that factor brings all three diagonal elements to the constant.
  for (uint32_t i = 0; recs && i < w[25]; ++i) {
    uint8_t* r = recs + size_t(i) * VX_TRK_INST;
    float m[16], d[3];
    memcpy(m, r, sizeof m);
    const float x[3] = {1.0f, 0.0f, 0.0f};
    VxMtxXfmDir3(d, x, m);
    const float L = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Leaves the record's scale word at byte 64 and its flags as they were.
    if (L == DAT_10077528) continue;
    const float s = DAT_10077524 / L;
    if (s * m[0] == DAT_10077524 && s * m[5] == DAT_10077524 && s * m[10] == DAT_10077524)
      st16(r + 76, uint16_t(ld16(r + 76) | 0x2000));
    memcpy(r + 64, &s, 4);
  }
  VxNodeRunMarkPass();
  VxTrackRaceRead();
  VxTrackSurfaceSet(track);
  lu_sky_track();
}

VX_NS_END
