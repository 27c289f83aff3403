// Car select: each human player picks a car, tunes it and picks a decal; the
// same mode serves the paint-car select and the results after a race.
#include "gamea/frontend/vx_carselect.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_cardraw.h"
#include "gamea/engine/vx_hud.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_menu3d.h"
#include "gamea/engine/vx_model.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_text.h"
#include "gamea/engine/vx_view.h"
#include "gamea/frontend/lu_app.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/frontend/vx_options.h"
#include "gamea/frontend/vx_paint.h"
#include "gamea/frontend/vx_timefmt.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"
#include "gamea/race/vx_reset.h"
#include "gamea/race/vx_results.h"
#include "gamea/race/vx_tyre.h"
#include "platform/sdk/sdk.h"

// VxCarSelect runs once per frame: it sets up on entry, steps the model streams, draws, takes
// input, and changes mode when the closing fade is over. Each player moves through phases, from
// the car over five option lists to ready, and the screen leaves when all are ready. results() and
// paint() turn the same loop into the pages after a race or the choice of a car to paint. Player i
// owns model slots i and i ^ 2: one can be shown while the other loads, and in the decal phase
// they hold the two versions of the car.
HLV_BEGIN

namespace {

const u32* list_at(u32 addr) { return &HLV_GLOBAL(u32, addr, addr); }
// Clamped because the result bounds loops over the per-player arrays.
s32 humans() {
  const s32 h = D_8026FF08;
  return h < 1 ? 1 : h > VX_PLAYERS ? VX_PLAYERS : h;
}
s32 kinds() {
  const s32 n = D_8028AE08;
  return n < 1 ? 1 : n > s32(VX_KINDS) ? s32(VX_KINDS) : n;
}
bool results() { return D_80272074 != 0; }
bool paint() { return D_80272070 != 0; }
VxPlayerRecord& record(s32 i) { return D_80324300[i]; }

// count is a pointer, so the number of rows is read at each use and not fixed when the table is
// built.
struct option {
  u32 list;
  const s32* count;
  const char* label;
};
// Phases 1 to 5; the count of the decal list is read where it lies.
const option& option_of(s32 phase) {
  static const option kOpts[5] = {
      {VX_LIST_HANDLING, &D_802720C4, "Handling"},
      {VX_LIST_TRANSMISSION, &D_802720FC, "Transmission"},
      {VX_LIST_TYRES, &D_8027214C, HLV_BY_BUILD("Tires", "Tire")},
      {VX_LIST_SUSPENSION, &D_8027219C, "Suspension"},
      {VX_LIST_DECAL, &HLV_GLOBAL(s32, VX_COUNT_DECAL, VX_COUNT_DECAL), HLV_BY_BUILD("Decals", "Decal")},
  };
  return kOpts[phase < 1 ? 0 : phase > 5 ? 4 : phase - 1];
}
// At least 1, so that row numbers can be divided by it.
s32 opt_count(s32 phase) {
  const s32 n = *option_of(phase).count;
  return n < 1 ? 1 : n > s32(VX_MENU_MAX_ROWS) ? s32(VX_MENU_MAX_ROWS) : n;
}
// Only phases 1 to 4 have a stored setting; callers keep the decal phase away from here, since it
// would land on the suspension.
s32* setting(VxPlayerRecord& r, s32 phase) {
  switch (phase) {
    case 1: return &r.steer_setting;
    case 2: return &r.auto_box;
    case 3: return &r.tyres;
    default: return &r.suspension;
  }
}

// The player's current option list: one of the five, the handling list
// for any other word.
const u32* cur_list(s32 i) {
  // The stored word is compared with the known lists and not used as an address itself, so a bad
  // value cannot lead outside them.
  const u32 l = D_80316270[i];
  for (s32 ph = 1; ph <= 5; ++ph)
    if (option_of(ph).list == l) return list_at(l);
  return list_at(VX_LIST_HANDLING);
}

u8* slot_block(s32 slot) {
  if (slot < 0 || slot >= s32(VX_CAR_SLOTS)) return nullptr;
  return static_cast<u8*>(hlv_rdram_span(VX_CAR_SLOT0 + VX_CAR_SLOT * u32(slot), VX_CAR_SLOT));
}
// A slot number out of range counts as not busy.
bool stream_busy(s32 slot) { return slot >= 0 && slot < s32(VX_CAR_SLOTS) && !VxEntIsFree(&D_8031B370[slot]); }
s32 shown_slot(s32 i) { return D_80316258[i] & 3; }

}  // namespace

void vx_car_stream_finish(s32 slot) {
  if (slot < 0 || slot >= s32(VX_CAR_SLOTS)) return;
  VxModelStream& st = D_8031B370[slot];
  // The step count is bounded, so a stream that never reports its end cannot hang the game.
  for (s32 n = 0; n < 1 << 16 && VxEntLoadModel(&st) != 0; ++n) {}
  st.rom.left = 0;
}

void vx_car_stream_start(s32 i, s32 slot, s32 kind) {
  if (slot < 0 || slot >= s32(VX_CAR_SLOTS)) return;
  // The player's other slot has to be done first, because the two streams cannot run side by side.
  // This may load a whole model within one frame.
  if (stream_busy(slot ^ 2)) vx_car_stream_finish(slot ^ 2);
  D_8031B370[slot].rom.left = 0;
  // The app's twin loads in place of the kind (the stream reads the kind's
  // entry only as it starts).
  if (hlv_app) lu_car_rec_begin(i, kind, slot);
  VxCarModelStream(&D_8031B370[slot], slot, kind, i);
  if (hlv_app) lu_car_rec_end(i, kind);
}

namespace {

// Repaints the shown slot with the player's colour; a slot still streaming
// is left alone.
void repaint(s32 i) {
  // The texture takes five bits per colour, so 255 is passed as 31.
  const s32 slot = shown_slot(i);
  const VxVehicle& car = D_8031B760[i];
  if (u8* m = stream_busy(slot) ? nullptr : slot_block(slot)) VxEntPaintTexture(m, car.rgb[0] >> 3, car.rgb[1] >> 3, car.rgb[2] >> 3);
}

// Opens a phase's option list with a value (kept within the list).
void open(s32 i, s32 phase, s32 value) {
  D_803162B0[i] = phase;
  D_80316270[i] = option_of(phase).list;
  // Normally the phase itself; input stores 0x100 here after a step back to the tyres, which
  // changes the label draw_car_texts shows.
  D_80316290[i] = u32(phase);
  D_80316288[i] = opt_count(phase);
  if (phase == VX_PHASE_DECAL) {
    // The decal list is offered without its last row, and from kind 10 on without its last two.
    // decal_transfer brings the full list back after a successful load.
    const s32 shrink = D_8031B760[i].kind < 10 ? 1 : 2;
    D_80316288[i] = D_80316288[i] > shrink ? D_80316288[i] - shrink : 1;
  }
  D_80316278[i] = value >= 0 && value < D_80316288[i] ? value : 0;
  // Current and previous row are equal at the start, so no other option is there to slide out.
  D_80316280[i] = D_80316278[i];
}

// The player's row within the current option's values (a row outside them
// becomes the first), its count kept within the list.
void check_row(s32 i) {
  // The bound is the full list and not the shortened count set by open, because a finished decal
  // load may have restored all rows.
  const s32 most = opt_count(D_803162B0[i]);
  if (D_80316288[i] < 1 || D_80316288[i] > most) D_80316288[i] = most;
  const s32 n = D_80316288[i];
  if (D_80316278[i] < 0 || D_80316278[i] >= n) D_80316278[i] = 0;
  if (D_80316280[i] < 0 || D_80316280[i] >= n) D_80316280[i] = D_80316278[i];
}

// One step of the decal load from the pak into the player's own slot. It
// ends with the finished flag set: loaded, the whole list is offered and the
// own-decal row comes next; given up or failed (the error panel waits for A
// or B), the own-decal row stays hidden. The next input step ends it.
void decal_transfer() {
  if (!D_803162B8) return;
  const s32 i = D_803162BC;
  // A player number out of range cancels the load and clears its state, as nobody could answer the
  // error panel.
  if (i < 0 || i >= humans()) {
    D_803162B8 = 0;
    D_803162C0 = 0;
    D_803162C4 = 0;
    return;
  }
  s32& result = D_803162C0;
  u8& done = D_803162C4;
  const s32 all = opt_count(VX_PHASE_DECAL);
  const s32 kept = all > 1 ? all - 1 : 1;
  if (result == VX_DECAL_GIVEN_UP) {
    done = 1;
    D_80316288[i] = kept;
    result = 0;
  } else if (result == 0 && !done) {
    // Called once per frame while it returns 0 without setting done. A result other than 0 is kept
    // and handled as an error from the next frame on.
    result = VxDecalPakTransfer(VX_CAR_SLOT0 + VX_CAR_SLOT * u32(i), i, VX_DECAL_LOAD, VX_DECAL_AT_CARS, &done);
    if (result == 0 && done) {
      D_80316288[i] = all;
      check_row(i);
      D_80316280[i] = D_80316278[i];
      // Moves on to the following row. The slide value makes it come in like a normal step, and
      // D_80316248 asks for colour and texture to be refreshed.
      D_80316278[i] = (D_80316278[i] + 1) % all;
      D_80316260[i] = 1;
      D_80316248[i] = 1;
    }
  } else if (result != 0) {
    VxPakMessage(result, VX_DECAL_LOAD, VX_DECAL_AT_CARS);
    VxPadState* pad = hlv_pad_rec(i);
    if (pad->pressed & 0x30) {
      VxPadConsume(pad, 0x30);
      // done ends the load in VxCarSelect; result is cleared so that the panel is not drawn again.
      done = 1;
      D_80316288[i] = kept;
      result = 0;
    }
  }
}

void sound_move() { vx_menu_sound(D_80316230, D_80316234); }
void sound_choose() { vx_menu_sound(D_80316238, D_8031623C); }

// The next acceptable kind from a kind, stepping by dir; the kind itself
// when none is.
s32 step_kind(s32 kind, s32 dir) {
  const s32 n = kinds();
  s32 k = kind;
  for (s32 tries = 0; tries < n; ++tries) {
    // n is added before the second remainder to keep a step below 0 in range: with 12 kinds, -1
    // gives 11. After n tries the search has come back to its starting kind.
    k = ((k + dir) % n + n) % n;
    if (VxCarSelectable(k)) return k;
  }
  return kind;
}

// Starts the fade and records the direction, 0 for back and 1 for forward; finish acts on it once
// the screen is dark. The music keeps playing on the way back and in paint mode.
void leave(s32 forward) {
  D_80316298 = forward;
  VxSfxFadeTo(0, 0.2f);
  if (forward && !paint()) VxMusicFadeTo(0, 0.2f);
  VxFadeTo(0, 0.2f);
}

// A place's name from the race's place texts: the number through the place
// format (only its first %d is filled), then the place's suffix.
const char* place_name(s32 p, char* out, size_t size) {
  const char* fmt = VxTextAt(D_802AA110);
  const char* pct = strchr(fmt, '%');
  // The format is game text, and any conversion other than one plain %d would make snprintf read
  // arguments that are not passed. In that case the bare number is used.
  if (!pct || pct[1] != 'd' || strchr(pct + 1, '%')) fmt = "%d";
  char num[24];
  snprintf(num, sizeof num, fmt, p + 1);
  const bool top3 = p >= 0 && p < 3;
  snprintf(out, size, "%s%s", num, VxTextAt(top3 ? D_802AA114[p] : D_802AA120));
  return out;
}

// The course's row name (none for a course outside the list), with the
// mirror prefix for the mirrored courses 5 to 9.
const char* course_name(s32 course, char* out, size_t size) {
  char name[VX_MENU_NAME] = "";
  if (course >= 0 && course < vx_front_courses()) vx_item_name(list_at(VX_COURSE_LIST), course, name);
  snprintf(out, size, "%s%s", course >= 5 && course <= 9 ? "M-" : "", name);
  return out;
}

// In an odd year 3 becomes 8 and 8 becomes 3; even years leave the course alone.
s32 mirrored(s32 course, s32 year) {
  if (!(year & 1)) return course;
  return course < 5 ? course + 5 : course - 5;
}

void init() {
  if (results()) {
    for (s32 k = 0; k < 2; ++k) {
      VxFrameBeginLayout0();
      VxFrameEnd();
    }
  }
  VxFadeTo(1, 0.2f);
  VxSfxFadeTo(1, 0.2f);
  VxMusicFadeTo(1, 0.2f);
  VxPlayerRecord& p1 = record(0);
  // Copies of the race just run. VxSeasonRaceDone may change the record while the results are
  // still on screen, and finish compares its season with this copy.
  D_803162FC = p1.season;
  D_80316300 = p1.round;
  D_80316304 = p1.year;
  D_80316308 = D_8028B940;
  D_8031630C = D_8028C800;
  D_80316314 = 0;
  D_80316310 = 0;
  D_80316298 = -1;
  D_8028C328 = 0;
  D_803162B8 = 0;
  D_803162C0 = 0;
  D_803162C4 = 0;
  // Drops whatever an earlier use left unread, before new loads are asked for.
  for (s32 s = 0; s < s32(VX_CAR_SLOTS); ++s) D_8031B370[s].rom.left = 0;
  const s32 n = humans();
  for (s32 i = 0; i < n; ++i) {
    VxVehicle& car = D_8031B760[i];
    if (!results()) {
      VxCarDefaultColour(&car);
      // Tuning values from a save are kept within their lists.
      VxCarSettingsCheck(&record(i));
    }
    D_80316258[i] = i;
    D_80316260[i] = 0;
    D_80316268[i] = 0;
    D_803162B0[i] = VX_PHASE_CAR;
    car.found = 0;
    car.code_count = 0;
    // After a race the cars keep their kind and colour; only a fresh selection picks them again.
    if (!results()) {
      VxCarPickKind(&car);
      // The picked kind may be out of range or still locked, so the search runs upwards from it,
      // or from 0.
      const s32 start = car.kind >= 0 && car.kind < kinds() ? car.kind : 0;
      const s32 k = VxCarSelectable(start) ? start : step_kind(start, 1);
      car.kind = car.kind_shown = k;
      if (hlv_app) lu_car_rec_begin(i, k, i);
      VxEntLoadRecord(&car, i, k);
      if (hlv_app) lu_car_rec_end(i, k);
    }
  }
  if (!results()) D_8028B7F4 = 2;
  VxIfaceMemReset();
  s32 count = 0;
  for (s32 ph = 1; ph <= 5; ++ph) VxMenuLoadItems(list_at(option_of(ph).list), &count);
  vx_image_load(D_80272048);
  vx_image_load(D_80271D70);
  vx_image_load(D_80271D84);
  vx_image_load(D_802722C0);
  vx_menu_sounds_load();
  VxDecalMemInit();
  // Set for all players and not only the humans in play, so that the list word is valid in each
  // entry.
  for (s32 i = 0; i < VX_PLAYERS; ++i) {
    D_80316270[i] = VX_LIST_HANDLING;
    D_80316278[i] = 0;
    D_80316248[i] = 1;
  }
  // The number of further frames in which title and prompt are drawn after the fade has settled.
  D_803162AC = 2;
  // Marks the setup as done. finish clears it, so the next entry runs init again.
  D_80272238 = 1;
}

// An option model on the turntable: 1/768 scale, turned about z, at an offset.
void option_draw(u32 model, f32 angle, f32 off) {
  void* md = model ? hlv_ptr32(model) : nullptr;
  if (!md) return;
  f32 m[4][4], t[4][4];
  const f32 k = 1.0f / 768;
  // The angle is kept in radians and the library wants degrees, hence the factor 180 / pi.
  sdk::guRotateF(m, angle * 57.295776f, 0, 0, 1);
  sdk::guScaleF(t, k, k, k);
  sdk::guMtxCatF(t, m, m);
  sdk::guTranslateF(t, off, -off, 0);
  // The offset is joined last, so neither the turn nor the scale affects it.
  sdk::guMtxCatF(m, t, m);
  VxAnimUpdate(md);
  VxModelDraw(md, m);
}

}  // namespace

// Builds the matrix of a camera at (eye, eye, eye / 2) looking at the origin, in rows of forward,
// side, up and position. The distance is sqrt(1 + 1 + 0.25) = 1.5 times eye, so eye 10 gives 15
// and a forward row of about (-0.67, -0.67, -0.33). eye must be above 0, since the rows are
// divided by it.
void vx_car_view_camera(f32 eye, f32 cam[16]) {
  const f32 len = std::sqrt(2.25f) * eye;
  const f32 f[3] = {-eye / len, -eye / len, -eye / 2 / len};
  const f32 sl = std::sqrt(f[0] * f[0] + f[1] * f[1]);
  const f32 sd[3] = {f[1] / sl, -f[0] / sl, 0};
  const f32 up[3] = {sd[1] * f[2] - sd[2] * f[1], sd[2] * f[0] - sd[0] * f[2], sd[0] * f[1] - sd[1] * f[0]};
  const f32 m[16] = {f[0], f[1], f[2], 0, sd[0], sd[1], sd[2], 0, up[0], up[1], up[2], 0, eye, eye, eye / 2, 1};
  memcpy(cam, m, sizeof m);
}

void VxCarViewDraw(f32 slide, f32 distance, f32 angle, u32 option, u32 prev_option, s32 player, s32 x, s32 y, s32 w,
                   s32 h, s32 ready, s32 slot) {
  if (player < 0 || player >= VX_CARS || slot < 0 || slot >= s32(VX_CAR_SLOTS)) return;
  VxVehicle& car = D_8031B760[player];
  D_8028AAF0[0] = &car;
  const f32 c = std::cos(angle), s = std::sin(angle);
  // The square lets the car slow down as it arrives: with distance 8, slide 1 gives 8, 0.5 gives 2
  // and 0 gives 0. The sign of slide picks the side.
  const f32 off = slide * slide * (slide < 0 ? -distance : distance);
  // A turn about z with the offset along x and minus y, which is the camera's sideways direction,
  // so the car crosses the view without coming nearer.
  const f32 m[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, off, -off, 0.254f, 1};
  memcpy(car.mat, m, sizeof m);
  // While the wanted slot is loading, the player's other slot is drawn in its place.
  if (stream_busy(slot)) slot ^= 2;
  car.model = VX_CAR_SLOT0 + VX_CAR_SLOT * u32(slot);
  f32 cam[16];
  vx_car_view_camera(humans() == 2 && !results() ? 15.0f : 10.0f, cam);
  VxViewportSet(x, y, w, h, 1);
  VxCameraSet(cam, 0.7853982f, 1000, f32(w), f32(h));
  if (!ready && !results()) VxMenuBackdropBegin();
  VxMenu3DBegin();
  VxMenuCarDraw(&car);
  option_draw(option, angle, off);
  if (slide != 0) {
    // The previous option leaves to the other side as the new one comes in.
    const f32 out = 1 - (slide < 0 ? -slide : slide);
    option_draw(prev_option, angle, out * out * (slide < 0 ? distance : -distance));
  }
  if (!ready && !results()) VxViewFrame(x, y, w, h);
}

namespace {

void view(s32 i, f32 distance, s32 y, s32 h) {
  const s32 ph = D_803162B0[i];
  u32 cur = 0, prev = 0;
  // Option models belong to the five list phases only; otherwise both stay 0 and option_draw skips
  // them.
  if (ph > VX_PHASE_CAR && ph < VX_PHASE_READY && !results()) {
    cur = vx_item_word(cur_list(i), D_80316278[i], VX_ITEM_MODEL);
    prev = vx_item_word(cur_list(i), D_80316280[i], VX_ITEM_MODEL);
  }
  VxCarViewDraw(D_80316260[i], distance, D_80316268[i], cur, prev, i, 0, y, 320, h,
                results() || ph == VX_PHASE_READY, shown_slot(i));
}

void draw_car_views() {
  constexpr s32 H = 240;
  const s32 n = humans();
  if (results()) {
    // Page 1 is the second player's page, so that car is shown there; the other pages show the
    // first player's.
    view(D_80316314 == 1 && n == 2 ? 1 : 0, 12, 59, H);
  } else if (n == 1) {
    view(0, 8, 45, H);
  } else {
    view(0, 12, 0, H - 24);
    view(1, 12, 71, H);
  }
  // -1 marks a shown slot that is still streaming. It returns to 0 here once the stream has ended.
  for (s32 i = 0; i < n; ++i)
    if (D_80316248[i] == -1 && !stream_busy(shown_slot(i))) D_80316248[i] = 0;
}

void draw_car_texts(s32 i, s32 y) {
  const s32 ph = D_803162B0[i];
  char text[96], name[VX_MENU_NAME];
  const bool two = humans() == 2;
  if (ph == VX_PHASE_READY) {
    snprintf(text, sizeof text, two ? "%%ryREADY!" : "%%ryLET'S GO!");
  } else if (ph == VX_PHASE_CAR) {
    const u32 rec = lu_car_rec(i, D_8031B760[i].kind_shown);
    const u32* name = static_cast<const u32*>(hlv_rdram_span(rec, 4));
    snprintf(text, sizeof text, "%%ry%%i%s", name ? VxTextAt(*name) : "");
  } else {
    const char* label = ph == 3 && D_80316290[i] == 0x100 ? "TIRE" : option_of(ph).label;
    snprintf(text, sizeof text, "%%ry%s: %%i%s", label,
             vx_item_name(list_at(D_80316270[i]), D_80316278[i], name));
  }
  VxTextPrint(text, 160, y);
  // The hint waits until the row has stopped sliding, and row 1 does not show it.
  if (ph == VX_PHASE_DECAL && D_80316278[i] != 1 && D_80316260[i] == 0) {
    VxTextSetFont(8);
    if (two) {
      static const char* const kLines[5] = {"%wwIf you wish to use", "%wwthe Rumble Pak, you", "%wwshould ensure that it",
                                            "%wwis plugged in before", "%wwpressing {A}."};
      static const s32 kGap[4] = {9, 9, 8, 9};
      s32 ly = y + 19;
      // The gaps put the lines at 19, 28, 37, 45 and 54 below the label.
      for (s32 k = 0; k < 5; ly += k < 4 ? kGap[k] : 0, ++k) VxTextPrint(lu_ptext(kLines[k]), 11 * 320 / 16, ly);
    } else {
      VxTextPrint(lu_ptext("%wwIf you wish to use the Rumble Pak, you should"), 160, y + 19);
      VxTextPrint(lu_ptext("%wwensure that it is plugged in before pressing {A}."), 160, y + 28);
    }
    // The caller sets the font once for both players, so the larger one has to be restored for the
    // second.
    VxTextSetFont(two ? 17 : 20);
  }
}

// The results title: the course and weather on the pages of the race, the
// season's name on the later ones.
void results_title(char* out, size_t size) {
  char course[VX_MENU_NAME + 4], weather[VX_MENU_NAME];
  // Course and weather are the copies made by init, so the title still names the race just run.
  if (D_80316314 <= 1) {
    course_name(D_80316308, course, sizeof course);
    if (HLV_BY_BUILD(true, false))
      snprintf(out, size, "%%ry%s/%s", course, vx_item_name(list_at(VX_WEATHER_LIST), D_8031630C, weather));
    else
      snprintf(out, size, "%%ry%s %%j%c", course, 41 + (D_8031630C & 0x3F));
  } else {
    const s32 s = D_803162FC >= 0 && D_803162FC < VX_SEASONS ? D_803162FC : 0;
    u32 name;
    memcpy(&name, D_8028B944 + VX_SEASON_SIZE * s, 4);
    snprintf(out, size, "%%ry%s", VxTextAt(name));
  }
}

void draw_results_texts() {
  char text[128], t[VX_TIME_TEXT], pn[32];
  const s32 page = D_80316314;
  constexpr bool kUsa = HLV_BY_BUILD(true, false);
  VxTextSetFont(20);
  VxTextAlignCentre();
  if (page <= 1) {
    const s32 i = page == 1 && humans() == 2 ? 1 : 0;
    const VxVehicle& car = D_8031B760[i];
    const s32 place = D_80315D60[i];
    place_name(place, pn, sizeof pn);
    if (D_8026FF18 == 0) {
      // The points table has 20 places; anything outside is read as the first or the last.
      const s32 pts = D_802707AC[place < 0 ? 0 : place > 19 ? 19 : place];
      snprintf(text, sizeof text, "%%ry%s Place - %d Point%s", pn, pts, pts == 1 ? "" : "s");
    } else if (car.laps < D_8028B304) {
      if (humans() == 2) snprintf(text, sizeof text, kUsa ? "%%ryP%d: Did not finish" : "%%ryP%d:GAME OVER", i + 1);
      else snprintf(text, sizeof text, kUsa ? "%%ryDid not finish" : "%%ryGAME OVER");
    } else if (humans() == 2) {
      snprintf(text, sizeof text, "%%ryP%d: %s Place", i + 1, pn);
    } else {
      snprintf(text, sizeof text, "%%ry%s Place", pn);
    }
    VxTextPrint(text, 160, 19 * 240 / 64 - 4);
    VxTextSetFont(10);
    VxTextAlignLeft();
    const VxPlayerRecord& r = record(i);
    const s32 course = D_80316308;
    // The record arrays are indexed only for a course from 0 to 15, and another course simply gets
    // no record note.
    const bool listed = course >= 0 && course < 16;
    // Lap times lie in rows of VX_RESULT_LAPS per player, so more laps would read into the next
    // player's row.
    const s32 laps = D_8028B304 < 0 ? 0 : D_8028B304 > VX_RESULT_LAPS ? VX_RESULT_LAPS : D_8028B304;
    s32 y = 100;
    for (s32 l = 0; l < laps; ++l, y += 10) {
      const f32 lap = D_80315D78[VX_RESULT_LAPS * i + l];
      if (l < car.laps) VxTimeFormat(t, lap);
      else snprintf(t, sizeof t, "--    ");
      const char* note = "";
      // word3996 holds the number of the lap that gets a note. It is a record when its time equals
      // the stored best exactly, otherwise just the best of this race.
      if (l < car.laps && l == car.word3996)
        note = listed && lap == r.best_lap[course] ? "  %yyRECORD LAP!" : "  %yyBEST LAP!";
      snprintf(text, sizeof text, "%%wwLap %d time: %s%s", l + 1, t, note);
      VxTextPrint(text, 60, y);
    }
    VxTimeFormat(t, car.race_time);
    snprintf(text, sizeof text, "%%wwRace time: %s%s", t,
             listed && car.race_time == r.best_total[course] ? "  %yyRECORD TIME!" : "");
    VxTextPrint(text, 60, y);
  } else if (page == 2) {
    VxTextPrint("%rySeason Results", 160, 19 * 240 / 64 - 4);
    const VxPlayerRecord& r = record(0);
    const s32 s = D_803162FC >= 0 && D_803162FC < VX_SEASONS ? D_803162FC : 0;
    const u8* e = D_8028B944 + VX_SEASON_SIZE * s;
    s32 races;
    memcpy(&races, e + VX_SEASON_RACES_AT, 4);
    races = races < 0 ? 0 : races > s32(VX_SEASON_RACES) ? s32(VX_SEASON_RACES) : races;
    // If any course of the season is mirrored, its name gets a prefix, and the whole table moves
    // 20 to the left to make room.
    s32 d = 0;
    for (s32 k = 0; k < races; ++k)
      if (mirrored(e[VX_SEASON_ROUNDS_AT + 2 * k], D_80316304) >= 5) d = 320 / 16;
    s32 total = 0;
    for (s32 k = 0; k < races; ++k) {
      const s32 y = 100 + 10 * k;
      // The round just run is included: with round 1, races 0 and 1 show times and points, and
      // later ones show dashes and 0 points.
      const bool run = k <= D_80316300;
      const s32 place = r.places[s][k];
      const s32 pts = run ? D_802707AC[place < 0 ? 0 : place > 19 ? 19 : place] : 0;
      total += pts;
      VxTextAlignLeft();
      VxTextSetFont(13);
      snprintf(text, sizeof text, "%%j%c", 41 + (e[VX_SEASON_ROUNDS_AT + 2 * k + 1] & 0x3F));
      VxTextPrint(text, 30 - d, y + 1);
      VxTextSetFont(10);
      char cn[VX_MENU_NAME + 4];
      VxTextPrint(course_name(mirrored(e[VX_SEASON_ROUNDS_AT + 2 * k], D_80316304), cn, sizeof cn), 44 - d, y);
      if (run) VxTimeFormat(t, r.times[s][k]);
      else snprintf(t, sizeof t, "--");
      VxTextAlignRight();
      VxTextPrint(t, 200 - d, y);
      if (run) VxTextPrint(place_name(place, pn, sizeof pn), 236 - d, y);
      snprintf(text, sizeof text, "%d PTS", pts);
      VxTextPrint(text, 290 - d, y);
    }
    snprintf(text, sizeof text, "TOTAL:    %d PTS ", total);
    VxTextPrint(text, 290 - d, 100 + 10 * races);
  } else if (page == 3) {
    VxTextSetFont(12);
    VxTextAlignCentre();
    const s32 n = D_802707C0 < 0 ? 0 : D_802707C0 > VX_RESULT_MSGS ? VX_RESULT_MSGS : D_802707C0;
    // Lines are 12 apart and the block is centred: three lines start at 98 - 18 = 80 and go on at
    // 92 and 104.
    for (s32 k = 0; k < n; ++k) VxTextPrint(VxTextAt(D_80315DB0[k]), 160, 98 - 6 * n + 12 * k);
  }
}

// Pages 0 and 1 belong to the two players, 2 is the season table and 3 the messages. A single
// player skips page 1, and a race outside the season ends after the players' pages.
void results_next() {
  s32 next = D_80316314 + 1;
  if (D_80316314 == 0 && humans() == 1) next = 2;
  if (next == 2 && D_8026FF18 != 0) next = VX_RESULT_PAGES_END;
  if (next == 3) {
    // The season is advanced on the way to page 3, and the message count is read only afterwards.
    // D_80316310 records that this has been done.
    VxSeasonRaceDone();
    D_80316310 = 1;
    if (D_802707C0 <= 0) next = VX_RESULT_PAGES_END;
  }
  if (next >= VX_RESULT_PAGES_END) {
    next = VX_RESULT_PAGES_END;
    // Marking the players ready is what makes VxCarSelect start the fade out.
    for (s32 i = 0; i < humans(); ++i) D_803162B0[i] = VX_PHASE_READY;
  }
  D_80316314 = next;
}

void input(s32 i) {
  VxPadState* pad = hlv_pad_rec(i);
  if (!results()) VxPadStickToButtons(hlv_addr32(pad));
  else pad->pressed &= ~0x0Fu;
  VxVehicle& car = D_8031B760[i];
  s32& ph = D_803162B0[i];
  if (ph == VX_PHASE_READY) {
    if (pad->pressed & 0x20) {
      VxPadConsume(pad, 0x20);
      if (!results()) ph = VX_PHASE_DECAL;
    }
    return;
  }
  // No input is taken during a slide, so a step cannot begin before the last one has ended.
  if (D_80316260[i] != 0) return;
  if (ph > VX_PHASE_CAR) check_row(i);
  // Left wins when both directions are pressed.
  const s32 dir = (pad->pressed & 0x04) ? -1 : (pad->pressed & 0x01) ? 1 : 0;
  // A kind step waits for the player's streams: both share one window.
  if (dir && ph == VX_PHASE_CAR && !results() && !stream_busy(i) && !stream_busy(i ^ 2)) {
    // The app steps through the twins too (the step stores the kind).
    const s32 was = car.kind_shown;
    const bool changed = hlv_app ? lu_car_step(&car, i, dir) != 0 : step_kind(was, dir) != was;
    const s32 k = hlv_app ? car.kind_shown : step_kind(was, dir);
    if (changed) {
      car.kind_shown = k;
      D_80316260[i] = f32(-dir);
      sound_move();
      // The player's other slot becomes the shown one and receives the new kind. Until it has
      // loaded, VxCarViewDraw falls back to the slot with the old car. The flip has to come before
      // the stream starts, or the car in view would be overwritten.
      D_80316258[i] ^= 2;
      vx_car_stream_start(i, shown_slot(i), k);
    }
  } else if (dir && ph > VX_PHASE_CAR) {
    const s32 n = D_80316288[i] < 1 ? 1 : D_80316288[i];
    D_80316280[i] = D_80316278[i];
    // n is added so that a step left from row 0 wraps: with three rows, (0 - 1 + 3) % 3 = 2.
    D_80316278[i] = (D_80316278[i] + dir + n) % n;
    D_80316260[i] = f32(-dir);
    sound_move();
  }
  if ((ph == VX_PHASE_CAR || ph == VX_PHASE_DECAL) && !results()) {
    // One button per colour, held together with up or down. A step of 8 is the smallest that
    // repaint can show, as it drops the low three bits. The ends are clamped: 248 goes to 255, and
    // 7 goes to 0.
    const u32 c[3] = {0x800, 0x100, 0x200};
    for (s32 k = 0; k < 3; ++k) {
      if (!(pad->pressed & c[k])) continue;
      if (pad->pressed & 0x08) car.rgb[k] = car.rgb[k] >= 248 ? 255 : u8(car.rgb[k] + 8);
      if (pad->pressed & 0x02) car.rgb[k] = car.rgb[k] < 8 ? 0 : u8(car.rgb[k] - 8);
    }
    if (pad->pressed & 0xB00 && pad->pressed & 0x0A) repaint(i);
    // The variant can be switched only with bit 15 of the player's car unlocks.
    if ((pad->pressed & 0x400) && (record(i).car_unlock & 0x8000)) {
      VxPadConsume(pad, 0x400);
      car.variant ^= 1;
    }
  }
  if (pad->pressed & 0x20) {
    VxPadConsume(pad, 0x20);
    if (ph == VX_PHASE_CAR) {
      if (!results()) leave(0);
    } else {
      // A step back opens the previous list on the value stored in the record, not on the row last
      // looked at.
      const s32 back = ph - 1;
      if (back == VX_PHASE_CAR) D_803162B0[i] = VX_PHASE_CAR;
      else open(i, back, *setting(record(i), back));
      if (back == 3) D_80316290[i] = 0x100;
    }
    sound_choose();
    return;
  }
  if (!(pad->pressed & 0xC010)) return;
  // Read before the press is used up, as it decides further down whether the remaining phases are
  // skipped.
  const bool start = pad->pressed & 0x4000;
  VxPadConsume(pad, 0xC010);
  if (results()) {
    results_next();
    return;
  }
  VxPlayerRecord& r = record(i);
  // The choice becomes final only here: until now the car was kind_shown and the option just a row
  // number. In the decal phase the choice is whether the player's own slot is kept.
  if (ph == VX_PHASE_CAR) car.kind = car.kind_shown;
  else if (ph <= 4) *setting(r, ph) = D_80316278[i];
  else if (D_80316278[i] != VX_DECAL_PAK) car.keep_model = D_80316278[i] == VX_DECAL_OWN;
  else {
    // The load runs first; the player stays on the decal rows.
    D_80316280[i] = D_80316278[i];
    // decal_transfer has already run in this frame, so it picks the request up in the next one.
    // Until the load ends, no player's input is read.
    D_803162B8 = 1;
    D_803162BC = i;
    D_803162C0 = 0;
    D_803162C4 = 0;
    return;
  }
  // Start keeps the later settings as they are in the record; paint mode needs only the car.
  if (start || paint()) {
    ph = VX_PHASE_READY;
  } else if (ph < 4) {
    open(i, ph + 1, *setting(r, ph + 1));
  } else if (ph == 4) {
    open(i, VX_PHASE_DECAL, 0);
    // The same car is now needed in both slots. Slot i is loaded completely first, then slot i ^ 2
    // starts and is streamed over the next frames while it is the one to be shown.
    D_80316258[i] = i ^ 2;
    sound_choose();
    vx_car_stream_start(i, i, car.kind);
    vx_car_stream_finish(i);
    vx_car_stream_start(i, i ^ 2, car.kind);
  } else {
    ph = VX_PHASE_READY;
  }
}

void finish() {
  D_80272238 = 0;
  VxScreenFlush3Layout1();
  vx_menu_voices_silence();
  const s32 kind = D_8026FF18;
  // 0 means the player went back, so the mode to return to depends on the kind of race being set
  // up.
  if (!D_80316298) {
    if (results()) {
      if (kind == 0 && !D_80316310) VxSeasonRaceDone();
      VxModeSet(VxMainMenu);
    } else if (paint()) {
      VxModeSet(VxMainMenu);
    } else if (kind == 0 || kind == 2) {
      D_80270850 = 1;
      VxModeSet(VxTrackSelectScreen);
    } else {
      VxModeSet(VxWeatherScreen);
    }
    return;
  }
  if (!results()) {
    if (paint()) {
      VxModeSet(VxPaintShopScreen);
    } else {
      VxScreenFlush2Layout0();
      VxModeSet(VxRaceTick);
    }
  } else if (kind != 0) {
    VxModeSet(VxMainMenu);
  } else {
    D_8026FF08 = 1;
    if (record(0).round != 0) D_80270850 = 1;
    // The season in the record differs from the copy made by init once the season has moved on;
    // then the race mode is entered with kind 5. Otherwise the next race of the same season is
    // picked.
    if (record(0).season != D_803162FC) {
      VxScreenFlush2Layout0();
      D_8026FF18 = 5;
      VxModeSet(VxRaceTick);
    } else {
      VxSeasonPickRace();
      VxModeSet(VxTrackSelectScreen);
    }
  }
}

}  // namespace

// Player one's unlocks count for both players. The range is checked before the shift, and paint
// mode accepts only kinds 0 to 9.
s32 VxCarSelectable(s32 kind) {
  if (kind < 0 || kind >= kinds()) return 0;
  if (paint() && kind > 9) return 0;
  return (record(0).car_unlock >> kind & 1) && VxCarModelPresent(kind);
}

void VxCarSelect() {
  if (!D_80272238) init();
  VxClockTick();
  VxFadeStep();
  VxFrameBeginLayout0();
  const s32 n = humans();
  // One load step per slot and frame, so that models arrive while the screen keeps running.
  for (s32 s = 0; s < s32(VX_CAR_SLOTS); ++s) VxEntLoadModel(&D_8031B370[s]);
  for (s32 i = 0; i < n; ++i) {
    // 1 asks for the colour to be read again and the texture repainted. It is cleared first, so
    // the request is served once even if the slot is still streaming.
    if (D_80316248[i] != 1) continue;
    D_80316248[i] = 0;
    VxVehicle& car = D_8031B760[i];
    const s32 ph = D_803162B0[i];
    // Two players get fixed colours of three bytes each from a table, to tell the cars apart; a
    // single player's colour is read from the model.
    if (ph == VX_PHASE_CAR && n == 2) memcpy(car.rgb, D_8028B904 + 3 * i, 3);
    else if (ph == VX_PHASE_CAR || ph == VX_PHASE_DECAL)
      if (const u8* m = stream_busy(shown_slot(i)) ? nullptr : slot_block(shown_slot(i))) VxCarColourFromModel(&car, m);
    repaint(i);
  }
  VxRomImageDraw(D_80272048, 0, 0, 320, 240, 0, 0, 0, 255, results() ? 0 : 80, results() ? 130 : 0,
                 results() ? 140 : 0, 255, 4);
  const f32 dt = D_8028AAD8;
  for (s32 i = 0; i < n; ++i) {
    f32& s = D_80316260[i];
    // The slide runs to 0 at twice the clock and stops there without crossing: 0.15 with a step of
    // 0.1 gives 0 and not -0.05.
    s = s > 0 ? (s - 2 * dt < 0 ? 0 : s - 2 * dt) : s < 0 ? (s + 2 * dt > 0 ? 0 : s + 2 * dt) : 0;
    f32& a = D_80316268[i];
    // Adding a full turn less dt turns the second car the other way while its angle stays
    // positive.
    a += i == 0 ? dt : 6.2831855f - dt;
    a = std::fmod(a, 6.2831855f);
    const s32 ph = D_803162B0[i], row = D_80316278[i];
    if (ph == VX_PHASE_DECAL && s != 0 && row != 1) D_80316248[i] = 1;
    if (D_80316248[i] == 0 && stream_busy(shown_slot(i))) D_80316248[i] = -1;
    // Slot i carries the player's own decal, slot i ^ 2 the stock one.
    if (ph == VX_PHASE_DECAL) {
      // Row 1 has no slot of its own: it shows slot i when reached from row 0 and slot i ^ 2 when
      // reached from row 2, so the model changes on each step.
      if (row == 2 || (row == 1 && D_80316280[i] == 0)) D_80316258[i] = i;
      else if (row == 0 || row == 1) D_80316258[i] = i ^ 2;
    } else if (ph == VX_PHASE_READY && !paint() && !results()) {
      D_80316258[i] = D_8031B760[i].keep_model ? i : i ^ 2;
    }
  }
  draw_car_views();
  VxTextHighlightOff();
  // Title and prompt are drawn during a fade and for the few frames counted by D_803162AC after
  // it.
  if (D_803162AC > 0 || !VxFadeAtTarget()) {
    VxRomImageDraw(D_802722C0, 25, 14, 280, 32, 0, 0, 0, 255, 255, 255, 255, 255, 2);
    VxTextSetFont(30);
    VxTextAlignCentre();
    char title[128];
    if (results()) results_title(title, sizeof title);
    else snprintf(title, sizeof title, paint() ? "%%ryPaint car select" : "%%ryCar Select");
    VxTextPrint(title, 160, 240 / 6 - 2);
    if (VxFadeAtTarget() && D_803162AC > 0) D_803162AC -= 1;
  }
  if (results()) {
    draw_results_texts();
  } else {
    VxTextSetFont(n == 2 ? 17 : 20);
    VxTextAlignCentre();
    for (s32 i = 0; i < n; ++i) draw_car_texts(i, n == 2 ? (i == 0 ? 60 : 144) : 19 * 240 / 64);
  }
  if (D_803162AC > 0 || !VxFadeAtTarget()) results() ? VxFrontPromptContinue() : VxFrontPromptSelect();
  VxFadeBarsDraw();
  // Has to run before the frame is closed, because its error panel is drawn into this frame.
  decal_transfer();
  VxFrameEnd();

  const bool fading_out = D_80316298 >= 0;
  // A running load blocks all input. When it is done only the flags are cleared, and input resumes
  // in the next frame.
  if (D_803162B8) {
    if (D_803162C4) {
      D_803162C4 = 0;
      D_803162B8 = 0;
    }
  } else if (!fading_out) {
    // Input is read by player number, so in paint mode the presses of the pad that opened the menu
    // are copied to pad 0.
    if (paint() && D_80271FA0 > 0 && D_80271FA0 < 4) {
      VxPadState* from = hlv_pad_rec(D_80271FA0);
      hlv_pad_rec(0)->pressed = from->pressed;
    }
    // One decal load at a time: the players after the one who starts it wait.
    for (s32 i = 0; i < n && !D_803162B8; ++i) input(i);
    bool all = true;
    for (s32 i = 0; i < n; ++i) all = all && D_803162B0[i] == VX_PHASE_READY;
    // input may already have started the way back in this frame, and that direction must not be
    // overwritten.
    if (all && D_80316298 < 0) leave(1);
  }
  if (D_80316298 >= 0 && VxFadeOutDone()) finish();
}

HLV_END
