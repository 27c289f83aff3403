// The frame callbacks that keep a control's text, picture, flags or list up
// to date, the drawing callbacks and the caret of a typed text.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gameb/frontend/callbacks.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/openers.h"
#include "gameb/frontend/phase.h"
#include "gameb/frontend/root.h"
#include "gameb/frontend/saves.h"
#include "gameb/net/net.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/season.h"
#include "gameb/platform/strres.h"
#include "gameb/platform/timing.h"
#include "gameb/platform/trackload.h"
#include "gameb/race/input.h"
#include "gameb/race/race.h"
#include "gameb/scene/snap.h"

// Turns the menus' global state into what a control shows: text drawn through its first text box,
// a sprite code, flags, a slider position or a polled list. The callbacks hold almost no state of
// their own; they read the globals at each call, so a change made elsewhere shows at the next
// call. Text goes through show, sprite codes through caption and lists through poll, which hands
// the remembered row to the list and stores a new choice. In season mode the track and weather
// come from the season's current stage, otherwise from the player's own selection.
VX_NS_BEGIN

int32_t g_vxTimeView;
float g_vxShownBest, g_vxShownLap;
float g_vxNoTime;
// An entry left at zero counts as not filled in, and k then supplies the built-in constant.
float g_aVxTimeK[4];
char g_szVxTimeFmt[16], g_szVxTimeDash[16], g_szVxDefaultText[16], g_szVxTwoFmt[8];
int32_t g_vxCaretGlyph;
float g_aVxTaLoadDy[2];
int16_t g_aVxTrackPic[16], g_aVxTrackPic2[16], g_aVxWeatherPic[8], g_aVxSetupPic[20], g_aVxOptPic[20];
int16_t g_aVxCarPic[32];
int8_t g_aVxFfbPic[2];
float g_aVxSplitTime[16], g_aVxRecordTime[16];
float g_aVxTimeTable[3];
// -1 means nothing is selected, because 0 is a valid row.
int32_t g_vxListSel = -1, g_vxListEntry = -1, g_vxCdPick = -1;

namespace {
// A reference into the race rules, so an assignment through it would change the rules themselves;
// 0 is season mode.
int32_t& mode() { return g_vxRaceRules[3]; }
bool season(void) { return mode() == 0; }

float k(int32_t i, float fallback) { return g_aVxTimeK[i] != 0.0f ? g_aVxTimeK[i] : fallback; }

// Text box A of the control gets the text and draws it (font A or B).
int32_t show(VxUiCtl* c, const char* text, bool font_b = false) {
  // A null control is accepted and answered with 1, which lets callers pass theirs on unchecked.
  if (!c) return 1;
  VxTextBox* b = &c->box[0];
  vx_text_set(b, text);
  // Measuring follows the new text and precedes centring, which depends on the text's width.
  // Measure and draw must use the same font, or the width would belong to the other one.
  font_b ? b->vtbl->MeasureB(b) : b->vtbl->MeasureA(b);
  if (b->flags & 1) b->vtbl->CentreX(b);
  font_b ? b->vtbl->DrawB(b) : b->vtbl->Draw(b);
  return 1;
}
// Sixteen bytes hold any 32-bit number: -2147483648 takes eleven characters and the terminator.
int32_t show_number(VxUiCtl* c, int32_t n, bool font_b = true) {
  char text[16];
  vx_text_formatted(text, sizeof text, "%d", "d", n);
  return show(c, text, font_b);
}
int32_t show_string(VxUiCtl* c, int32_t id) { return show(c, VxStrGet(id)); }
int32_t show_time(VxUiCtl* c, float t) {
  char text[32];
  vx_menu_time_text(t, text, sizeof text);
  return show(c, text);
}

// On the time-attack load screen with no run loaded.
bool no_run(const VxUiCtl* c) { return c && c->owner && c->owner == g_vxPhaseTaLoad && !g_vxTaLoaded; }

// This uses the season and stage of the saved record, not DAT_10ac5c10, the season on show, which
// picked and races_remaining use.
int32_t stage_track(void) { return vx_season_track(DAT_10ac5a48.season, DAT_10ac5a48.stage); }
int32_t stage_weather(void) { return vx_season_weather(DAT_10ac5a48.season, DAT_10ac5a48.stage); }

// An index outside the table gives -1 instead of reading past the end, so callers may pass
// selections unchecked.
int16_t pick(const int16_t* table, int32_t n, int32_t i) { return i >= 0 && i < n ? table[i] : int16_t(-1); }
template <size_t N>
int16_t pick(const int16_t (&table)[N], int32_t i) {
  return pick(table, int32_t(N), i);
}

int32_t caption(VxUiCtl* c, int32_t code) {
  if (c) c->sprite = int16_t(code);
  return 1;
}

// The picked stage of the season shown.
int32_t picked(void) {
  // Season and stage each fall back to 0 when out of range, so the combined index stays inside a
  // table of VX_SEASONS rows of VX_STAGES entries.
  const int32_t s = DAT_10ac5c10 >= 0 && DAT_10ac5c10 < VX_SEASONS ? DAT_10ac5c10 : 0;
  const int32_t p = g_vxPickedStage >= 0 && g_vxPickedStage < VX_STAGES ? g_vxPickedStage : 0;
  return s * VX_STAGES + p;
}

int32_t races_remaining(void) {
  // The difference is held at 0 or above: 5 races less 7 shows 0, not -2.
  const int32_t n = vx_season_races(DAT_10ac5c10) - DAT_10ac5c18;
  return n > 0 ? n : 0;
}

int32_t sel_switch(int32_t s) {
  // s is not checked and must be 0 to 3. Only the low bit of the selection counts, so the result
  // is 0 or 1 and can be added straight to a name or picture index.
  const int32_t* sel[4] = {&g_vxSel5D74, &DAT_10ac5d78, &g_vxSel5D7C, &g_vxSel5D80};
  return *sel[s] & 1;
}

int32_t set_flags(VxUiCtl* c, bool on) {
  if (!c) return 1;
  if (on) {
    // Switching on acts only while the control is disabled, so one already on keeps the sprite and
    // style it has by then. Switching off writes its values at every call.
    if (c->flags & VX_CTL_DISABLED) {
      c->flags &= ~uint32_t(0x1010);
      c->sprite = 3;
      c->box[0].style = 1;
    }
  } else {
    c->flags |= 0x1010;
    c->sprite = 2;
    c->box[0].style = 0;
  }
  return 1;
}

// The list of the control polled with a remembered selection; a choice
// (>= 0) is kept when store is given.
int32_t poll(VxUiCtl* c, int32_t* store, int32_t remembered) {
  // A list without a function table cannot be polled; -1 is the same answer as no choice.
  if (!c || !c->list.vtbl) return -1;
  VxTextList* l = &c->list;
  // The remembered row replaces the list's own selection before the update, so the global is what
  // counts and a change made only in the list's field is lost.
  l->selected = remembered;
  const int32_t r = l->vtbl->FrameUpdate(l);
  if (r >= 0 && store) *store = r;
  return r;
}

void draw_steps(VxUiCtl* c, int32_t steps) {
  if (!c) return;
  // The row sits 19 below the control's y. Three steps put sprite 117 at x, x + 12 and x + 24 over
  // the single 116; zero steps leave just the 116.
  const int32_t x = int32_t(c->x), y = int32_t(c->y) + 19;
  VxUiSprDrawAt(116, x, y);
  for (int32_t i = 0; i < steps && i < VX_VOLUME_STEPS; ++i) VxUiSprDrawAt(117, x + 12 * i, y);
}
}  // namespace

void vx_menu_time_text(float t, char* out, int32_t size) {
  if (!out || size <= 0) return;
  // Single precision as the release converts: 83.45 s is 8345 hundredths.
  const float hs = t * k(0, 100.0f);
  // Written as a negated comparison so that NaN also gets the dash text. The upper limit is the
  // largest float below 2^31, which keeps the conversion to int32_t in range.
  if (!(t > g_vxNoTime) || !std::isfinite(hs) || hs >= 2147483520.0f) {
    snprintf(out, size_t(size), "%s", vx_lifted_text(g_szVxTimeDash, "-:--.--"));
    return;
  }
  const int32_t h = int32_t(hs);
  // Each unit is cut down, not rounded, and the remainders are printed: 8345 hundredths give 83
  // seconds and 1 minute, then 83 - 60 = 23 and 8345 - 8300 = 45, so "1:23.45".
  const int32_t s = int32_t(float(h) * k(1, 0.01f));
  const int32_t m = int32_t(float(s) / k(2, 60.0f));
  const int32_t per_min = int32_t(k(2, 60.0f)), per_s = int32_t(k(3, 100.0f));
  vx_text_formatted(out, size_t(size), vx_lifted_text(g_szVxTimeFmt, "%d:%02d.%02d"), "ddd", m, s - per_min * m,
                    h - per_s * s);
  // The cast keeps toupper defined for characters above 127, which may be negative as plain char.
  for (char* p = out; *p; ++p) *p = char(toupper(uint8_t(*p)));
}

// ---- Display callbacks -----------------------------------------------------------

int32_t VxItemSetBestTime_1003A6D0(VxUiCtl* c) { return show_time(c, g_vxShownBest); }
int32_t VxItemSetLapTime_1003A580(VxUiCtl* c) { return show_time(c, g_vxShownLap); }
int32_t VxItemSetSelTime_1003A420(VxUiCtl* c) {
  // Views 0 to 2 read the time table; view 3, like a value out of range, shows the current lap
  // time.
  const int32_t v = g_vxTimeView;
  return show_time(c, v >= 0 && v < 3 ? g_aVxTimeTable[v] : g_vxShownLap);
}
int32_t VxItemSetSplitTime_1003A140(VxUiCtl* c) {
  const int32_t code = stage_track();
  // Passing the threshold itself yields the dash text, since a time must be greater than it to be
  // printed.
  return show_time(c, season() && code >= 0 && code < 16 ? g_aVxSplitTime[code] : g_vxNoTime);
}
int32_t VxMenuTime0D70_1003A2B0(VxUiCtl* c) {
  const int32_t code = stage_track();
  return show_time(c, season() && code >= 0 && code < 16 ? g_aVxRecordTime[code] : g_vxNoTime);
}
int32_t VxItemSetTitle_1003A910(VxUiCtl* c) {
  const int32_t race = g_vxPhase5BF8;
  vx_text_formatted(g_aVxAA2518, sizeof g_aVxAA2518, vx_lifted_text(g_szVxNumberFmt, "%d"), "d", race + 1);
  // Races 0, 1 and 2 have strings 179, 180 and 181 of their own and later ones share 182; race 1
  // prints "2" followed by string 180. The number is left in the shared buffer g_aVxAA2518, which
  // VxMenuText0A50 also writes.
  const int32_t id = race >= 0 && race <= 2 ? 179 + race : 182;
  char text[256];
  vx_text_formatted(text, sizeof text, vx_lifted_text(g_szVxTwoFmt, "%s %s"), "ss", g_aVxAA2518, VxStrGet(id));
  return show(c, text);
}
int32_t VxItemSetTotal_1003AA10(VxUiCtl* c) {
  if (!season()) return show(c, vx_lifted_text(g_szVxDefaultText, ""), true);
  int32_t sum = 0;
  // A season out of range skips the loop, so the total shows as 0.
  if (DAT_10ac5c10 >= 0 && DAT_10ac5c10 < VX_SEASONS)
    for (int32_t i = 0; i < VX_STAGES; ++i) sum += DAT_10ac5a48.score[DAT_10ac5c10 * VX_STAGES + i];
  return show_number(c, sum);
}
int32_t VxItemSetRemaining_1003AB00(VxUiCtl* c) { return show_number(c, races_remaining()); }
int32_t VxItemSetNumByte_10037EF0(VxUiCtl* c) { return show_number(c, g_vxVal5A40[picked()]); }
// The value is read as a signed 16-bit word, so 0xFFFF shows as -1.
int32_t VxItemSetNumWord_100380B0(VxUiCtl* c) { return show_number(c, int16_t(g_vxVal40F8[picked()])); }
int32_t VxItemSetLabelState_10037E60(VxUiCtl* c) {
  if (!c) return 1;
  VxTextBox* b = &c->box[0];
  vx_text_set(b, VxStrGet(season() && g_vxLastRaceCode == 0 ? 81 : 12));
  // The label is set and measured here but not drawn, unlike the callbacks that go through show.
  b->vtbl->MeasureA(b);
  return 1;
}
int32_t VxItemSetModeLabel_100393C0(VxUiCtl* c) {
  if (!c) return 1;
  if (no_run(c)) {
    VxTextBox* b = &c->box[0];
    // The box keeps its y between calls, so the two offsets have to cancel out, such as -8 and
    // then 8; otherwise the text would move further with each call.
    b->y += g_aVxTaLoadDy[0];
    show_string(c, 28);
    b->y += g_aVxTaLoadDy[1];
    return 1;
  }
  const int32_t w = season() ? stage_weather() : DAT_10ac5d58;
  return show(c, VxStrGet(vx_opt_code(VX_OPT_WEATHER_NAME + w)));
}
int32_t VxItemSetPickLabel_10038F40(VxUiCtl* c) {
  if (!c) return 1;
  if (no_run(c)) return show_string(c, 27);
  const int32_t i = season() ? stage_track() : g_vxRaceSel.track;
  // In a season the stage already gives the track code; elsewhere the selection is a slot that has
  // to be translated. The flag test uses the code, while the name below is looked up by the
  // untranslated index.
  const int32_t code = season() ? i : vx_opt_code(VX_OPT_TRACK_CODE + i);
  if (code >= 0 && code < int32_t(VX_TRACKS) && (g_aVxRaceDiff[code].flags & 0x10)) {
    VxTextBox* b = &c->box[0];
    // One box draws two texts: string 176 at the fixed height 130, then the track name, for which
    // y must first go back to the control's own.
    b->y = 130.0f;
    show_string(c, 176);
    b->y = c->y;
  }
  return show(c, i >= 0 && i < int32_t(VX_TRACKS) ? VxStrGet(g_vxTblABAA8[i]) : nullptr);
}
int32_t VxUiText3F7F0(VxUiCtl* c) { return show(c, VxStrGet(vx_opt_code(VX_OPT_TYRE_NAME + g_vxRaceSel.tyre))); }
int32_t VxUiText3F860(VxUiCtl* c) { return show(c, VxStrGet(vx_opt_code(VX_OPT_TRANS_NAME + DAT_10ac5d60))); }
int32_t VxUiText3F990(VxUiCtl* c) {
  return show(c, VxStrGet(vx_opt_code(VX_OPT_SUSP_NAME + g_vxRaceSel.suspension)));
}
int32_t VxUiText3FC40(VxUiCtl* c) {
  // The names run in the opposite order to the connection index: index 0 takes name 3 and index 3
  // takes name 0.
  return show(c, VxStrGet(vx_opt_code(VX_OPT_CONN_NAME + (3 - g_vxNetConnIndex))));
}
// The switch names lie in pairs, off and on state side by side: switch 0 at offset 0, switch 1 at
// 2, switch 2 at 4 and switch 3 at 6.
int32_t VxUiText3FDA0(VxUiCtl* c) { return show(c, VxStrGet(vx_opt_code(VX_OPT_SWITCH_NAME + 2 + sel_switch(1)))); }
int32_t VxUiText1003FD30(VxUiCtl* c) {
  return show(c, VxStrGet(vx_opt_code(VX_OPT_SWITCH_NAME + 6 + sel_switch(3))));
}
int32_t VxUiText1003FE10(VxUiCtl* c) {
  return show(c, VxStrGet(vx_opt_code(VX_OPT_SWITCH_NAME + 4 + sel_switch(2))));
}
int32_t VxUiText1003FFD0(VxUiCtl* c) { return show(c, VxStrGet(vx_opt_code(VX_OPT_KIND_NAME + g_vxKind5D64))); }
int32_t VxUiText1003FCB0(VxUiCtl* c) {
  if (!g_vxFfbPresent) return show_string(c, 116);
  return show(c, VxStrGet(vx_opt_code(VX_OPT_SWITCH_NAME + sel_switch(0))));
}
int32_t VxUiText1003F760(VxUiCtl* c) {
  if (no_run(c)) return show_string(c, 20);
  const int32_t car = g_vxRaceSel.car;
  // Cars from 16 up reuse the names of the first sixteen: car 18 shows name 2.
  return show(c, VxStrGet(vx_opt_code(VX_OPT_CAR_NAME + (car >= 16 ? car - 16 : car))));
}
int32_t VxUiText1003F8D0(VxUiCtl* c) {
  if (!c) return 1;
  const VxTextList& l = c->list;
  const int32_t e = g_vxListEntry;
  if (e < 0 || e >= l.count) return show(c, vx_lifted_text(g_szVxDefaultText, ""));
  // The style is set before drawing so that it applies to this text: 4 for a row that cannot be
  // chosen, 1 for one that can.
  c->box[0].style = uint8_t((l.rows[e].flags & VX_TEXTF_NOCHOOSE) ? 4 : 1);
  return show_string(c, 175);
}
int32_t VxMenuText08D0(VxUiCtl* c) { return no_run(c) ? 1 : show_number(c, g_vxRaceSel.laps); }
int32_t VxMenuText0A50(VxUiCtl* c) {
  vx_text_formatted(g_aVxAA2518, sizeof g_aVxAA2518, "%d", "d", g_vxPhase5BF8 + 1);
  return show(c, g_aVxAA2518, true);
}
int32_t VxMenuText0AC0(VxUiCtl* c) {
  vx_text_formatted(DAT_10ac46a0, sizeof DAT_10ac46a0, "%d", "d", g_vxIdx5BFC + 1);
  return show(c, DAT_10ac46a0, true);
}
int32_t VxMenuText1670(VxUiCtl* c) { return show_number(c, g_vxIdx5BFC + 1); }
int32_t VxMenuText0B30(VxUiCtl* c) {
  char text[128];
  const char* label = VxStrGet(55);
  snprintf(text, sizeof text, "%s  %d", label ? label : "", int(g_vxIdx5BFC + 1));
  return show(c, text);
}
int32_t VxMenuText1300(VxUiCtl* c) {
  const char* name = VxStrGet(vx_season_name_id(DAT_10ac5c10));
  if (!name || !*name) return 1;
  char text[256];
  // The name is copied first because the capitals are written in place and must not alter the
  // string resource; 255 characters fit, longer names are cut.
  snprintf(text, sizeof text, "%s", name);
  for (char* p = text; *p; ++p) *p = char(toupper(uint8_t(*p)));
  return show(c, text);
}
int32_t VxMenuText1710(VxUiCtl* c) { return show_number(c, DAT_10ac5c18); }
int32_t VxMenuText17B0(VxUiCtl* c) { return show_number(c, races_remaining()); }

// ---- Caption callbacks -----------------------------------------------------------

int32_t VxMenuCap0730(VxUiCtl* c) {
  return caption(c, pick(g_aVxTrackPic, season() ? stage_track() : g_vxRaceSel.track));
}
// With no run loaded the result is -2 and the sprite code stays as it was, whereas an index out of
// range does set the code to -1.
int32_t VxMenuCap07A0(VxUiCtl* c) { return no_run(c) ? -2 : caption(c, pick(g_aVxTrackPic2, g_vxRaceSel.track)); }
int32_t VxMenuCap07E0(VxUiCtl* c) {
  if (no_run(c)) return -2;
  return caption(c, pick(g_aVxWeatherPic, season() ? stage_weather() : DAT_10ac5d58));
}
int32_t VxMenuCap0870(VxUiCtl* c) { return caption(c, pick(g_aVxSetupPic, 0 + (DAT_10ac5d60 & 3))); }
// The mask keeps the index within the tyre's row of four: tyre 2 reads entry 6.
int32_t VxMenuCap0890(VxUiCtl* c) { return caption(c, pick(g_aVxSetupPic, 4 + (g_vxRaceSel.tyre & 3))); }
int32_t VxMenuCap08B0(VxUiCtl* c) { return caption(c, pick(g_aVxSetupPic, 8 + (g_vxRaceSel.suspension & 3))); }
int32_t VxMenuCap0930(VxUiCtl* c) { return caption(c, pick(g_aVxOptPic, 4 + ((3 - g_vxNetConnIndex) & 3))); }
int32_t VxMenuCap09B0(VxUiCtl* c) { return caption(c, pick(g_aVxOptPic, 12 + sel_switch(1))); }
int32_t VxMenuCap09D0(VxUiCtl* c) { return caption(c, pick(g_aVxOptPic, 16 + sel_switch(2))); }
int32_t VxMenuCap1870(VxUiCtl* c) { return caption(c, pick(g_aVxOptPic, 0 + (g_vxKind5D64 & 3))); }
// Without force feedback the second picture is used, whatever the switch says.
int32_t VxMenuCap0950(VxUiCtl* c) { return caption(c, g_aVxFfbPic[g_vxFfbPresent ? sel_switch(0) : 1]); }
int32_t VxMenuCap0990(VxUiCtl* c) { return caption(c, g_vxRaceSel.switch_d_pic[sel_switch(3)]); }
int32_t VxRaceIconLookup(VxUiCtl* c) { return no_run(c) ? -2 : caption(c, pick(g_aVxCarPic, g_vxRaceSel.car)); }
int32_t VxRacePosIconSet(VxUiCtl* c) {
  const int32_t race = DAT_10ac5a48.round, s = DAT_10ac5a48.season;
  // Rounds 1 to 5 count downwards, from code 115 to 111. Round 0 chooses by season instead, and
  // seasons 4 to 6 share code 77.
  if (race >= 1 && race <= 5) return caption(c, 116 - race);
  if (race == 0) return caption(c, s == 1 ? 71 : s == 2 ? 73 : s == 3 ? 75 : s >= 4 && s <= 6 ? 77 : -1);
  return caption(c, -1);
}
int32_t VxMenuSetTrackLetter(VxUiCtl* c) {
  const int32_t race = DAT_10ac5a48.round, s = DAT_10ac5a48.season;
  // A negative round leaves the sprite code alone, while a round or season without a picture sets
  // it to -1.
  if (race < 0) return 1;
  if (race > 0) return caption(c, race == 2 ? 109 : race == 3 ? 110 : race == 4 ? 108 : -1);
  return caption(c, s == 1 ? 72 : s == 2 ? 74 : s == 3 ? 76 : -1);
}
int32_t VxUiHook87_1003F5E0(VxUiCtl* c) {
  const int32_t p = g_vxNetCarClass;
  // Classes 1 to 4 give the odd codes 87, 89, 91 and 93; VxUiHook87_1003F680 gives the even code
  // after each. Any other class gives 86 here and -1 there.
  return caption(c, p >= 1 && p <= 4 ? 2 * p + 85 : 86);
}
int32_t VxUiHook87_1003F680(VxUiCtl* c) {
  const int32_t p = g_vxNetCarClass;
  return caption(c, p >= 1 && p <= 4 ? 2 * p + 86 : -1);
}
int32_t VxUiHook85_1003E950(VxUiCtl* c) {
  if (!c) return 1;
  const int16_t code = g_vxVolumeShowsMusic ? 105 : 104;
  // The code goes into the control's first code entry as well as its current sprite, so the two
  // agree.
  c->codes[0] = code;
  return caption(c, code);
}
int32_t VxUiHook85_1003EA40(VxUiCtl* c) {
  // The knob moves 8 pixels a step: volume 5 puts it at x = 114.
  if (c) c->x = float(74 + 8 * (g_vxVolumeShowsMusic ? g_VxCtrlCfg.music_volume : g_VxCtrlCfg.effects_volume));
  return 1;
}
int32_t VxUiFn1003E920(VxUiCtl* c) {
  if (c) c->x = float(61 + 11 * g_vxRaceSel.handling);
  return 1;
}

// ---- Flags and modes -------------------------------------------------------------

int32_t VxMenuFlags1890(VxUiCtl* c) { return set_flags(c, g_5C38 != 0); }
int32_t VxMenuFlags18F0(VxUiCtl* c) { return set_flags(c, g_vxTaLoaded != 0); }
// This one can only switch the control on; while g_5C3C is zero it leaves the flags as they are.
int32_t VxMenuFlags18D0(VxUiCtl* c) { return g_5C3C ? set_flags(c, true) : 1; }
int32_t VxMenuSetAA28A8(VxUiCtl*) { return g_vxStageBrowse = 1, 1; }
int32_t VxMenuClearAA28A8(VxUiCtl*) { return g_vxStageBrowse = 0, 1; }
int32_t VxMenuSetAA28D0_0(VxUiCtl*) { return g_vxTimeView = 0, 1; }
int32_t VxMenuSetAA28D0_1(VxUiCtl*) { return g_vxTimeView = 1, 1; }
int32_t VxMenuSetAA28D0_2(VxUiCtl*) { return g_vxTimeView = 2, 1; }
int32_t VxMenuSetAA28D0_3(VxUiCtl*) { return g_vxTimeView = 3, 1; }

// ---- Drawing callbacks -----------------------------------------------------------

int32_t VxItemDrawIconRow(VxUiCtl* c) {
  draw_steps(c, g_VxCtrlCfg.effects_volume);
  return 1;
}
int32_t VxUiHook85_1003E9E0(VxUiCtl* c) {
  draw_steps(c, g_VxCtrlCfg.music_volume);
  return 1;
}
int32_t VxUiHook85_1003E7A0(VxUiCtl* c) {
  if (!c) return 1;
  const VxTextBox& b = c->box[0];
  const int32_t x = int32_t(b.x), y = int32_t(b.y);
  VxUiSprDrawAt(61, x - 11, y - 12);
  // One tile more than the whole sixteens covers the remainder: width 40 gives three tiles at x -
  // 3, x + 13 and x + 29, and the end piece goes at x + 45, where the loop stopped. The width must
  // have been measured before.
  const int32_t tiles = b.width / 16 + 1;
  int32_t tx = x - 3;
  for (int32_t i = 0; i < tiles; ++i, tx += 16) VxUiSprDrawAt(59, tx, y - 12);
  VxUiSprDrawAt(60, tx, y - 12);
  return 1;
}

// ---- List callbacks --------------------------------------------------------------

int32_t VxUiPoll1003EAE0(VxUiCtl* c) {
  poll(c, &g_AB94, g_AB94);
  return 1;
}
int32_t VxUiPoll1003EBC0(VxUiCtl* c) {
  // With no store a choice made in this list is dropped; it only shows the selection kept
  // elsewhere.
  poll(c, nullptr, g_vxListSel);
  return 1;
}
int32_t VxUiPoll1003EB90(VxUiCtl* c) {
  poll(c, &g_vxListSel, g_vxListSel);
  return 1;
}
int32_t VxUiPoll1003EBE0(VxUiCtl* c) {
  const int32_t r = poll(c, &g_vxListSel, g_vxListSel);
  if (r >= 0 && r < c->list.count) {
    const VxRowBlob& blob = c->list.blobs[r];
    // The player's id is the first four bytes of the row's data. A row with less data leaves the
    // earlier pick in place.
    if (blob.data && blob.length >= int32_t(sizeof(uint32_t))) memcpy(&g_vxPickedPlayer, blob.data, sizeof(uint32_t));
  }
  return 1;
}
int32_t VxUiPoll1003EC80(VxUiCtl* c) {
  poll(c, &g_vxListEntry, g_vxListEntry);
  return 1;
}
// A mode picked in the list closes the screen once the list is done with
// this frame.
static int32_t s_vidPicked;

int32_t VxUiPoll1003EDF0(VxUiCtl* c) {
  poll(c, &g_vxVidModeSel, g_vxVidModeSel);
  if (!s_vidPicked) return 1;
  // Cleared before the screen closes, so that one pick closes it once and does not close it again
  // when it is next opened.
  s_vidPicked = 0;
  VxOpt6670(c);
  return -1;
}
int32_t VxUiPoll1003EB60(VxUiCtl* c) {
  poll(c, &g_vxPickedStage, g_vxPickedStage);
  return 1;
}
int32_t VxUiHook85_1003EB10(VxUiCtl* c) {
  poll(c, &g_AB94, g_AB94);
  // This runs after the poll, so a row chosen in this very call is already the one handed to
  // SlotPoll.
  if (c && g_5C30 && g_AB94 >= 0) c->list.vtbl->SlotPoll(&c->list, g_AB94);
  return 1;
}
// The time-attack save list polls as the season save list does.
int32_t VxTaSaveListPoll(VxUiCtl* c) { return VxUiHook85_1003EB10(c); }
int32_t VxUiHook85_1003EE20(VxUiCtl* c) {
  // The highlighted row follows the menu track, 0 to 11, or none for other values; a choice is
  // stored separately in g_vxCdPick and is not read back here.
  poll(c, &g_vxCdPick, g_vxMenuTrack >= 0 && g_vxMenuTrack <= 11 ? g_vxMenuTrack : -1);
  return 1;
}
int32_t VxUiHook85_1004E810(VxTextList*, int32_t row) {
  // List rows start at 0 and the disc tracks played start at 2, so row 3 plays track 5.
  if (row >= 0) VxCdTrackPlay(row + 2);
  return 1;
}
int32_t VxOptPickVideoMode(VxTextList* list, int32_t row) {
  if (!list || row < 0 || row >= list->count) return 1;
  const VxRowBlob& blob = list->blobs[row];
  // A row with missing or short data changes nothing. VX_VID_BLOB has to cover the 16 bytes copied
  // below: width, height, depth and refresh, in that order.
  if (!blob.data || blob.length < VX_VID_BLOB) return 1;
  int32_t mode4[4];
  memcpy(mode4, blob.data, sizeof mode4);
  g_VxCtrlCfg.width = mode4[0];
  g_VxCtrlCfg.height = mode4[1];
  g_VxCtrlCfg.depth = mode4[2];
  g_VxCtrlCfg.refresh = mode4[3];
  g_vxVidModeSel = row;
  // Only the request is noted here; VxUiPoll1003EDF0 closes the screen after its poll has
  // returned.
  s_vidPicked = 1;
  return 1;
}

// ---- Other callbacks -------------------------------------------------------------

int32_t VxCtrlCfgReloadPreset(VxUiCtl*) {
  const int32_t kind = g_vxKind5D64;
  // Only the table of the current control kind is overwritten, so changes made for the other kinds
  // survive. The size is that of the defaults, so the target table must be at least as large.
  if (kind >= 0 && kind < 4) memcpy(g_VxCtrlCfg.tables[kind], g_VxCtrlDefaults[kind], sizeof g_VxCtrlDefaults[kind]);
  return 1;
}

VX_NS_END
