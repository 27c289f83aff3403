// Render snapshots and the frame draw.
#include "gameb/scene/snap.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/lu_tick.h"
#include "app/vx_hooks.h"
#include "gameb/platform/config.h"
#include "gameb/platform/datalift.h"
#include "gameb/platform/strres.h"
#include "gameb/platform/timing.h"
#include "gameb/race/ground.h"
#include "gameb/race/race.h"
#include "gameb/render/render.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/text.h"

// Keeps five snapshots of the race state and draws frames from them. VxSnapPickSlot hands out a
// slot and shifts the newest, previous and one-before indices; VxSnapInterpDraw takes the two
// behind the newest, works out a blend factor from the clock, has vx_snap_blend write the mix into
// slot 5 and passes that to VxFrameDraw. The frame draw runs the scene passes for each view, then
// mirror, HUD, pause texts and captions. VxRaceBeginResetOnce must come before the first pick, and
// two further picks must follow that one before an interpolated draw can happen.
VX_NS_BEGIN

VxSnapshot g_aVxSnap[6];
// Slot indices, -1 when unset: B4E8 is the newest pick, B4EC the one before it, B500 the one
// before that. 6F44 and B4FC keep the newer and older slot of the latest interpolated draw.
int32_t g_vxRbB4E8 = -1, g_vxRbB4EC = -1, g_vxRbB500 = -1, g_vxRb6F44 = -1, g_vxRbB4FC = -1;
// One flag per snapshot slot 0 to 4, not per car: nonzero means the last interpolated draw used
// the slot, so VxSnapPickSlot must not hand it out.
int32_t g_aVxRbPerCar[5];
// Blend factor of the last interpolated draw, 0 to 1; the next draw continues from it.
float g_vxRb6F24;
// Clock reading of that draw; 0 means none has been made yet.
uint32_t g_vxRbB4F4;
int32_t g_vxRbB4F0, g_vxRbInited;
int32_t g_vxRaceBeginLimitOn;
VxCar* g_pVx63Race;
int32_t g_VxEnvSection;
int32_t g_VxDrawRefIndex;
uint32_t VxG_6C0688[2];
int32_t g_vxClearCount, g_vxClearAlways, g_vxFullViewport;
int32_t g_vxMirrorSetting, g_vxHudOn, g_vxCaptionState, g_vxCaptionIndex;
float g_vxCaptionTime;
int32_t g_vxNetRaceOn;

namespace {

// Byte offsets of the camera views inside a car. Four lie 68 bytes apart from 10472 to 10676;
// 10812 is two steps further on, and the one between, 10744, is not listed, so a pointer to it is
// not accepted as a view and its contents are not blended.
constexpr size_t kViewOffsets[5] = {10472, 10812, 10540, 10608, 10676};
int32_t s_last_views;

float lerp(float a, float b, float t) { return a + (b - a) * t; }

VxCamView* own_view(VxCar* car, void* p) { return vx_car_own_view(car, p); }

// Clamped to 1..16, so car 0 is handled even when the count is zero or negative.
int32_t car_count(void) {
  const int32_t n = g_VxCarCount > 1 ? g_VxCarCount : 1;
  return n < 16 ? n : 16;
}

// Vehicles with ctlByte 2 are left out here because scene_passes draws them last; drawing them in
// both places would emit them twice.
void car_block(VxSnapshot& s, int32_t drivers, VxScreenView* views, bool extras) {
  VxFrameFogEmit();
  VxFrameTintSetup();
  for (int32_t d = 0; d < drivers; ++d)
    if (VxCar* c = s.drivers[d].car; c && c->ctlByte != 2) VxCarDrawVehicle(c, 0);
  if (extras) {
    VxNop6E590();
    FUN_10011650(views);
  }
}

// Visibility, both passes and the cars after the pass the weather asks for.
void scene_passes(VxSnapshot& s, VxScreenView* views, int32_t drivers, bool main_view) {
  VxFrameFogEmit();
  VxFrameTintSetup();
  VxSceneSetupFrame(views);
  VxSceneAccumReset();
  VxSpanBuildHull();
  g_VxDrawRefIndex = vx_weather_kind() == 4 ? 2 : 1;
  for (int32_t c = 0; c < car_count(); ++c) VxCarVisibilityUpdate(&s.cars[c]);
  // In weather kind 3 the cars wait until after the second display list pass, unless g_Vx0B380C is
  // 2 or 8. The extras follow main_view only in this late case; the early call asks for them in
  // the mirror too.
  const bool late = vx_weather_kind() == 3 && g_Vx0B380C != 2 && g_Vx0B380C != 8;
  VxSceneDlBuild(views, 0, s.drivers, s.cars);
  if (!late) car_block(s, drivers, views, true);
  if (main_view) FUN_10011d20();
  VxSceneDlBuild(views, 1, s.drivers, s.cars);
  if (late) car_block(s, drivers, views, main_view);
  for (int32_t d = 0; d < drivers; ++d)
    if (VxCar* c = s.drivers[d].car) VxCarDrawBody(c);
  for (int32_t d = 0; d < drivers; ++d)
    if (VxCar* c = s.drivers[d].car; c && c->ctlByte == 2) VxCarDrawVehicle(c, 0);
}

// The size is global state that stays set after the call, so it has to be stored before each draw
// that needs a different one.
void text(int32_t id, int32_t size, int32_t x, int32_t y) {
  VxSetGlobal_ABB30(size);
  VxTextDraw(VxStrGet(id), x, y);
}

// With platform flag 1 set the scale is ignored and every caller gets 4096, split views and mirror
// included.
float far_distance(float scale) { return plat_flag(1) ? 4096.0f : g_vxViewDistance * scale; }

void pause_texts(void) {
  // Positions scale with the screen height: at H = 240 the title sits at 75 and the first row at
  // 109, with later rows at fixed steps below.
  const int32_t H = g_vxRaceCueBase, x = g_aVxView[0].x + g_aVxView[0].w / 2, y0 = H * 5 / 11, row = g_vxPauseRow;
  VxSet_10019270();
  if (g_VxX06909B4 == 2) {
    text(245, 40, x, H * 5 / 16);
    text(246, 20, x, y0);
    text(row == 0 ? 247 : 248, 20, x, y0 + 40);
    text(row == 1 ? 249 : 250, 20, x, y0 + 60);
    return;
  }
  if (lu_pause_active()) {
    lu_pause_draw(x, H);
    return;
  }
  text(245, 40, x, H * 5 / 16);
  text(row != 0 ? 252 : 251, 20, x, y0);
  // A hidden row keeps its number and its gap: in a net race row 1 is not drawn, yet the volumes
  // stay rows 2 and 3 at the same heights.
  if (!g_vxNetRaceOn) text(row == 1 ? 255 : 256, 20, x, y0 + 20);
  vx_text_format2(VxStrGet(257), row == 2 ? "%y1" : "%ry", g_VxCtrlCfg.effects_volume, x, y0 + 40);
  vx_text_format2(VxStrGet(258), row == 3 ? "%y1" : "%ry", g_VxCtrlCfg.music_volume, x, y0 + 60);
  VxTextDraw(row == 4 ? "%y1Lustra Options" : "%ryLustra Options", x, y0 + 80);
  if (g_vxRaceRules[3] == 0)  // season
    text(row == 5 ? 259 : 260, 20, x, y0 + 100);
  else
    text(row == 5 ? 261 : 262, 20, x, y0 + 100);
  if (!lu_phone()) text(row == 6 ? 263 : 264, 20, x, y0 + 120);
}

void view_hud(VxSnapshot& s, VxScreenView* views, VxScreenView& v, VxCar* c) {
  const int32_t mode = g_vxRaceRules[3], W = g_scrW4, H = g_vxRaceCueBase;
  if (mode == 5) {
    VxSet_10019270();
    const uint8_t* rec = c && c->season ? reinterpret_cast<const uint8_t*>(c->season) : nullptr;
    text(rec && rec[4] == 0 ? 241 : 240, 40, W / 2, H - 30);
  } else if (mode != 4 && g_vxHudOn) {
    if (g_vxRaceCtl[8]) {
      text(242, 15, 28, 32);
      if (mode == 6) VxHudDrawEntrants(views, s.cars);
      VxSub_10019290();
      // The right-hand column anchors to the screen size, not the view's rectangle.
      VxTextDraw(VxStrGet(244), W - 28, H - 24);
    } else if (c && c->camCur == c->cam[3]) {
      const uint8_t* type = reinterpret_cast<const uint8_t*>(c->carType);
      if (type && (type[116] & 2)) VxHudDrawViewMessage(views);
    } else {
      VxDlScreenRectEmit(v.x, v.y, v.w, v.h, 1);
      VxHudDraw(views);
      VxHudDrawEntrants(views, s.cars);
    }
  } else if (mode == 4 && g_vxHudOn && g_vxCaptionState == 0) {
    VxSub_10019290();
    VxTextDraw(VxStrGet(244), W - 28, H - 24);
  }
}

// Draws the scene again through the car's cam[5] into a small rectangle at the top centre of the
// view. For a view 320 wide the settings 1, 2 and 3 give widths 80, 100 and 122, and heights 20,
// 25 and 30.
void mirror(VxSnapshot& s, VxScreenView* views, VxScreenView& v, VxCar* c, int32_t drivers) {
  const int32_t m = g_vxMirrorSetting;
  const int32_t mw = m == 1 ? v.w / 4 : m == 2 ? 5 * v.w / 16 : 3 * v.w / 8 + 2;
  const int32_t mh = mw / 4, mx = v.x + (v.w - mw) / 2, my = v.y + v.h / 16;
  // The car's current view and the global camera are swapped for the mirror's and must both be put
  // back: view_hud later compares camCur with cam[3] to choose what to show.
  void* saved = c->camCur;
  float* saved_cam = g_VxCamera;
  VxCamView* mv = reinterpret_cast<VxCamView*>(c->cam[5]);
  c->camCur = mv;
  g_VxCamera = mv->m;
  // The width goes in negated here, while the border below gets it positive.
  VxDlRectCmdEmit(mx, my, -mw, mh, 1);
  VxNop_1002AB94(0);
  VxCamFrustumBuild(mv->m, mv->fov, far_distance(0.2f), float(mw), float(mh));
  VxCamMatrixSetup(mv->m, mv->fov, far_distance(0.3f), float(mw), float(mh));
  scene_passes(s, views, drivers, false);
  VxFadeDrawSprite(views, float(g_vxFadeOutA) + float(g_vxFadeOutB));
  c->camCur = saved;
  g_VxCamera = saved_cam;
  VxDlRectCmdEmit(v.x, v.y, v.w, v.h, 1);
  VxDlBorderEmit(mx, my, mw, mh);
}

// Movie captions: the text list of caption state 2, or the centred block of
// the current caption record in state 1, in white, after its first half
// second: the title above up to six lines (entry 1 is not drawn); a line
// that starts with a backquote is drawn small, without it.
void captions(void) {
  if (g_vxCaptionState == 2) VxHudTextListDraw(&g_aVxView[g_VxEnvSection & 3]);
  if (g_vxCaptionState != 1 || g_vxCaptionIndex < 0 || g_vxCaptionIndex >= VX_CAPTIONS || !(g_vxCaptionTime > 0.5f))
    return;
  const char* const* e = g_vxRaceRules.caption[g_vxCaptionIndex].text;
  int32_t n = 0;
  while (n < 6 && e[2 + n]) ++n;
  const bool titled = e[0] && e[0][0];
  // Centres the block with 20 units per line. At height 240 with three lines and a title, y0 is
  // 120 - 30 + 10 = 100: lines at 100, 120 and 140, title at 80.
  const int32_t y0 = g_vxRaceCueBase / 2 - 10 * n + (titled ? 10 : 5);
  VxTextSetColors(255, 255, 255, 255, 255, 255);
  VxSet_10019270();
  for (int32_t k = 0; k < n; ++k) {
    const char* line = e[2 + k];
    const bool small = line[0] == '`';
    VxSetGlobal_ABB30(small ? 15 : 20);
    VxTextDraw(small ? line + 1 : line, g_scrW4 / 2, y0 + 20 * k);
  }
  if (e[0]) {
    VxSetGlobal_ABB30(15);
    VxTextDraw(e[0], g_scrW4 / 2, y0 - 20);
  }
  VxTextColorsClear();
}

}  // namespace

// Returns p as a view only if it points exactly at one of the listed views of this very car,
// otherwise null. A pointer into another snapshot's car therefore fails, which is why
// vx_snap_blend has to rebase the camera pointers.
VxCamView* vx_car_own_view(VxCar* car, void* p) {
  for (size_t off : kViewOffsets)
    if (p == reinterpret_cast<uint8_t*>(car) + off) return reinterpret_cast<VxCamView*>(p);
  return nullptr;
}

// Formats text whose format string is data. A first pass checks the conversions against the
// caller's list and a second expands them one at a time. Returns 1 when expanded; on a mismatch it
// copies the format unexpanded and returns 0. For "sd", "%s: %3d" passes, while "%d %s" or a lone
// "%s" does not.
int32_t vx_text_formatted(char* out, size_t size, const char* format, const char* conversions, ...) {
  if (!out || !size) return 0;
  out[0] = 0;
  if (!format) return 0;
  if (!conversions) conversions = "";
  // The format's conversions must be the caller's, in order: %s or %d, with
  // flags and a width of up to two digits (%% stands for itself).
  const size_t want = strlen(conversions);
  size_t n = 0;
  // At most eight conversions are accepted; a longer list takes the unexpanded path.
  bool ok = want <= 8;
  for (const char* p = format; *p && ok; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    const char* q = p + 1;
    while (*q && strchr("-+ 0#", *q)) ++q;
    for (int digits = 0; digits < 2 && *q >= '0' && *q <= '9'; ++digits) ++q;
    ok = n < want && (*q == 's' || *q == 'd') && *q == conversions[n];
    ++n, p = q;
  }
  // The count must match too: a format with fewer conversions than the caller passes is also
  // refused. Copying through "%s" keeps its percent signs from being interpreted.
  if (!ok || n != want) {
    snprintf(out, size, "%s", format);
    return 0;
  }
  va_list ap;
  va_start(ap, conversions);
  size_t len = 0;
  n = 0;
  for (const char* p = format; *p && len + 1 < size;) {
    if (*p != '%') {
      out[len++] = *p++;
      continue;
    }
    if (p[1] == '%') {
      out[len++] = '%';
      p += 2;
      continue;
    }
    // One conversion, expanded alone with its own argument.
    char spec[8];
    size_t k = 0;
    spec[k++] = *p++;
    while (*p != 's' && *p != 'd') spec[k++] = *p++;
    spec[k++] = *p++;
    spec[k] = 0;
    int written;
    if (conversions[n++] == 's') {
      const char* text = va_arg(ap, const char*);
      written = snprintf(out + len, size - len, spec, text ? text : "");
    } else {
      written = snprintf(out + len, size - len, spec, int(va_arg(ap, int)));
    }
    if (written < 0) break;
    // snprintf returns the length it wanted, not what fitted. With size 8, len 5 and 6 wanted,
    // only 2 characters fit, so len becomes 5 + 3 - 1 = 7 and the loop ends.
    len += size_t(written) < size - len ? size_t(written) : size - len - 1;
  }
  va_end(ap);
  out[len < size ? len : size - 1] = 0;
  return 1;
}

// The prefix is inserted as an argument, so a percent sign in it, as in "%y1", reaches VxTextDraw
// untouched. The result is not checked: a mismatched format is drawn as it stands.
void vx_text_format2(const char* format, const char* prefix, int32_t value, int32_t x, int32_t y) {
  if (!format) return;
  char out[256];
  vx_text_formatted(out, sizeof out, format, "sd", prefix, int(value));
  VxSetGlobal_ABB30(20);
  VxTextDraw(out, x, y);
}

// Does its work only while g_vxRbInited is 0, and returns its argument unchanged either way. Slot
// 5 keeps its seq, since picking and timing use slots 0 to 4 only.
intptr_t VxRaceBeginResetOnce(intptr_t x) {
  if (g_vxRbInited) return x;
  g_vxRaceBeginLimitOn = 1;
  g_vxRbB4E8 = g_vxRbB4EC = g_vxRbB500 = g_vxRb6F44 = g_vxRbB4FC = -1;
  memset(g_aVxRbPerCar, 0, sizeof g_aVxRbPerCar);
  g_vxRb6F24 = 0.0f;
  g_vxRbB4F4 = 0;
  g_vxRbB4F0 = 0;
  for (int i = 0; i < 5; ++i) g_aVxSnap[i].seq = 0;
  g_vxRbInited = 1;
  return x;
}

// Picks the slot with the lowest seq that is neither the newest nor held by the last draw; equal
// seqs go to the higher index. After a reset the first three picks are 4, 3 and 2 with seq 1, 2
// and 3, leaving B500 = 4 and B4EC = 3 as the pair to draw.
int32_t VxSnapPickSlot(void) {
  int32_t pick = -1;
  for (int32_t i = 0; i < 5; ++i) {
    if (g_aVxRbPerCar[i] || i == g_vxRbB4E8) continue;
    if (pick < 0 || g_aVxSnap[i].seq <= g_aVxSnap[pick].seq) pick = i;
  }
  // With every slot excluded, slot 0 is reused even if it is held.
  if (pick < 0) pick = 0;
  const uint32_t seq = g_vxRbB4E8 >= 0 && g_vxRbB4E8 < 5 ? g_aVxSnap[g_vxRbB4E8].seq + 1 : 1;
  g_vxRbB500 = g_vxRbB4EC;
  g_vxRbB4EC = g_vxRbB4E8;
  g_vxRbB4E8 = pick;
  g_aVxSnap[pick].seq = seq;
  return pick;
}

// Writes the mix of slots ia (t = 0) and ib (t = 1) to slot 5. Only car matrices, wheel positions
// and the listed camera views are blended; all else copied, such as drivers, particles and view0,
// comes from ia.
void vx_snap_blend(int32_t ia, int32_t ib, float t) {
  VxSnapshot& A = g_aVxSnap[ia];
  VxSnapshot& B = g_aVxSnap[ib];
  VxSnapshot& S = g_aVxSnap[5];
  const int32_t nd = g_vxRaceNDriver >= 0 ? (g_vxRaceNDriver < 20 ? g_vxRaceNDriver : 20) : 0;
  for (int32_t d = 0; d < nd; ++d) {
    S.drivers[d] = A.drivers[d];
    VxCar* c = A.drivers[d].car;
    const uintptr_t a = reinterpret_cast<uintptr_t>(c), lo = reinterpret_cast<uintptr_t>(A.cars);
    // The driver's car pointer refers to A's array, so it is turned into an index and re-pointed
    // at slot 5. One that is outside the array or not on an element boundary becomes null, and the
    // draw skips that driver.
    const bool inside = c && a >= lo && a < lo + sizeof A.cars && (a - lo) % sizeof(VxCar) == 0;
    S.drivers[d].car = inside ? &S.cars[(a - lo) / sizeof(VxCar)] : nullptr;
  }
  for (int32_t k = 0; k < car_count(); ++k) {
    VxCar& ca = A.cars[k];
    VxCar& cb = B.cars[k];
    VxCar& cs = S.cars[k];
    memcpy(&cs, &ca, sizeof cs);
    // The byte copy leaves these two pointing into the source car. They are moved by the same
    // offset into the copy, or the frame would use the unblended camera; a pointer that is no
    // listed view becomes null.
    for (void** p : {&cs.camCur, &cs.camSecond}) {
      VxCamView* v = own_view(&ca, *p);
      *p = v ? reinterpret_cast<uint8_t*>(&cs) + (reinterpret_cast<uint8_t*>(v) - reinterpret_cast<uint8_t*>(&ca)) : nullptr;
    }
    for (int r = 0; r < 4; ++r)
      for (int i = 0; i < 3; ++i) cs.mat[r * 4 + i] = lerp(ca.mat[r * 4 + i], cb.mat[r * 4 + i], t);
    // Only the wheels' translation is blended; their rotation stays that of the older snapshot.
    for (int w = 0; w < 4; ++w)
      for (int i = 0; i < 3; ++i) cs.wheelMat[w][12 + i] = lerp(ca.wheelMat[w][12 + i], cb.wheelMat[w][12 + i], t);
    for (size_t off : kViewOffsets) {
      const VxCamView* va = reinterpret_cast<const VxCamView*>(reinterpret_cast<uint8_t*>(&ca) + off);
      const VxCamView* vb = reinterpret_cast<const VxCamView*>(reinterpret_cast<uint8_t*>(&cb) + off);
      VxCamView* vs = reinterpret_cast<VxCamView*>(reinterpret_cast<uint8_t*>(&cs) + off);
      for (int r = 0; r < 4; ++r) {
        for (int i = 0; i < 3; ++i) vs->m[r * 4 + i] = lerp(va->m[r * 4 + i], vb->m[r * 4 + i], t);
        // The fourth column is set to 0, 0, 0, 1 rather than blended.
        vs->m[r * 4 + 3] = r == 3 ? 1.0f : 0.0f;
      }
      vs->fov = lerp(va->fov, vb->fov, t);
    }
  }
  S.view0 = A.view0;
  S.viewWord = A.viewWord;
  memcpy(S.particles, A.particles, sizeof S.particles);
}

// Returns 1 when a frame was drawn, 0 when there are not yet two snapshots to draw or nothing new
// to show. The newest slot is not read, so what is shown trails it by at least one snapshot.
int32_t VxSnapInterpDraw(int32_t force) {
  const int32_t nb = g_vxRbB4EC, na = g_vxRbB500;
  if (nb < 0 || na < 0 || nb > 4 || na > 4) return 0;
  // How many snapshots the newer end has advanced since the last draw. The hold flag on the drawn
  // slot keeps its seq from being overwritten before this subtraction.
  const int32_t d = g_vxRb6F44 >= 0 && g_vxRb6F44 < 5 ? int32_t(g_aVxSnap[nb].seq - g_aVxSnap[g_vxRb6F44].seq) : 0;
  g_vxRb6F44 = nb;
  g_vxRbB4FC = na;
  const VxCamView* eb = own_view(&g_aVxSnap[nb].cars[0], g_aVxSnap[nb].cars[0].camCur);
  const VxCamView* ea = own_view(&g_aVxSnap[na].cars[0], g_aVxSnap[na].cars[0].camCur);
  float dist2 = 0.0f;
  if (ea && eb)
    for (int i = 0; i < 3; ++i) dist2 += (eb->m[12 + i] - ea->m[12 + i]) * (eb->m[12 + i] - ea->m[12 + i]);
  const uint32_t now = uint32_t(VxSub10075020());
  const bool interp = DAT_100a5eac != 0;
  float t;
  // A first-car camera that moved more than 10 units between the snapshots (squared, 100) counts
  // as a jump: the newer state is shown outright instead of a slide across the gap.
  if (force || dist2 > 100.0f) {
    t = 1.0f;
  } else if (g_vxRbB4F4 == 0) {
    t = interp ? 0.0f : 1.0f;
  } else {
    // Blend progress per clock unit: 0.03 completes a step in about 33 units, 0.06 in about 17.
    const float r = lu_tick_hz() == 30 ? 0.03f : 0.06f;
    // Carries the last factor on and takes off one per snapshot advanced. From 0.9, 10 units later
    // at 0.06 with one new snapshot: 0.9 + 0.6 - 1 = 0.5.
    float raw = g_vxRb6F24 + r * float(int32_t(now - g_vxRbB4F4)) - float(d);
    if (raw < 0.0f) raw = 0.0f;
    // The blend has run out and no newer snapshot exists. Factor and clock stay untouched, so the
    // whole wait still counts once the next one arrives.
    if (interp && d == 0 && raw > 1.0f) return 0;
    t = raw > 1.0f || !interp ? 1.0f : raw;
  }
  memset(g_aVxRbPerCar, 0, sizeof g_aVxRbPerCar);
  g_vxRb6F24 = t;
  g_vxRbB4F4 = now;
  g_aVxRbPerCar[nb] = g_aVxRbPerCar[na] = 1;
  vx_snap_blend(na, nb, t);
  VxFrameDraw(5);
  ++g_vxRbB4F0;
  return 1;
}

// Draws slots 0 to 4 directly or the blended slot 5; any other index does nothing. A view whose
// car index or current camera does not resolve is skipped, while the full-screen steps after the
// loop still run.
void VxFrameDraw(int32_t slot) {
  if (slot < 0 || slot > 5) return;
  VxSnapshot& s = g_aVxSnap[slot];
  VxScreenView* views = vx_split_views(slot, &s.view0);
  if (!views) views = &s.view0;
  plat_glide_wide();
  VxRecHdrLatch_10010F80(s.particles);
  VxFadeTick();
  VxFrameBeginRec(views);
  VxViewBuffersRebase();
  const int32_t nviews = g_vxMode0AA8B4 == 2 ? 2 : 1;
  if (g_vxClearCount || g_vxClearAlways) {
    VxGfxClearScreen(0, 0, 0);
    if (g_vxClearCount > 0) --g_vxClearCount;
  } else if (views[0].w < 304) {
    VxGfxFillRect(views[0].x + views[0].w, 8, 304 - views[0].w, 224, 0, 0, 0);
  }
  // Set after this frame's clear test, so a change in the number of views clears the next two
  // frames.
  if (nviews != s_last_views) g_vxClearCount = 2;
  s_last_views = nviews;
  const int32_t drivers = g_vxRaceNDriver >= 0 ? (g_vxRaceNDriver < 20 ? g_vxRaceNDriver : 20) : 0;
  for (int32_t i = 0; i < nviews; ++i) {
    VxScreenView& v = views[i];
    VxCar* c = v.car >= 0 && v.car < 16 ? &s.cars[v.car] : nullptr;
    VxCamView* cam = c ? own_view(c, c->camCur) : nullptr;
    if (!c || !cam) continue;
    g_pVx63Race = c;
    g_VxCamera = cam->m;
    g_VxEnvSection = i;
    // The track nodes under the eye: no weather is drawn under a covered one.
    VxGroundHit ground;
    VxGroundProbe(cam->m + 12, &ground, g_VxEnvFlagIndices, &g_VxEnvFlagCount);
    VxDlRectCmdEmit(v.x, v.y, v.w, v.h, 1);
    const float fw = float(v.w), fh = float(v.h);
    if (nviews == 1) {
      VxCamFrustumBuild(cam->m, cam->fov, far_distance(1.0f), fw, fh);
      VxCamFrustumWiden();
      VxCamMatrixSetupWide(cam->m, cam->fov, far_distance(1.0f), fw, fh);
    } else {
      // Split views narrow the field of view to 0.7 and the far distance to 0.65 of the single
      // view's.
      VxCamFrustumBuild(cam->m, cam->fov * 0.7f, far_distance(0.65f), fw, fh);
      VxCamFrustumWiden();
      VxCamMatrixSetupWide(cam->m, cam->fov * 0.7f, far_distance(0.65f), fw, fh);
    }
    scene_passes(s, views, drivers, true);
    FUN_100119c0(views, s.drivers);
    VxEnvEmit();
    VxFadeDrawSprite(views, float(g_vxFadeOutA) + float(g_vxFadeOutB) * 0.5f);
    VxCamMatrixSetupOrtho(fw, fh);
    VxDlScreenRectEmit(v.x, v.y, v.w, v.h, 1);
    if (cam == reinterpret_cast<VxCamView*>(c->cam[2]) && nviews == 1 && g_vxMirrorSetting >= 1 &&
        g_vxMirrorSetting <= 3)
      mirror(s, views, v, c, drivers);
    const bool marked = nviews == 2 && plat_split_side();
    if (marked) {
      vx_hud_view_mark(i, v.x, v.y, v.w, v.h);
      // The HUD runs in one-view mode while a side-by-side half is marked. The mode must return to
      // 2 afterwards, since the next frame takes its view count from it.
      g_vxMode0AA8B4 = 1;
    }
    VxFpsReadout();
    view_hud(s, views, v, c);
    VxHudDrawViewCentreText(views);
    if (marked) {
      vx_hud_view_mark(-1, 0, 0, 0, 0);
      g_vxMode0AA8B4 = 2;
    }
  }
  VxSub_1003289F(0, 0, g_scrW4, g_vxRaceCueBase);
  if (g_VxX06909B4) pause_texts();
  lu_fps_frame(views[0].x + views[0].w / 2, g_vxRaceCueBase);
  lu_pads_race();
  if (g_vxRaceRules[3] == 4) captions();
  VxFadeDrawBars();
  if (g_vxFullViewport > 1) VxDlRectCmdEmit(0, 0, g_scrW4, g_vxRaceCueBase, 1);
  VxTexAnimStep();
  VxFrameEnd();
}

VX_NS_END
