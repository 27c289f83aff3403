// The paint shop screen: its first frame and layout, the frame's drawing,
// the click dispatcher, the canvas model with commit and undo, the checks of
// the paint descriptor, the canvas texture's draw and the byte swap.
#include "gamea/frontend/vx_paint.h"

#include <cmath>
#include <cstring>

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_os.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/engine/vx_cardraw.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_fatal.h"
#include "gamea/engine/vx_fog.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_perf.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_text.h"
#include "gamea/engine/vx_view.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/race/vx_grid.h"
#include "gamea/race/vx_player.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"
#include "gamea/race/vx_reset.h"

// Runs the paint shop one frame per call: the first call loads the car, checks its paint
// descriptor and builds the layout, and later ones draw the screen and hand the pad to a single
// handler. vx_paint_point_at caches the selected decal's texels, size and screen rectangle, which
// drawing, clicks and colour picking share, so it must follow each change of slot. Tools edit the
// texels in place, and VxPaintDecalCommit has to run before an edit because it fills the one undo
// buffer. Leaving clears the started flag, so the next visit sets everything up again.
HLV_BEGIN

void* D_8028DB78[1];
void* D_8028DB7C[1];
void* D_8028DB84[1];
void* D_8028DB90[1];

namespace {

constexpr bool kUsa = HLV_BY_BUILD(true, false);

u8* span(u32 addr, u64 n) {
  // Tested at 64 bits before the size is narrowed to 32. A length of 0 asks for one byte, so the
  // address of an empty span is still checked.
  if (n > HLV_RDRAM_SIZE) return nullptr;
  return static_cast<u8*>(hlv_rdram_span(addr, u32(n ? n : 1)));
}

// A slot's fields with their spans checked; the reason when one fails.
s32 lookup(u32 desc, s32 slot, vx_decal* out, const char** why) {
  const u8* d = span(desc, VX_DESC_BYTES);
  if (!d) return *why = "paint descriptor outside memory", 0;
  const u32 table = hlv_be32(d + VX_DESC_TABLE);
  // Slots from VX_DECALS upward stand for the body textures, whose entry indices lie in a separate
  // part of the descriptor.
  const u32 index = slot < VX_DECALS ? d[VX_DESC_SLOTS + slot] : d[VX_DESC_BODY + (slot - VX_DECALS)];
  u8* e = span(u32(u64(table) + u64(VX_ENTRY_BYTES) * index), VX_ENTRY_BYTES);
  if (!e) return *why = "decal entry outside memory", 0;
  out->entry = e;
  out->w = hlv_be16(e + 12);
  out->h = hlv_be16(e + 14);
  out->palette = span(hlv_be32(e + 4), VX_DECAL_PALETTE);
  if (!out->palette) return *why = "decal palette outside memory", 0;
  out->texels = nullptr;
  out->mask = nullptr;
  if (slot >= VX_DECALS) return 1;  // a body texture: its palette only
  if (out->w % 16) return *why = "decal width not a multiple of 16", 0;
  // Two texels share a byte, so 64 x 64 takes 32 * 64 = 2048 bytes and just passes. In slots 0 and
  // 1 the same size fails the next test, where the extra row makes it 32 * 65 = 2080.
  if (out->w / 2 * u64(out->h) > VX_DECAL_BYTES) return *why = "decal larger than 2048 bytes", 0;
  const u32 rows = vx_decal_rows(slot, out->h);
  if (u64(out->w) / 2 * rows > VX_DECAL_BYTES) return *why = "decal note part larger than 2048 bytes", 0;
  out->texels = span(hlv_be32(e), u64(out->w) / 2 * rows);
  if (!out->texels) return *why = "decal texels outside memory", 0;
  const u32 masks = hlv_be32(d + VX_DESC_MASKS);
  // A zero table address means no decal has a mask; a zero entry in the table means this one has
  // none. Both are valid and leave the mask null.
  if (!masks) return 1;
  const u8* m = span(masks + 4 * u32(slot), 4);
  if (!m) return *why = "decal mask table outside memory", 0;
  if (const u32 at = hlv_be32(m)) {
    out->mask = span(at, u64((out->w + 7) / 8) * rows);
    if (!out->mask) return *why = "decal mask outside memory", 0;
  }
  return 1;
}

}  // namespace

// Slots 0 and 1 carry one row more than their height, and it counts in the note size and in the
// span checks.
u32 vx_decal_rows(s32 slot, u32 h) { return slot == 0 || slot == 1 ? h + 1 : h; }
u32 vx_decal_note_size(s32 slot, u32 w, u32 h) { return w * vx_decal_rows(slot, h) / 2; }

// The reason for a refusal is dropped here and the output may be partly filled, so use it only
// when the result is non-zero.
s32 vx_decal_get(u32 desc, s32 slot, vx_decal* out) {
  const char* why = nullptr;
  return slot >= 0 && slot < VX_DECALS && lookup(desc, slot, out, &why);
}

u8* vx_decal_body_palette(u32 desc, s32 k) {
  vx_decal b{};
  const char* why = nullptr;
  return k >= 0 && k < 2 && lookup(desc, VX_DECALS + k, &b, &why) ? b.palette : nullptr;
}

// Walks the decals and then the two body textures, stopping at the first bad one. The note must
// hold the sum of the decal sizes plus one palette.
s32 vx_decal_check(u32 desc) {
  const char* why = nullptr;
  u64 total = 0;
  vx_decal d{};
  for (s32 s = 0; s < VX_DECALS + 2 && !why; ++s) {
    if (!lookup(desc, s, &d, &why)) break;
    if (s < VX_DECALS) total += vx_decal_note_size(s, d.w, d.h);
  }
  if (!why && total + VX_DECAL_PALETTE > VX_DECAL_NOTE) why = "decals larger than their note";
  if (!why) return 1;
  VxFatalf("ERROR: %s", why);
  return 0;
}

// A set mask bit keeps what is in texels and a clear one takes it from src; without a mask
// everything is copied. Copying goes by whole bytes, so one clear bit brings over both texels of
// its pair.
void vx_decal_merge(u8* texels, const u8* src, const u8* mask, u32 w, u32 rows) {
  const u32 row = w / 2;
  if (!mask) {
    std::memcpy(texels, src, size_t(row) * rows);
    return;
  }
  const u32 mrow = (w + 7) / 8;
  for (u32 i = 0; i < rows; ++i)
    for (u32 j = 0; j < w; ++j) {
      // Mask bits run from the top down: column 0 is bit 7 of the first byte, column 9 is bit 6 of
      // the second.
      if (mask[i * mrow + j / 8] >> (7 - (j & 7)) & 1) continue;
      const u32 b = i * row + ((j ^ ((i & 1) * 8)) / 2);
      texels[b] = src[b];
    }
}

// ---- the canvas ----

namespace {

u8* canvas() { return static_cast<u8*>(D_8028DB78[0]); }
s32 cw() { return D_8028DB88; }
s32 ch() { return D_8028DB8C; }
// Odd rows are stored with the 4-byte halves of each 8-byte group swapped, hence the 8-texel flip
// of x. In a 32-wide decal, x 3 on row 1 becomes 11, so its byte is 16 + 5 = 21.
u32 texel_byte(s32 w, s32 x, s32 y) { return u32(y) * u32(w / 2) + u32((x ^ ((y & 1) * 8)) / 2); }

bool cursor_on_canvas() { return VxPaintCursorInRect(&D_8028DB94); }
bool click_pressed() { return vx_paint_pad()->pressed & 0x8010; }
s32 cur_x() { return D_8028D110.x; }
s32 cur_y() { return D_8028D110.y; }

// The slot's thumbnail record.
VxImage* thumb(s32 slot) { return &D_8028CBA0[slot < 0 || slot >= VX_DECALS ? 0 : slot]; }

}  // namespace

VxPadState* vx_paint_pad() { return hlv_pad_rec(D_8028DBBC & 3); }

// Returns the bits that were pressed but consumes the whole mask, so a later handler in the same
// frame does not act on the same click.
u32 vx_paint_take(u32 mask) {
  VxPadState* pad = vx_paint_pad();
  const u32 got = pad->pressed & mask;
  if (got) VxPadConsume(pad, mask);
  return got;
}

// The product is formed at 64 bits to avoid overflow. Only the low 32 bits of the clock are used,
// so the time starts again from 0 when they wrap; a zero rate gives 0.
u32 vx_paint_ms() {
  const u64 rate = hlv_clock_rate;
  const u32 count = u32(hlv_clock());
  return rate ? u32(u64(count) * 1000000 / rate / 1000) : 0;
}

s32 VxPaintPeek(const u8* texels, s32 x, s32 y) {
  if (!texels || x < 0 || y < 0 || x >= cw() || y >= ch()) return -1;
  const u8 b = texels[texel_byte(cw(), x, y)];
  // Even columns sit in the high four bits of the byte, odd ones in the low four.
  return x & 1 ? b & 15 : b >> 4;
}

s32 VxPaintGet(s32 x, s32 y) { return VxPaintPeek(canvas(), x, y); }

// A slot that fails its lookup leaves null pointers and a zero-sized canvas, for which VxPaintPeek
// returns -1.
void vx_paint_point_at(s32 slot) {
  vx_decal d{};
  if (!vx_decal_get(D_8028AB08, slot, &d)) {
    D_8028DB78[0] = nullptr;
    D_8028DB7C[0] = nullptr;
    D_8028DB88 = 0;
    D_8028DB8C = 0;
  } else {
    D_8028DB78[0] = d.texels;
    D_8028DB7C[0] = const_cast<u8*>(d.mask);
    D_8028DB88 = u8(d.w);
    D_8028DB8C = u8(d.h);
  }
  const VxPaintRect& p = D_8028D470;
  VxPaintRect& r = D_8028DB94;
  // A texel covers 4 x 4 screen pixels and the canvas is centred in its panel: a 64-wide decal
  // takes 256 pixels, and in a 264-wide panel it starts 4 pixels in.
  r.w = 4 * D_8028DB88;
  r.h = 4 * D_8028DB8C;
  r.x = p.x + ((p.w - r.w) >> 1);
  r.y = p.y + ((p.h - r.h) >> 1);
}

// Takes the undo copy of the canvas as it stands and remembers its slot, so undo reaches the right
// decal even after another has been selected. There is one level: a second commit overwrites the
// first.
void VxPaintDecalCommit() {
  u8* undo = static_cast<u8*>(D_8028DB80[0]);
  if (undo && canvas()) std::memcpy(undo, canvas(), size_t(cw() / 2) * size_t(ch()));
  D_8028DB74 = D_8028DB68;
  if (D_8028DBB4 < 255) D_8028DBB4 = u8(D_8028DBB4 + 1);
  D_8028DBDC = 1;
}

// Writes the undo copy back to the slot it was taken from, using that decal's size and not the
// current canvas's. Clearing the flag makes a second undo do nothing until the next commit.
void VxPaintDecalApply() {
  if (!D_8028DBDC) return;
  const u8* undo = static_cast<const u8*>(D_8028DB80[0]);
  vx_decal d{};
  if (undo && vx_decal_get(D_8028AB08, D_8028DB74, &d)) std::memcpy(d.texels, undo, size_t(u8(d.w) / 2) * u8(d.h));
  if (D_8028DBB4) D_8028DBB4 = u8(D_8028DBB4 - 1);
  D_8028DBDC = 0;
}

void VxPaintPresetApply() {
  const s32 size = D_8028DAC0 < 5 ? D_8028DAC0 : 0;
  std::memcpy(D_8028DAC4, D_8028D4A0 + 4 * size, 16);
  D_8028DB6C = D_8028DB68;
  D_8028DB70 = D_8028DB68;
  D_8028DB74 = D_8028DB68;
}

void VxPaintReset() {
  // Makes the next call of VxPaintShopScreen run first_frame again.
  D_8028DC80 = 0;
  D_8028DB60 = D_8028DB64 = VX_TOOL_BRUSH;
  D_8028DB68 = D_8028DB6C = 2;
  D_8028DB74 = 2;
  D_8028DB58 = 3;
  D_8028DB54 = 0;
  D_8028DAC0 = 2;
  D_8028DBB0 = 0;
  D_8028DBB4 = 0;
  D_8028DBC0 = 0;
  D_8028DBC4 = 0;
  D_8028DBC8 = 1;
  D_8028DBCC = 1;
  D_8028DBD0 = 0;
  D_8028DBD4 = 0;
  D_8028DBD8 = 1;
  D_8028DBDC = 0;
  D_8028DBE0 = 0;
  D_8028DBE4 = 0;
  D_8028DBEC = 0;
  D_8028CF5C = 0;
  D_8028CF8C = 0;
  D_8028D110.x = 244;
  D_8028D110.y = 272;
}

void VxSwapBytes(u8* a, u8* b) {
  const u8 t = *a;
  *a = *b;
  *b = t;
}

void VxTexRectFlipDraw(s32 tw, s32 th, s32 x, s32 y, s32 w, s32 h) {
  // With bit 0 clear the layout coordinates are halved. The size test has to come after this,
  // since a width of 1 becomes 0 and is a divisor below.
  if (!(D_8028A850 & 1)) x >>= 1, y >>= 1, w >>= 1, h >>= 1;
  if (w <= 0 || h <= 0) return;
  VxEmit(0xBA001402u, 0);
  VxEmit(0xBA000C02u, D_8028A898);
  VxEmit(0xBA001301u, 0);
  VxEmit(0xB900031Du, 0x0F0A4000u);
  // The texture starts at its last row and steps backwards, which puts row 0 at the bottom. Steps
  // are in 1/1024 texel: 64 texels over 256 pixels give 256, a quarter texel per pixel.
  VxEmitTexRect(4 * x, 4 * y, 4 * (x + w), 4 * (y + h), 0, th << 5, tw * 1024 / w, -(th * 1024 / h));
  // Sets again the mode cleared before the rectangle, so later drawing does not inherit the
  // cleared one.
  VxEmit(0xBA001301u, 0x00080000u);
}

// ---- the screen ----

namespace {

s32 partner_size_equal(s32 slot) {
  const s32 p = vx_paint_partner(slot);
  vx_decal a{}, b{};
  return p >= 0 && vx_decal_get(D_8028AB08, slot, &a) && vx_decal_get(D_8028AB08, p, &b) && a.w == b.w &&
         a.h == b.h;
}

// Everything hangs from the canvas panel: moving or resizing that rectangle shifts the size box,
// palette boxes and buttons. Hit tests use the same rectangles as the drawing.
void layout() {
  const VxPaintRect& p = D_8028D470;
  const s32 bottom = p.y + p.h;
  D_80369CD8[0] = {p.x, bottom + 6, 32, 94};
  s32 y = bottom + 10;
  for (s32 k = 0; k < 5; ++k) {
    D_8028D4F0[k].x = p.x;
    D_8028D4F0[k].y = y;
    y += D_8028D4F0[k].h;
  }
  D_8028D480.x = p.x + 34;
  D_8028D480.y = bottom + 6;
  D_8028D490.x = p.x + D_8028D480.w + 48;
  D_8028D490.y = bottom + 6;
  for (s32 b = 1; b < VX_TOOLS; ++b) {
    // Buttons stand four to a row, 74 pixels apart and 24 down. Tool 6 gets column 1 of row 1, so
    // its x is p.x + 108.
    const s32 k = (b - 1) % 4, row = (b - 1) / 4;
    VxPaintRect& r = D_80369CD8[b];
    r = {p.x + 34 + 74 * k, bottom + D_8028D480.h + 8 + 24 * row, 72, 22};
    D_8028CE70[b - 1].x = r.x + 4;
    D_8028CE70[b - 1].y = r.y + 4;
  }
  const VxPaintRect& a = D_8028D480;
  const VxPaintRect& c = D_8028D490;
  for (s32 s = 0; s < VX_SWATCHES; ++s) {
    VxPaintSwatch& w = D_80369B98[s];
    if (s < 2) w.x = a.x + 4 + 20 * s, w.y = a.y + 4, w.w = 20, w.h = 14;
    else if (s < 8) w.x = c.x + 4 + 16 * (s - 2), w.y = c.y + 4, w.w = 16, w.h = 14;
    else if (s < 15) w.x = c.x + 100 + 16 * (s - 8), w.y = c.y + 4, w.w = 16, w.h = 14;
    else w.x = c.x + 212, w.y = c.y + 4, w.w = 16, w.h = 14;
  }
}

// Back to the main menu, as the fade-out's end does.
void leave_now() {
  vx_black_frames(2);
  VxPaintReset();
  D_8028DC80 = 0;
  D_802724F0 = 0;
  D_8028C334 = 0;
  D_802A4BE8 = 1;
  VxModeSet(VxFrontReturnToTitle);
}

void unit(f32* v) {
  const f32 n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector is left as it is instead of being divided by its length.
  if (n > 0) v[0] /= n, v[1] /= n, v[2] /= n;
}
void cross(const f32* a, const f32* b, f32* out) {
  // Worked out in a local first, so out may be the same array as a or b.
  const f32 r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  std::memcpy(out, r, sizeof r);
}

// The first frame; 0 when the car's descriptor is refused.
s32 first_frame() {
  D_8028C328 = 0;
  D_8028DBBC = u8(D_80271FA8 & 3);
  D_8028DBE8 = 0;
  D_8028B7F4 = 1;
  const s32 player = D_8028DBBC;
  VxVehicle& car = D_8031B760[player];
  VxCarDefaultColour(&car);
  car.controller = hlv_fnaddr_of(VxCarCamStep);
  // Whichever player is painting, the kind of car comes from the first car record.
  car.kind = D_8031B760[0].kind;
  if (hlv_app) lu_car_rec_begin(player, car.kind, player);
  VxEntLoadRecord(&car, player, car.kind);
  if (hlv_app) lu_car_rec_end(player, car.kind);
  D_8028AB08 = car.model;
  // The descriptor is only known once the car is loaded, and the check comes before any buffer is
  // allocated or decal used. A refusal sends the screen straight to leave_now.
  if (!vx_decal_check(D_8028AB08)) return 0;
  const f32 pose[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(car.mat, pose, sizeof pose);
  VxCamera& cam = car.cams[0];
  const f32 d = car.kind == 10 ? 7.3f : 6.5f;
  cam.pos[0] = d, cam.pos[1] = d, cam.pos[2] = 2;
  // The camera sits at (d, d, 2) and this points it at the origin; car kind 10 is viewed from
  // further back.
  f32 f[3] = {-d, -d, -2};
  unit(f);
  const f32 up[3] = {0, 0, 1};
  std::memcpy(cam.fwd, f, sizeof f);
  cross(up, cam.fwd, cam.side);
  cross(cam.fwd, cam.side, cam.up);
  car.cam = hlv_addr32(&cam);
  // The reset comes before the allocations below so that they start from a cleared arena.
  VxIfaceMemReset();
  if (kUsa) hlv_print("\nAllocating %d bytes (x2) for decal buffers...\n\n", VX_DECAL_BYTES);
  D_8028DB80[0] = hlv_ptr32(VxIfaceMemAlloc(VX_DECAL_BYTES));
  D_8028DB84[0] = hlv_ptr32(VxIfaceMemAlloc(VX_DECAL_BYTES));
  for (u32 i = 0; i < VX_PAINT_IMAGES_A_N; ++i)
    VxAllocPaintShopGfxMem(hlv_ptr32_as<VxImage>(VX_PAINT_IMAGES_A + 48 * i));
  VxAllocPaintShopGfxMem(&D_8028D0B0);
  VxAllocPaintShopGfxMem(&D_8028D0E0);
  for (u32 i = 0; i < VX_PAINT_IMAGES_B_N; ++i)
    VxAllocPaintShopGfxMem(hlv_ptr32_as<VxImage>(VX_PAINT_IMAGES_B + 48 * i));
  VxAllocPaintShopGfxMem(&D_8028CB40);
  VxAllocPaintShopGfxMem(&D_8028CB70);
  layout();
#if HLV_JPN
  VxRomRead(jpn_D_8028F020, VX_PAINT_ICON_PALETTE_ROM, 32);
#endif
  // The slot is kept from earlier, so it is brought into range before it selects a canvas and
  // palette.
  if (D_8028DB68 >= VX_DECALS) D_8028DB68 = 2;
  vx_paint_point_at(D_8028DB68);
  vx_decal cur{};
  vx_decal_get(D_8028AB08, D_8028DB68, &cur);
  D_8028DB90[0] = cur.palette;
  D_8028DBCC = u8(partner_size_equal(D_8028DB68));
  VxPaintPaletteLoad();
  vx_paint_keys_place();
  hlv_dash_slot = 40;
  // Set only after the setup has succeeded; from here on calls go directly to the frame.
  D_8028DC80 = 1;
  D_802724F0 = 0;
  VxFadeTo(1, 0.2f);
  return 1;
}

void frame_begin() {
  VxClockTick();
  VxFadeStep();
  VxFrameBeginLayout1();
  VxMenuCameraSet();
  VxViewportSet(0, 0, D_8028AAB0, D_8028AAB4, 1);
  VxZBufferClear();
  VxScreenClear(0, 0, 0);
}

void draw_image(VxImage* im) { VxImageDrawAt(im, im->x, im->y); }

void draw_icon(VxImage* im) {
#if HLV_JPN
  VxImageDraw(im, jpn_D_8028F020);
#else
  VxImageDraw(im);
#endif
}

void draw_screen() {
  draw_image(&D_8028CB40);
  draw_image(&D_8028CB70);
  VxTextHighlightOff();
  VxTextAlignCentre();
  VxTextSetFont(kUsa ? 34 : 30);
  VxTextPrint("%ryPAINT SHOP", 160, kUsa ? 38 : 37);
  for (s32 s = 0; s < VX_DECALS; ++s) {
    const bool cur = s == D_8028DB68;
    VxImageDrawTinted(thumb(s), 32, cur ? 200 : 16, 255);
  }
  const VxPaintRect& p = D_8028D470;
  VxFillRect(p.x, p.y, p.w, p.h, 0, 0, 0);
  const u8* desc = span(D_8028AB08, VX_DESC_BYTES);
  if (desc && D_8028DB68 < VX_DECALS) {
    if (const void* table = span(hlv_be32(desc + VX_DESC_TABLE), VX_ENTRY_BYTES)) {
      VxTexLoad(desc[VX_DESC_SLOTS + D_8028DB68], table);
      const VxPaintRect& r = D_8028DB94;
      // The rectangle is the one the cursor is tested against, so a click meets the texel shown
      // under it.
      VxTexRectFlipDraw(cw(), ch(), r.x, r.y, r.w, r.h);
    }
  }
  VxPaintPaletteDraw();
  const VxPaintRect& b0 = D_80369CD8[0];
  VxFillRect(b0.x, b0.y, b0.w, b0.h, 0, 0, 0);
  // Painting the fill 2 pixels in on each side leaves the rectangle beneath showing as a border.
  VxFillRect(b0.x + 2, b0.y + 2, b0.w - 4, b0.h - 4, 255, 202, 0);
  draw_image(D_8028CE9C ? &D_8028CDB0 : &D_8028CD80);
  const VxPaintRect& sz = D_8028D4F0[D_8028DAC0 < 5 ? D_8028DAC0 : 0];
  VxFillFrame(sz.x, sz.y, sz.w, sz.h, 1, 0, 0, 0);
  for (s32 b = 1; b < VX_TOOLS; ++b) {
    const VxPaintRect& r = D_80369CD8[b];
    const bool cur = b == D_8028DB60;
    VxFillRect(r.x, r.y, r.w, r.h, cur ? 32 : 0, cur ? 200 : 0, cur ? 255 : 0);
    VxFillRect(r.x + 2, r.y + 2, r.w - 4, r.h - 4, 255, 202, 0);
    draw_icon(&D_8028CE70[b - 1]);
  }
}

// The tool's cursor with its corner at an offset from the cursor point.
void cursor_at(VxImage* im, s32 dx, s32 dy) { VxImageDrawAt(im, cur_x() + dx, cur_y() + dy); }

void draw_cursor_on_canvas() {
  const u8 tool = D_8028DB60;
  // Shows the colour pick cursor for the drawing tools, except while a text is being entered, when
  // the plain cursor stays.
  const bool pick = D_8028DBEC && tool >= VX_TOOL_BRUSH && tool <= VX_TOOL_OVAL &&
                    (tool != VX_TOOL_TEXT || !D_8028DBC4);
  if (pick) return cursor_at(&D_8028D200, 0, -24);
  switch (tool) {
    case VX_TOOL_BRUSH: return cursor_at(&D_8028D140, 1, -24);
    case VX_TOOL_FILL: return cursor_at(&D_8028D170, -6, -23);
    case VX_TOOL_TEXT:
      if (D_8028DBC4) return cursor_at(&D_8028D110, 0, 0);
      return cursor_at(&D_8028D1A0, -(D_8028D1A0.dw / 2), -D_8028D1A0.dh);
    case VX_TOOL_LINE:
    case VX_TOOL_RECT:
    case VX_TOOL_OVAL: return cursor_at(&D_8028D1D0, -8, -8);
    default: return cursor_at(&D_8028D110, 0, 0);
  }
}

// The transfer of tools 9 and 10, then its message until A or B.
void transfer() {
  const s32 item = D_8028DB60;
  // A zero result means the transfer is not finished, so it is called again next frame. A non-zero
  // one stays up as a message until a button is taken, and then the tool used before comes back.
  if (D_802724F0 == 0) {
    u8 finished = 0;
    D_802724F0 = VxDecalPakTransfer(D_8028AB08, D_8028DBBC, item, 0, &finished);
    return;
  }
  VxPakMessage(D_802724F0, item, 0);
  if (vx_paint_pad()->pressed & 0x30) {
    vx_paint_take(0x30);
    D_802724F0 = 0;
    D_8028DB60 = D_8028DB64;
  }
}

void popup() {
  switch (D_8028DB60) {
    case VX_TOOL_BRUSH: return VxPaintBrushSelect();
    case VX_TOOL_TEXT: return VxPaintTextStyleMenu();
    case VX_TOOL_RECT: return VxPaintStyleSelect();
    case VX_TOOL_OVAL: return VxPaintOvalStyleSelect();
    // A tool without a style menu drops the request, or the popup branch would go on taking the
    // frames.
    default: D_8028DBE0 = 0;
  }
}

// The button first cancels a started shape or text, and picks a colour only when there is nothing
// to cancel. Cancelling also turns the car view and palette clicks back on, which text entry had
// turned off.
void colour_pick_or_cancel() {
  VxPadState* pad = vx_paint_pad();
  if (!(pad->pressed & 0x20)) {
    D_8028DBEC = 0;
    return;
  }
  if (D_8028DBC0 || D_8028DBC4) {
    vx_paint_take(0x20);
    D_8028DBC4 = 0;
    D_8028DBC0 = 0;
    D_8028DBE4 = 0;
    D_8028DBD8 = 1;
    D_8028DBC8 = 1;
    vx_paint_text_clear();
  } else if (cursor_on_canvas()) {
    const s32 x = (cur_x() - D_8028DB94.x) >> 2;
    // Canvas rows count up from the bottom edge: a cursor 10 pixels above it is on row 10 >> 2 =
    // 2.
    const s32 y = (D_8028DB94.y + D_8028DB94.h - cur_y()) >> 2;
    const s32 c = VxPaintGet(x, y);
    // A position off the canvas returns -1 and leaves the colour alone.
    if (c >= 0) D_8028DB58 = u8(c);
    D_8028DBEC = 1;
  }
}

}  // namespace

void VxPaintShopScreen() {
  D_802A4BE8 = 0;
  if (!D_8028DC80 && !first_frame()) {
    leave_now();
    return;
  }
  frame_begin();
  draw_screen();
  if (D_8028DBD8) {
    VxFogSetup();
    VxFrameTintSetup();
    VxPaintCarView();
    // The car view changes the camera and viewport, so both are put back before the cursor and
    // menus are drawn.
    VxMenuCameraSet();
    VxViewportSet(0, 0, D_8028AAB0, D_8028AAB4, 1);
  }
  if (hlv_app) lu_paint_pointer();
  const u8 tool = D_8028DB60;
  // One branch runs per frame and the first match wins, so with the cursor on the canvas the tool
  // menus and popups below wait. The tool was read before the handlers ran, so a newly clicked
  // button takes effect here on the next frame.
  if (cursor_on_canvas()) {
    VxPaintClick();
    VxPaintStickMove();
    draw_cursor_on_canvas();
  } else if (tool == VX_TOOL_MIRROR) {
    VxPaintMirrorMenu();
  } else if (tool == VX_TOOL_CLEAR) {
    VxPaintClearMenu();
  } else if (tool == VX_TOOL_LOAD || tool == VX_TOOL_SAVE) {
    transfer();
  } else if (tool == VX_TOOL_EXIT) {
    VxPaintExitPrompt();
  } else if (D_8028DBE0) {
    popup();
  } else if (D_8028DBD4) {
    VxPaintColourMix();
  } else {
    VxPaintClick();
    VxPaintStickMove();
    cursor_at(&D_8028D110, 0, 0);
  }
  VxEmitPipeSync();
  VxFadeBarsDraw();
  if (D_8028AA98 > 1) {
    VxViewportSet(0, 0, D_8028AAB0, D_8028AAB4, 1);
    VxPerfMeterDraw();
  }
  VxFrameEnd();
  colour_pick_or_cancel();
  if (hlv_app) lu_paint_pointer_after();
  // The fade needs more frames after the exit is accepted; the screen keeps drawing until it is
  // done and only then leaves.
  if (D_8028DBE8 && VxFadeOutDone()) leave_now();
}

// ---- the click dispatcher ----

namespace {

// Seeds the anchor point on the first click pass only; later values come from the tools.
bool s_latched = false;

// Thumbnail hit boxes: the image box shrunk by these insets (x, y added;
// w, h taken off).
const s8 kInsets[VX_DECALS][4] = {{5, 2, 10, 4}, {5, 2, 10, 4}, {4, 1, 9, 4}, {4, 1, 9, 4}, {6, 4, 12, 8},
                                   {4, 2, 8, 4},  {2, 2, 6, 4},  {2, 2, 6, 4}, {2, 2, 4, 4}, {4, 2, 8, 4}};

s32 thumb_hit() {
  for (s32 s = 0; s < VX_DECALS; ++s) {
    const VxImage* im = thumb(s);
    // The width can be negative, so its size is taken. Slot 0 loses 5 pixels at each side and 2 at
    // top and bottom.
    const VxPaintRect r = {im->x + kInsets[s][0], im->y + kInsets[s][1], std::abs(im->dw) - kInsets[s][2],
                           im->dh - kInsets[s][3]};
    if (VxPaintCursorInRect(&r)) return s;
  }
  return -1;
}

bool click_thumbs() {
  if (D_8028DBC4 || D_8028DBD0 || !click_pressed()) return false;
  const s32 s = thumb_hit();
  if (s < 0) return false;
  vx_paint_take(0x8010);
  D_8028DB6C = D_8028DB68;
  D_8028DB68 = u8(s);
  // Clicking the selected thumbnail again still uses up the click but neither turns the car nor
  // reloads the canvas.
  if (D_8028DB6C != s) {
    vx_paint_turn_start();
    vx_paint_point_at(s);
    if (kUsa) {
      hlv_print("decal_width = %d\n", D_8028DB88);
      hlv_print("decal_height = %d\n", D_8028DB8C);
    }
  }
  D_8028DBCC = u8(partner_size_equal(s));
  return true;
}

bool click_palette() {
  if (!D_8028DBC8 || !click_pressed()) return false;
  if (!VxPaintCursorInRect(&D_8028D480) && !VxPaintCursorInRect(&D_8028D490)) return false;
  s32 hit = -1;
  for (s32 s = 0; s < VX_SWATCHES && hit < 0; ++s) {
    const VxPaintSwatch& w = D_80369B98[s];
    const VxPaintRect r = {w.x, w.y, w.w, w.h};
    if (VxPaintCursorInRect(&r)) hit = s;
  }
  if (hit < 0) return false;
  vx_paint_take(0x8010);
  const bool same = D_8028DB58 == hit;
  D_8028DB54 = D_8028DB58;
  D_8028DB58 = u8(hit);
  const u32 now = vx_paint_ms();
  // A second click on the same swatch within 349 ms opens the mixer. After a first click at 1000,
  // one at 1300 opens it, while one at 1400 only restarts the timing.
  if (same && now - D_80369B88 <= 349) vx_paint_mixer_open();
  else D_80369B88 = now;
  return true;
}

bool click_buttons() {
  if (D_8028DBC4) return false;
  s32 b = -1;
  for (s32 k = 0; k < VX_TOOLS && b < 0; ++k)
    if (VxPaintCursorInRect(&D_80369CD8[k])) b = k;
  if (b < 0 || !click_pressed()) return false;
  vx_paint_take(0x8010);
  D_8028DBC0 = 0;
  // The size box changes the brush size and returns before the tool is touched, so the current
  // tool stays selected.
  if (b == VX_TOOL_SIZE) {
    for (s32 k = 0; k < 5; ++k)
      if (VxPaintCursorInRect(&D_8028D4F0[k])) {
        D_8028DAC0 = u8(k);
        break;
      }
    return true;
  }
  const bool again = D_8028DB60 == b;
  D_8028DB64 = D_8028DB60;
  D_8028DB60 = u8(b);
  const u32 now = vx_paint_ms();
  switch (b) {
    case VX_TOOL_LOAD:
    case VX_TOOL_SAVE: D_8028DBC0 = 0; break;
    case VX_TOOL_CLEAR: D_8028CFEC = 0; break;
    case VX_TOOL_UNDO:
      VxPaintDecalApply();
      // Undo acts at once and gives the selection back to the tool used before it.
      D_8028DB60 = D_8028DB64;
      break;
    case VX_TOOL_BRUSH:
    case VX_TOOL_TEXT:
    case VX_TOOL_RECT:
    case VX_TOOL_OVAL:
      // A double click on the same tool button opens its style menu. The click time is shared with
      // the palette, but the button must also be the tool already selected.
      if (again && now - D_80369B88 <= 349) {
        D_8028DBC0 = 1;
        D_8028DBE0 = 1;
      } else {
        D_80369B88 = now;
      }
      break;
    case VX_TOOL_MIRROR: D_8028DBC0 = 1; break;
    default: break;
  }
  return true;
}

// Distance from the anchor in whole screen pixels. Offsets of 30 and 40 give 50; shape divides by
// 4 for a radius of 12 texels, while the preview uses the 50 as it is.
s32 dist() {
  const f32 dx = f32(cur_x() - D_80369B80), dy = f32(cur_y() - D_80369B84);
  return s32(std::sqrt(dx * dx + dy * dy));
}

// Goes through three stages: a canvas click stores the anchor, the keyboard runs while D_8028DBE4
// is 0, and then the text follows the cursor until a click stamps it.
void text_tool() {
  if (!D_8028DBC4) {
    if (click_pressed() && cursor_on_canvas()) {
      vx_paint_take(0x8010);
      D_80369B80 = cur_x();
      D_80369B84 = cur_y();
      D_8028DBC4 = 1;
      D_8028DBD8 = 0;
      D_8028DBC8 = 0;
      if (!D_8028DBC0) {
        // The cursor is moved to the middle of key 24 so that typing starts on the keyboard.
        const VxPaintKey& k = D_8028D540[24];
        D_8028D110.x = k.x + D_8028D290.dw / 2;
        D_8028D110.y = k.y + D_8028D290.dh / 2;
        D_8028DBB0 = 0;
      }
    }
    return;
  }
  if (!D_8028DBE4) {
    VxPaintKeyboard();
    return;
  }
  // Placement: the first frame puts the cursor back at the anchor.
  if (D_8028DBE4 == 1) {
    D_8028D110.x = D_80369B80;
    D_8028D110.y = D_80369B84;
    D_8028DBE4 = 2;
  }
  const bool in_palette = VxPaintCursorInRect(&D_8028D480) || VxPaintCursorInRect(&D_8028D490);
  if (!click_pressed()) {
    if (!in_palette) VxPaintTextDraw(cur_x(), cur_y() + 1);
    return;
  }
  vx_paint_take(0x8010);
  // Must come before the stamp, or undo would restore the canvas with the text already on it.
  VxPaintDecalCommit();
  VxPaintTextStamp(cur_x(), cur_y() + 1);
  vx_paint_text_clear();
  D_8028DBC4 = 0;
  D_8028DBE4 = 0;
  D_8028DBC0 = 0;
}

void shape(s32 ax, s32 ay, s32 x, s32 y) {
  const u8 tool = D_8028DB60;
  if (tool == VX_TOOL_LINE) return VxPaintLine(ax, ay, x, y);
  if (tool == VX_TOOL_RECT) {
    switch (D_8028CF5C) {
      case 1: return VxPaintFrameRect(ax, ay, x, y);
      case 2: return VxPaintFillRoundRect(ax, ay, x, y);
      case 3: return VxPaintFrameRoundRect(ax, ay, x, y);
      default: return VxPaintFillRect(ax, ay, x, y);
    }
  }
  switch (D_8028CF8C) {
    case 1: return VxPaintFrameOval(ax, ay, x, y);
    // Disc and circle take the anchor as centre and the distance as radius; the other shapes take
    // the anchor and cursor as opposite corners.
    case 2: return VxPaintDisc(ax, ay, dist() / 4, 1);
    case 3: return VxPaintCircle(ax, ay, dist() / 4);
    default: return VxPaintFillOval(ax, ay, x, y);
  }
}

void preview(s32 ax, s32 ay, s32 x, s32 y) {
  const u8 tool = D_8028DB60;
  if (tool == VX_TOOL_LINE) return VxPaintDashLine(ax, ay, x, y);
  if (tool == VX_TOOL_RECT) return D_8028CF5C < 2 ? VxPaintDashRect(ax, ay, x, y) : VxPaintDashRoundRect(ax, ay, x, y);
  if (D_8028CF8C < 2) return VxPaintDashOval(ax, ay, x, y);
  VxPaintDashCircle(ax, ay, dist());
}

void canvas_tools() {
  const u8 tool = D_8028DB60;
  const s32 x = cur_x(), y = cur_y();
  if (click_pressed() && cursor_on_canvas()) {
    if (tool == VX_TOOL_BRUSH) {
      if (!D_8028DBC0) {
        // Only the first frame of a stroke commits, so undo removes the whole stroke. The click is
        // not taken, which lets the stroke go on next frame; the flag is cleared once the button
        // is up over the canvas.
        VxPaintDecalCommit();
        D_8028DBC0 = 1;
      }
      const s32 w = vx_paint_brush_w();
      if (D_8028DAC0 == 0) VxPaintPlot(vx_paint_tx(x), vx_paint_ty(y), D_8028DB58);
      else if (D_8028CE9C) VxPaintFillRect(x - 2 * w, y - 2 * w, x + 2 * w, y + 2 * w);
      else VxPaintDisc(x, y, w / 2, 1);
      return;
    }
    if (tool == VX_TOOL_FILL) {
      vx_paint_take(0x8010);
      VxPaintDecalCommit();
      VxPaintFloodFill(x, y);
      return;
    }
    if (tool == VX_TOOL_LINE || tool == VX_TOOL_RECT || tool == VX_TOOL_OVAL) {
      vx_paint_take(0x8010);
      // Shapes need two clicks: the first sets the anchor, the second commits and draws. Between
      // them the code at the end shows a dashed preview.
      if (!D_8028DBC0) {
        D_80369B80 = x;
        D_80369B84 = y;
        D_8028DBC0 = 1;
      } else {
        VxPaintDecalCommit();
        shape(D_80369B80, D_80369B84, x, y);
        D_8028DBC0 = 0;
      }
    }
    return;
  }
  if (!D_8028DBC0 || click_pressed() || !cursor_on_canvas()) return;
  if (tool == VX_TOOL_BRUSH) D_8028DBC0 = 0;
  else if (tool == VX_TOOL_LINE || tool == VX_TOOL_RECT || tool == VX_TOOL_OVAL) preview(D_80369B80, D_80369B84, x, y);
}

}  // namespace

void VxPaintClick() {
  if (D_8028DBE8) return;
  if (!s_latched) {
    s_latched = true;
    D_80369B80 = cur_x();
    D_80369B84 = cur_y();
  }
  // The handlers run in this order and the first to use the click ends the pass, so a click on a
  // thumbnail, swatch or button does not reach the canvas tools.
  if (click_thumbs()) return;
  if (click_palette()) return;
  if (click_buttons()) return;
  if (D_8028DB60 == VX_TOOL_TEXT) text_tool();
  else canvas_tools();
}

HLV_END
