// The tachometer: the dial face and the gear's overlay read from the car
// kind's dial block, then a needle or a lit palette bar for the engine speed.
#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_fog.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_hud.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"

#include <cmath>
#include <cstring>

// Draws one view's tachometer from the car kind's record and its dial block in the cartridge. The
// face and palette are read again only when the cached key changes, the overlay also when its
// frame does. The palette load is emitted first, then the face and overlay; the engine speed
// follows as a needle of four vertices or as edits to the last palette entries.
HLV_BEGIN

namespace {

f32 kind_f32(const u8* k, u32 off) {
  f32 v;
  std::memcpy(&v, k + off, 4);
  return v;
}

// A picture's texels from the cartridge into the buffer its record names;
// 0 when the record names no buffer of that size in the image.
s32 read_pixels(VxRomImage* img, u32 rom, u32 n) {
  u8* px = n ? static_cast<u8*>(hlv_record_span(img, img->file.addr, n)) : nullptr;
  if (!px) return 0;
  VxRomRead(px, rom, n);
  return 1;
}

void put_vertex(u8* p, f32 x, f32 y) {
  const s16 vx = s16(VxFloatToInt(x)), vy = s16(VxFloatToInt(y));
  std::memset(p, 0, 16);
  // Coordinates are stored high byte first, as the console reads them: 300 becomes 01 2C.
  p[0] = u8(u16(vx) >> 8), p[1] = u8(vx);
  p[2] = u8(u16(vy) >> 8), p[3] = u8(vy);
  p[12] = 0x00, p[13] = 0xFF, p[14] = 0x00, p[15] = 0xFF;
}

}  // namespace

void VxHudDialDraw() {
  auto* c = static_cast<VxVehicle*>(D_8028AAF0[0]);
  if (!c || c->kind < 0 || c->kind >= s32(VX_KINDS)) return;
  const u8* k = static_cast<const u8*>(hlv_rdram_span(VX_KIND_TABLE + VX_KIND_REC * u32(c->kind), VX_KIND_REC));
  if (!k) return;
  const s32 v = D_8028AAEC == 1 ? 1 : 0;
  const bool one = D_8028AB0C != 2;
  VxRomImage* face = &D_8028C7A8[v];
  VxRomImage* over = &D_8028C7D0[v];
  u8* pal = hlv_rdram + ((D_80361530 + VX_DIAL_PALETTE * u32(v)) & 0x7FFFFF);
  u32 dial;
  std::memcpy(&dial, k + VX_KIND_DIAL, 4);
  const u32 night = D_8028AA80 ? 1 : 0;

  // Frame 0 is reverse, chosen by a negative demand; otherwise gear 0 takes frame 1 and gear 6 the
  // last, 7.
  const s32 f = c->drive_demand >= 0.0f ? c->gear + 1 : 0;
  // Kind and night flag both select data in the block, so either one changing forces a reload:
  // kind 3 with the flag at 1 gives 259.
  const s32 key = c->kind | s32(D_8028AA80 << 8);
  const bool changed = key != D_8028C790[v];
  if (changed) {
    face->width = k[VX_KIND_FACE_W], face->height = k[VX_KIND_FACE_W + 1];
    face->format = 2, face->size = 1;
    read_pixels(face, dial + VX_DIAL_FACE, u32(face->width) * face->height);
    VxRomRead(pal, dial + VX_DIAL_PALETTE * night, VX_DIAL_PALETTE);
    over->width = k[VX_KIND_FACE_W + 4], over->height = k[VX_KIND_FACE_W + 5];
    over->format = 2, over->size = 1;
    D_8028C790[v] = key;
  }
  const u32 fsz = u32(face->width) * face->height, osz = u32(over->width) * over->height;
  // A gear past the block's frames keeps no overlay.
  const bool frame_ok = f >= 0 && f < s32(VX_DIAL_FRAMES);
  if (!frame_ok) {
    D_8028C798[v] = -1;
  } else if (changed || D_8028C798[v] != f) {
    // Frames lie back to back after the face: with a 4096-byte face and 256-byte overlays, frame 2
    // starts at 1024 + 4096 + 512 = 5632. A failed read stores -1, so the next call tries again.
    D_8028C798[v] = read_pixels(over, dial + VX_DIAL_FACE + fsz + u32(f) * osz, osz) ? f : -1;
  }

  VxEmitPipeSync();
  VxEmit(0xFD100000u, D_80361530 + VX_DIAL_PALETTE * u32(v));
  VxEmit(0xE8000000u, 0);
  VxEmit(0xF5000100u, 0x07000000u);
  VxEmit(0xE6000000u, 0);
  VxEmit(0xF0000000u, 0x073FC000u);
  VxEmitPipeSync();

  const s32* r = D_8031B2C8 + 5 * v;
  s32 x = 296 - face->width, y = r[1] + r[3] - face->height - 4;
  const s32 ox = s8(k[VX_KIND_FACE_W + 2]), oy = s8(k[VX_KIND_FACE_W + 3]);
  s32 hx = k[VX_KIND_NEEDLE + 1], hy = k[VX_KIND_NEEDLE + 2];
  f32 R = 20.0f, rr = 7.0f;
  const bool overlay = D_8028C798[v] == f;
  if (one) {
    VxRomImageDraw(face, x, y, face->width, face->height, 0, 0, 0, 255, 255, 255, 255, 255, 0);
    if (overlay)
      VxRomImageDraw(over, x + ox, y + oy, over->width, over->height, 0, 0, 0, 255, 255, 255, 255, 255, 0);
  } else {
    // Three-quarter size, moved so that the right edge stays: a 64-wide face goes from x 232 to
    // 248 and, now 48 wide, still ends at 296.
    x += face->width / 4, y += face->height / 4;
    VxRomImageDraw(face, x, y, 3 * face->width / 4, 3 * face->height / 4, 0, 0, 0, 255, 255, 255, 255, 255, 0);
    if (overlay)
      VxRomImageDraw(over, x + 3 * ox / 4, y + 3 * oy / 4, 3 * over->width / 4, 3 * over->height / 4, 0, 0, 0, 255,
                     255, 255, 255, 255, 0);
    hx = 3 * hx / 4, hy = 3 * hy / 4, R = 15.0f, rr = 5.0f;
  }

  // Adds a flutter of 0 to 127 rpm; with D_8026FF10 set it is a fixed 64 and no random number is
  // drawn.
  const f32 rpm = c->rpm + f32(D_8026FF10 ? 64 : s32(VxRandStep() & 0x7F));
  const u32 style = k[VX_KIND_NEEDLE];
  if (style == 0) {
    const f32 a8000 = kind_f32(k, VX_KIND_ANGLE8000), a0 = kind_f32(k, VX_KIND_ANGLE8000 + 4);
    // Held at a0 from zero down but not limited above 8,000: with a0 = 4 and a8000 = 0, 2,000 rpm
    // gives 3.
    const f32 a = rpm <= 0.0f ? a0 : a0 + rpm * (a8000 - a0) / 8000.0f;
    const f32 cx = f32(x + hx), cy = f32(240 - hy - y);
    // Odd and even frames use separate vertices, so this write leaves the previous frame's alone.
    const u32 at = D_80361B30 + 64 * u32(v) + 128 * u32(D_8028A85C & 1);
    u8* vt = hlv_rdram + (at & 0x7FFFFF);
    const f32 rad[4] = {R, R, rr, rr}, ang[4] = {a - 0.05f, a + 0.05f, a + 0.3f, a - 0.3f};
    for (s32 i = 0; i < 4; ++i) put_vertex(vt + 16 * i, cx + rad[i] * cosf(ang[i]), cy + rad[i] * sinf(ang[i]));
    VxEmitPipeSync();
    VxEmit(0xBA001402u, 0);
    VxEmit(0xBB000000u, 0);
    VxEmit(0xFCFFFFFFu, 0xFFFE793Cu);
    VxEmit(0xB900031Du, 0x00504240u);
    VxEmit(0x0400103Fu, at);
    VxEmit(0xB1000204u, 0x00000406u);
    VxEmitPipeSync();
  } else if (style == 1 || style == 2) {
    const u32 n = k[VX_KIND_NEEDLE + 1];
    // The bar is the palette's last n entries. The read starts on a multiple of four entries (8
    // bytes): n = 30 gives first 226, from 224.
    const u32 first = 256 - n, from = first & ~3u;
    u8* work = hlv_rdram + (D_80361930 & 0x7FFFFF);
    VxRomRead(work + 2 * from, dial + VX_DIAL_PALETTE * night + 2 * from, 2 * (256 - from));
    // With n = 30, 4,000 rpm gives 15.5 - 0.5 = 15 lit entries; the clamps cover idle and
    // overspeed.
    s32 lit = VxFloatToInt(rpm / 8000.0f * f32(n + 1) - 0.5f);
    if (lit < 0) lit = 0;
    if (lit > s32(n)) lit = s32(n);
    std::memcpy(pal + 2 * first, work + 2 * first, 2 * u32(lit));
    // Clearing the lowest bit of an RGBA5551 entry makes it transparent, which hides the unlit
    // part; the copy above restores entries that light up again.
    if (style == 2)
      for (u32 e = first + u32(lit); e < 256; ++e) pal[2 * e] = work[2 * e], pal[2 * e + 1] = work[2 * e + 1] & 0xFE;
  }
}

HLV_END
