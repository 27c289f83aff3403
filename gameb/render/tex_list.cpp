// The texture detail level, the track's texture list (low-memory threshold
// and size overrides by texel key) and the frame records of the track's
// animated textures.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gameb/platform/chkfile.h"
#include "gameb/platform/datalift.h"
#include "gameb/platform/shell.h"
#include "gameb/race/track.h"
#include "gameb/render/tex.h"

// Chooses the texture detail level, loads the threshold and size overrides from a text file, and
// turns the frame tables of animated track textures into texture records. FUN_10031030 ends in
// VxTexChooseLevel on each path, so s_level follows the threshold just set. VxTexInstallRecords
// finds base textures by texel address among the existing records, so those must be registered
// before it runs.
VX_NS_BEGIN

int32_t s_level;
uint32_t s_texmem = 4063232u;
uint32_t g_vxTexLowThreshold = 0x200000u;
VxKeyEnt g_aVxKeyEnts[VX_KEY_ENTS];
int32_t g_vxKeyCount;
uint32_t g_vxKeyBias;

void VxTexChooseLevel(void) {
  // With the initial values 4063232 is above 0x200000 (2097152) and not below 4000000, so
  // g_vxTexSysMem decides: above 0x2000000 gives level 0, otherwise 1.
  if (s_texmem <= g_vxTexLowThreshold)
    s_level = 2;
  else if (g_vxTexSysMem <= 0x2000000u || s_texmem < 4000000u)
    s_level = 1;
  else
    s_level = 0;
}

void FUN_10031030(const char* path) {
  g_vxTexLowThreshold = 0x200000u;
  g_vxKeyCount = 0;
  if (!path || !VxChkFileExists(path)) {
    VxTexChooseLevel();
    return;
  }
  VxChkFile* f = VxChkFReadOpen(path);
  char line[1024];
  bool first = true;
  while (g_vxKeyCount < VX_KEY_ENTS && fgets(line, sizeof line, f->stream)) {
    if (first) {
      g_vxTexLowThreshold = uint32_t(strtoul(line, nullptr, 10));
      first = false;
      continue;
    }
    unsigned id, key;
    int w, h;
    if (sscanf(line, "%u %x %d %d", &id, &key, &w, &h) != 4) continue;
    g_aVxKeyEnts[g_vxKeyCount++] = {id, key, w, h};
  }
  VxChkFClose(f);
  VxTexChooseLevel();
}

int32_t VxKeyTableFind(const void* src, int32_t* w, int32_t* h) {
  const uint32_t key = vx_addr32(src) + g_vxKeyBias;
  // Searches backwards, so of two lines with the same key the later one wins. On a miss w and h
  // keep the caller's values.
  for (int32_t i = g_vxKeyCount - 1; i >= 0; --i)
    if (g_aVxKeyEnts[i].key == key) {
      *w = g_aVxKeyEnts[i].width;
      *h = g_aVxKeyEnts[i].height;
      return 1;
    }
  return 0;
}

void VxTexInstallRecords(uint8_t* table, int32_t count) {
  if (!table || count <= 0 || !vx_trk_holds(table, uint64_t(count) * 36)) return;
  const uint8_t* blob = g_abVxTrkImage + (g_vxTrkHdr.blob < VX_TRK_IMAGE_SIZE ? g_vxTrkHdr.blob : 0);
  const uint64_t blob_room = uint64_t(g_abVxTrkImage + VX_TRK_IMAGE_SIZE - blob);
  for (int32_t e = 0; e < count; ++e) {
    uint32_t w[9];
    memcpy(w, table + size_t(e) * 36, sizeof w);
    if (w[0] == 0 || !(w[8] & 0x100000u)) continue;
    const uint8_t* head = static_cast<const uint8_t*>(vx_trk_span(w[2], 8, 4));
    if (!head) continue;
    uint16_t n;
    memcpy(&n, head + 2, 2);
    uint8_t* frames = static_cast<uint8_t*>(const_cast<void*>(vx_trk_span(w[2] + 8, uint64_t(n) * 12, 4)));
    if (!frames || n == 0) continue;
    auto word = [&](int32_t j, int32_t k) -> uint8_t* { return frames + size_t(j) * 12 + size_t(k) * 4; };
    int32_t t0;
    memcpy(&t0, word(0, 0), 4);
    if (n == 2 && t0 == -1) continue;
    const uint8_t* texels = static_cast<const uint8_t*>(vx_ptr32(w[0]));
    int32_t base = -1;
    for (int32_t i = 0; i < DAT_10697a58 && base < 0; ++i)
      if (DAT_106b7aa0[i].d.texels == texels) base = i;
    const uint32_t none = 0xFFFFFFFFu;
    for (int32_t j = 0; j < n; ++j) {
      uint32_t off;
      int32_t pal;
      memcpy(&off, word(j, 1), 4);
      memcpy(&pal, word(j, 2), 4);
      uint32_t out = none;
      // Frames of an entry without a record, frames marked "none" and
      // frames outside the blob get no record.
      if (base >= 0 && off != none && off < blob_room) {
        VxTex3dDesc d = DAT_106b7aa0[base].d;
        d.texels = blob + off;
        d.texel_room = uint32_t(blob_room - off);
        // A palette offset of zero, below zero or past the blob leaves the base record's palette
        // in place.
        if (pal > 0 && uint64_t(pal) < blob_room) {
          d.palette = blob + pal;
          d.pal_room = uint32_t(blob_room - uint64_t(pal));
        }
        const int32_t r = FUN_10027710(&d);
        // Base 5 and record 18 pack to 0x00050012, so each must fit 16 bits. The word replaces the
        // frame's texel offset in the table itself, so a table goes through here once per load;
        // VxTexAnimStep unpacks it.
        if (r >= 0 && r <= 0xFFFF && base <= 0xFFFF) out = uint32_t(base) << 16 | uint32_t(r);
      }
      memcpy(word(j, 1), &out, 4);
    }
  }
}

VX_NS_END
