// The race tick's pictures: screen preparation, each view with its rear-view
// mirror and texts, the pause start and the pause menu, the demo cue cards.
#include "gamea/race/vx_racetick.h"

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_input.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_fog.h"
#include "gamea/engine/vx_cardraw.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_hud.h"
#include "gamea/engine/vx_image.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_model.h"
#include "gamea/engine/vx_particle.h"
#include "gamea/engine/vx_perf.h"
#include "gamea/engine/vx_sky.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_text.h"
#include "gamea/engine/vx_trackdraw.h"
#include "gamea/engine/vx_view.h"
#include "gamea/engine/vx_weather.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/race/vx_coll.h"
#include "gamea/race/vx_cam.h"
#include "gamea/race/vx_collresp.h"
#include "gamea/race/vx_race.h"

#include <cstdio>
#include <cstring>

// Draws the picture of a race tick and turns pad presses into pause, restart and exit requests.
// vx_race_views prepares the screen and then draws each view as a 3D scene, an optional mirror
// inset and texts on top. vx_race_pause runs either the open menu or the check for a press that
// opens it, then the demo cards. The menu acts through shared flags: D_802707CC, D_8027078C and
// D_802707C8 steer what follows the fade, and D_80315E38 asks prepare_screen for full clears.
HLV_BEGIN

#define D_8028AAC8 HLV_GLOBAL(HLV_NS::f32, 0x8028AAC8, 0x8028AAC8)  // draw distance
#define D_8026FFB4 (&HLV_GLOBAL(HLV_NS::u32, 0x8026FFB4, 0x8026FFB4))  // demo cue cards, 8 words each
#define D_802723D0 HLV_GLOBAL(HLV_NS::s32, 0x802723D0, 0x802723D0)  // music level 0..10
#define D_802723D4 HLV_GLOBAL(HLV_NS::s32, 0x802723D4, 0x802723D4)  // effects level 0..10

namespace {

// The masks overlap: kChoose (0xC010) contains both kPauseAct (0x4000) and kOk (0x10), so
// consuming kChoose also takes those two.
enum : u32 { kPauseAct = 0x4000, kOk = 0x10, kBack = 0x20, kChoose = 0xC010, kUp = 8, kDown = 2, kLeft = 4, kRight = 1 };
enum : s32 { kCueCards = 8 };

struct View {
  s32 x, y, w, h, car;
};
View* views() { return reinterpret_cast<View*>(hlv_ptr32(VX_VIEWS)); }
// A car number outside 0 to VX_CARS - 1 falls back to car 0, so the result is never null.
VxVehicle* view_car(const View& v) { return &D_8031B760[v.car == 1 ? 1 : v.car >= 0 && v.car < VX_CARS ? v.car : 0]; }
// A zero or unresolvable camera address gives cams[1], so callers can use the result without a
// test. Callers compare the pointer with &c->cams[n] to learn which camera is active.
VxCamera* cam_of(VxVehicle* c) {
  VxCamera* cam = c->cam ? static_cast<VxCamera*>(hlv_rdram_span(c->cam, sizeof(VxCamera))) : nullptr;
  return cam ? cam : &c->cams[1];
}
// Returns null when the car has no pad; callers must test for it.
VxPadState* pad_of(const VxVehicle* c) {
  return c->pad ? static_cast<VxPadState*>(hlv_rdram_span(c->pad, sizeof(VxPadState))) : nullptr;
}
s32 humans() { return D_8026FF08 == 2 ? 2 : 1; }

// A change in the number of views requests two full clears. While the counter is above zero, or
// D_8028AA5C is set, the whole screen is cleared. Otherwise only the strip right of view 0 is
// blacked out: a view 200 wide gets a strip 104 wide, ending at v0.x + 304.
void prepare_screen() {
  const s32 n = D_8028AB0C;
  if (n != D_80315E74) D_80315E38 = 2;
  D_80315E74 = n;
  const View& v0 = views()[0];
  if (D_80315E38 <= 0 && !D_8028AA5C) {
    if (v0.w < 304) VxGfxFillRect(v0.x + v0.w, 8, 304 - v0.w, 224, 0, 0, 0);
  } else {
    VxScreenClear(0, 0, 0);
    if (D_80315E38 > 0) D_80315E38 -= 1;
  }
}

// The frustum and the camera take separate far factors on the draw distance, while two scales the
// field of view of both. The frustum is set first because the grid span and the car visibility
// that follow belong to this camera; the mirror therefore runs all of it again.
void scene(VxCamera* cam, const View& v, f32 far_f, f32 far_c, f32 two) {
  VxFrustumSet(cam, cam->half_fov * two, D_8028AAC8 * far_f, f32(v.w), f32(v.h));
  VxCameraSet(cam, cam->half_fov * two, D_8028AAC8 * far_c, f32(v.w), f32(v.h));
  VxFogSetup();
  VxFrameTintSetup();
  VxSkyDraw();
  VxScreenFlashClear();
  VxGridSpanFrustum();
  D_8028C328 = D_8028AA80 ? 2 : 1;
  for (s32 k = 0; k < VX_CARS; ++k) VxCarVisibility(&D_8031B760[k]);
}

// The cars of the race's entities: the solid ones (fade != 2) or the fading ones.
void entity_cars(bool fading) {
  for (s32 e = 0; e < VX_ENTITIES; ++e)
    if (VxVehicle* car = VxCarAt(D_803239A0[e].car))
      if ((car->fade == 2) == fading) VxCarDraw(car, 0);
}

// The solid cars with fog and tint set again, then the falling particles.
void car_pass() {
  VxFogSetup();
  VxFrameTintSetup();
  entity_cars(false);
  VxParticleFallDraw();
}

// In rain off courses 2 and 7 the cars are drawn after the second track pass.
bool cars_late() { return D_8028AA84 && D_8028B940 != 2 && D_8028B940 != 7; }


// The tests go from the most special case to the plain HUD, and each one returns. Mode 5 shows
// only the title, mode 4 or a hidden HUD nothing, and a replay only its key hints. On cams[3] the
// position appears once the entity is done. The cam pointer must be the view's own, not the
// mirror's.
void texts(VxVehicle* c, const VxCamera* cam) {
  const s32 k = s32(D_8026FF18);
  if (k == 5) {
    VxTextAlignCentre();
    VxTextSetFont(40);
    VxTextPrint(D_80324300[0].season == 0 ? "%ryCHAMPION!" : "%rySEASON WINNER!", 160, 210);
    return;
  }
  if (k == 4 || !D_8028AA6C) return;
  if (D_80270788) {
    VxTextSetFont(15);
    VxTextAlignLeft();
#if HLV_JPN
    VxTextPrint("%wwA : RESTART", 28, D_8028AAB4 - 24);
    VxTextAlignRight();
    VxTextPrint("%wwSTART : EXIT", D_8028AAB0 - 28, D_8028AAB4 - 24);
#else
    VxTextPrint("%wwA to restart", 28, D_8028AAB4 - 24);
    VxTextPrint("%wwINSTANT REPLAY!", 28, 32);
    VxTextAlignRight();
    VxTextPrint("%wwSTART to exit", D_8028AAB0 - 28, D_8028AAB4 - 24);
#endif
    return;
  }
  if (cam == &c->cams[3]) {
    const VxEntity* e = VxEntAt(c->entity);
    if (e && (e->flags & VX_ENT_DONE)) VxHudPositionDraw();
    return;
  }
  VxHudDraw();
  if (cam != &c->cams[2]) VxStub8023870C();
}

void draw_view(s32 i) {
  View& v = views()[i];
  VxPerfMark(2, 0, 0, 255, 255);
  VxVehicle* c = view_car(v);
  VxCamera* cam = cam_of(c);
  // The current car, camera and view number are published in globals before the drawing calls,
  // which are not handed them as arguments.
  D_8028AAF0[0] = c;
  D_8028AAF4[0] = cam;
  D_8028AAEC = i;
  s16 codes[32];
  s32 ncodes = 0, face = 0;
  f32 clear = 0;
  // Only D_8028AB00 is kept from this ray; codes, ncodes, clear and face merely receive outputs
  // that are not read here.
  VxGroundRay(nullptr, nullptr, cam->pos, D_8031B248, &D_8028AB00, codes, &ncodes, &clear, &face);
  VxViewportSet(v.x, v.y, v.w, v.h, 1);
  // With two views the field of view shrinks to 0.7 and both far factors to 0.65. The exact
  // comparison with 1.0f below works because two holds one of these two literals unchanged.
  const f32 two = D_8028AB0C == 2 ? 0.7f : 1.0f;
  scene(cam, v, two == 1.0f ? 1.0f : 0.65f, two == 1.0f ? 1.0f : 0.65f, two);
  VxTrackDraw(0);
  if (!cars_late()) car_pass();
  VxSceneModelDraw();
  VxTrackDraw(1);
  if (cars_late()) car_pass();
  for (s32 e = 0; e < VX_ENTITIES; ++e)
    if (VxVehicle* car = VxCarAt(D_803239A0[e].car)) VxCarDrawBody(car);
  // Fading cars come after the track and the solid cars, so that what lies behind them is already
  // in the picture.
  entity_cars(true);
  VxParticleDraw();
  VxWeatherDraw();
  VxScreenFlashDraw();
  VxScreenCameraSet(v.w, v.h);
  VxViewportFull(v.x, v.y, v.w, v.h, 1);
  s32 mr[4];
  // The mirror is a second, smaller scene over the finished main view, without scene models,
  // particles or weather.
  if (vx_race_mirror(i, mr)) {
    const s32 mx = mr[0], my = mr[1], mw = mr[2], mh = mr[3];
    VxCamera* rear = &c->cams[5];
    D_8028AAF4[0] = rear;
    // Only the viewport gets the negated width, which flips the rear picture left to right like a
    // mirror. The depth clear, the frame and mv need the positive width.
    VxViewportSet(mx, my, -mw, mh, 1);
    // The main view has left its depth values in this rectangle; without the clear they would hide
    // parts of the rear scene.
    VxZBufferClearRect(mx, my, mw, mh);
    View mv{mx, my, mw, mh, v.car};
    scene(rear, mv, 0.2f, 0.3f, 1.0f);
    VxTrackDraw(0);
    if (!cars_late()) car_pass();
    VxTrackDraw(1);
    if (cars_late()) car_pass();
    entity_cars(true);
    VxScreenFlashDraw();
    // The main camera and viewport are put back, since the texts below belong to the main view.
    D_8028AAF4[0] = cam;
    VxViewportSet(v.x, v.y, v.w, v.h, 1);
    VxViewFrame(mx, my, mw, mh);
  }
  texts(c, cam);
  VxViewOutline(v.x, v.y, v.w, v.h);
}

// Positions scale with the screen height: at 240 the title sits at 75 and the rows start at 109,
// 20 apart, so a sixth row is at 209.
void draw_pause_menu() {
  VxScreenDim(0.33f);
  const View& v0 = views()[0];
  const s32 x = v0.x + v0.w / 2;
  VxTextAlignCentre();
  VxTextSetFont(40);
  VxTextPrint("%ryPAUSED", x, D_8028AAB4 * 5 / 16);
  VxTextSetFont(20);
  const s32 rows = hlv_exit_shown() ? 6 : 5;
  const s32 y0 = D_8028AAB4 * 5 / 11;
  // Rows 2 and 3 are null because their text is built from the current volume levels. The row
  // order must match the switch in pause_menu.
  static const char* const kRows[6] = {"Continue", "Restart Race", nullptr, nullptr, "Exit to Main Menu", "Exit Game"};
  for (s32 r = 0; r < rows; ++r) {
    const char* pre = r == D_8026FF14 ? "%y1" : "%ry";
    char line[64];
    if (r == 2) snprintf(line, sizeof line, "%sBGM Volume: %d", pre, D_802723D0);
    else if (r == 3) snprintf(line, sizeof line, "%sSFX Volume: %d", pre, D_802723D4);
    else snprintf(line, sizeof line, "%s%s", pre, kRows[r]);
    VxTextPrint(line, x, y0 + 20 * r);
  }
}

// Takes the bits from the pads of cars 0 and 1 even with one human, so the same press on the other
// pad does not act as well.
void consume_both(u32 bits) {
  for (s32 i = 0; i < 2; ++i)
    if (VxPadState* p = pad_of(&D_8031B760[i])) VxPadConsume(p, bits);
}

// Modes up to 3 read the humans' pads. In a replay kPauseAct leaves and kOk starts the replay
// again; in a live race kPauseAct opens the menu on row 0 and kOk is merely consumed. Higher modes
// read ports 1 and 2 directly, and a press there ends the demo. The first pad with a matching
// press ends the check.
void pause_start(s32* paused) {
  const s32 k = s32(D_8026FF18);
  if (k <= 3) {
    for (s32 h = 0; h < humans(); ++h) {
      VxPadState* p = pad_of(&D_8031B760[h]);
      if (!p) continue;
      if (p->pressed & kPauseAct) {
        if (D_80270788) {
          VxFadeTo(0.0f, 0.2f);
          D_8027078C = 0;
          D_802707CC = 1;
        } else {
          D_8026FF14 = 0;
          *paused = 1;
        }
        VxSfxFadeTo(0.0f, 0.2f);
        VxMusicFadeTo(0.0f, 0.2f);
        consume_both(kPauseAct);
        return;
      }
      if (p->pressed & kOk) {
        if (D_80270788) {
          VxFadeTo(0.0f, 0.2f);
          D_8027078C = 1;
          D_802707CC = 1;
        }
        consume_both(kOk);
        return;
      }
    }
  } else if (D_8028B754 != 0.0f) {
    for (s32 port = 1; port <= 2; ++port) {
      VxPadState* p = hlv_pad_rec(port);
      if (!(p->pressed & kChoose)) continue;
      VxPadConsume(p, kChoose);
      D_80315E70 = 1;
      D_802707CC = 1;
      D_8027078C = 0;
      VxSfxFadeTo(0.0f, 0.2f);
      VxFadeTo(0.0f, 0.2f);
      return;
    }
  }
}

void pause_menu(s32* paused) {
  const s32 rows = hlv_exit_shown() ? 6 : 5;
  for (s32 h = 0; h < humans(); ++h) {
    VxPadState* p = pad_of(&D_8031B760[h]);
    if (!p) continue;
    // The stick is turned into button bits before pressed is read, so that it can move the row
    // too.
    VxPadStickToButtons(hlv_addr32(p));
    const u32 b = p->pressed;
    s32& row = D_8026FF14;
    // The row count is 5 or 6 depending on hlv_exit_shown, so a stored row may be out of range and
    // is reset before use.
    if (row < 0 || row >= rows) row = 0;
    if (b & kBack) {
      VxPadConsume(p, kBack);
      // Back is handled as choosing row 0, so it reaches the Continue case below.
      row = 0;
    } else if (b & kChoose) {
      // On row 0 the kOk bit is left in the pad: only 0xC000 of the mask is consumed.
      VxPadConsume(p, row == 0 ? (kChoose & ~kOk) : kChoose);
    } else if (b & (kUp | kDown)) {
      VxPadConsume(p, (b & (kUp | kDown)) | kLeft | kRight);
      p->pressed &= ~(kLeft | kRight);
      // Adding rows - 1 steps up without going negative: with 5 rows, up from row 0 gives (0 + 4)
      // % 5 = 4, and down from 4 gives 0.
      row = (row + (b & kUp ? rows - 1 : 1)) % rows;
      continue;
    } else {
      // Left and right are consumed on each row but the first, yet change something only on the
      // two volume rows. If both are pressed, left wins.
      if (row != 0 && (b & (kLeft | kRight))) {
        VxPadConsume(p, b & (kLeft | kRight));
        if (row == 3) (b & kLeft) ? VxSfxVolumeDown() : VxSfxVolumeUp();
        if (row == 2) (b & kLeft) ? VxMusicVolumeDown() : VxMusicVolumeUp();
      }
      continue;
    }
    // Reached only after Back or a choose press. The volume rows fall to the default and do
    // nothing.
    switch (row) {
      case 0:
        VxSfxFadeTo(1.0f, 0.2f);
        VxMusicFadeTo(1.0f, 0.2f);
        *paused = 0;
        // Two full clears remove the dimmed menu from areas the views do not redraw.
        D_80315E38 = 2;
        break;
      case 1:
        VxFadeTo(0.0f, 0.2f);
        // Restart clears the set-up flag instead of raising the leaving flag, which is what tells
        // it apart from the exit in case 4.
        D_802707CC = 0;
        D_8027078C = 0;
        D_802707C8 = 0;
        break;
      case 4:
        VxFadeTo(0.0f, 0.2f);
        VxSfxFadeTo(0.0f, 0.2f);
        VxMusicFadeTo(0.0f, 0.2f);
        D_8027078C = 0;
        D_802707CC = 1;
        break;
      case 5: hlv_exit_game(); break;
      default: break;
    }
  }
  // Drawn after the input, so a moved row or changed volume shows in the same tick.
  draw_pause_menu();
}

void demo_cues() {
  if (D_8026FF18 != 4) return;
  if (D_8026FF1C == 2) {
    VxRaceCueRewind();
    VxRaceCueDraw();
    return;
  }
  if (D_8026FF1C != 1) return;
  if (D_80315E6C < 0 || D_80315E6C >= kCueCards) D_80315E6C = 0;
  // A card is eight words: the title's address, the seconds as raw float bits, then up to five
  // line addresses ended by a zero.
  const u32* card = D_8026FFB4 + 8 * D_80315E6C;
  const char* title = card[0] ? static_cast<const char*>(hlv_rdram_span(card[0], 1)) : nullptr;
  f32 secs;
  std::memcpy(&secs, &card[1], 4);
  if (title) {
    if (D_80315E68 > 0.5f) {
      static const u8 kWhite[3] = {255, 255, 255};
      VxTextSetColoursRGB(kWhite, kWhite);
    }
    s32 d = 0;
    while (d < 5 && card[2 + d]) ++d;
    // The block is centred by its line count: three lines start at 102, 122 and 142 with the title
    // at 82. An empty title moves everything up by 5.
    const s32 y0 = 132 - 10 * d - (title[0] == 0 ? 5 : 0);
    VxTextAlignCentre();
    VxTextSetFont(20);
    for (s32 i = d - 1; i >= 0; --i)
      if (const char* line = static_cast<const char*>(hlv_rdram_span(card[2 + i], 1)))
        VxTextPrint(line, 160, y0 + 20 * i);
    VxTextSetFont(15);
    VxTextPrint(title, 160, y0 - 20);
  }
  D_80315E68 += D_8028AAD8;
  if (D_80315E68 > secs) {
    D_80315E68 = 0;
    // The index may run one past the last card here; the range check at the top wraps it to 0 on
    // the next call.
    D_80315E6C += 1;
  }
}

}  // namespace

// Leaves rect untouched when it returns 0. For a view 304 wide the options give widths of 76, 95
// and 116, the height is a quarter of that, and the mirror is centred near the top.
s32 vx_race_mirror(s32 view, s32* rect) {
  const View& v = views()[view == 1 ? 1 : 0];
  VxVehicle* c = view_car(v);
  if (cam_of(c) != &c->cams[2] || D_8028AB0C != 1 || D_8028AA54 == 0) return 0;
  const s32 o = D_8028AA54, w = v.w;
  const s32 mw = o == 1 ? w / 4 : o == 2 ? 5 * w / 16 : 3 * w / 8 + 2;
  rect[0] = v.x + (w - mw) / 2;
  rect[1] = v.y + v.h / 16;
  rect[2] = mw;
  rect[3] = mw / 4;
  return 1;
}

void vx_race_views() {
  prepare_screen();
  const s32 n = D_8028AB0C == 2 ? 2 : 1;
  for (s32 i = 0; i < n; ++i) draw_view(i);
}

// *paused is written only when the state changes, so the caller must set it to the current value
// beforehand.
void vx_race_pause(s32* paused) {
  if (D_8026FF10) pause_menu(paused);
  else pause_start(paused);
  demo_cues();
}

HLV_END
