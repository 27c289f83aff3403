// Race display helpers.
#include "gamea/engine/vx_hud.h"

#include "gamea/console/hlv_addr.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_fog.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_track.h"
#include "gamea/race/vx_records.h"

// Draws the race display of one view from the current car's record and keeps some of the state
// behind it. VxHudDraw sets the scissor and calls the dial, times, lap and message drawing in
// turn; they read the car from D_8028AAF0 and the view number from D_8028AAEC, so both must be set
// first. Positions come from the rectangles that VxFrameBegin writes. VxWrongWayCheck only sets a
// message in the car, which a later draw prints. The scrolling cues are placed once by
// VxRaceCueLayout, then moved and drawn by separate calls.
HLV_BEGIN

void VxRaceSetKind(s32 kind) {
  // Clearing all three first leaves at most one of them on. A kind outside 0 to 4 ends with them
  // off and D_8028AA78 unchanged.
  D_8028AA80 = D_8028AA84 = D_8028AA8C = 0;
  if (kind == 0) D_8028AA78 = 0;
  if (kind >= 1 && kind <= 4) D_8028AA78 = 1;
  if (kind == 2) D_8028AA8C = 1;
  if (kind == 3) D_8028AA84 = 1;
  if (kind == 4) D_8028AA80 = 1;
  VxRaceFlagsApply();
}

// Answers more than its name says: it is also true for kinds 2 to 4 and for a track whose
// VX_TRACK_SKY word is 0. The layout in D_8028AB0C is not consulted.
s32 VxRaceSplitScreen() {
  const u8* hdr = static_cast<const u8*>(hlv_rdram_span(VX_TRACK_HDR, VX_TRACK_HDR_BYTES));
  return D_8028AA80 || D_8028AA84 || D_8028AA8C || hlv_be32(hdr + VX_TRACK_SKY) == 0 || D_8026FF08 == 2;
}

HLV_END

// ---- race HUD -------------------------------------------------------------------

#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_sdk.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_model.h"
#include "gamea/engine/vx_particle.h"
#include "gamea/engine/vx_perf.h"
#include "gamea/engine/vx_text.h"
#include "gamea/engine/vx_view.h"
#include "gamea/race/vx_race.h"

#include <cstring>

HLV_BEGIN

namespace {

struct view_rect {
  s32 x, y, w, h;
};
// Any view number but 1 reads the first rectangle.
view_rect view(s32 v) {
  const s32* r = D_8031B2C8 + 5 * (v == 1 ? 1 : 0);
  return {r[0], r[1], r[2], r[3]};
}
bool one_view() { return D_8028AB0C != 2; }
VxVehicle* current_car() { return static_cast<VxVehicle*>(D_8028AAF0[0]); }
// The active camera is stored as a console address, so the car's third camera is converted before
// comparing.
bool bumper(const VxVehicle* c) { return c->cam == hlv_addr32(&c->cams[2]); }
bool finished(const VxVehicle* c) { return c->laps >= D_8028B304; }

}  // namespace

void VxHudTimeText(char* out, const char* prefix, f32 seconds) {
  // Works in whole hundredths: 83.25 s becomes 8325, then 1 minute, 83 - 60 = 23 seconds and 25,
  // printed as 1'23"25.
  const s32 h = VxFloatToInt(seconds * 100.0f);
  const s32 min = h / 6000;
  hlv_sprintf(out, "%s%d'%02d\"%02d", prefix, min, h / 100 - 60 * min, h % 100);
}

// Never returns null: an address outside console memory, or a text with no end within VX_TEXT_MAX
// bytes or before memory ends, gives an empty string.
const char* VxTextAt(u32 addr) {
  const u8* p = static_cast<const u8*>(hlv_rdram_span(addr, 1));
  if (!p) return "";
  const u8* end = hlv_rdram + HLV_RDRAM_SIZE;
  for (u32 i = 0; i < VX_TEXT_MAX && p + i < end; ++i)
    if (p[i] == 0) return reinterpret_cast<const char*>(p);
  return "";
}

void VxHudTimeDraw(const char* label, const char* prefix, s32 x, s32 y, f32 seconds) {
  char buf[96];
  VxTextPrint(label, x, y);
  VxHudTimeText(buf, prefix, seconds);
  VxTextPrint(buf, x, y + 15);
}

void VxHudTimesDraw() {
  VxVehicle* c = current_car();
  if (!c) return;
  const view_rect r = view(D_8028AAEC);
  VxTextAlignRight();
  VxTextSetFont(15);
  const s32 mode = D_8026FF18;
  // A split view has room for one time only, so the lower one moves up to the place of the total.
  const s32 low = r.y + (one_view() ? 50 : 20);
  const char* top = nullptr;
  f32 top_t = 0.0f;
  const char* label = nullptr;
  f32 t = 0.0f;
  switch (mode) {
    case 0:
    case 2:
      top = "%15TOTAL TIME", top_t = c->race_time;
      if (c->laps < D_8028B304) label = "%15LAP TIME", t = c->lap_time;
      else label = "%15BEST LAP", t = c->best_lap;
      break;
    case 1:
      top = "%15TOTAL TIME", top_t = c->race_time;
      if (finished(c)) label = "%15BEST LAP", t = c->best_lap;
      else if (D_8026FF08 == 1) label = "%15TIME LEFT", t = c->time_left;
      else label = "%15LAP TIME", t = c->lap_time;
      break;
    case 3:
      top = "%15BEST LAP", top_t = c->best_lap;
      label = "%15LAP TIME", t = c->lap_time;
      break;
    // Other modes draw no times, though alignment and font have already been changed.
    default:
      return;
  }
  if (one_view()) VxHudTimeDraw(top, "", 296, r.y + 20, top_t);
  VxHudTimeDraw(label, "", 296, low, t);
}

void VxHudLapDraw() {
  VxVehicle* c = current_car();
  if (!c || D_8026FF18 == 3) return;
  const view_rect r = view(D_8028AAEC);
  // The left edge is taken from the first view for both views; only the vertical place follows the
  // current one.
  const s32 X = view(0).x, Y = r.y, Hh = r.h;
  char buf[96];
  if (!bumper(c)) {
    VxTextAlignLeft();
    VxTextSetFont(15);
    if (c->laps < D_8028B304) {
      // laps counts finished laps, so a car with 0 of 3 done reads 1/3.
      hlv_sprintf(buf, "%%y1%s%d/%d", VxTextAt(one_view() ? D_802AA0FC : D_802AA0F8), c->laps + 1, D_8028B304);
      VxTextPrint(buf, X + 16, Y + 20);
    } else if (one_view()) {
      VxTextPrint("FINISHED", X + 16, Y + 20);
    }
  }
  VxTextAltBlendOn();
  VxTextSetColours(255, 240, 125, 255, 120, 0);
  VxTextAlignLeft();
  // The place format is the data's own: only its first %d is filled.
  const char* fmt = VxTextAt(D_802AA110);
  const char* pct = strchr(fmt, '%');
  // Any conversion besides a single %d would make hlv_sprintf read arguments that are not passed,
  // so such a format is replaced. One without a percent sign is kept and prints as fixed text.
  if (pct && (pct[1] != 'd' || strchr(pct + 1, '%'))) fmt = "%d";
  hlv_sprintf(buf, fmt, c->place + 1);
  static const s32 kAdjust[3] = {-3, 1, 0};
  // The range check guards both tables; places from the fourth on share one suffix and a nudge of
  // 1.
  const bool top3 = c->place >= 0 && c->place < 3;
  const s32 adj = top3 ? kAdjust[c->place] : 1;
  const char* suffix = VxTextAt(top3 ? D_802AA114[c->place] : D_802AA120);
  if (one_view()) {
    VxTextSetFont(40);
    VxTextPrint(buf, X + 13, Y + Hh - 13);
    const s32 w = VxTextWidth(buf, 40);
    VxTextSetFont(20);
    VxTextPrint(suffix, X + adj + w + 17 + 13, Y + Hh - 27);
  } else {
    VxTextSetFont(26);
    VxTextPrint(buf, X + 14, Y + Hh - 12);
    const s32 w = VxTextWidth(buf, 26);
    VxTextSetFont(13);
    // The nudge shrinks with the font, in whole numbers: -3 becomes -2, and 1 becomes 0.
    VxTextPrint(suffix, X + (2 * adj) / 3 + w + 17 + 14, Y + Hh - 22);
  }
  VxTextAltBlendOff();
}

// Prints the car's pending message, not its place, which VxHudLapDraw draws. msg1 hides msg2 while
// it is set.
void VxHudPositionDraw() {
  VxVehicle* c = current_car();
  if (!c || D_8026FF10) return;
  const view_rect r = view(D_8028AAEC);
  VxTextAlignCentre();
  const s32 x = r.x + r.w / 2;
  if (c->msg1) {
    VxTextSetFont(one_view() ? 30 : 20);
    VxTextPrint(VxTextAt(c->msg1), x, r.y + r.h / 3 + (one_view() ? 7 : 5));
  } else if (c->msg2) {
    VxTextSetFont(one_view() ? 20 : 15);
    VxTextPrint(VxTextAt(c->msg2), x, r.y + r.h / 3 + (one_view() ? 5 : 3));
  }
}

void VxHudDraw() {
  VxVehicle* c = current_car();
  if (!c) return;
  const view_rect r = view(D_8028AAEC);
  const f32 v = c->hud_speed > 0.0f ? c->hud_speed : 0.0f;
  // Uses a fixed width instead of r.w: on a 320 wide screen a split rectangle ends at x 232, which
  // would cut off the times and speed that are right-aligned at 296.
  VxScissorSet(8, r.y, 312, r.h);
  const bool bump = bumper(c);
  // The bumper camera hides the dial and the times but keeps place, messages and speed.
  if (!bump) {
    VxHudDialDraw();
    VxHudTimesDraw();
  }
  VxHudLapDraw();
  VxHudPositionDraw();
  const bool miles = D_802723D8 != 0;
  // The speed is held in km/h: 160.9344 prints as 100 in miles.
  hlv_sprintf(D_80361C30, "%%yw%.0f", double(miles ? v / 1.609344f : v));
  VxTextAlignRight();
  s32 y = r.y + r.h - 4;
  const s32 H = D_8028C7A8[D_8028AAEC == 1 ? 1 : 0].height;
  if (!one_view()) {
    // Lifts the number by three quarters of the record's height and one more: a height of 40 moves
    // it up 31.
    if (!bump) y = y - (3 * H / 4) - 1;
    VxTextSetFont(15);
    VxTextPrint(D_80361C30, 296, y);
    return;
  }
  s32 x0 = 296;
  if (!bump) x0 = 266, y -= H;
#if HLV_JPN
  VxTextSetFont(20);
  VxTextPrint(D_80361C30, x0 - (miles ? 20 : 11), y - 3);
  if (!bump) {
    VxTextSetFont(15);
    VxTextAlignLeft();
    VxTextPrint(miles ? "%wwMile/h" : "%wwKm/h", x0 - (miles ? 20 : 11), y - 3);
  }
#else
  VxTextSetFont(20);
  VxTextPrint(D_80361C30, miles ? x0 : x0 - 3, y - 3);
  if (!bump) {
    VxTextSetFont(15);
    // The number ends and the unit begins at the same x, so the two meet whatever the number of
    // digits.
    VxTextAlignLeft();
    VxTextPrint(miles ? "%wwmph" : "%wwkph", miles ? x0 : x0 - 3, y - 3);
  }
#endif
}

void VxWrongWayCheck(VxVehicle* c) {
  const u8* root = static_cast<const u8*>(hlv_rdram_span(VX_TRACK_HDR + VX_TRACK_ROOT, 4));
  if (!c || !root || hlv_be32(root) == 0 || finished(c)) return;
  const f32* f = c->mat;
  // Compares the track's direction with the first three values of the car's matrix; a negative
  // product means they point apart by more than a right angle.
  const f32 d = c->track_dir[0] * f[0] + c->track_dir[1] * f[1] + c->track_dir[2] * f[2];
  if (!(d < 0.0f)) {
    c->wrong_way = 0;
  } else {
    ++c->wrong_way;
  }
  const u32 text = D_8028B308;
  // The message blinks in steps of 16 calls: the count passes 32 with bit 16 clear, so it first
  // shows at 48 to 63, is off at 64 to 79 and returns at 80.
  if (c->wrong_way >= 32 && (c->wrong_way & 16)) {
    // Another message already showing is left alone, and the removal below likewise touches only
    // this text.
    if (c->msg1 == 0) {
      c->msg1 = text;
      c->msg1_time = 0.25f;
      c->msg2 = 0;
    }
  } else if (c->msg1 == text) {
    c->msg1 = c->msg2 = 0;
  }
}

// A cue is four words: y, font size, gap to the next and text address, where address 0 ends the
// list. Stacking starts at 240: size 20 with gap 10 puts the first cue at 255 and starts the next
// from 270.
void VxRaceCueLayout() {
  s32 a = 240;
  for (u32 i = 0; i < VX_CUES_MAX; ++i) {
    s32* cue = static_cast<s32*>(hlv_rdram_span(D_80270194 + 16 * i, 16));
    if (!cue || cue[3] == 0) return;
    cue[0] = a + 3 * cue[1] / 4;
    a = a + cue[1] + cue[2];
  }
}

// Moves the laid-out cues up one line per call; only a new VxRaceCueLayout brings them back down.
void VxRaceCueRewind() {
  for (u32 i = 0; i < VX_CUES_MAX; ++i) {
    s32* cue = static_cast<s32*>(hlv_rdram_span(D_80270194 + 16 * i, 16));
    if (!cue || cue[3] == 0) return;
    --cue[0];
  }
}

void VxRaceCueDraw() {
  const view_rect r = view(0);
  VxScissorSet(r.x, r.y, r.w, r.h);
  VxTextAlignCentre();
  VxTextSetColours(255, 255, 255, 255, 255, 255);
  for (u32 i = 0; i < VX_CUES_MAX; ++i) {
    const s32* cue = static_cast<const s32*>(hlv_rdram_span(D_80270194 + 16 * i, 16));
    if (!cue || cue[3] == 0) return;
    // Skips instead of stopping, because cues that have left at the top come before the visible
    // ones in the list.
    if (cue[0] < -79 || cue[0] > 279) continue;
    VxTextSetFont(cue[1]);
    VxTextPrint(VxTextAt(u32(cue[3])), 160, cue[0]);
  }
}

// Draws nothing directly: it advances the scene animation and the skid marks, unless D_8026FF10 is
// set.
void VxRaceDrawLayers() {
  if (D_8026FF10) return;
  VxPerfMark(0, 128, 128, 240, 255);
  VxSceneAnimate();
  VxPerfMark(0, 0, 0, 192, 255);
  VxSkidAge();
  VxPerfMark(0, 0, 130, 0, 255);
}

void VxStub8023870C() {}

namespace {

// A 4-bit intensity image drawn upside down into (x, y)-(x + |w|, y + h),
// tinted by the primitive colour: with rgb null (255, 88, 88) over a black
// environment, else the caller's colour in its own render mode.
void flip4b(u32 image, s32 width, s32 height, s32 x, s32 y, s32 w, s32 h, const s32* rgb) {
  if (width <= 0 || height <= 0 || width > 1024 || height > 1024) return;  // past any tile
  s32 scale = 0, bw = 0, bh = 0;
  VxTexSizeBits(width, &scale, &bw);
  VxTexSizeBits(height, &scale, &bh);
  const u32 masks = u32(bh) << 14 | u32(bw) << 4;
  // The 4-bit image is loaded as 16-bit units, four texels each, with rows counted in 64-bit
  // words. A 64 x 32 image gives 512 units, 4 words per row and a row step of 2048 / 4 = 512; rows
  // narrower than 16 texels use 2048.
  const s32 texels = (width * height + 3) / 4, row_words = width / 16;
  const u32 lrs = u32((texels < 2048 ? texels : 2048) - 1);
  const u32 dxt = row_words >= 1 ? u32(2048 + row_words - 1) / u32(row_words) : 2048u;
  const u32 line = u32((width / 2 + 7) / 8);
  VxEmitPipeSync();
  VxEmit(0xBA001402u, 0);
  VxEmit(0xBB000001u, u32(scale) << 16 | u32(scale));
  VxEmit(0xBA000C02u, D_8028A898);
  VxEmit(0xFCFFFFFFu, 0xFFFDF2F9u);
  VxEmit(0xB900031Du, rgb ? 0x0F0A4000u : 0x00504240u);
  VxEmit(0xFD100000u, image);
  VxEmit(0xF5100000u, 0x07000000u | masks);
  VxEmit(0xE6000000u, 0);
  VxEmit(0xF3000000u, 0x07000000u | lrs << 12 | (dxt & 0xFFF));
  VxEmitPipeSync();
  VxEmit(0xF5800000u | (line & 0x1FF) << 9, masks);
  VxEmit(0xF2000000u, (u32(width - 1) * 4 & 0xFFF) << 12 | (u32(height - 1) * 4 & 0xFFF));
  VxEmit(0xBA001301u, 0);
  if (rgb) {
    VxEmit(0xFA00FFFFu, u32(rgb[0] & 0xFF) << 24 | u32(rgb[1] & 0xFF) << 16 | u32(rgb[2] & 0xFF) << 8 | 0xFF);
  } else {
    VxEmit(0xFA00FFFFu, 0xFF5858FFu);
    VxEmit(0xFB000000u, 0x000000FFu);
  }
  s32 aw = w < 0 ? -w : w;
  if (D_8028A850 & 1) x *= 2, y *= 2, aw *= 2, h *= 2;
  // Steps are in 1/1024 texel. The draw starts at the last row and steps backwards, which turns
  // the image over: height 32 on 32 pixels starts at 31 * 32 = 992 and steps by -992. A zero size
  // gives step 0 instead of a division by zero.
  const s32 dsdx = aw ? ((width - 1) << 10) / aw : 0, dtdy = h ? -(((height - 1) << 10) / h) : 0;
  VxEmitTexRect(x * 4, y * 4, (x + aw) * 4, (y + h) * 4, 0, (height - 1) * 32, dsdx, dtdy);
  VxEmitPipeSync();
  // Puts back the value VxFrameBegin sets, which was zeroed for this rectangle.
  VxEmit(0xBA001301u, 0x00080000u);
}

}  // namespace

void VxTex4bFlipDraw(u32 image, s32 width, s32 height, s32 x, s32 y, s32 w, s32 h) {
  flip4b(image, width, height, x, y, w, h, nullptr);
}

void VxTex4bFlipDrawRGB(u32 image, s32 width, s32 height, s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b) {
  const s32 rgb[3] = {r, g, b};
  flip4b(image, width, height, x, y, w, h, rgb);
}

HLV_END
