// Track loading: the packed track file into its fixed buffer, the two extra
// blocks, the instances' inverse scales and the scene-node passes.
#include <bit>

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/engine/vx_fatal.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_model.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_track.h"

// Loads one track into its fixed buffer and prepares it for drawing. VxTrackLoad looks up the
// table entry, unpacks the file, fills the two extra blocks, records the ROM offsets and then
// checks the header. Only a header that passes reaches instance_pass, which edits the instances in
// place, and after it the scene pass.
HLV_BEGIN

namespace {

f32 be_f32(const u8* p) { return std::bit_cast<f32>(hlv_be32(p)); }

const u8* info(s32 track) {
  if (track < 0 || track >= D_8028AE04 || track >= s32(VX_TRACK_INFO_MAX)) return nullptr;
  return D_80270854 + VX_TRACK_INFO * u32(track);
}
u32 info_word(const u8* e, u32 off) { return *reinterpret_cast<const u32*>(e + off); }

// An extra block: the 32-byte head, then the packed body when it fits.
void extra_block(u32 rom, u8* head, u8* body) {
  // The head is read even when the body is then refused, and the return below ends only this
  // block, not VxTrackLoad.
  VxRomRead(head, rom, 32);
  const u32 size = VxRomReadSize(rom + 32);
  if (size > VX_TRACK_EXTRA) {
    VxFatalf("Track block too big (%d vs. %d)", s32(size), s32(VX_TRACK_EXTRA));
    return;
  }
  VxRomUnpack(body, rom + 32, nullptr);
}

// The caller caps the count at 2,048 first, so the table spans at most 172,032 bytes and the
// product can't overflow.
void instance_pass(u8* hdr) {
  const u32 count = hlv_be32(hdr + VX_TRACK_INST_COUNT);
  u8* inst = static_cast<u8*>(hlv_rdram_span(hlv_be32(hdr + VX_TRACK_INST_TABLE), VX_TRACK_INST * count));
  if (!inst) {
    if (count) VxFatalf("ERROR: instance table (%d) outside memory", s32(count));
    return;
  }
  s32 scalars = 0;
  for (u32 i = 0; i < count; ++i, inst += VX_TRACK_INST) {
    f32 m[16];
    for (u32 k = 0; k < 16; ++k) m[k] = be_f32(inst + 4 * k);
    const f32 x[3] = {1, 0, 0};
    f32 r[3];
    VxMat4RotateDir(r, x, m);
    const f32 L = VxVec3Length(r);
    if (L == 0) continue;
    const f32 s = 1 / L;
    hlv_put_be32(inst + 64, std::bit_cast<u32>(s));
    // The exact test picks out unrotated uniform scales: a diagonal of 2, 2, 2 gives L = 2 and s =
    // 0.5, so all three products are 1.
    if (s * m[0] == 1 && s * m[5] == 1 && s * m[10] == 1) {
      inst[76] |= 0x20;
      ++scalars;
    }
  }
  hlv_log("Scalars: %d/%d\n", scalars, s32(count));
}

}  // namespace

s32 VxTrackIsPresent(s32 track) {
  const u8* e = info(track);
  return e && info_word(e, VX_TI_PRESENT) != 0;
}

void VxTrackLoad(s32 track) {
  const u8* e = info(track);
  if (!e) return;
  const u32 rom = info_word(e, VX_TI_ROM);
  const u32 size = VxRomReadSize(rom);
  if (size > VX_TRACK_MAX) {
    VxFatalf("Track %d too big (%d vs. %d)", track, s32(size), s32(VX_TRACK_MAX));
    return;
  }
  hlv_log("Loading track %d (%d / %d)\n", track, s32(size), s32(VX_TRACK_MAX));
  u8* hdr = hlv_ptr32_as<u8>(VX_TRACK_HDR);
  // The size limit is tested before this because unpacking writes straight into the buffer. Damage
  // shows only afterwards, when the previous contents are already overwritten.
  if (VxRomUnpack(hdr, rom, nullptr) != size || size < VX_TRACK_HEADER) {
    VxFatalf("Track %d damaged", track);
    return;
  }
  hlv_log("hmm = %04x %04x\n", hlv_be16(hlv_ptr32_as<u8>(0x80029560)), hlv_be16(hlv_ptr32_as<u8>(0x80029568)));
  extra_block(info_word(e, VX_TI_BLOCK1), D_80373EB0, D_803736B0);
  extra_block(info_word(e, VX_TI_BLOCK2), D_803746D0, D_80373ED0);
  D_8028A87C = rom;
  D_8028A880 = rom + VxRomReadWord(rom);
  D_8028AA7C = D_8028AA88 = -1;
  const u32 count = hlv_be32(hdr + VX_TRACK_INST_COUNT), hsize = hlv_be32(hdr + VX_TRACK_HDR_SIZE);
  if (count > VX_TRACK_INST_MAX) {
    VxFatalf("ERROR: instances (%d) > MAX_INSTANCES (%d)", s32(count), s32(VX_TRACK_INST_MAX));
    return;
  }
  if (hsize != VX_TRACK_HEADER) {
    VxFatalf("ERROR: Track header size mismatch! (%d!=%d)", s32(hsize), s32(VX_TRACK_HEADER));
    return;
  }
  instance_pass(hdr);
  VxScenePassRun();
}

HLV_END
