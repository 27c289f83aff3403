// Car select: each human player picks a car, tunes it and picks a decal; the
// same mode serves the paint-car select and the results after a race.
#include "gamea/frontend/vx_carselect.h"

#include <cstdio>
#include <cstring>

#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_model.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_text.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/frontend/vx_options.h"
#include "gamea/frontend/vx_timefmt.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_reset.h"
#include "gamea/race/vx_results.h"
#include "gamea/race/vx_tyre.h"

HLV_BEGIN

namespace {

const u32* list_at(u32 addr) { return &HLV_GLOBAL(u32, addr, addr); }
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
s32 opt_count(s32 phase) {
  const s32 n = *option_of(phase).count;
  return n < 1 ? 1 : n > s32(VX_MENU_MAX_ROWS) ? s32(VX_MENU_MAX_ROWS) : n;
}
s32* setting(VxPlayerRecord& r, s32 phase) {
  switch (phase) {
    case 1: return &r.steer_setting;
    case 2: return &r.auto_box;
    case 3: return &r.tyres;
    default: return &r.suspension;
  }
}

// Opens a phase's option list with a value (kept within the list).
void open(s32 i, s32 phase, s32 value) {
  D_803162B0[i] = phase;
  D_80316270[i] = option_of(phase).list;
  D_80316290[i] = u32(phase);
  D_80316288[i] = opt_count(phase);
  if (phase == VX_PHASE_DECAL) {
    const s32 shrink = D_8031B760[i].kind < 10 ? 1 : 2;
    D_80316288[i] = D_80316288[i] > shrink ? D_80316288[i] - shrink : 1;
  }
  D_80316278[i] = value >= 0 && value < D_80316288[i] ? value : 0;
  D_80316280[i] = D_80316278[i];
}

void sound_move() { vx_menu_sound(D_80316230, D_80316234); }
void sound_choose() { vx_menu_sound(D_80316238, D_8031623C); }

// The next acceptable kind from a kind, stepping by dir; the kind itself
// when none is.
s32 step_kind(s32 kind, s32 dir) {
  const s32 n = kinds();
  s32 k = kind;
  for (s32 tries = 0; tries < n; ++tries) {
    k = ((k + dir) % n + n) % n;
    if (VxCarSelectable(k)) return k;
  }
  return kind;
}

void leave(s32 forward) {
  D_80316298 = forward;
  VxSfxFadeTo(0, 0.2f);
  if (forward && !paint()) VxMusicFadeTo(0, 0.2f);
  VxFadeTo(0, 0.2f);
}

const char* place_name(s32 p) {
  static const char* const kNames[20] = {"1st",  "2nd",  "3rd",  "4th",  "5th",  "6th",  "7th",
                                         "8th",  "9th",  "10th", "11th", "12th", "13th", "14th",
                                         "15th", "16th", "17th", "18th", "19th", "20th"};
  return kNames[p < 0 ? 0 : p > 19 ? 19 : p];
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
  D_803162FC = p1.season;
  D_80316300 = p1.round;
  D_80316304 = p1.year;
  D_80316308 = D_8028B940;
  D_8031630C = D_8028C800;
  D_80316314 = 0;
  D_80316310 = 0;
  D_80316298 = -1;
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
    if (!results()) {
      VxCarPickKind(&car);
      const s32 start = car.kind >= 0 && car.kind < kinds() ? car.kind : 0;
      const s32 k = VxCarSelectable(start) ? start : step_kind(start, 1);
      car.kind = car.kind_shown = k;
    }
  }
  if (!results()) D_8028B7F4 = 2;
  s32 count = 0;
  for (s32 ph = 1; ph <= 5; ++ph) VxMenuLoadItems(list_at(option_of(ph).list), &count);
  for (s32 i = 0; i < VX_PLAYERS; ++i) {
    D_80316270[i] = VX_LIST_HANDLING;
    D_80316278[i] = 0;
  }
  D_803162AC = 2;
  D_80272238 = 1;
}

void draw_car_texts(s32 i, s32 y) {
  const s32 ph = D_803162B0[i];
  char text[96], name[VX_MENU_NAME];
  const bool two = humans() == 2;
  if (ph == VX_PHASE_READY) {
    snprintf(text, sizeof text, two ? "%%ryREADY!" : "%%ryLET'S GO!");
  } else if (ph == VX_PHASE_CAR) {
    const s32 kind = D_8031B760[i].kind_shown;
    snprintf(text, sizeof text, "%%ry%%iCar %d", kind + 1);
  } else {
    const char* label = ph == 3 && D_80316290[i] == 0x100 ? "TIRE" : option_of(ph).label;
    snprintf(text, sizeof text, "%%ry%s: %%i%s", label,
             vx_item_name(list_at(D_80316270[i]), D_80316278[i], name));
  }
  VxTextPrint(text, 160, y);
}

void draw_results_texts() {
  char text[96], t[VX_TIME_TEXT];
  const s32 page = D_80316314;
  VxTextSetFont(20);
  VxTextAlignCentre();
  if (page <= 1) {
    const s32 i = page == 1 && humans() == 2 ? 1 : 0;
    const VxVehicle& car = D_8031B760[i];
    const s32 place = D_80315D60[i];
    if (D_8026FF18 == 0) {
      const s32 pts = D_802707AC[place < 0 ? 0 : place > 19 ? 19 : place];
      snprintf(text, sizeof text, "%%ry%s Place - %d Point%s", place_name(place), pts, pts == 1 ? "" : "s");
    } else if (car.laps < D_8028B304) {
      snprintf(text, sizeof text, humans() == 2 ? "%%ryP%d:GAME OVER" : "%%ryGAME OVER", i + 1);
    } else if (humans() == 2) {
      snprintf(text, sizeof text, "%%ryP%d: %s Place", i + 1, place_name(place));
    } else {
      snprintf(text, sizeof text, "%%ry%s Place", place_name(place));
    }
    VxTextPrint(text, 160, 19 * 240 / 64 - 4);
    VxTextSetFont(10);
    VxTextAlignLeft();
    s32 laps = D_8028B304 < 0 ? 0 : D_8028B304 > VX_RESULT_LAPS ? VX_RESULT_LAPS : D_8028B304;
    s32 y = 100;
    for (s32 l = 0; l < laps; ++l, y += 10) {
      if (l < car.laps) VxTimeFormat(t, D_80315D78[VX_RESULT_LAPS * i + l]);
      else snprintf(t, sizeof t, "--    ");
      snprintf(text, sizeof text, "Lap %d time: %s", l + 1, t);
      VxTextPrint(text, 60, y);
    }
    VxTimeFormat(t, car.race_time);
    snprintf(text, sizeof text, "Race time: %s", t);
    VxTextPrint(text, 60, y);
  } else if (page == 2) {
    VxTextPrint("%rySeason Results", 160, 19 * 240 / 64 - 4);
    const VxPlayerRecord& r = record(0);
    const s32 s = D_803162FC >= 0 && D_803162FC < VX_SEASONS ? D_803162FC : 0;
    s32 races;
    memcpy(&races, D_8028B944 + VX_SEASON_SIZE * s + VX_SEASON_RACES_AT, 4);
    races = races < 0 ? 0 : races > s32(VX_SEASON_RACES) ? s32(VX_SEASON_RACES) : races;
    VxTextSetFont(10);
    VxTextAlignLeft();
    s32 total = 0;
    for (s32 k = 0; k < races; ++k) {
      const bool run = k <= D_80316300;
      const s32 place = r.places[s][k];
      const s32 pts = run ? D_802707AC[place > 19 ? 19 : place] : 0;
      total += pts;
      if (run) VxTimeFormat(t, r.times[s][k]);
      else snprintf(t, sizeof t, "--");
      snprintf(text, sizeof text, "Race %d %s %s %d PTS", k + 1, t, run ? place_name(place) : "", pts);
      VxTextPrint(text, 40, 100 + 10 * k);
    }
    snprintf(text, sizeof text, "TOTAL:    %d PTS ", total);
    VxTextPrint(text, 40, 100 + 10 * races);
  } else if (page == 3) {
    VxTextSetFont(12);
    const s32 n = D_802707C0 < 0 ? 0 : D_802707C0 > VX_RESULT_MSGS ? VX_RESULT_MSGS : D_802707C0;
    for (s32 k = 0; k < n; ++k) {
      const char* m = static_cast<const char*>(hlv_rdram_span(D_80315DB0[k], 1));
      if (m) VxTextPrint(m, 160, 98 - 6 * n + 12 * k);
    }
  }
}

void results_next() {
  s32 next = D_80316314 + 1;
  if (D_80316314 == 0 && humans() == 1) next = 2;
  if (next == 2 && D_8026FF18 != 0) next = VX_RESULT_PAGES_END;
  if (next == 3) {
    VxSeasonRaceDone();
    D_80316310 = 1;
    if (D_802707C0 <= 0) next = VX_RESULT_PAGES_END;
  }
  if (next >= VX_RESULT_PAGES_END) {
    next = VX_RESULT_PAGES_END;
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
  if (D_80316260[i] != 0) return;
  const s32 dir = (pad->pressed & 0x04) ? -1 : (pad->pressed & 0x01) ? 1 : 0;
  if (dir && ph == VX_PHASE_CAR && !results()) {
    const s32 k = step_kind(car.kind_shown, dir);
    if (k != car.kind_shown) {
      car.kind_shown = k;
      D_80316260[i] = f32(-dir);
      sound_move();
      D_80316258[i] ^= 2;
    }
  } else if (dir && ph > VX_PHASE_CAR) {
    const s32 n = D_80316288[i] < 1 ? 1 : D_80316288[i];
    D_80316280[i] = D_80316278[i];
    D_80316278[i] = (D_80316278[i] + dir + n) % n;
    D_80316260[i] = f32(-dir);
    sound_move();
  }
  if ((ph == VX_PHASE_CAR || ph == VX_PHASE_DECAL) && !results()) {
    const u32 c[3] = {0x800, 0x100, 0x200};
    for (s32 k = 0; k < 3; ++k) {
      if (!(pad->pressed & c[k])) continue;
      if (pad->pressed & 0x08) car.rgb[k] = car.rgb[k] >= 248 ? 255 : u8(car.rgb[k] + 8);
      if (pad->pressed & 0x02) car.rgb[k] = car.rgb[k] < 8 ? 0 : u8(car.rgb[k] - 8);
    }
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
      const s32 back = ph - 1;
      if (back == VX_PHASE_CAR) D_803162B0[i] = VX_PHASE_CAR;
      else open(i, back, *setting(record(i), back));
      if (back == 3) D_80316290[i] = 0x100;
    }
    sound_choose();
    return;
  }
  if (!(pad->pressed & 0xC010)) return;
  const bool start = pad->pressed & 0x4000;
  VxPadConsume(pad, 0xC010);
  if (results()) {
    results_next();
    return;
  }
  VxPlayerRecord& r = record(i);
  if (ph == VX_PHASE_CAR) car.kind = car.kind_shown;
  else if (ph <= 4) *setting(r, ph) = D_80316278[i];
  else car.keep_model = D_80316278[i] == 2;
  if (start || paint()) {
    ph = VX_PHASE_READY;
  } else if (ph < 4) {
    open(i, ph + 1, *setting(r, ph + 1));
  } else if (ph == 4) {
    open(i, VX_PHASE_DECAL, 0);
    D_80316258[i] = i ^ 2;
    sound_choose();
  } else {
    ph = VX_PHASE_READY;
  }
}

void finish() {
  D_80272238 = 0;
  VxScreenFlush3Layout1();
  vx_menu_voices_silence();
  const s32 kind = D_8026FF18;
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
  const f32 dt = D_8028AAD8;
  for (s32 i = 0; i < n; ++i) {
    f32& s = D_80316260[i];
    s = s > 0 ? (s - 2 * dt < 0 ? 0 : s - 2 * dt) : s < 0 ? (s + 2 * dt > 0 ? 0 : s + 2 * dt) : 0;
  }
  VxTextHighlightOff();
  if (D_803162AC > 0 || !VxFadeAtTarget()) {
    VxTextSetFont(30);
    VxTextAlignCentre();
    VxTextPrint(results() ? "%ryResults" : paint() ? "%ryPaint car select" : "%ryCar Select", 160, 38);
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
  VxFrameEnd();

  const bool fading_out = D_80316298 >= 0;
  if (!fading_out) {
    if (paint() && D_80271FA0 > 0 && D_80271FA0 < 4) {
      VxPadState* from = hlv_pad_rec(D_80271FA0);
      hlv_pad_rec(0)->pressed = from->pressed;
    }
    for (s32 i = 0; i < n; ++i) input(i);
    bool all = true;
    for (s32 i = 0; i < n; ++i) all = all && D_803162B0[i] == VX_PHASE_READY;
    if (all && D_80316298 < 0) leave(1);
  }
  if (D_80316298 >= 0 && VxFadeOutDone()) finish();
}

HLV_END
