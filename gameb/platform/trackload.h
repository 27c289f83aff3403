// Track loading: the track file's 560-byte header into g_vxTrkHdr and its
// body into the track image, converted once from console form (the pointer
// rule, the list registry and the vertex cache of fixup.h); the reflection
// textures, the instance scales, the node pass and the physics tables. The
// file is outside input: a file past the image, a damaged header or an
// instance table outside the image is refused before anything is converted,
// and every count and index the conversion walks is bounded by the image.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxChkFile;
struct VxTrackHeader;

enum : uint32_t {
  VX_TRK_CONSOLE = 0x80025C00u,
  VX_TRK_HDR = 560,
  VX_TRK_FILE_MAX = 4000000,  // the size the release allowed; the image holds less
  VX_TRK_INST = 84,
  VX_TRK_INST_MAX = 2048,
  VX_TRK_CMDS = 16,
  VX_TRACKS = 16,   // entries of the lifted track tables
  VX_TRK_NAME = 32,
};

// A reflection texture's name block: its palette file, then its texel file.
struct VxReflNames {
  char file[2][VX_TRK_NAME];
};
// A track's entry of the per-track race table (416 bytes in the release
// image): the name blocks of the track's two reflection textures, the track
// flags and the race's values for the track.
struct VxRaceDiff {
  const VxReflNames* refl_a;  // release word 0
  const VxReflNames* refl_b;  // release word 1
  int32_t flags;              // release word 2
  uint8_t values[404];
};
enum : uint32_t { VX_RACE_DIFF = 416 };

// Lifted: the track file names, the per-track race table and the name blocks
// its entries point to, the two-string format, the texture-list extension,
// the three messages (too large: track, size and limit; too many instances:
// count and limit; bad header: value and 560) and the two scale constants.
extern char g_aVxTrackFile[VX_TRACKS][VX_TRK_NAME];
extern VxRaceDiff g_aVxRaceDiff[VX_TRACKS];
extern VxReflNames g_aVxReflNames[2 * VX_TRACKS];
extern char g_szVxFmtSS[8];
extern char s_VxTrackTexExt[8];
extern char s_VxTrackTooLarge[64];
extern char s_VxTrackTooMany[64];
extern char s_VxTrackBadHeader[64];
extern float DAT_10077524, DAT_10077528;
// The header-relative base and the two race words the loader resets.
extern uint8_t* DAT_106ec77c;
extern int32_t DAT_100aa02c, DAT_100aa030;

void VxTrackLoad(int32_t track);
void VxTrackLoadHandling(int32_t track);
void VxTrackSurfaceSet(int32_t track);
void VxGlTrackHdrRead(VxTrackHeader* hdr, VxChkFile* file);
void VxGlTrackFixupCmds(VxTrackHeader* hdr);
void VxGlTrackFixupAll(VxTrackHeader* hdr);
void VxTrackFixupRec54(uint8_t* inst);
void VxTrackFixupSegRec(uint8_t* seg);
void VxTexCopyRecords(uint8_t* records, int32_t count);
void VxNodeRunMarkPass(void);

VX_NS_END
