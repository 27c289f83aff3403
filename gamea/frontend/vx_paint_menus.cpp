// The paint shop's modal menus (clear, mirror and flip, the exit prompt),
// the whole-decal operations, all written through the masked plot, and the
// 3D view of the car that turns to face the decal being painted.
#include "gamea/frontend/vx_paint.h"

#include <cmath>
#include <cstring>

#include "gamea/console/hlv_entry.h"
#include "gamea/engine/vx_cardraw.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_text.h"
#include "gamea/engine/vx_view.h"
#include "gamea/race/vx_cam.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"

// Each menu here draws its panel, steps its highlighted choice and acts on the buttons within a
// single call, so it has to be called again for each frame it stays up; copying D_8028DB64 into
// D_8028DB60 ends it. The decal operations work on the decal last selected with vx_paint_point_at,
// whose size is in D_8028DB88 and D_8028DB8C. Mirroring to the partner side changes D_8028DB68 and
// starts a turn, which VxPaintCarView then plays by blending the camera from the slot in
// D_8028DB6C to the new one over sixteen calls.
HLV_BEGIN

namespace {

// The face colour is split over the last two arguments, red first and then green * 256 + blue, so
// 0x80 and 0x8080 make an even grey of 128.
void panel(s32 x, s32 y, s32 w, s32 h) { VxBevelPanel(x, y, w, h, 3, 0, 0, 0x80, 0x8080); }

void text_style(s32 size) {
  VxTextSetFont(size);
  VxTextAlignCentre();
  VxTextHighlightOff();
  VxTextSetColours(255, 255, 255, 255, 202, 0);
}

// Images take full screen units and text takes units twice as large, hence the halving. With a
// button image 20 wide at 250, its label starts 6 further right, at (250 + 20 + 6) / 2 = 138.
void prompt_pair(s32 y, const char* a, const char* b) {
  VxTextSetFont(10);
  VxTextAlignLeft();
  VxTextPrint(a, (250 + s32(D_8028D0B0.width) + 6) / 2, (y + 16) / 2);
  VxTextPrint(b, (340 + s32(D_8028D0E0.width) + 6) / 2, (y + 16) / 2);
  VxImageDrawAt(&D_8028D0B0, 250, y);
  VxImageDrawAt(&D_8028D0E0, 340, y);
}

void directions() { VxPadStickToButtons(hlv_addr32(vx_paint_pad())); }

// Left and right step a choice over n values, wrapping.
void step_choice(u8* choice, s32 n) {
  // Adding n - 1 steps left without going below zero: with n = 4, choice 0 becomes 3.
  if (vx_paint_take(0x01)) *choice = u8((*choice + 1) % n);
  else if (vx_paint_take(0x04)) *choice = u8((*choice + n - 1) % n);
  if (*choice >= n) *choice = 0;
}

void fill_decal(s32 c) {
  for (s32 y = 0; y < D_8028DB8C; ++y)
    for (s32 x = 0; x < D_8028DB88; ++x) VxPaintPlot(x, y, c);
}

// A zero vector is left as it is, which avoids dividing by zero.
void unit(f32* v) {
  const f32 n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (n > 0) v[0] /= n, v[1] /= n, v[2] /= n;
}
// The result is built in r first, so out may be the same array as a or b.
void cross(const f32* a, const f32* b, f32* out) {
  const f32 r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  std::memcpy(out, r, sizeof r);
}
// Normalises a copy, so the table keeps its own lengths; a slot out of range uses entry 0.
void direction(s32 slot, f32* out) {
  const f32* d = D_8028DC08 + 3 * (slot >= 0 && slot < VX_DECALS ? slot : 0);
  out[0] = d[0], out[1] = d[1], out[2] = d[2];
  unit(out);
}
void up_of(s32 slot, f32* out) {
  if (slot == 5) out[0] = 5, out[1] = 5, out[2] = 1.5f;
  else out[0] = 0, out[1] = 0, out[2] = 1;
  unit(out);
}

}  // namespace

s32 vx_paint_partner(s32 slot) {
  switch (slot) {
    case 0: return 1;
    case 1: return 0;
    case 2: return 3;
    case 3: return 2;
    case 6: return 7;
    case 7: return 6;
    default: return -1;
  }
}

// The slots in D_8028DB6C and D_8028DB68 must be set as well, since VxPaintCarView blends between
// them.
void vx_paint_turn_start() {
  D_8028DBD0 = 1;
  D_8028DBB0 = 0;
}

void VxPaintClearMenu() {
  u8& choice = D_8028CFEC;
  if (choice > 3) choice = 0;
  panel(160, 200, 320, 150);
  text_style(14);
  VxTextPrint("%rySELECT OPTION", 160, 113);
  const VxPaintSwatch& cur = D_80369B98[D_8028DB58 & 15];
  const VxPaintSwatch& body = D_80369B98[0];
  // Bit 0 of a choice picks the colour and values from 2 up mean all decals, so choice 3 clears
  // every decal to colour 0.
  for (s32 k = 0; k < 4; ++k) {
    const s32 x = 176 + 76 * k, y = 232;
    const bool lit = choice == k;
    VxFillFrame(x - 3, y - 3, 70, 54, 2, lit ? 32 : 0, lit ? 200 : 0, lit ? 255 : 0);
    const VxPaintSwatch& tint = k & 1 ? body : cur;
    VxImage* im = k < 2 ? &D_8028CBA0[D_8028DB68 < VX_DECALS ? D_8028DB68 : 0] : &D_8028CDE0;
    VxImageDrawRect(im, x, y, 64, 48, tint.r, tint.g, tint.b);
    if (hlv_app) lu_paint_choose(x, y, 64, 48, &choice, k);
  }
  text_style(12);
  VxTextPrint(choice < 2 ? "CLEAR CURRENT DECAL" : "CLEAR ALL DECALS", 160, 150);
  VxTextPrint(choice & 1 ? "TO BODY COLOR" : "TO SELECTED COLOR", 160, 163);
  prompt_pair(332, "%wwSELECT", "%wwCANCEL");
  directions();
  step_choice(&choice, 4);
  if (vx_paint_take(0x10)) {
    const s32 c = choice & 1 ? 0 : D_8028DB58;
    if (choice < 2) {
      // The commit comes before the fill so that it sees the picture as it was.
      VxPaintDecalCommit();
      fill_decal(c);
    } else {
      D_8028DB70 = D_8028DB68;
      for (s32 s = 0; s < VX_DECALS; ++s) {
        // Selecting a slot also changes the size that fill_decal loops over, so the slot being
        // painted is kept in D_8028DB70 and selected again after the walk.
        vx_paint_point_at(s);
        if (D_8028DB8C) fill_decal(c);
      }
      vx_paint_point_at(D_8028DB70);
      VxPaintDecalCommit();
    }
    choice = 0;
    D_8028DB60 = D_8028DB64;
  } else if (vx_paint_take(0x20)) {
    choice = 0;
    D_8028DB60 = D_8028DB64;
  }
}

void VxPaintFlipApply() {
  // The commit leaves a copy of the picture in the undo buffer, and the flip reads from that copy.
  // Reading the decal itself would pick up texels already overwritten once the loop passed the
  // middle.
  VxPaintDecalCommit();
  const u8* undo = static_cast<const u8*>(D_8028DB80[0]);
  const s32 w = D_8028DB88, h = D_8028DB8C;
  const u8 how = D_8028CFBC;
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x) {
      const s32 c = VxPaintPeek(undo, x, y);
      if (c < 0) continue;
      // With w = 64, column 0 lands in column 63 and column 63 in column 0.
      if (how == 1) VxPaintPlot(w - 1 - x, y, c);
      else if (how == 2) VxPaintPlot(x, h - 1 - y, c);
    }
  D_8028CFBC = 0;
  D_8028DB60 = D_8028DB64;
}

void VxPaintMirrorSide() {
  if (D_8028DBCC) {
    const s32 from = D_8028DB68, to = vx_paint_partner(from);
    vx_decal src{};
    // The source is looked up before the partner is selected, and without a partner or a source
    // nothing is changed.
    if (to >= 0 && vx_decal_get(D_8028AB08, from, &src)) {
      D_8028DB6C = u8(from);
      D_8028DB68 = u8(to);
      // The partner must be current before the commit and before the size is read, as both concern
      // the decal about to be overwritten.
      vx_paint_point_at(to);
      VxPaintDecalCommit();
      const s32 w = D_8028DB88, h = D_8028DB8C;
      for (s32 y = 0; y < h; ++y)
        for (s32 x = 0; x < w; ++x) {
          const s32 c = VxPaintPeek(src.texels, x, y);
          if (c >= 0) VxPaintPlot(w - 1 - x, y, c);
        }
      vx_paint_turn_start();
    }
  }
  D_8028DB60 = D_8028DB64;
}

void VxPaintMirrorMenu() {
  if (D_8028DBC0) {
    D_8028DBC0 = 0;
    D_8028DBB8 = D_8028CFBC < 3 ? D_8028CFBC : 0;
  }
  u8& choice = D_8028DBB8;
  if (choice > 2) choice = 0;
  // When this is false, pressing select on the first choice does nothing and the menu stays up.
  const bool can = D_8028DBCC != 0;
  panel(176, 210, 288, 130);
  text_style(14);
  VxTextPrint("%rySELECT OPTION", 160, 118);
  static const char* const kWords[3] = {"%wwMIRROR", "%wwFLIP H", "%wwFLIP V"};
  for (s32 k = 0; k < 3; ++k) {
    const s32 x = 200 + 82 * k, y = 246;
    const bool lit = choice == k;
    VxFillFrame(x - 3, y - 3, 76, 26, 2, lit ? 32 : 0, lit ? 200 : 0, lit ? 255 : 0);
    text_style(12);
    VxTextPrint(k == 0 && !can ? "%55MIRROR" : kWords[k], (x + 35) / 2, (y + 16) / 2);
    if (hlv_app) lu_paint_choose(x, y, 70, 20, &choice, k);
  }
  const char* one = nullptr;
  const char* two = nullptr;
  const s32 slot = D_8028DB68;
  if (choice > 0) {
    one = "FLIP CURRENT DECAL";
    two = choice == 1 ? "HORIZONTALLY" : "VERTICALLY";
  } else if (!can) {
    one = "MIRROR IS NOT APPLICABLE";
    two = "TO THE CURRENT DECAL";
  } else if (slot < 2) {
    one = "MIRROR CURRENT DECAL";
    two = slot == 0 ? "TO THE RIGHT DOOR" : "TO THE LEFT DOOR";
  } else {
    static const char* const kFenders[4] = {"THE RIGHT FRONT FENDER", "THE LEFT FRONT FENDER",
                                            "THE RIGHT REAR FENDER", "THE LEFT REAR FENDER"};
    one = "MIRROR CURRENT DECAL TO";
    two = kFenders[slot == 2 ? 0 : slot == 3 ? 1 : slot == 6 ? 2 : 3];
  }
  text_style(12);
  VxTextPrint(one, 160, 150);
  VxTextPrint(two, 160, 163);
  prompt_pair(318, "%wwSELECT", "%wwCANCEL");
  directions();
  step_choice(&choice, 3);
  if (vx_paint_take(0x10)) {
    D_8028CFBC = choice;
    if (choice > 0) VxPaintFlipApply();
    else if (can) VxPaintMirrorSide();
  } else if (vx_paint_take(0x20)) {
    D_8028CFBC = 0;
    D_8028DBE0 = 0;
    D_8028DB60 = D_8028DB64;
  }
}

void VxPaintExitPrompt() {
  // Once a fade has been started, later calls return here, so it is started only once.
  if (D_8028DBE8) return;
  // The colour mixer raises this count when a colour is accepted; at zero there is nothing to ask
  // about.
  if (!D_8028DBB4) {
    D_8028DBE8 = 1;
    VxFadeTo(0, D_802AB260);
    return;
  }
  panel(200, 206, 240, 86);
  text_style(12);
  VxTextPrint("CHANGES NOT SAVED.", 160, 120);
  VxTextPrint("EXIT ANYWAY?", 160, 133);
  prompt_pair(262, "%wwYES", "%wwNO");
  if (vx_paint_take(0x10)) {
    D_8028DBE8 = 1;
    VxFadeTo(0, D_802AB264);
  } else if (vx_paint_take(0x20)) {
    D_8028DB60 = D_8028DB64;
  }
}

void VxPaintCarView() {
  const s32 player = D_8028DBBC & 3;
  VxVehicle& car = D_8031B760[player];
  VxCamera& cam = car.cams[0];
  D_8028AAF0[0] = &car;
  D_8028AAF4[0] = &cam;
  car.cam = hlv_addr32(&cam);
  f32 fwd[3], up[3];
  const s32 slot = D_8028DB68;
  if (!D_8028DBD0) {
    direction(slot, fwd);
    // The up vector of the previous call is carried on, so a finished turn keeps the tilt it ended
    // with.
    std::memcpy(up, cam.up, sizeof up);
  } else {
    D_8028DBB0 = u16(D_8028DBB0 + 1);
    const s32 step = D_8028DBB0;
    f32 from[3], to[3], ufrom[3], uto[3];
    direction(D_8028DB6C, from);
    direction(slot, to);
    // Directions more than about 154 degrees apart would blend through a point near zero, so the
    // path is pushed sideways. The push goes on the target for steps 1 to 7 and on the start from
    // step 8, so its weight climbs to 7/16, then 8/16, and falls to nothing at step 16.
    if (from[0] * to[0] + from[1] * to[1] + from[2] * to[2] < -0.9f) {
      const f32 z[3] = {0, 0, 1};
      f32 sw[3];
      cross(z, from, sw);
      f32* onto = step < 8 ? to : from;
      for (s32 i = 0; i < 3; ++i) onto[i] += sw[i];
    }
    up_of(D_8028DB6C, ufrom);
    up_of(slot, uto);
    for (s32 i = 0; i < 3; ++i) {
      fwd[i] = from[i] + (to[i] - from[i]) * f32(step) / 16;
      up[i] = ufrom[i] + (uto[i] - ufrom[i]) * f32(step) / 16;
    }
    unit(fwd);
    unit(up);
    if (step >= 16) {
      D_8028DBB0 = 0;
      D_8028DBD0 = 0;
    }
  }
  std::memcpy(cam.fwd, fwd, sizeof fwd);
  // The blended up need not be square to fwd. Taking side from it first and then up from fwd and
  // side gives three perpendicular unit vectors, so the last one needs no normalising.
  cross(up, cam.fwd, cam.side);
  unit(cam.side);
  cross(cam.fwd, cam.side, cam.up);
  car.heading = VxAtan2(cam.fwd[0], cam.fwd[1]);
  for (s32 i = 0; i < 3; ++i) cam.pos[i] = cam.fwd[i] * -0.65f;
  VxCameraSet(&cam, D_8028AAC0, 0.2f * D_8028AAC8, 320, 200);
  const s32 W = D_8028AAB0, H = D_8028AAB4;
  const s32 dy = car.kind == 10 ? 2 : car.kind == 1 ? -3 : -6;
  VxViewportSet(0, H / 2 + dy, W / 2 - 4, H / 2 - 3, 1);
  VxGridSpanExtend(0, 0);
  VxCarPlaceWheels(player);
  D_8028C334 = 1;
  VxCarVisibility(&car);
  VxCarDraw(&car, 0);
}

HLV_END
