// The start of the menus, the main menu, the openers, the screen changes
// and the frame callbacks, and the video-mode list.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "gameb/frontend/callbacks.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/openers.h"
#include "gameb/frontend/phase.h"
#include "gameb/frontend/root.h"
#include "gameb/frontend/saves.h"
#include "gameb/platform/season.h"
#include "gameb/race/race.h"
#include "gameb/render/render.h"
#include "tests/gameb/frontend/handoff_double.h"
#include "tests/gameb/platform/placeholder_calls.h"

using namespace VX_NS;

namespace {

// Each test starts on a freshly built main menu. The builder is called directly, so the built mark
// that the gate leaves at 0 is set by hand, and TearDown shuts the screens down because they are
// globals that outlive a test.
class Menus : public testing::Test {
 protected:
  void SetUp() override {
    g_track = 0;
    g_test_menus_own = 0;
    // Written before the root is built, since its builder takes the text of control 14 from here;
    // the tests look for STATUS there.
    snprintf(g_strA, sizeof g_strA, "%s", "STATUS");
    ASSERT_EQ(VxUiBootPreLoopGate(), 1);
    VxUiRootEnter_100425E0(g_2908);
    g_2908->built = 1;
  }
  void TearDown() override {
    g_track = 0;  // no wait for a UI sound
    VxPhaseShutdown_10048B20(0);
  }
  static VxUiCtl* root_ctl(int32_t i) { return g_2908->pages[0]->ctls[i]; }
  // A page of n text controls on a screen that has none.
  static void give_page(VxPhase* s, int32_t n, const char* text) {
    // The page goes after those the screen already has: on the season screen, whose opener made
    // page 0, it becomes page 1.
    VxUiPage* p = vx_page_new(s);
    s->pages[s->page_count++] = p;
    s->enabled[0] = 1;
    for (int32_t i = 0; i < n; ++i) {
      VxUiCtl* c = vx_ctl_new();
      c->vtbl->Init(c, s, 0x100009, 2, 5, 1, -1, 0.0f, 0.0f);
      c->vtbl->ItemInit(c, text, 1, 1, &g_aVxTextRect[1]);
      vx_page_add(p, c);
    }
  }
};

TEST_F(Menus, TheGateNamesTheImagesAndLeavesTheRootUnbuilt) {
  EXPECT_STREQ(g_img[0].name, "images\\work1a.bmp");
  EXPECT_STREQ(g_img[1].name, "images\\cursor.bmp");
  EXPECT_STREQ(g_img[144].name, "images\\trakQ_.bmp");
  for (const VxImgEntry& e : g_img) ASSERT_EQ(e.surf, nullptr);
  for (int32_t i = 0; i < VX_SPRITE_RECS; ++i) {
    const uint8_t* r = g_rec + 12 * i;
    // The AND is 0xFF only if bytes 0, 4 and 7 all are, and the OR below is 0 only if the last
    // four bytes of the record are.
    EXPECT_EQ(r[0] & r[4] & r[7], 0xFF);
    EXPECT_EQ(r[8] | r[9] | r[10] | r[11], 0);
  }
  EXPECT_STREQ(g_szVxSeasonFile, "c:\\VarnSeason.dat");
  EXPECT_STREQ(g_szVxGhostFile, "c:\\VarnGhost.dat");
  EXPECT_NE(g_obj400, nullptr);
  // A second start keeps the archive identity object and makes a new root
  // waiting for its builder.
  void* obj = g_obj400;
  ASSERT_EQ(VxUiBootPreLoopGate(), 1);
  EXPECT_EQ(g_obj400, obj);
  EXPECT_EQ(g_vxPAA29B8, g_2908);
  EXPECT_EQ(g_2908->built, 0u);
  EXPECT_EQ(g_2908->builder, VxUiRootEnter_100425E0);
  EXPECT_EQ(g_2908->page_count, 0);
  VxUiRootEnter_100425E0(g_2908);
}

// Controls are found by position: seven rows take the focus, the first five each have their
// picture right after them, and the status text is last at 14. A control inserted between them
// shifts the later numbers.
TEST_F(Menus, TheDesktopMainMenu) {
  const VxUiPage* p = g_2908->pages[0];
  EXPECT_EQ(p->count, 15);
  EXPECT_EQ(p->focus_count, 7);
  ASSERT_NE(p->ctls[VX_CURSOR_CTL], nullptr);
  EXPECT_EQ(p->ctls[VX_CURSOR_CTL]->sprite, 1);
  EXPECT_EQ(g_vxStatusIndex, 14);
  EXPECT_STREQ(p->ctls[14]->box[0].text, "STATUS");
  const struct {
    int32_t ctl;
    VxCtlFn act;
    int32_t picture;
  } rows[] = {{2, VxUiSinglePlayerOpen, 6}, {4, Ctl3D140_fn, 7},  {6, Ctl3E0E0_fn, 8},
              {8, Ctl3E4A0_fn, 10},          {10, Ctl3E730_fn, 9}, {12, VxUiCreditsAction_1003AED0, -1},
              {13, Ctl3F610_fn, -1}};
  for (const auto& r : rows) {
    const VxUiCtl* c = p->ctls[r.ctl];
    EXPECT_EQ(c->flags & 0x102001u, 0x102001u) << r.ctl;
    EXPECT_EQ(c->action, r.act) << r.ctl;
    EXPECT_EQ(c->sprite, 3) << r.ctl;
    if (r.picture < 0) {
      EXPECT_EQ(c->child_count, 0) << r.ctl;
      continue;
    }
    ASSERT_EQ(c->child_count, 1) << r.ctl;
    const VxUiCtl* pic = p->ctls[c->children[0]];
    EXPECT_EQ(c->children[0], r.ctl + 1);
    EXPECT_EQ(pic->sprite, r.picture);
    EXPECT_EQ(pic->flags & 0x809u, 0x809u);
  }
  // Rows go up the anchor by the row offsets.
  g_aVxMenuRowOffset[0] = -30.0f;
  ASSERT_EQ(VxUiBootPreLoopGate(), 1);
  VxUiRootEnter_100425E0(g_2908);
  EXPECT_EQ(g_2908->pages[0]->ctls[4]->y, 155.0f);
  g_aVxMenuRowOffset[0] = 0.0f;
}

TEST_F(Menus, QuitWhileTheAppOwnsTheMenusGoesBackToTheRoot) {
  ASSERT_EQ(Ctl3F610_fn(nullptr), 1);
  g_track = 0;
  ASSERT_NE(g_5C68, nullptr);
  EXPECT_EQ(g_vxPAA29B8, g_5C68);
  VxUiCtl* yes = g_5C68->pages[0]->ctls[2];
  ASSERT_EQ(yes->action, VxOpt3710);
  EXPECT_EQ(g_5C68->pages[0]->focus_count, 2);
  g_test_menus_own = 1;
  // An action that deletes the screen of its own control answers 0, where the openers answer 1.
  // The pointer yes must not be used after this call.
  EXPECT_EQ(yes->action(yes), 0);
  EXPECT_EQ(g_5C68, nullptr);
  EXPECT_EQ(g_vxPAA29B8, g_2908);
}

TEST_F(Menus, OpeningTwiceBuildsOnce) {
  ASSERT_EQ(CtlE810_fn(nullptr), 1);
  VxPhase* first = g_5CD4;
  // Only the current screen is moved back; g_5CD4 stays cached, so the second opening has to show
  // that same screen without adding a page.
  g_vxPAA29B8 = g_2908;
  ASSERT_EQ(CtlE810_fn(nullptr), 1);
  EXPECT_EQ(g_5CD4, first);
  EXPECT_EQ(g_vxPAA29B8, first);
  EXPECT_EQ(first->page_count, 1);
  // A screen with a companion builds both and shows the first.
  ASSERT_EQ(Ctl3F130_fn(nullptr), 1);
  EXPECT_NE(g_vxPhaseAA2974, nullptr);
  EXPECT_EQ(g_vxPAA29B8, g_vxPhaseAA292C);
}

// The season screen gets 15 controls so that it too has a control 14. If the status were written
// by index into the current screen instead of the root, LABEL would be overwritten. OLD on the
// root shows that the hook does write it.
TEST_F(Menus, OptionsFromTheSeasonReturnThereAndOnlyTheRootsStatusChanges) {
  ASSERT_EQ(Ctl3F130_fn(nullptr), 1);
  give_page(g_vxPhaseAA292C, 15, "LABEL");
  root_ctl(14)->vtbl->ItemInit(root_ctl(14), "OLD", 1, 1, &g_aVxTextRect[18]);
  // The options screen and the back row its builder stores.
  ASSERT_EQ(Ctl3E730_fn(nullptr), 1);
  ASSERT_NE(g_vxUipAA29C8, nullptr);
  EXPECT_EQ(g_vxUipAA29C8->owner, g_5C70);
  // The options screen stays cached while the season screen becomes current. OLD is written again
  // so that the STATUS found later comes from the hook, not from the first opening.
  g_vxPAA29B8 = g_vxPhaseAA292C;
  root_ctl(14)->vtbl->ItemInit(root_ctl(14), "OLD", 1, 1, &g_aVxTextRect[18]);

  ASSERT_EQ(VxHook_10045780(nullptr), 1);
  EXPECT_EQ(g_vxPAA29B8, g_5C70);
  EXPECT_STREQ(root_ctl(14)->box[0].text, "STATUS");
  EXPECT_STREQ(g_vxPhaseAA292C->pages[1]->ctls[14]->box[0].text, "LABEL");
  VxUiCtl* back = g_vxUipAA29C8;
  // The stored back row now leads to the season screen. It belongs to the options screen, so its
  // pointer has to be cleared when the action deletes that screen.
  ASSERT_EQ(back->action, VxOpt6750);
  EXPECT_EQ(back->action(back), 0);
  EXPECT_EQ(g_vxPAA29B8, g_vxPhaseAA292C);
  EXPECT_EQ(g_5C70, nullptr);
  EXPECT_EQ(g_vxUipAA29C8, nullptr);
  // From the main menu the builder's back row returns to the root.
  ASSERT_EQ(Ctl3E730_fn(nullptr), 1);
  EXPECT_EQ(VxOpt6520(nullptr), 0);
  EXPECT_EQ(g_vxPAA29B8, g_2908);
}

// g_vxRaceRules[3] decides: at 0 the lap count 7 is replaced by 3, in g_CBE8 and in option 7
// alike, and at 1 the 7 stays.
TEST_F(Menus, StartingASeasonRaceForcesThreeLaps) {
  for (int32_t mode : {0, 1}) {
    // Starting the race closes the menus, so each pass needs a root of its own.
    ASSERT_EQ(VxUiBootPreLoopGate(), 1);
    VxUiRootEnter_100425E0(g_2908);
    g_vxRaceRules[3] = mode;
    g_vxRaceSel.laps = g_CBE8 = 7;
    g_aVxRaceCar[0].driver = nullptr;  // no auto-save
    EXPECT_EQ(VxOpt3760(root_ctl(2)), 0);
    EXPECT_EQ(g_CBE8, mode == 0 ? 3 : 7);
    EXPECT_EQ(g_VxCtrlCfg.option[7], mode == 0 ? 3 : 7);
    EXPECT_EQ(g_vxPAA29B8, nullptr);  // the menus are closed
  }
  ASSERT_EQ(VxUiBootPreLoopGate(), 1);
}

// Four caches have to be null afterwards, the quit screen's included. An opener shows a cached
// screen instead of building one, so a pointer left behind would bring back a deleted screen.
TEST_F(Menus, LeavingTheResultsDeletesTheThreeResultScreens) {
  ASSERT_EQ(CtlF340_fn(nullptr), 1);
  ASSERT_EQ(Ctl3F410_fn(nullptr), 1);
  ASSERT_EQ(CtlF540_fn(nullptr), 1);
  g_vxPAA29B8 = g_vxPhaseResultsQuit;
  EXPECT_EQ(VxPhaseLeave_10046FD0(nullptr), 0);
  EXPECT_EQ(g_5C8C, nullptr);
  EXPECT_EQ(g_5C90, nullptr);
  EXPECT_EQ(g_5C94, nullptr);
  EXPECT_EQ(g_vxPhaseResultsQuit, nullptr);
  EXPECT_EQ(g_vxPAA29B8, g_2908);
}

TEST_F(Menus, RenameCancelledRestoresTheNameAndYStarts) {
  VxUiCtl* holder = vx_ctl_new();
  VxTextList* l = &holder->list;
  for (const char* t : {"ONE", "TWO", "THREE"}) l->vtbl->Add(l, t, 0, 1, &g_aVxTextRect[10], 1);
  g_vxProbeList = l;
  // Row 1, TWO, is the one to rename. Starting empties its text, and cancelling puts TWO back over
  // what was typed.
  g_AB94 = 1;
  VxExt_10041A00(nullptr);
  EXPECT_EQ(l->rows[1].editing, 1);
  EXPECT_EQ(g_5C30, 1);
  EXPECT_STREQ(l->rows[1].text, "");
  snprintf(l->rows[1].text, sizeof l->rows[1].text, "%s", "TYPED");
  VxMenuCopyTrackName(nullptr);
  EXPECT_STREQ(l->rows[1].text, "TWO");
  EXPECT_EQ(g_5C30, 0);
  // The confirmation popup: no input keeps it, Y starts the rename.
  EXPECT_EQ(VxPhaseEdit_10047210(nullptr), 1);
  // The Y press is set both as a key edge and as a typed character. The popup has to consume the
  // character, or the y could end up in the name it opens for editing.
  g_VxDikEdge[VX_DIK_Y] = 1;
  g_vxTypedChar = 'y';
  EXPECT_EQ(VxPhaseEdit_10047210(nullptr), -1);
  g_VxDikEdge[VX_DIK_Y] = 0;
  EXPECT_EQ(l->rows[1].editing, 1);
  EXPECT_EQ(g_vxTypedChar, 0);
  VxMenuCopyTrackName(nullptr);
  // The global pointer is dropped before the holder that contains the list is deleted.
  g_vxProbeList = nullptr;
  g_AB94 = -1;
  holder->vtbl->Delete(holder, 1);
}

TEST(MenuTimes, TextsAndDashes) {
  g_vxNoTime = 0.0f;
  snprintf(g_szVxTimeDash, sizeof g_szVxTimeDash, "%s", "--:--.--");
  const struct {
    float t;
    const char* text;
  } cases[] = {{83.45f, "1:23.45"},
               {59.99f, "0:59.99"},
               {3600.5f, "60:00.50"},
               {0.0f, "--:--.--"},
               {-4.0f, "--:--.--"},
               {std::numeric_limits<float>::quiet_NaN(), "--:--.--"},
               {1e30f, "--:--.--"},
               {std::numeric_limits<float>::infinity(), "--:--.--"}};
  for (const auto& c : cases) {
    char text[32];
    vx_menu_time_text(c.t, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.t;
  }
}

TEST(MenuCaptions, PicturesAndMarkers) {
  VxUiCtl* c = vx_ctl_new();
  // Classes 1 to 4 have a pair of sprites, class 3 for example 91 and 92. Outside them the first
  // hook falls back to 86 and the second to -1.
  for (int32_t p = 0; p <= 5; ++p) {
    g_vxNetCarClass = p;
    VxUiHook87_1003F5E0(c);
    EXPECT_EQ(c->sprite, p >= 1 && p <= 4 ? 2 * p + 85 : 86) << p;
    VxUiHook87_1003F680(c);
    EXPECT_EQ(c->sprite, p >= 1 && p <= 4 ? 2 * p + 86 : -1) << p;
  }
  for (int32_t i = 0; i < VX_VOLUME_STEPS; ++i) {
    // No whole i equals 9 - i, so a marker that reads the wrong volume is found at every step: at
    // i = 2 the effects give 90 and the music 130.
    g_VxCtrlCfg.effects_volume = i, g_VxCtrlCfg.music_volume = 9 - i;
    g_vxVolumeShowsMusic = 0;
    VxUiHook85_1003EA40(c);
    EXPECT_EQ(c->x, float(74 + 8 * i));
    g_vxVolumeShowsMusic = 1;
    VxUiHook85_1003EA40(c);
    EXPECT_EQ(c->x, float(74 + 8 * (9 - i)));
    VxUiHook85_1003E950(c);
    EXPECT_EQ(c->sprite, 105);
  }
  for (int32_t h = 0; h < 8; ++h) {
    g_vxRaceSel.handling = h;
    VxUiFn1003E920(c);
    EXPECT_EQ(c->x, float(61 + 11 * h));
  }
  const struct {
    int32_t race, season, pos, letter;
  } icons[] = {{1, 0, 115, -1}, {2, 0, 114, 109}, {3, 0, 113, 110}, {4, 0, 112, 108}, {5, 0, 111, -1},
               {6, 0, -1, -1},  {0, 1, 71, 72},   {0, 2, 73, 74},   {0, 3, 75, 76},   {0, 5, 77, -1},
               {0, 0, -1, -1}};
  for (const auto& i : icons) {
    DAT_10ac5a48.round = i.race;
    DAT_10ac5a48.season = uint8_t(i.season);
    VxRacePosIconSet(c);
    EXPECT_EQ(c->sprite, i.pos) << i.race << " " << i.season;
    VxMenuSetTrackLetter(c);
    EXPECT_EQ(c->sprite, i.letter) << i.race << " " << i.season;
  }
  DAT_10ac5a48.round = -1;  // a negative race leaves the letter
  // 42 is none of the results above, so finding it afterwards shows that the sprite was not
  // written.
  c->sprite = 42;
  VxMenuSetTrackLetter(c);
  EXPECT_EQ(c->sprite, 42);
  DAT_10ac5a48.round = 0, DAT_10ac5a48.season = 0;
  c->vtbl->Delete(c, 1);
}

// ---- Video modes -----------------------------------------------------------------

std::vector<std::array<int32_t, 3>> chain() {
  std::vector<std::array<int32_t, 3>> out;
  for (const VxVidMode* m = g_pVxVidModes; m; m = m->next) out.push_back({m->width, m->height, m->depth});
  return out;
}

TEST(VideoModes, TheBoundsChainKeepsItsInsertionRule) {
  // A record goes after the first node whose successor dominates it, else
  // at the end.
  VxVidMode n[4];
  for (VxVidMode& m : n) VxBoundsRecInit(&m);
  n[0] = {1024, 768, 16, 0, nullptr};
  n[1] = {800, 600, 16, 0, nullptr};
  n[2] = {640, 480, 16, 0, nullptr};
  n[3] = {1280, 1024, 16, 0, nullptr};
  // The head itself is not compared: 1024 x 768 also dominates 640 x 480, yet that record goes
  // behind it, and the larger 1280 x 1024 does not become the head. The chain is therefore not
  // sorted by size.
  VxBoundsInsert_10058D00(&n[0], &n[1]);  // 1024, 800
  VxBoundsInsert_10058D00(&n[0], &n[2]);  // 800 dominates 640: 1024, 640, 800
  VxBoundsInsert_10058D00(&n[0], &n[3]);  // nothing dominates 1280: at the end
  EXPECT_EQ(n[0].next, &n[2]);
  EXPECT_EQ(n[2].next, &n[1]);
  EXPECT_EQ(n[1].next, &n[3]);
  // The first record has to fit inside the second, and equal sizes fit.
  EXPECT_FALSE(VxBoundsFits_10058CC0(&n[3], &n[2]));
  EXPECT_TRUE(VxBoundsFits_10058CC0(&n[2], &n[2]));
}

TEST(VideoModes, OnlyModesThatFitTheGraphicsMemoryAreListed) {
  const VxVidSize c[VX_VID_CANDIDATES] = {{320, 240}, {400, 300}, {512, 384}, {640, 480},
                                          {800, 600}, {1024, 768}, {1280, 1024}};
  memcpy(g_aVxVidCandidates, c, sizeof c);
  const struct {
    int32_t mb;
    size_t modes;
  } cases[] = {{1, 2}, {2, 4}, {4, 5}, {16, 7}, {4096, 7}};  // 4096 MB << 20 needs 64 bits
  // A mode costs 6 bytes a pixel. In 4 MB, 4194304 bytes, 800 x 600 fits with 2880000 and 1024 x
  // 768 does not with 4718592. 4096 << 20 is 2^32, which 32 bits would turn into 0.
  for (const auto& k : cases) {
    g_vxGlideMemMB = k.mb;
    Ctl58D40::Rebuild();
    EXPECT_EQ(size_t(g_vxVidModeCount), k.modes) << k.mb;
    for (const auto& m : chain()) EXPECT_LE(int64_t(m[0]) * m[1] * 6, int64_t(k.mb) << 20);
  }
  g_vxGlideMemMB = 0;
  EXPECT_EQ(VxVidModeListFill(), 0);
  g_vxGlideMemMB = 16;
}

TEST(VideoModes, TheListSelectsTheConfiguredModeOr640x480) {
  const VxVidSize c[VX_VID_CANDIDATES] = {{640, 480}, {800, 600}, {1024, 768}, {512, 384},
                                          {1280, 1024}, {1600, 1200}, {320, 240}};
  memcpy(g_aVxVidCandidates, c, sizeof c);
  // 8 MB are 8388608 bytes: 1280 x 1024 needs 7864320 and fits, while 1600 x 1200 needs 11520000,
  // so configuring it selects 640 x 480.
  g_vxGlideMemMB = 8;  // 1600 x 1200 does not fit
  VxUiCtl* ctl = vx_ctl_new();
  g_vxVidModeList = ctl;
  const struct {
    int32_t w, h;
    int32_t want_w;
  } cases[] = {{800, 600, 800}, {1600, 1200, 640}, {640, 480, 640}};
  for (const auto& k : cases) {
    g_VxCtrlCfg.width = k.w, g_VxCtrlCfg.height = k.h, g_VxCtrlCfg.depth = 16, g_VxCtrlCfg.refresh = 0;
    ASSERT_EQ(VxVidModeListFill(), 1);
    ASSERT_EQ(ctl->list.count, g_vxVidModeCount);  // each mode once, also when filled again
    ASSERT_GE(g_vxVidModeSel, 0);
    EXPECT_EQ(ctl->list.selected, g_vxVidModeSel);
    // Each row carries its mode as raw bytes that begin with width, height and depth; memcpy reads
    // them without relying on their alignment.
    const VxRowBlob& blob = ctl->list.blobs[g_vxVidModeSel];
    ASSERT_EQ(blob.length, VX_VID_BLOB);
    int32_t mode[4];
    memcpy(mode, blob.data, sizeof mode);
    EXPECT_EQ(mode[0], k.want_w) << k.w;
    EXPECT_EQ(mode[2], 16);
    char label[32];
    snprintf(label, sizeof label, "%dx%dx16", mode[0], mode[1]);
    EXPECT_STREQ(ctl->list.rows[g_vxVidModeSel].text, label);
  }
  // Without 640 x 480 in the list a mode that does not fit selects nothing.
  g_aVxVidCandidates[0] = {720, 400};
  g_VxCtrlCfg.width = 1600, g_VxCtrlCfg.height = 1200;
  g_vxVidModeSel = -1;
  ASSERT_EQ(VxVidModeListFill(), 1);
  EXPECT_EQ(g_vxVidModeSel, -1);
  // Dropped before the control is deleted, since a later fill would reach the control through this
  // pointer.
  g_vxVidModeList = nullptr;
  ctl->vtbl->Delete(ctl, 1);
  g_vxGlideMemMB = 16;
}

}  // namespace
