// The race HUD of the current view. Every element reads the followed car
// and the view rectangle; every string goes through the text printer.
#include "gameb/scene/hud.h"

#include <cstdio>
#include <cstring>

#include "gameb/platform/shell.h"
#include "gameb/platform/strres.h"
#include "gameb/platform/timing.h"
#include "gameb/platform/season.h"
#include "gameb/race/race.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/fade.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/text.h"

// Draws the race overlay of the current view from the car in g_pVx63Race. VxHudDraw runs the dial,
// times, lap, position and message parts in turn, then prints the speed itself. Centre text and
// the cue list have their own entry points, and FUN_10014cb0 counts down the centre text. Text
// size, alignment and colour are shared printer state, so each part sets what it needs before
// printing.
VX_NS_BEGIN

VxRaceCue g_aVxRaceCue[32];
// The first five gate, in this order, the speed, the split list, the time entries, the lap counter
// and the position.
int32_t DAT_100bcbfc = 1, DAT_100bcbf8 = 1, g_vx0BCBF4 = 1, g_vx100BCBF0 = 1, g_vx100BCC00 = 1, DAT_100bcc04 = 1;
int32_t g_vxRaceBegin226A4C;
const char* DAT_104abb20;
char g_aVx63Prefix[16];
char DAT_104ab708[64];
float kF300;
float g_vxCentreTextTimer;

namespace {

const VxScreenView& view(VxScreenView* views) {
  const int32_t i = g_VxEnvSection >= 0 && g_VxEnvSection < 4 ? g_VxEnvSection : 0;
  return views[i];
}
bool single(void) { return g_vxMode0AA8B4 == 1; }
// A missing string becomes an empty one, so the printer and the format calls get a valid pointer.
const char* str(int id) {
  const char* s = VxStrGet(id);
  return s ? s : "";
}
void text_at(int32_t size, const char* s, int32_t x, int32_t y) {
  VxSetGlobal_ABB30(size);
  VxTextDraw(s, x, y);
}
bool laps_remain(const VxCar* c) { return c->lapsDone < g_CBE8; }
// The dial block of the car model slot is not laid out yet: no dial height.
int32_t dial_height(const VxCar*) { return 0; }

}  // namespace

// The check for a car matters beyond this method: VxSub_10017290, VxHudDrawSplitTimes and
// VxSub_100173F0 read the car without testing it.
void VxHudDraw(VxScreenView* views) {
  const VxScreenView& v = view(views);
  VxCar* c = g_pVx63Race;
  VxDlScreenRectEmit(0, v.y, g_scrW4, v.h, 1);
  if (!c) return;
  VxHudDrawDial(views);
  VxSub_10017290(views);
  VxHudDrawSplitTimes(views);
  VxSub_100173F0(views);
  VxHudDrawViewMessage(views);
  VxSub_10019290();
  VxTextFlag358Clear();
  const float kmh = c->speed > 0.0f ? c->speed : 0.0f;
  char buf[32];
  // The factor turns km/h into mph, so 100 prints as 62. The doubled percent sign leaves a literal
  // %yw for the text printer to read.
  snprintf(buf, sizeof buf, "%%yw%.0f", double(DAT_100ad768 ? kmh * 0.6213712f : kmh));
  if (g_vxRaceBegin226A4C || !DAT_100bcbfc) return;
  const int32_t x = g_scrW4 - 46 - (DAT_100ad768 ? 0 : 3);
  const int32_t y = v.y + v.h - dial_height(c) - 7;
  text_at(20, buf, x, y);
  VxSub_10019280();
  text_at(15, str(DAT_100ad768 ? 235 : 236), x, y);
}

void VxSub_10017290(VxScreenView* views) {
  if (!g_vx0BCBF4) return;
  const VxScreenView& v = view(views);
  const VxCar* c = g_pVx63Race;
  VxSetGlobal_ABB30(15);
  VxSub_10019290();
  VxTextFlag358Clear();
  // With a single view there are two rows, at 20 and 50; otherwise only one entry is drawn and it
  // takes the upper row.
  const int32_t x = g_scrW4 - 16, y2 = v.y + (single() ? 50 : 20);
  const float* t = c->lapData;
  if (g_state == 0 || g_state == 1 || g_state == 2 || g_state == 6) {
    if (single()) VxHudDrawTimeEntry(str(231), g_aVx63Prefix, x, v.y + 20, t[VX_HUD_T3]);
    // The slot switches from T1 to T2 once the car has done its laps.
    if (laps_remain(c))
      VxHudDrawTimeEntry(str(233), g_aVx63Prefix, x, y2, t[VX_HUD_T1]);
    else
      VxHudDrawTimeEntry(str(232), g_aVx63Prefix, x, y2, t[VX_HUD_T2]);
  } else if (g_state == 3) {
    if (single()) VxHudDrawTimeEntry(str(232), g_aVx63Prefix, x, v.y + 20, t[VX_HUD_T2]);
    VxHudDrawTimeEntry(str(233), g_aVx63Prefix, x, y2, t[VX_HUD_T1]);
  }
}

void VxHudDrawSplitLine(const char* prefix, int32_t lap, int32_t x, int32_t y, float seconds) {
  // The upper limit keeps the hundredths at 1000000000, which fits 32 bits; negative and NaN times
  // become 0.
  const float s = seconds > 0.0f ? (seconds < 1.0e7f ? seconds : 1.0e7f) : 0.0f;
  // Truncated to hundredths: 83.456 s gives 8345, printed as 1:23.45.
  const int32_t h = int32_t(s * 100.0f);
  char buf[64];
  snprintf(buf, sizeof buf, "%s%d. %d:%02d.%02d", prefix ? prefix : "", lap, h / 6000, h / 100 % 60, h % 100);
  VxTextDraw(buf, x, y);
}

void VxHudDrawSplitTimes(VxScreenView* views) {
  if (!DAT_100bcbf8) return;
  const VxScreenView& v = view(views);
  const VxCar* c = g_pVx63Race;
  VxSub_10019290();
  VxSetGlobal_ABB30(15);
  VxTextFlag358Clear();
  // A network host may set more laps than a car stores times for.
  const int32_t n = c->lapsDone < VX_HUD_LAPS ? c->lapsDone : VX_HUD_LAPS;
  const int32_t y0 = v.y + 57 + (single() ? 30 : 0);
  for (int32_t i = 0; i < n; i++) VxHudDrawSplitLine(g_aVx63Prefix, i + 1, g_scrW4 - 16, y0 + 15 * i, c->lapData[i]);
}

void VxSub_100173F0(VxScreenView* views) {
  if (g_state == 3) return;
  const VxScreenView& v = view(views);
  const VxCar* c = g_pVx63Race;
  char buf[64];
  if (g_vx100BCBF0 && (laps_remain(c) || single())) {
    VxSub_10019280();
    VxSetGlobal_ABB30(15);
    if (laps_remain(c)) {
      // lapsDone counts finished laps, so one is added for the lap being driven: 1 done of 3 shows
      // 2/3.
      snprintf(buf, sizeof buf, "%%y1%s%d/%d", single() ? str(229) : "L", c->lapsDone + 1, g_CBE8);
      VxTextDraw(buf, views[0].x + 16, v.y + 20);
    } else {
      VxTextDraw(str(230), views[0].x + 16, v.y + 20);
    }
  }
  if (!g_vx100BCC00 || g_vxRaceBegin226A4C) return;
  VxSub_10019240();
  VxSub_10019280();
  VxTextSetColors(255, 240, 125, 255, 120, 0);
  // Rank counts from 0. Ranks 0 to 2 take strings 179 to 181 and the rest share 182; the measured
  // width of the number, with a small correction per suffix, places the suffix after it.
  const int32_t pos = c->rank;
  static const int32_t kKern[3] = {-3, 1, 0};
  const bool podium = pos >= 0 && pos <= 2;
  const char* suffix = str(podium ? 179 + pos : 182);
  const int32_t kern = podium ? kKern[pos] : 1;
  snprintf(buf, sizeof buf, "%d", pos + 1);
  const int32_t big = single() ? 40 : 26, small = single() ? 20 : 13;
  const int32_t w = VxFontMeasure(buf, big);
  if (single()) {
    text_at(big, buf, v.x + 13, v.y + v.h - 13);
    text_at(small, suffix, v.x + w + kern + 17, v.y + v.h - 27);
  } else {
    text_at(big, buf, v.x + 14, v.y + v.h - 12);
    text_at(small, suffix, v.x + w + kern * 2 / 3 + 17, v.y + v.h - 22);
  }
  // Alignment and colours are put back so that they do not carry over into later text.
  VxClear_10019250();
  VxTextColorsClear();
}

void VxHudDrawViewMessage(VxScreenView* views) {
  if (g_VxX06909B4 || VxFadeIsClosing()) return;
  const VxScreenView& v = view(views);
  const VxCar* c = g_pVx63Race;
  if (!c) return;
  VxSet_10019270();
  int32_t size, off;
  const char* s;
  // Slot 0 wins over slot 1 and is drawn larger. A slot counts only while it has both time left
  // and a text.
  if (c->msg[0].left > 0.0f && c->msg[0].text) {
    s = c->msg[0].text, size = single() ? 30 : 20, off = single() ? 7 : 5;
  } else if (c->msg[1].left > 0.0f && c->msg[1].text) {
    s = c->msg[1].text, size = single() ? 20 : 15, off = single() ? 5 : 3;
  } else {
    return;
  }
  text_at(size, s, v.x + v.w / 2, v.y + v.h / 3 + off);
}

void VxHudDrawViewCentreText(VxScreenView* views) {
  if (VxFadeIsClosing()) return;
  const VxScreenView& v = view(views);
  VxSet_10019270();
  if (!DAT_104abb20) return;
  text_at(single() ? 20 : 15, DAT_104abb20, v.x + v.w / 2, v.y + v.h / 3 + (single() ? 29 : 27));
}

void VxHudTextListDraw(VxScreenView* view) {
  VxTextSetColors(255, 255, 255, 255, 255, 255);
  VxSet_10019270();
  VxTextFlag358Clear();
  if (view) VxDlScreenRectEmit(view->x, view->y, view->w, view->h, 1);
  // The list ends at the first entry without text, so entries must be packed from the front. Rows
  // well above or below the screen are skipped but do not end it.
  for (const VxRaceCue* q = g_aVxRaceCue; q < g_aVxRaceCue + 32 && q->text; q++)
    if (q->y >= -79 && q->y < g_vxRaceCueBase + 40) text_at(q->size, q->text, g_scrW4 / 2, q->y);
  VxTextColorsClear();
}

// Divides the distance to the best-ranked car that has a control by this car's speed, floored at
// 25 so that a slow car does not get a huge gap. cars must hold 16 entries. Being 100 behind at
// speed 112 gives 100 / 50 = 2 seconds; at speed 28 the floor gives 4. With no such car the gap is
// measured to the car itself.
float VxHudGapSeconds(const VxCar* cars, const VxCar* car) {
  const VxCar* leader = nullptr;
  for (int32_t i = 0; i < 16; i++)
    if (cars[i].control && (!leader || cars[i].rank < leader->rank)) leader = &cars[i];
  if (!leader) leader = car;
  const float d = leader->pathDist - car->pathDist;
  const float c = car->speed * 0.44642857f;
  if (c == kF300) return 1000.0f;
  return d / (c > 25.0f ? c : 25.0f);
}

// Returns a shared buffer that the next call overwrites. It is empty unless the gap exceeds kF300.
const char* VxHudFormatGapString(const VxCar* cars, const VxCar* car) {
  const float g = VxHudGapSeconds(cars, car);
  DAT_104ab708[0] = 0;
  if (g > kF300) {
    DAT_104ab708[0] = '+';
    VxTimeFormat(DAT_104ab708 + 1, g);
  }
  return DAT_104ab708;
}

void FUN_10014cb0(void) {
  // A timer resting at kF300 means no countdown, so text set with such a timer stays up.
  if (g_vxCentreTextTimer == kF300) return;
  g_vxCentreTextTimer -= g_vxRaceFlyStep;
  if (g_vxCentreTextTimer <= kF300) g_vxCentreTextTimer = 0.0f, DAT_104abb20 = nullptr;
}

VX_NS_END
