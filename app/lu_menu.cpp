// The app's rows in game B's menus: the menu surface widened to the device's
// menu width with the art's border pattern continued into the side bands,
// the app pictures, the LUSTRA OPTIONS page and the car-version rows that
// switch between the two regional versions of three cars.
#include "app/lu_menu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/lu_option.h"
#include "app/vx_handoff.h"
#include "app/vx_hooks.h"
#include "gameb/frontend/build.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/openers.h"
#include "gameb/frontend/phase.h"
#include "gameb/frontend/surf.h"
#include "gameb/platform/season.h"
#include "gameb/platform/strres.h"
#include "gameb/race/race.h"
#include "gameb/render/wide.h"

// The active game A build of the multiplexer (0 USA, 2 PAL/Japan).
int mux_hlv_active_game(void);

// Adds the app's parts to game B's menus. lu_menu_frame resizes the menu surface, and
// lu_menu_backdrop then draws a copy of the art that widen has continued to the sides, cached in
// s_bd until the art or the width changes. On the options page a row's action changes its setting
// and relabels the row, and lu_sprite_draw picks a picture by the row under the pointer. The
// car-version rows act on g_vxRaceSel and share s_japan, the version last chosen.
VX_NS_BEGIN

namespace {
constexpr uint64_t kBasis = 0x14650FB0739D0383ull, kPrime = 0x100000001B3ull;
constexpr uint16_t kIconKey = 0xF81F;

bool logging(void) {
  const char* v = getenv("LU_LOG");
  return v && *v;
}

// ---- The widened backdrop ------------------------------------------------------

struct {
  uint64_t key;
  int32_t width;
  VxSurf* surf;
  int32_t builds;
} s_bd;

// ---- App pictures ------------------------------------------------------------

// The box icons: the project's own pictures of a game box in the game's
// colour, its corners cut to the colour key.
struct Icon {
  int32_t w, h;
  uint16_t face, spine;
};
constexpr Icon kUsa{76, 64, 0x2A7F, 0x0010}, kJpn{47, 72, 0xE8E4, 0x6000}, kVx{56, 72, 0x07E0, 0x0200};
uint16_t lu_usaboxicon[76 * 64], lu_jpnboxicon[47 * 72], lu_vxboxicon[56 * 72];
VxSurf* s_icon[3];  // USA, PAL/Japan, game B
VxSurf* s_coastcut;

void paint(uint16_t* px, const Icon& ic) {
  for (int32_t y = 0; y < ic.h; ++y)
    for (int32_t x = 0; x < ic.w; ++x) {
      const int32_t edge = x < 2 || y < 2 || x >= ic.w - 2 || y >= ic.h - 2;
      const int32_t corner = (x < 3 || x >= ic.w - 3) && (y < 3 || y >= ic.h - 3);
      uint16_t c = x < ic.w / 6 ? ic.spine : ic.face;
      if ((x + y) % 16 < 3) c = 0xFFFF;
      // The corner wins over the frame, and the frame over stripes and spine, so the 3 by 3
      // corners stay in the key colour.
      px[y * ic.w + x] = corner ? kIconKey : edge ? 0x4208 : c;
    }
}

VxSurf* icon(int32_t i) {
  if (s_icon[i]) return s_icon[i];
  static const Icon* const kIcons[3] = {&kUsa, &kJpn, &kVx};
  static uint16_t* const kPixels[3] = {lu_usaboxicon, lu_jpnboxicon, lu_vxboxicon};
  const Icon& ic = *kIcons[i];
  VxSurf* s = VxSurfNew(ic.w, ic.h);
  if (!s) return nullptr;
  paint(kPixels[i], ic);
  memcpy(s->pixels, kPixels[i], size_t(ic.w) * size_t(ic.h) * 2);
  s->key = kIconKey;
  return s_icon[i] = s;
}

// UI sprite 17's image, with the first 60 columns of every row (at most its
// width) keyed out for the original view distance.
const VxSurf* coast(bool unlimited) {
  const int32_t image = g_aVxUiSprite[17].image;
  const VxSurf* s = image >= 0 && image < VX_UI_IMAGES ? g_img[image].surf : nullptr;
  if (!s || !s->pixels || unlimited) return s;
  if (s_coastcut) return s_coastcut;
  VxSurf* cut = VxSurfNew(s->width, s->height);
  if (!cut) return nullptr;
  memcpy(cut->pixels, s->pixels, size_t(s->width) * size_t(s->height) * 2);
  cut->key = s->key;
  const int32_t cols = s->width < 60 ? s->width : 60;
  for (int32_t y = 0; y < s->height; ++y)
    for (int32_t x = 0; x < cols; ++x) cut->pixels[size_t(y) * size_t(s->width) + size_t(x)] = s->key;
  return s_coastcut = cut;
}

// ---- The options page ----------------------------------------------------------

enum { kWide, kMusic, kFps, kView, kMenus, kRows };
VxPhase* s_slot;
VxUiCtl* s_row[kRows];
char s_text[kRows][40];
// The pending choice of menus: act_menus flips it, act_back carries it out and lu_menuopts_release
// drops it.
int32_t s_menus_hlv;

const char* menus_game(void) {
  if (!s_menus_hlv) return "VEXMOOR";
  return mux_hlv_active_game() == 2 ? "HLV PAL/JAPAN" : "HLV USA";
}

void relabel(int32_t i) {
  VxUiCtl* c = s_row[i];
  if (!c) return;
  static const char* const kMusicNames[3] = {"VEXMOOR", "HLV USA", "HLV PAL/JAPAN"};
  const int32_t music = lu_option(1);
  switch (i) {
    case kWide: snprintf(s_text[i], sizeof s_text[i], "WIDESCREEN  %s", lu_option(0) ? "ON" : "OFF"); break;
    case kMusic:
      snprintf(s_text[i], sizeof s_text[i], "MUSIC  %s", kMusicNames[music >= 0 && music < 3 ? music : 0]);
      break;
    case kFps: snprintf(s_text[i], sizeof s_text[i], "SHOW FPS  %s", lu_option(2) ? "ON" : "OFF"); break;
    case kView:
      snprintf(s_text[i], sizeof s_text[i], "VIEW DISTANCE  %s", lu_option(4) == 1 ? "UNLIMITED" : "ORIGINAL");
      break;
    default: snprintf(s_text[i], sizeof s_text[i], "MENUS  %s", menus_game()); break;
  }
  c->vtbl->ItemInit(c, s_text[i], 1, 1, g_hot0);
}

void forget_page(void) {
  s_slot = nullptr;
  for (VxUiCtl*& c : s_row) c = nullptr;
}

int32_t act_wide(VxUiCtl*) {
  lu_option_set(0, !lu_option(0));
  relabel(kWide);
  return 1;
}
int32_t act_music(VxUiCtl*) {
  lu_option_set(1, (lu_option(1) + 1) % 3);
  relabel(kMusic);
  return 1;
}
int32_t act_fps(VxUiCtl*) {
  lu_option_set(2, !lu_option(2));
  relabel(kFps);
  return 1;
}
int32_t act_view(VxUiCtl*) {
  lu_option_set(4, lu_option(4) == 1 ? 0 : 1);
  relabel(kView);
  return 1;
}
int32_t act_menus(VxUiCtl*) {
  s_menus_hlv = !s_menus_hlv;
  relabel(kMenus);
  return 1;
}

int32_t act_back(VxUiCtl*) {
  // The switch of menus happens here and not on the row's press, so flipping the row twice has no
  // effect. The flag is cleared first, so the next visit starts from game B again.
  if (s_menus_hlv) {
    s_menus_hlv = 0;
    lu_option_set(3, mux_hlv_active_game() == 2 ? 2 : 0);
    ::vx_menus_leave();
  }
  // The close works on a local copy, so s_slot and the row pointers are already empty while the
  // page is taken down.
  VxPhase* page = s_slot;
  forget_page();
  vx_close_screen(&page);
  g_vxPAA29B8 = g_5C70 ? g_5C70 : g_2908;
  return 0;
}

// A row of the page at the anchor y + dy.
VxUiCtl* row(VxUiPage* p, float dy, VxCtlFn act, const char* text) {
  VxUiCtl* c = vx_build_text(p, 0x102001, text, 1, VX_HOT0, p->ax, p->ay + dy, true);
  c->action = act;
  c->idle = VxSub10047360;
  return c;
}

int32_t enter(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  vx_build_background(p);
  vx_build_text(p, 0x100009, "LUSTRA OPTIONS", 1, 13, p->ax, 10.0f, false);
  const VxCtlFn acts[kRows] = {act_wide, act_music, act_fps, act_view, act_menus};
  // Rows sit at 0, 19, 38, 57 and 76; the one at 114 leaves one step of 19 empty. The texts stay
  // blank until lu_menuopts_refresh below.
  for (int32_t i = 0; i < kRows; ++i) s_row[i] = row(p, 19.0f * float(i), acts[i], "");
  row(p, 114.0f, act_back, VxStrGet(12));
  vx_build_picture(p, 9, 80.0f, 46.0f);
  vx_build_picture(p, 1000, 392.0f, 112.0f);
  lu_menuopts_refresh();
  return 1;
}

// ---- Car versions ---------------------------------------------------------------

enum { kVersionRows = 4 };
VxUiCtl* s_vrow[kVersionRows];
char s_vtext[kVersionRows][32];
int32_t s_japan;
// The twin of each car model: 3, 6 and 9 (USA) and 13, 14 and 15 (JAPAN).
constexpr int8_t k_other[16] = {0, 1, 2, 13, 4, 5, 14, 7, 8, 15, 10, 11, 12, 3, 6, 9};

int32_t model(int32_t car) { return car & 15; }
bool has_twin(int32_t car) { return k_other[model(car)] != model(car); }
// The 16 is carried over and the low four bits are swapped: 19 is 16 + 3, so its twin is 16 + 13 =
// 29.
int32_t twin(int32_t car) { return (car & 16) | k_other[model(car)]; }
bool japan(int32_t car) { return model(car) > 12; }

void log_car(const char* what, int32_t car) {
  if (logging())
    fprintf(stderr, "lustra: car setup %s: car %d (code %d)\n", what, int(car), int(vx_opt_code(VX_OPT_CAR_CODE + car)));
}

int32_t act_version(VxUiCtl*) {
  const int32_t car = g_vxRaceSel.car & 31;
  if (has_twin(car)) {
    const int32_t t = twin(car);
    if (VxOptAvailB(t)) {
      g_vxRaceSel.car = t;
      g_226e7c = vx_opt_code(VX_OPT_CAR_CODE + t);
      s_japan = japan(t);
      vx_car_announce(t);
      log_car("version", t);
    }
  }
  lu_vx_version_relabel();
  return 1;
}
}  // namespace

// ---- Menu surface ------------------------------------------------------------------

int32_t lu_menu_ox(void) {
  // Half the extra width, which puts the art in the middle: a surface 200 pixels wider than the
  // art gives 100. Without a surface it is 0.
  const VxSurf* s = DAT_10ac5d84;
  return s && s->width > VX_MENU_ART_W ? (s->width - VX_MENU_ART_W) / 2 : 0;
}

void lu_menu_frame(void) {
  VxSurf* s = DAT_10ac5d84;
  const int32_t w = plat_menu_width();
  if (!s || s->width == w || s->width < VX_MENU_ART_W || w < VX_MENU_ART_W) return;
  // Made before the old surface is freed, so a failed allocation leaves the menu as it was. The
  // picture is not copied, and pointers to the old surface are dead afterwards.
  VxSurf* wide = VxSurfNew(w, s->height);
  if (!wide) return;
  wide->key = s->key;
  VxSurfFree(s);
  DAT_10ac5d84 = wide;
}

// Hashes the pixels and not the address, so that new art loaded into the same surface is noticed.
// Each step folds in a whole 16-bit pixel.
uint64_t lu_menu_backdrop_key(const VxSurf* s) {
  uint64_t h = kBasis;
  const size_t n = s && s->pixels ? size_t(s->width) * size_t(s->height) : 0;
  for (size_t i = 0; i < n; ++i) {
    h ^= s->pixels[i];
    h *= kPrime;
  }
  return h;
}

// Copies the art to the middle of a surface W wide and continues its border pattern on both sides.
// Zero pixels connected to the art's edge count as background and may be painted over; zero pixels
// enclosed by the picture are left alone. The caller owns the result, which is null for unfit art
// or failed memory.
VxSurf* widen(const VxSurf* src, int32_t W) {
  if (!src || !src->pixels || src->width != VX_MENU_ART_W || W < VX_MENU_ART_W || src->height <= 0) return nullptr;
  const int32_t H = src->height, A = VX_MENU_ART_W, ox = (W - A) / 2;
  const size_t n = size_t(A) * size_t(H);
  uint8_t* mark = static_cast<uint8_t*>(calloc(n, 1));
  int32_t* queue = static_cast<int32_t*>(malloc(n * sizeof(int32_t)));
  VxSurf* dst = VxSurfNew(W, H);
  if (!mark || !queue || !dst) {
    free(mark);
    free(queue);
    VxSurfFree(dst);
    return nullptr;
  }
  const uint16_t* px = src->pixels;
  size_t head = 0, tail = 0;
  auto seed = [&](int32_t x, int32_t y) {
    const size_t i = size_t(y) * size_t(A) + size_t(x);
    if (px[i] == 0 && !mark[i]) {
      // Marked when queued, so a pixel enters once and the queue of n entries cannot overflow.
      mark[i] = 1;
      queue[tail++] = int32_t(i);
    }
  };
  for (int32_t x = 0; x < A; ++x) seed(x, 0);
  for (int32_t x = 0; x < A; ++x) seed(x, H - 1);
  for (int32_t y = 0; y < H; ++y) seed(0, y);
  for (int32_t y = 0; y < H; ++y) seed(A - 1, y);
  while (head < tail) {
    const int32_t i = queue[head++], x = i % A, y = i / A;
    if (x > 0) seed(x - 1, y);
    if (x < A - 1) seed(x + 1, y);
    if (y > 0) seed(x, y - 1);
    if (y < H - 1) seed(x, y + 1);
  }
  uint16_t strip[2][36];
  const uint16_t* bottom = px + size_t(H - 1) * size_t(A);
  // Two samples of 36 pixels from the bottom row, 157 columns apart; the pattern alternates
  // between them.
  for (int32_t k = 0; k < 36; ++k) strip[0][k] = bottom[156 + k], strip[1][k] = bottom[313 + k];
  for (int32_t y = 0; y < H; ++y) memcpy(dst->pixels + size_t(y) * size_t(W) + size_t(ox), px + size_t(y) * size_t(A), 2 * size_t(A));
  const int32_t first = -((W - A) / 314) - 2, last = (W - ox) / 157 + 2;
  for (int32_t j = first; j <= last; ++j) {
    // Steps 0 and 1 are the columns the samples came from, 156 and 313.
    if (j == 0 || j == 1) continue;
    // j & 1 is 1 for negative odd steps too, so the alternation carries on to the left: step -1
    // starts at column -1 with the second sample, step 2 at column 470 with the first.
    const uint16_t* pattern = strip[j & 1];
    for (int32_t k = 0; k < 36; ++k) {
      const int32_t c = 157 * j + 156 + k, t = c + ox;
      if (t < 0 || t >= W) continue;
      const bool outside = c < 0 || c >= A;
      for (int32_t y = 0; y < H; ++y)
        if (outside || mark[size_t(y) * size_t(A) + size_t(c)]) dst->pixels[size_t(y) * size_t(W) + size_t(t)] = pattern[k];
    }
  }
  dst->key = src->key;
  free(mark);
  free(queue);
  return dst;
}

int32_t lu_menu_backdrop_builds(void) { return s_bd.builds; }

// Takes over just one kind of draw, the full art at the origin of a widened menu. For anything
// else it draws nothing and returns 0.
int32_t lu_menu_backdrop(int32_t x, int32_t y, int32_t image, const VxRect* r) {
  VxSurf* menu = DAT_10ac5d84;
  const VxSurf* src = image >= 0 && image < VX_UI_IMAGES ? g_img[image].surf : nullptr;
  if (!menu || menu->width <= VX_MENU_ART_W || x != 0 || y != 0 || !src || src->width != VX_MENU_ART_W ||
      src->height != menu->height || !r || r->left != 0 || r->top != 0 || r->right != VX_MENU_ART_W ||
      r->bottom != menu->height)
    return 0;
  const uint64_t key = lu_menu_backdrop_key(src);
  if (!(s_bd.surf && s_bd.key == key && s_bd.width == menu->width)) {
    VxSurfFree(s_bd.surf);
    s_bd.surf = widen(src, menu->width);
    ++s_bd.builds;
    s_bd.key = key;
    s_bd.width = menu->width;
    // Key and width are stored even after a failure, but with no surface the test above fails and
    // the next call tries again.
    if (!s_bd.surf) return 0;
  }
  const VxRect whole{0, 0, s_bd.surf->width, s_bd.surf->height};
  VxUiSprBlit(menu, 0, 0, s_bd.surf, &whole, 0);
  return 1;
}

void lu_sprite_draw(int32_t code, int32_t x, int32_t y) {
  if (code != 1000) return;
  const VxSurf* pic;
  // The row under the pointer decides, menus before view; otherwise the music option gives the
  // icon. With the page closed the rows are null and the music icon is what remains.
  if (s_row[kMenus] && (s_row[kMenus]->flags & VX_CTL_HOVER))
    pic = icon(!s_menus_hlv ? 2 : mux_hlv_active_game() == 2 ? 1 : 0);
  else if (s_row[kView] && (s_row[kView]->flags & VX_CTL_HOVER))
    pic = coast(lu_option(4) == 1);
  else
    pic = icon(lu_option(1) == 1 ? 0 : lu_option(1) == 2 ? 1 : 2);
  if (!pic) return;
  const VxRect whole{0, 0, pic->width, pic->height};
  // x and y are the picture's middle: a 76 by 64 icon starts 38 to the left and 32 above, after
  // the shift for the widened menu.
  VxUiSprBlit(DAT_10ac5d84, x + lu_menu_ox() - pic->width / 2, y - pic->height / 2, pic, &whole, 1);
}

// ---- Options page ----------------------------------------------------------------

int32_t lu_menuopts_fn(VxUiCtl*) { return vx_open_screen(&s_slot, enter); }

void lu_menuopts_refresh(void) {
  for (int32_t i = 0; i < kRows; ++i) relabel(i);
}

void lu_menuopts_release(void) {
  VxPhase* page = s_slot;
  forget_page();
  vx_close_screen(&page);
  s_menus_hlv = 0;
}

// ---- Car versions ------------------------------------------------------------------

void lu_vx_version_row(VxPhase*, VxUiPage* p) {
  if (!p) return;
  VxUiCtl* c = vx_build_ctl(p, 0x102001, 1, -1, p->ax, p->ay + 19.0f, true);
  c->sprite = 3;
  c->action = act_version;
  c->idle = VxSub10047360;
  const int32_t car = g_vxRaceSel.car & 31;
  if (has_twin(car)) s_japan = japan(car);
  // With all four places taken, the last one is reused.
  int32_t slot = kVersionRows - 1;
  for (int32_t i = 0; i < kVersionRows; ++i)
    if (!s_vrow[i]) {
      slot = i;
      break;
    }
  s_vrow[slot] = c;
  lu_vx_version_relabel();
}

void lu_vx_version_relabel(void) {
  const int32_t car = g_vxRaceSel.car & 31;
  const char* v = !has_twin(car) ? "-" : japan(car) ? "JAPAN" : "USA";
  for (int32_t i = 0; i < kVersionRows; ++i) {
    VxUiCtl* c = s_vrow[i];
    if (!c) continue;
    snprintf(s_vtext[i], sizeof s_vtext[i], "VERSION  %s", v);
    c->vtbl->ItemInit(c, s_vtext[i], 1, 1, g_hot0);
  }
}

// Has to run before a control is freed, since a later relabel would call through the dead pointer.
// Both tables are searched because ctl may be a row of either.
void lu_vx_version_forget(VxUiCtl* ctl) {
  for (VxUiCtl*& c : s_vrow)
    if (c == ctl) c = nullptr;
  for (VxUiCtl*& c : s_row)
    if (c == ctl) c = nullptr;
}

void lu_vx_version_release(void) {
  for (VxUiCtl*& c : s_vrow) c = nullptr;
}

// 13, 14 and 15 become 3, 6 and 9, and 29 becomes 19, so both versions count as one class.
int32_t lu_vx_car_class(int32_t car) { return japan(car) ? twin(car) : car; }

// One entry stands for the pair: the Japanese car itself is not offered, and the USA one is when
// either of them is available.
int32_t lu_vx_car_offered(int32_t car) {
  if (!has_twin(car)) return VxOptAvailB(car);
  if (japan(car)) return 0;
  return VxOptAvailB(car) || VxOptAvailB(twin(car));
}

// Gives the version last chosen if it is available, else the other, else the car as it came. With
// s_japan set, car 3 becomes 13, or stays 3 when 13 is not available.
int32_t lu_vx_car_version(int32_t car) {
  if (!has_twin(car)) return car;
  const int32_t want = japan(car) == bool(s_japan) ? car : twin(car), other = twin(want);
  const int32_t r = VxOptAvailB(want) ? want : VxOptAvailB(other) ? other : car;
  log_car("car", r);
  return r;
}

VX_NS_END
