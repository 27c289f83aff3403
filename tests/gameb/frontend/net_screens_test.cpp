// The network screens: the session list by connection kind, the join of a
// short address, the lobby of a launched game, the client's race lobby and
// the race lobby rebuilt after a network race.
#include <unistd.h>

#include <cstring>

#include "gameb/frontend/callbacks.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/openers.h"
#include "gameb/net/net.h"
#include "gameb/platform/strres.h"
#include "gameb/platform/shell.h"
#include "tests/gameb/frontend/screens_fixture.h"
#include "tests/gameb/platform/files_fixture.h"
#include "tests/gameb/platform/pe_fixture.h"

using namespace VX_NS;
using screens::page;
using screens::with_action;

namespace {

// Opens the network screens through their opener functions and checks the rows, positions and
// globals that result. The fixture first writes a string DLL with two texts into the cd folder,
// loads it and then opens the screens; TearDown undoes this in reverse order. Screens and settings
// live in globals, so a test that tries several settings calls VxPhaseShutdown_10048B20(1) before
// each opener, which then has to build its screen for the new setting.
class NetScreens : public VxFolders {
 protected:
  void SetUp() override {
    VxFolders::SetUp();
    PeBuilder pe;
    pe.strings[12] = u"BACK";
    pe.strings[103] = u"QUIT";
    put(cd / "VXString.dll", pe.build());
    ASSERT_EQ(VxStrResLoad(), 1);
    screens::open();
    g_host = 0;
    g_vxRaceNet = 0;
    g_inited = 0;
  }
  void TearDown() override {
    screens::close();
    g_host = g_vxRaceNet = g_inited = g_guardA = 0;
    g_vxLobbyLaunched = 0;
    g_vxNetConnIndex = 0;
    g_vxLobbyReentry = 0;
    g_szVxNetAddr[0] = 0;
    VxStrResFree();
    VxFolders::TearDown();
  }
  // The stored index counts down while the kind counts up: kind 2 is stored as 1 and kind 0 as 3.
  static void set_kind(int32_t kind) { g_vxNetConnIndex = 3 - kind; }
};

TEST_F(NetScreens, TheSessionListByConnectionKind) {
  const struct {
    int32_t kind;
    bool by_address, join;
  } cases[] = {{0, false, false}, {1, false, false}, {2, true, true}, {3, false, true}};
  for (const auto& c : cases) {
    VxPhaseShutdown_10048B20(1);
    set_kind(c.kind);
    ASSERT_EQ(Ctl3D3C0_fn(nullptr), 1);
    EXPECT_EQ(with_action(g_2948, Ctl3D2F0_fn) != nullptr, c.by_address) << c.kind;
    VxUiCtl* join = with_action(g_2948, VxOptOpen2950A);
    ASSERT_NE(join, nullptr);
    ASSERT_NE(g_vxPAA29D8, nullptr);
    EXPECT_EQ(*g_vxPAA29D8, join);
    EXPECT_EQ((join->flags & VX_CTL_DISABLED) == 0, c.join) << c.kind;
    EXPECT_EQ(join->box[0].style, c.join ? 1 : 0) << c.kind;
    EXPECT_EQ(g_vxPAA29D4, page(g_2948)->ctls[2]);
    // A disabled join row still counts as a focus stop: kind 1 has it disabled and kind 3 enabled,
    // yet both expect 4. Only the address row adds a fifth.
    EXPECT_EQ(page(g_2948)->focus_count, c.by_address ? 5 : 4) << c.kind;
  }
}

TEST_F(NetScreens, AShortAddressDoesNotJoin) {
  set_kind(2);
  ASSERT_EQ(Ctl3D3C0_fn(nullptr), 1);
  for (const char* addr : {"", "1.2.3", "10.0.0"}) {
    snprintf(g_szVxNetAddr, sizeof g_szVxNetAddr, "%s", addr);
    // The refusal also returns 1, so the result alone does not tell it from a join. The evidence
    // is that no lobby phase exists and the session list is still current.
    EXPECT_EQ(VxOptOpen2950A(nullptr), 1) << addr;
    EXPECT_EQ(g_vxPAA2950, nullptr) << addr;
    EXPECT_EQ(g_vxPAA29B8, g_2948) << addr;
  }
}

TEST_F(NetScreens, ALaunchedGameQuitsFromTheLobby) {
  g_vxLobbyLaunched = 1;
  ASSERT_EQ(CtlD620_fn(nullptr), 1);
  ASSERT_EQ(Ctl3D930_fn(nullptr), 1);
  ASSERT_NE(g_29B8, nullptr);
  EXPECT_STREQ(g_29B8->box[0].text, "QUIT");
  EXPECT_EQ(g_29B8->action, VxOptFn10044A30);
  // The host's rows: track, weather, laps and class.
  EXPECT_NE(with_action(g_vxPAA2950, VxOptCycleAA2A18), nullptr);
  // The quit action ends the process, so it runs in the child process of a death test; called
  // directly it would end the whole test run.
  EXPECT_EXIT(
      {
        vx_child(0);
        g_29B8->action(g_29B8);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(NetScreens, TheClientsRaceLobbyHasNoHostRow) {
  for (int32_t host : {1, 0}) {
    VxPhaseShutdown_10048B20(1);
    g_host = host;
    ASSERT_EQ(Ctl3DC20_fn(nullptr), 1);
    EXPECT_EQ(g_vxRaceRules[3], 6);
    EXPECT_EQ(with_action(g_5CAC, VxOpt37B0) != nullptr, host == 1);
    VxUiCtl* start = with_action(g_5CAC, VxOpt3A00);
    VxUiCtl* back = with_action(g_5CAC, VxSub10046400);
    ASSERT_TRUE(start && back);
    // Rows are 19 apart, counted from 111. The host's extra row moves start from 225 to 244 and
    // back from 244 to 263.
    EXPECT_EQ(start->start_y, 111.0f + (host ? 7 : 6) * 19.0f) << host;
    EXPECT_EQ(back->start_y, 111.0f + (host ? 8 : 7) * 19.0f) << host;
    EXPECT_EQ(start->post, VxOpt3810);
    EXPECT_EQ(page(g_5CAC)->focus_count, host ? 8 : 7) << host;
    ASSERT_NE(g_pGame, nullptr);
    ASSERT_NE(g_vxPAA29E4, nullptr);
    // The two values differ in one bit, 0x1000000, which only the client's list carries.
    EXPECT_EQ(g_vxPAA29E4->list.flags, host ? 0x2040001 : 0x3040001);
    EXPECT_EQ(g_5BB4, 1);
  }
  g_5BB4 = 0;
}

TEST_F(NetScreens, TheRaceLobbyAfterANetworkRace) {
  g_host = 1;
  // First return: the whole chain is built and the session hosted; the second keeps it.
  for (int32_t pass = 0; pass < 2; ++pass) {
    // There is no shutdown between the passes, so the second call meets the phases and flags the
    // first one left.
    EXPECT_EQ(Fn3DD20(), 1) << pass;
    EXPECT_EQ(g_guardA, 1);
    EXPECT_EQ(g_inited, 1);
    for (VxPhase* s : {g_5CB0, g_5C98, g_2948, g_294C, g_vxPAA2950, g_5CAC}) EXPECT_NE(s, nullptr) << pass;
    EXPECT_EQ(g_vxPAA29B8, g_5CAC);
    EXPECT_EQ(g_vxRaceRules[3], 6);
    EXPECT_EQ(g_29B8->action, VxOptFn10044A30);
  }
  // TearDown does not reset this flag, so the test does it before the next one runs.
  g_5BB4 = 0;
}

}  // namespace
