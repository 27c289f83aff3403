// The app's rows in game B's menus, in the app's build against a stand-in of
// the app layer (options, the active game A build, the phone answer): the
// art offset and widening, the widened backdrop's cache, the app picture,
// the LUSTRA OPTIONS page and the car-version rows.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "app/lu_menu.h"
#include "app/lu_option.h"
#include "app/vx_handoff.h"
#include "app/vx_hooks.h"
#include "host/host.h"
#include "gameb/frontend/callbacks.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/openers.h"
#include "gameb/frontend/surf.h"
#include "gameb/platform/season.h"
#include "tests/gameb/frontend/screens_fixture.h"

using namespace VX_NS;
using screens::page;
using screens::with_action;

namespace {
int s_options[9];
int s_active_game;
}  // namespace

int lu_option(unsigned i) { return i < 9 ? s_options[i] : 0; }
void lu_option_set(unsigned i, int v) {
  if (i < 9) s_options[i] = v;
}
int mux_hlv_active_game(void) { return s_active_game; }

VX_NS_BEGIN
int32_t lu_phone(void) { return 1; }
VX_NS_END

namespace {

class AppMenu : public testing::Test {
 protected:
  void SetUp() override {
    memset(s_options, 0, sizeof s_options);
    s_active_game = 0;
    screens::open();
  }
  void TearDown() override {
    screens::close();
    VxSurfFree(DAT_10ac5d84);
    DAT_10ac5d84 = nullptr;
    g_vxFreeCars = 0;
    g_vxRaceSel.car = 0;
  }
  static void menu_surface(int32_t w, int32_t h) {
    VxSurfFree(DAT_10ac5d84);
    DAT_10ac5d84 = VxSurfNew(w, h);
  }
  // A 640-wide art surface: every pixel 0x1234, the bottom row's two pattern
  // strips 0xA000 + k and 0xB000 + k, columns 0..9 black (a border that
  // touches the edge) and an inner black block at columns 300..310, rows 3..5.
  static VxSurf* art(int32_t h) {
    VxSurf* s = VxSurfNew(640, h);
    for (int32_t i = 0; i < 640 * h; ++i) s->pixels[i] = 0x1234;
    for (int32_t k = 0; k < 36; ++k) {
      s->pixels[(h - 1) * 640 + 156 + k] = uint16_t(0xA000 + k);
      s->pixels[(h - 1) * 640 + 313 + k] = uint16_t(0xB000 + k);
    }
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < 10; ++x) s->pixels[y * 640 + x] = 0;
    for (int32_t y = 3; y <= 5; ++y)
      for (int32_t x = 300; x <= 310; ++x) s->pixels[y * 640 + x] = 0;
    s->key = 0x0042;
    return s;
  }
  static uint16_t at(const VxSurf* s, int32_t x, int32_t y) { return s->pixels[y * s->width + x]; }
};

TEST_F(AppMenu, TheArtOffset) {
  const struct {
    int32_t width, ox;
  } cases[] = {{0, 0}, {640, 0}, {854, 107}, {1040, 200}};
  for (const auto& c : cases) {
    if (c.width)
      menu_surface(c.width, 480);
    else
      VxSurfFree(DAT_10ac5d84), DAT_10ac5d84 = nullptr;
    EXPECT_EQ(lu_menu_ox(), c.ox) << c.width;
  }
}

TEST_F(AppMenu, WideningContinuesTheBorderPattern) {
  VxSurf* src = art(8);
  VxSurf* w = widen(src, 1040);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->width, 1040);
  EXPECT_EQ(w->height, 8);
  EXPECT_EQ(w->key, 0x0042);
  for (int32_t y = 0; y < 8; ++y) {
    EXPECT_EQ(at(w, 200 + 400, y), 0x1234);                          // art
    EXPECT_EQ(at(w, 205, y), 0xB006) << y;                           // edge-connected black: tile -1
    EXPECT_EQ(at(w, 199, y), 0xB000) << y;                           // left band, tile -1
    EXPECT_EQ(at(w, 42, y), 0xA000) << y;                            // left band, tile -2
    EXPECT_EQ(at(w, 100, y), 0) << y;                                // between tiles
    EXPECT_EQ(at(w, 1000, y), 0xA010) << y;                          // right band, tile 4
    EXPECT_EQ(at(w, 200 + 645, y), 0xB000 + 645 - 627) << y;         // right band, tile 3
    EXPECT_EQ(at(w, 200 + 356, y), at(src, 356, y)) << y;            // the strips' own tiles stay
  }
  for (int32_t y = 3; y <= 5; ++y) EXPECT_EQ(at(w, 200 + 305, y), 0) << "inner black kept";
  VxSurfFree(w);
  // Not 640 wide, or narrower than the art: none.
  VxSurf* narrow = VxSurfNew(639, 8);
  EXPECT_EQ(widen(narrow, 1040), nullptr);
  EXPECT_EQ(widen(src, 600), nullptr);
  VxSurfFree(narrow);
  VxSurfFree(src);
}

TEST_F(AppMenu, TheBackdropIsWidenedOnceAndRebuiltOnAChange) {
  menu_surface(854, 8);
  VxSurf* src = art(8);
  g_img[3].surf = src;  // the gate frees it
  const VxRect full{0, 0, 640, 8};
  const int32_t builds = lu_menu_backdrop_builds();
  EXPECT_EQ(lu_menu_backdrop(0, 0, 3, &full), 1);
  EXPECT_EQ(lu_menu_backdrop(0, 0, 3, &full), 1);
  EXPECT_EQ(lu_menu_backdrop_builds(), builds + 1);
  EXPECT_EQ(at(DAT_10ac5d84, 107 + 400, 0), 0x1234);
  src->pixels[400] = 0x4321;
  EXPECT_EQ(lu_menu_backdrop(0, 0, 3, &full), 1);
  EXPECT_EQ(lu_menu_backdrop_builds(), builds + 2);
  EXPECT_EQ(at(DAT_10ac5d84, 107 + 400, 0), 0x4321);
  menu_surface(1040, 8);
  EXPECT_EQ(lu_menu_backdrop(0, 0, 3, &full), 1);
  EXPECT_EQ(lu_menu_backdrop_builds(), builds + 3);
  // Anything but the whole art at 0, 0 is a normal blit.
  const VxRect part{0, 0, 320, 8};
  EXPECT_EQ(lu_menu_backdrop(0, 0, 3, &part), 0);
  EXPECT_EQ(lu_menu_backdrop(1, 0, 3, &full), 0);
  menu_surface(640, 8);
  EXPECT_EQ(lu_menu_backdrop(0, 0, 3, &full), 0);
}

TEST_F(AppMenu, TheAppPictureAndTheCutViewDistancePicture) {
  // On a 640-wide surface the picture is centred on the art coordinates.
  menu_surface(640, 480);
  lu_sprite_draw(1000, 100, 100);
  int32_t x0 = 640, x1 = -1, y0 = 480, y1 = -1;
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x)
      if (at(DAT_10ac5d84, x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  EXPECT_EQ(x0, 100 - 28);
  EXPECT_EQ(x1, 100 + 27);
  EXPECT_EQ(y0, 100 - 36);
  EXPECT_EQ(y1, 100 + 35);
  // The view-distance row hovered shows UI sprite 17's image, a 40-pixel
  // wide one here: the original view cuts all its columns.
  VxSurf* coast = VxSurfNew(40, 30);
  for (int32_t i = 0; i < 40 * 30; ++i) coast->pixels[i] = 0x0F0F;
  g_img[7].surf = coast;
  g_aVxUiSprite[17].image = 7;
  ASSERT_EQ(lu_menuopts_fn(nullptr), 1);
  VxUiCtl* view = page(g_vxPAA29B8)->ctls[5];
  view->flags |= VX_CTL_HOVER;
  for (int32_t unlimited : {0, 1}) {
    menu_surface(640, 480);
    s_options[4] = unlimited;
    lu_sprite_draw(1000, 300, 200);
    EXPECT_EQ(at(DAT_10ac5d84, 300, 200), unlimited ? 0x0F0F : 0) << unlimited;
  }
  g_aVxUiSprite[17].image = 0;
}

TEST_F(AppMenu, TheOptionsPage) {
  ASSERT_EQ(Ctl3E730_fn(nullptr), 1);
  VxUiCtl* app = with_action(g_5C70, lu_menuopts_fn);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(page(g_5C70)->focus_count, 6);
  EXPECT_EQ(app->action(app), 1);
  VxPhase* opts = g_vxPAA29B8;
  ASSERT_NE(opts, g_5C70);
  VxUiPage* p = page(opts);
  EXPECT_EQ(p->focus_count, 6);
  EXPECT_STREQ(p->ctls[1]->box[0].text, "LUSTRA OPTIONS");
  const struct {
    int32_t ctl;
    const char* before;
    const char* after;
  } rows[] = {{2, "WIDESCREEN  OFF", "WIDESCREEN  ON"},
              {3, "MUSIC  VEXMOOR", "MUSIC  HLV USA"},
              {4, "SHOW FPS  OFF", "SHOW FPS  ON"},
              {5, "VIEW DISTANCE  ORIGINAL", "VIEW DISTANCE  UNLIMITED"},
              {6, "MENUS  VEXMOOR", "MENUS  HLV PAL/JAPAN"}};
  s_active_game = 2;
  for (const auto& r : rows) {
    VxUiCtl* c = p->ctls[r.ctl];
    EXPECT_STREQ(c->box[0].text, r.before) << r.ctl;
    EXPECT_EQ(c->action(c), 1);
    EXPECT_STREQ(c->box[0].text, r.after) << r.ctl;
  }
  EXPECT_EQ(s_options[0], 1);
  EXPECT_EQ(s_options[1], 1);
  EXPECT_EQ(s_options[4], 1);
  s_options[1] = 2;
  lu_menuopts_refresh();
  EXPECT_STREQ(p->ctls[3]->box[0].text, "MUSIC  HLV PAL/JAPAN");
  // Back with the menus flag hands the menus to game A's PAL/Japan build:
  // the app's front end, waiting on the hand-off, gets them back.
  vx_race_serve();
  std::atomic<int32_t> handed{-1};
  std::thread front_end([&] { handed = vx_menus_run(); });
  while (!vx_menus_own()) host_sleep_ms(1);
  VxUiCtl* back = p->ctls[7];
  EXPECT_EQ(back->action(back), 0);
  front_end.join();
  EXPECT_EQ(handed, 1);
  EXPECT_EQ(s_options[3], 2);
  EXPECT_EQ(g_vxPAA29B8, g_5C70);
  // Without it back only returns to the options screen.
  ASSERT_EQ(app->action(app), 1);
  p = page(g_vxPAA29B8);
  EXPECT_STREQ(p->ctls[6]->box[0].text, "MENUS  VEXMOOR");
  std::thread again([&] { handed = vx_menus_run(); });
  while (!vx_menus_own()) host_sleep_ms(1);
  EXPECT_EQ(p->ctls[7]->action(p->ctls[7]), 0);
  host_sleep_ms(20);
  EXPECT_EQ(vx_menus_own(), 1) << "the menus stay handed";
  vx_menus_leave();
  again.join();
  EXPECT_EQ(g_vxPAA29B8, g_5C70);
}

TEST_F(AppMenu, CarVersions) {
  g_vxRaceRules[3] = 1;
  const struct {
    const char* name;
    uint16_t free;
    int32_t car;
    bool offered;
    int32_t base;
  } cases[] = {
      {"no twin", 1u << 5, 5, true, 5},
      {"only the JAPAN version", 1u << 13, 3, true, 3},
      {"both", (1u << 3) | (1u << 13), 3, true, 3},
      {"only the USA version", 1u << 6, 6, true, 6},
      {"a JAPAN model directly", 1u << 14, 14, false, 6},
      {"a JAPAN model's alternate", 1u << 13, 16 + 13, false, 16 + 3},
      {"neither", 0, 3, false, 3},
  };
  for (const auto& c : cases) {
    g_vxFreeCars = c.free;
    EXPECT_EQ(lu_vx_car_offered(c.car) != 0, c.offered) << c.name;
    EXPECT_EQ(lu_vx_car_class(c.car), c.base) << c.name;
  }
  // The car row offers the JAPAN-only car as its USA model and shows the JAPAN version.
  g_vxFreeCars = (1u << 2) | (1u << 13);
  g_vxRaceSel.car = 2;
  ASSERT_EQ(Ctl3E4A0_fn(nullptr), 1);
  ASSERT_EQ(CtlE660_fn(nullptr), 1);
  VxUiPage* p = page(g_5C6C);
  VxUiCtl* version = p->ctls[3];
  EXPECT_NE(version->action, nullptr);
  EXPECT_EQ(p->ctls[4]->action, VxOptCycleAC64C);
  EXPECT_EQ(version->start_y, 111.0f + 19.0f);
  EXPECT_EQ(p->focus_count, 8);
  EXPECT_STREQ(version->box[0].text, "VERSION  -");
  g_aVxNavAct[1] = 1;
  VxOptCycleTrack(p->ctls[2]);
  g_aVxNavAct[1] = 0;
  EXPECT_EQ(g_vxRaceSel.car, 13);
  EXPECT_STREQ(version->box[0].text, "VERSION  JAPAN");
  // The switch: USA not allowed, nothing changes; allowed, it switches.
  EXPECT_EQ(version->action(version), 1);
  EXPECT_EQ(g_vxRaceSel.car, 13);
  g_vxFreeCars |= 1u << 3;
  EXPECT_EQ(version->action(version), 1);
  EXPECT_EQ(g_vxRaceSel.car, 3);
  EXPECT_STREQ(version->box[0].text, "VERSION  USA");
  // The row remembers the region chosen last.
  EXPECT_EQ(lu_vx_car_version(13), 3);
  EXPECT_EQ(version->action(version), 1);
  EXPECT_EQ(lu_vx_car_version(3), 13);
}

TEST_F(AppMenu, AVersionRowIsForgottenWithItsScreen) {
  // Single race, car selection, back, car selection again: the relabel
  // writes only into the live row (ASan reports a write into a freed one).
  g_vxFreeCars = 1u << 3;
  g_vxRaceSel.car = 3;
  ASSERT_EQ(Ctl3E4A0_fn(nullptr), 1);
  for (int32_t pass = 0; pass < 6; ++pass) {
    ASSERT_EQ(CtlE660_fn(nullptr), 1) << pass;
    VxUiCtl* version = page(g_5C6C)->ctls[3];
    lu_vx_version_relabel();
    EXPECT_STREQ(version->box[0].text, "VERSION  USA") << pass;
    ASSERT_EQ(g_vxCarSelBackRow->action(g_vxCarSelBackRow), 0);
    lu_vx_version_relabel();
  }
}

}  // namespace
