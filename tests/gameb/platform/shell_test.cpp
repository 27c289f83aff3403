// The application shell: command line, state table, main loop, window
// procedure, error boxes, shutdown and the small services.
#include "gameb/platform/shell.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/vx_rig.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/phase.h"
#include "gameb/frontend/root.h"
#include "gameb/frontend/surf.h"
#include "gameb/net/net.h"
#include "gameb/net/packet.h"
#include "gameb/net/session.h"
#include "gameb/platform/chkfile.h"
#include "gameb/platform/config.h"
#include "gameb/platform/datalift.h"
#include "gameb/platform/fixup.h"
#include "gameb/platform/cdaudio.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/placeholder.h"
#include "gameb/platform/strres.h"
#include "gameb/platform/timing.h"
#include "gameb/race/cdmusic.h"
#include "gameb/race/input.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"
#include "gameb/scene/scene.h"
#include "gameb/race/sound.h"
#include "gameb/platform/sound.h"
#include "gameb/race/vx_ctrlcfg.h"
#include "gameb/render/render.h"
#include "tests/fixtures/gameb_race_disc.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/run.h"
#include "tests/gameb/platform/fresh.h"
#include "tests/gameb/platform/hold_escape.h"
#include "tests/gameb/platform/placeholder_calls.h"

using namespace VX_NS;

namespace {

// Drives the application shell through its real entry points, the frame function, the main loop
// and the window procedure, and reads the outcome from the global state they share. Tests that
// disturb much of that state hand their body to in_fresh_process and do not put the globals back;
// those expected to end the process go through expect_fatal or expect_exit_status. Tests that run
// frames first fill the lifted data with lift_dev_image, then preset the state word, the menu flag
// and the configuration. The last-lap tests run in the test program itself and so clear the list
// entry they set.
std::vector<std::string> calls() { return placeholder_calls(); }

// The image lives for the length of this call, so the lift must have taken what it needs from it
// by the time it returns.
void lift_dev_image() {
  std::vector<uint8_t> img = dev_image();
  vx_data_lift_run(img.data());
}

TEST(Shell, ArgumentsJoinWithSingleBlanksCutAt1023) {
  char out[1024];
  // The program name is left out of the result. The blank inside the third argument is not quoted,
  // so the joined text no longer shows where one argument ends.
  const char* a[] = {"vexmoor64", "a", "b c"};
  vx_args_join(3, const_cast<char**>(a), out);
  EXPECT_STREQ(out, "a b c");
  vx_args_join(1, const_cast<char**>(a), out);
  EXPECT_STREQ(out, "");
  // 300 words of six letters with 299 blanks make 2,099 characters, well past the 1,023 that fit
  // beside the terminating zero.
  std::vector<std::string> many(300, "abcdef");
  std::vector<char*> argv{const_cast<char*>("vexmoor64")};
  // The pointers refer to the strings in many, which must not be changed or resized until the join
  // is done.
  for (std::string& s : many) argv.push_back(s.data());
  vx_args_join(int(argv.size()), argv.data(), out);
  EXPECT_EQ(strlen(out), 1023u);
  EXPECT_EQ(std::string(out, 14), "abcdef abcdef ");
}

TEST(Shell, StatesRunFromColdInitToTheRaceStep) {
  struct Case {
    int32_t music, sfx;
  };
  // Once with music and effects off and once with both on, each in its own process so that the
  // second run starts cold as well.
  for (Case c : {Case{0, 0}, Case{1, 1}}) {
    in_fresh_process({}, [c] {
      DevDisc disc;
      lift_dev_image();
      g_vxAppContinue = 1;
      g_AC300 = 0;  // the menus closed with a race chosen
      DAT_1007b074 = c.music;
      // 1036 is a byte offset, so the word index is 259.
      DAT_100b51e4[1036 / 4] = c.sfx;
      g_VxCtrlCfg.width = 800;
      g_VxCtrlCfg.height = 600;
      vx_placeholder_reset();
      std::vector<int32_t> states;
      for (int i = 0; i < 4; ++i) {  // up to the run state, which would start the race
        // Read before the frame, so the check measures this one frame and not the total.
        const uint64_t hooks = g_vxRig.calls;
        EXPECT_EQ(VxAppFrame(), 1);
        EXPECT_EQ(g_vxRig.calls, hooks + 1) << "each frame runs the app's hook";
        states.push_back(g_nAppState);
      }
      // The state left behind by each frame: cold init leads to the menus (4), then loading (3),
      // then 1, and 2 is the run state.
      EXPECT_EQ(states, (std::vector<int32_t>{4, 3, 1, 2}));
      EXPECT_TRUE(VxGameStepIs(VxRaceStep)) << "the loading state's race start installed the race step";
      EXPECT_EQ(g_vxAppFrames, 0u);
      EXPECT_EQ(VxGbiRectG_A7514, 800);  // the race resolution
      int32_t rw = 0, rh = 0;
      vxr_target(&rw, &rh);
      EXPECT_EQ(rw, 800);  // the display opened at it
      EXPECT_EQ(rh, 600);
      EXPECT_EQ(g_vxSfxRows, c.sfx ? 9 : 0) << "the menu bank is loaded again after the free";
      EXPECT_EQ(g_18ED1E8, VxTex3dFreeAll) << "the texture set-up ran";
      EXPECT_NE(g_pVxAA2E80, nullptr) << "the input devices opened";
      EXPECT_EQ(g_vxMouseReacquire, 1);
      EXPECT_EQ(g_aVxCtlNameJoy[5].code, 5) << "the control names were made";
      // The switch is 0 or 1 here, so it also serves as the expected use count.
      EXPECT_EQ(g_vxCdUses, c.music);  // the music started on track 2
      EXPECT_EQ(g_vxCdStarted, c.music);
      EXPECT_EQ(g_vxCdTrack, c.music ? 2 : 0);
      EXPECT_EQ(VxSndG18290FC, c.sfx);
      // Static because a lambda that captures nothing is needed to convert to a plain function
      // pointer.
      static int steps;
      VxGameStepSet([] { return ++steps; });
      // With the continue word cleared the run state still performs its step once, and the frame
      // then returns 0.
      g_vxAppContinue = 0;
      EXPECT_EQ(VxAppFrame(), 0);
      EXPECT_EQ(steps, 1) << "the run state ran the game step";
    });
  }
}

TEST(Shell, BenchmarkGoesStraightToLoading) {
  in_fresh_process({}, [] {
    lift_dev_image();
    static int32_t builds;
    VxPhase* screen = vx_phase_new();
    // Counts the builds and returns 1. The count must stay 0, since the benchmark flag has to take
    // effect before the current screen is run.
    screen->builder = [](VxPhase*) { return ++builds, 1; };
    g_vxPAA29B8 = screen;
    g_AC300 = 1;
    g_demoFlag = 1;
    g_nAppState = 4;
    // One frame has to do it all: leave state 4 for 3, clear the menu flag and fill in the race
    // selection.
    vx_placeholder_reset();
    EXPECT_EQ(VxAppFrame(), 1);
    EXPECT_EQ(g_nAppState, 3);
    EXPECT_EQ(g_AC300, 0);
    EXPECT_EQ(g_vxRaceRules[3], 1);
    EXPECT_EQ(g_Vx0B380C, 2);
    EXPECT_EQ(g_226e7c, 5);
    EXPECT_EQ(g_VxCtrlCfg.active, g_VxCtrlCfg.tables[0]);
    EXPECT_EQ(g_7b32c, 2);
    EXPECT_EQ(builds, 0) << "the screen did not run";
    EXPECT_FALSE(VxPhaseBuilt(screen));
  });
}

TEST(Shell, MenusWithoutAScreenRebuildIt) {
  in_fresh_process({}, [] {
    DevDisc disc;
    lift_dev_image();
    // The menu state is set without any current screen, which is the case the frame has to repair.
    g_AC300 = 1;
    g_nAppState = 4;
    DAT_100b51e4[1036 / 4] = 1;
    // With effects on and a sound device open, the menu bank can load; its nine rows are checked
    // below.
    VxSndPDS = vx_snd_open();
    vx_placeholder_reset();
    EXPECT_EQ(VxAppFrame(), 1);
    EXPECT_EQ(g_nAppState, 4);
    // The gate made a root, which the same frame activated and built.
    EXPECT_EQ(g_vxSfxRows, 9) << "the menu bank";
    EXPECT_EQ(g_vxUiImgCount, VX_UI_IMAGES) << "the menu images loaded behind the loading picture";
    EXPECT_EQ(g_vxLoadingShown, 1);
    // Asserted, not just expected, because the root is handed to VxPhaseBuilt below.
    ASSERT_NE(g_2908, nullptr);
    EXPECT_EQ(g_vxPAA29B8, g_2908);
    EXPECT_TRUE(VxPhaseBuilt(g_2908));
  });
}

TEST(MainLoop, QuitBeforeAFrameEndsTheLoop) {
  in_fresh_process({}, [] {
    DevDisc disc;
    lift_dev_image();
    // The quit message is waiting before the loop starts, so no frame hook may run, yet the window
    // must already exist. The result is the message's code, 0.
    vx_os_post(nullptr, WM_QUIT, 0, 0);
    vx_placeholder_reset();
    EXPECT_EQ(VxVarnMain(nullptr, nullptr, "", 1), 0);
    EXPECT_EQ(g_vxRig.calls, 0u);
    EXPECT_NE(g_vxOwner5BC72C, nullptr);
  });
}

TEST(MainLoop, FramesRunWhileActiveUntilAStateReturnsZero) {
  in_fresh_process({}, [] {
    DevDisc disc;
    write_race_disc(disc.dir);
    VxSub10032500();  // the archive object the static initialisers make
    // The benchmark race goes past the menus to loading; the run state
    // runs the race's first tick and returns 0 (the continue word cleared).
    const char ini[] = "RunBenchmark=1\n";
    // The length leaves out the string's terminating zero, which is not part of the text.
    write_file(disc.dir + "/VEXMOOR.INI", ini, sizeof ini - 1);
    lift_dev_image();
    // Cleared from the start, yet the first four frames still go on: the word decides the result
    // in the run state.
    g_vxAppContinue = 0;
    vx_placeholder_reset();
    EXPECT_EQ(VxVarnMain(nullptr, nullptr, "", 1), 0);
    // Four frames pass from cold init to the run state and the fifth runs the race's tick. The
    // frame counter below reads 1 because it counts in the run state and not on the way there.
    EXPECT_EQ(g_vxRig.calls, 5u);
    EXPECT_EQ(g_nAppState, 2);
    EXPECT_EQ(g_vxAppFrames, 1u);
  });
}

TEST(MainLoop, MinimisedWindowRunsNoFrameAndWaitsForMessages) {
  in_fresh_process({}, [] {
    lift_dev_image();
    ASSERT_EQ(VxWindowCreate(), 1);
    VxOsWindow* w = g_vxOwner5BC72C;
    vx_os_window_show(w, 1);
    // The low word, 1, is the activation state and the high word, 1, says minimised; both are
    // checked at the end.
    vx_os_post(w, WM_ACTIVATE, 0x10001, 0);  // minimised
    // The quit arrives from another thread after 30 ms, which leaves the loop time in which a
    // wrongly run frame would be counted. The thread must be joined before it goes out of scope,
    // or the program is terminated.
    std::thread later([w] {
      host_sleep_ms(30);
      vx_os_post(w, WM_QUIT, 0, 0);
    });
    vx_placeholder_reset();
    EXPECT_EQ(VxMainLoopRun(), 0);
    later.join();
    EXPECT_EQ(g_vxRig.calls, 0u);
    EXPECT_EQ(g_vxAppMinimised, 1);
    EXPECT_EQ(g_vxAppActState, 1);
  });
}

TEST(WndProc, ActivationLossPausesAndRegainReopensTheDisplay) {
  in_fresh_process({}, [] {
    VxGbiRectG_A7514 = 640;
    VxGbiRectG_A7518 = 480;
    static int32_t lap = 5;
    g_aVxVarsPause[0] = {&lap, 4};  // the pause list names one race variable
    vx_placeholder_reset();
    g_aVxSfxSource[0].step = 5;
    EXPECT_EQ(VxWndProc(nullptr, WM_ACTIVATEAPP, 0, 0), 0);
    EXPECT_EQ(g_VxX06909B4, 1);
    EXPECT_EQ(g_vxRaceRules[0], 1);
    EXPECT_EQ(g_aVxSfxSource[0].step, 0u) << "the sources were cleared";
    // Changed after the focus loss, so that reading back 5 can only come from the saved copy.
    lap = 9;
    VxWrap_100679A0();
    EXPECT_EQ(lap, 5) << "the focus loss saved the pause list";
    // Two marks for the second loss: a repeated save would bring back 7 instead of 5, and a
    // repeated clearing would set the source's step to 0.
    lap = 7;
    vx_placeholder_reset();
    g_aVxSfxSource[0].step = 5;
    VxWndProc(nullptr, WM_ACTIVATEAPP, 0, 0);  // already paused: nothing saved again
    EXPECT_EQ(g_aVxSfxSource[0].step, 5u);
    VxWrap_100679A0();
    EXPECT_EQ(lap, 5);
    // Set to something other than the default, 2, so the check shows that the state was really
    // reset.
    s_st.depth_mode = 0;
    VxWndProc(nullptr, WM_ACTIVATEAPP, 1, 0);
    EXPECT_EQ(g_vxRaceRules[0], 2);
    EXPECT_EQ(s_w, 640);               // the display opened again
    EXPECT_EQ(s_st.depth_mode, 2u);    // with the default state
    EXPECT_EQ(g_vxRaceClockCount, -1) << "the race clock was reset";
    EXPECT_EQ(g_vxRaceBeginLimitOn, 1);
    vx_placeholder_reset();
    // Moved away from -1 so that the reset can be seen; the empty call list shows that nothing
    // else was reopened.
    g_vxRaceClockCount = 5;
    VxWndProc(nullptr, WM_ACTIVATEAPP, 1, 0);  // restored already: only the race clock
    EXPECT_EQ(calls(), (std::vector<std::string>{}));
    EXPECT_EQ(g_vxRaceClockCount, -1);
  });
}

TEST(WndProc, FocusLossInANetworkRaceSendsTheBeaconInstead) {
  in_fresh_process({}, [] {
    g_vxRaceNet = 1;
    g_vxRaceTick = 1;
    g_CBE8 = 3;
    vx_placeholder_reset();
    VxWndProc(nullptr, WM_ACTIVATEAPP, 0, 0);
    // The pause flag stays clear in a network race, although the first race rule still becomes 1
    // as it does in a local one.
    EXPECT_EQ(g_VxX06909B4, 0);
    EXPECT_EQ(g_vx22AAF4, 2);  // the finish beacon armed, then ticked once
    EXPECT_EQ(g_vxRaceRules[0], 1);
  });
}

TEST(WndProc, ActivateSplitsItsWordAndOtherMessages) {
  in_fresh_process({}, [] {
    // The whole value is kept, and also split: low word 2 is the activation state, high word 1 the
    // minimised flag.
    VxWndProc(nullptr, WM_ACTIVATE, 0x10002, 0);
    EXPECT_EQ(g_vxAppActive, 0x10002);
    EXPECT_EQ(g_vxAppActState, 2);
    EXPECT_EQ(g_vxAppMinimised, 1);
    EXPECT_EQ(VxWndProc(nullptr, WM_SETCURSOR, 0, 0), 1);
    for (uint64_t cmd : {0xF000u, 0xF010u, 0xF030u}) EXPECT_EQ(VxWndProc(nullptr, WM_SYSCOMMAND, cmd, 0), 0);
    // Device changes are ignored until the music setting is 2, which is set next; the same message
    // is then answered with 1.
    EXPECT_EQ(VxWndProc(nullptr, WM_DEVICECHANGE, 0x8000, 0), 0);  // not in EAR mode
    DAT_1007b074 = 2;
    ASSERT_EQ(VxCdStartup(nullptr), 1);  // the music channel opens on tracks 2..13
    ASSERT_EQ(g_vxCdOpen, 1);
    EXPECT_EQ(VxWndProc(nullptr, WM_DEVICECHANGE, 0x8004, 0), 1);  // the disc left: stopped and closed
    EXPECT_EQ(g_vxCdOpen, 0);
    EXPECT_EQ(plat_cd_current(), 0);
    EXPECT_EQ(VxWndProc(nullptr, WM_DEVICECHANGE, 0x8000, 0), 1);  // back: open, track 1 held to 2
    EXPECT_EQ(g_vxCdOpen, 1);
    EXPECT_EQ(plat_cd_current(), 2);
    // Another device event is answered with 1 too, but leaves the channel open.
    EXPECT_EQ(VxWndProc(nullptr, WM_DEVICECHANGE, 0x0007, 0), 1);
    EXPECT_EQ(g_vxCdOpen, 1);
    uint32_t ear = vx_os_message_id("EAR Interactive Around-Sound");
    const int32_t event = VxGetGlobal_1C788();
    // Three calls separate the two conditions: a wrong event, then the right event with 1, and
    // last the right event with 2. Only the last moves from track 2 to 3.
    EXPECT_EQ(VxWndProc(nullptr, ear, uint64_t(event) + 1, 2), 0);  // another event's end
    EXPECT_EQ(plat_cd_current(), 2);
    EXPECT_EQ(VxWndProc(nullptr, ear, uint64_t(event), 1), 0);
    EXPECT_EQ(plat_cd_current(), 2);
    EXPECT_EQ(VxWndProc(nullptr, ear, uint64_t(event), 2), 0);  // the track ended: the next one
    EXPECT_EQ(plat_cd_current(), 3);
    // The CD device reports the end of its range: it plays again from the current track.
    DAT_1007b074 = 1;
    g_vxCdUses = 0;
    ASSERT_EQ(VxCdMciStartup(nullptr), 1);
    // The device is still at track 3, so arriving at 5 shows that the replay starts from this word
    // and not from the current position.
    g_vxCdTrack = 5;
    EXPECT_EQ(VxWndProc(nullptr, MM_MCINOTIFY, 1, g_vxCdDeviceId + 1), 0);  // another device
    EXPECT_EQ(plat_cd_current(), 3);
    EXPECT_EQ(VxWndProc(nullptr, MM_MCINOTIFY, 1, g_vxCdDeviceId), 0);
    EXPECT_EQ(plat_cd_current(), 5);
    g_VxX06909B4 = 1;  // paused: no replay
    g_vxCdTrack = 7;
    EXPECT_EQ(VxWndProc(nullptr, MM_MCINOTIFY, 1, g_vxCdDeviceId), 0);
    EXPECT_EQ(plat_cd_current(), 5);
    // WM_CLOSE goes to the default procedure: quit code 0 is pending.
    EXPECT_EQ(VxWndProc(nullptr, WM_CLOSE, 0, 0), 0);
    VxOsMessage m;
    // Like the Windows call, the read returns 0 when the message it takes is the quit message.
    EXPECT_EQ(vx_os_get(&m), 0);
    EXPECT_EQ(m.wparam, 0u);
  });
}

TEST(Shell, WindowEarStartupWorksOnce) {
  in_fresh_process({}, [] {
    vx_placeholder_reset();
    EXPECT_EQ(VxWindowEarStartup(nullptr), 1);
    EXPECT_NE(g_vxEar.MixEvent, nullptr) << "the library was bound";
    // Emptying the table before the second call shows that the start-up does not look at the table
    // to decide whether it has run.
    g_vxEar = {};
    EXPECT_EQ(VxWindowEarStartup(nullptr), 1);
    EXPECT_EQ(g_vxEar.MixEvent, nullptr) << "the second start-up does nothing";
  });
}

TEST(Shell, ErrorBoxesShowTheirRowAndStopWhenFatal) {
  in_fresh_process({}, [] {
    DevDisc disc;
    ASSERT_EQ(VxStrResLoad(), 1);
    // A first field of 0 makes the row non-fatal and the second is its string number; the row used
    // further down has 1 there and ends the program.
    g_aVxErrorBox[2] = {0, 12};
    vx_placeholder_reset();
    testing::internal::CaptureStderr();
    // None of these three numbers may print anything, because the captured text has to be the one
    // line from row 2.
    for (int32_t i : {-1, 9, 100}) FUN_100378c0(i);
    FUN_100378c0(2);  // text without its first character, caption string 170
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Vexmoor: Error twelve\n");
    EXPECT_EQ(vx_placeholder_calls(), 0);
  });
  expect_fatal(
      {},
      [] {
        g_aVxErrorBox[7] = {1, 40};
        VxErrorBox(7);
      },
      "Vexmoor: ");
}

TEST(Shell, NetworkSystemMessages) {
  in_fresh_process({}, [] {
    VxNetMutexInit();
    VxNetSetF10220DD0();
    g_id = 0;
    for (int slot : {1, 2}) {
      VxNetSlotSetF02C(slot, 2);
      // Slot numbers and player ids differ on purpose: slot 1 has id 4 and slot 2 has id 5. The
      // message about player 4 must therefore clear slot 1, and the stack gives back the slot
      // number, not the id.
      g_aVxNetSlot[slot].id = uint32_t(3 + slot);
    }
    // A race packet from the host: a places record; a player gone during the race.
    const uint8_t places[] = {0, 0, 0, 0x20, 0x21, 0, 0, 0, 0, 0, 0, 0};
    VxNetSysMsg packet{263, 1, places, sizeof places}, gone{5, 4, nullptr, 0}, other{6, 5, nullptr, 0};
    g_AC300 = 0;
    VxAppMsgDispatch(nullptr, &packet);
    EXPECT_EQ(VxNetGetA102212D0(0), 1);
    EXPECT_EQ(VxNetGetA102212D0(1), 2);
    VxAppMsgDispatch(nullptr, &gone);
    EXPECT_EQ(VxNetSlotGetF02C(1), 0u);
    EXPECT_EQ(VxNetStackPop221288(), 1);
    // In the menus, and for other types, nothing.
    g_AC300 = 1;
    // Player 5 is a valid player in slot 2, so it is the menu flag that keeps the slot and the
    // stack unchanged.
    gone.player = 5;
    VxAppMsgDispatch(nullptr, &gone);
    VxAppMsgDispatch(nullptr, &other);
    VxAppMsgDispatch(nullptr, nullptr);
    EXPECT_EQ(VxNetSlotGetF02C(2), 2u);
    EXPECT_EQ(VxNetStackPop221288(), -1);
  });
}

TEST(Shell, SessionEndSavesAChangedResolutionAndReturnsToTheMenus) {
  in_fresh_process({}, [] {
    DevDisc disc;
    snprintf(g_navArg, sizeof g_navArg, "%s", "c:\\Vexmoor.cfg");
    std::string saved = disc.dir + "/save/vexmoor.cfg";
    g_VxCtrlCfg.width = 1024;
    // The kept width differs from the configured 1024, which causes the configuration to be saved;
    // the display then goes back to 640.
    g_aVxRaceCfgKeep[0] = 640;
    g_vxRaceNet = 2;
    VxMutexCreateAA0A0();
    ASSERT_NE(g_vx18AA0A0, 0u);
    VxNetMutexInit();
    VxNetPeerMutexInit();
    g_aVxPeer71[3].state = 2;
    g_vxNetDeadline = 77;
    vx_placeholder_reset();
    static VxSndVoice* const bank_voice = reinterpret_cast<VxSndVoice*>(&g_vxSfxRows);
    g_aVxSndRow[1][0] = bank_voice;
    VxSessionReinitVideo();
    EXPECT_EQ(g_aVxSndRow[1][0], nullptr) << "the bank was freed";
    EXPECT_EQ(g_aVxPeer71[3].state, 0u);  // the peer table and the session were reset
    EXPECT_EQ(g_vxNetDeadline, 0xFFFFFFFFu);
    EXPECT_EQ(access(saved.c_str(), F_OK), 0);  // the changed resolution was saved
    // Removed so that a second save would be noticed.
    remove(saved.c_str());
    EXPECT_EQ(g_AC300, 1);
    EXPECT_EQ(g_nAppState, 4);
    EXPECT_NE(g_vx18AA0A0, 0u) << "the texture set-up of the new mode made the queue's lock again";
    EXPECT_EQ(VxGbiRectG_A7514, 640);
    // Now equal to the configured width, so there is no change to save.
    g_aVxRaceCfgKeep[0] = 1024;
    g_vxRaceNet = 0;
    g_vxNetDeadline = 77;
    VxSessionReinitVideo();
    EXPECT_NE(access(saved.c_str(), F_OK), 0);
    EXPECT_EQ(g_vxNetDeadline, 77u);  // no network session: left alone
  });
}

TEST(Shell, ShutdownStopsEverythingAndExitsWithItsStatus) {
  // The function ends the process itself, so it runs where the exit status, 3 from its argument,
  // and the logged text can be checked.
  expect_exit_status(
      {{"VX_LOG", "1"}},
      [] {
        g_plat_log = 1;
        VxExt_10038F30(3);
      },
      3, "interfaces left");
}

TEST(Shell, TimeFormat) {
  struct Case {
    float seconds;
    const char* text;
  };
  char buf[32];
  // Minutes are not padded but seconds are: 83.5 is one minute and 23.50 seconds. The fractions
  // are quarters and halves, which a float holds exactly, so rounding cannot blur the hundredths.
  // NaN is shown as zero.
  for (Case c : {Case{0.0f, "0:00.00"}, Case{83.5f, "1:23.50"}, Case{59.75f, "0:59.75"},
                 Case{600.25f, "10:00.25"}, Case{NAN, "0:00.00"}}) {
    EXPECT_STREQ(VxTimeFormat(buf, c.seconds), c.text) << c.seconds;
  }
  VxTimeFormat(buf, 1e30f);  // out of range: clamped, no overflow
  // 357913 minutes and 56.47 seconds are 21,474,836.47 seconds, the largest 32-bit signed count of
  // hundredths.
  EXPECT_STREQ(buf, "357913:56.47");
}

TEST(Shell, SmallServices) {
  VxMemoryQuery();
  EXPECT_EQ(g_vxTexSysMem, 0x8000000u);
  VxFlagInit_1002F690();
  EXPECT_EQ(g_AC300, 1);
  EXPECT_EQ(g_nAppState, 4);
  VxGameStepFn step = [] { return 0; };
  EXPECT_EQ(VxGameStepSet(step), step);
  EXPECT_EQ(VxGameStepIs(step), 1);
  EXPECT_EQ(VxGameStepIs(nullptr), 0);
  VxGameStepSet(nullptr);
  VxGameStepInvoke();  // no step: nothing
  for (auto f : {VxThunk5C440, VxNop_1002E32F, VxNop_1002E334, VxX1002C2C0}) EXPECT_EQ(f(1234), 1234);
  VxArm_100378A0();
  EXPECT_EQ(g_vxMenuHookArm, 1);
}

TEST(Shell, RaceVariableListsCopyInListOrder) {
  int32_t a = 1;
  uint8_t b[5] = {2, 3, 4, 5, 6};
  double c = 7.5;
  // A null pointer ends the list, so the size 99 beside it must not be used. The entries are
  // packed without alignment: a at 0, b at 4 and c at 9, 17 bytes in all.
  const VxVarEntry list[] = {{&a, 4}, {b, 5}, {&c, 8}, {nullptr, 99}};
  uint8_t area[28800 + 32];
  memset(area, 0xEE, sizeof area);
  VxVarSave(list, area + 28800, 17);
  EXPECT_EQ(memcmp(area + 28800 + 4, b, 5), 0);
  EXPECT_EQ(area[28800 + 17], 0xEE) << "nothing past the list";
  a = 0;
  memset(b, 0, sizeof b);
  c = 0;
  VxVarLoad(list, area + 28800);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b[4], 6);
  EXPECT_EQ(c, 7.5);
  // The last-lap wrappers work 28,800 bytes into a model slot's area.
  g_aVxVarsLastLap[0] = {&a, 4};
  // Saved as 42, cleared and then loaded, so the value can only come back from the area.
  a = 42;
  VxWrap_10067940(area);
  a = 0;
  VxWrap_10067960(area);
  EXPECT_EQ(a, 42);
  g_aVxVarsLastLap[0] = {};
}

// The fatal message's present hook: what the screen would show.
void show_fatal(VxGbiCmd*) { fprintf(stderr, "shown: %s\n", g_VxLogArg); }

TEST(Shell, ARaceVariableListLargerThanItsRoomIsFatalAndStopsBeforeIt) {
  expect_fatal(
      {},
      [] {
        // The hook prints the message to standard error, where the expected text is looked for.
        DAT_10b73530 = show_fatal;
        hold_escape();  // already held: the message gives way at once
        static int32_t a = 0x01020304;
        static uint8_t b[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        static const VxVarEntry list[] = {{&a, 4}, {b, 8}, {nullptr, 0}};
        static uint8_t room[6];  // the sanitizer sees a write past it
        // The first entry's 4 bytes would fit the 6, but the second brings the total to 12, so the
        // save must stop before writing it.
        VxVarSave(list, room, sizeof room);
      },
      "shown: VAR SAVE OVERFLOW \\(6 avail, 12 used\\)");
}

// The last-lap list must end inside the car model slot it is saved into: the
// slot's bytes past its two input recordings are the whole room.
uint8_t s_slots[2][VX_CAR_SLOT];
// One byte more than the room behind the first 28,800 bytes of a slot, 61,193 against 61,192, so
// the same buffer serves both the exact fit and the overflow.
uint8_t s_lap_vars[VX_CAR_SLOT - 28800 + 1];

TEST(Shell, TheLastLapListFillsItsModelSlotAndNoFurther) {
  memset(s_lap_vars, 0x5A, sizeof s_lap_vars);
  memset(s_slots, 0, sizeof s_slots);
  // One byte less than the buffer, which is exactly the room there is.
  g_aVxVarsLastLap[0] = {s_lap_vars, int32_t(sizeof s_lap_vars - 1)};
  VxWrap_10067940(s_slots[0]);
  EXPECT_EQ(s_slots[0][VX_CAR_SLOT - 1], 0x5A) << "the list reaches the slot's last byte";
  EXPECT_EQ(s_slots[1][0], 0) << "and the next slot is untouched";
  g_aVxVarsLastLap[0] = {};
  expect_fatal(
      {},
      [] {
        DAT_10b73530 = show_fatal;
        hold_escape();
        // The full buffer is a single byte too long, the smallest overflow possible.
        g_aVxVarsLastLap[0] = {s_lap_vars, int32_t(sizeof s_lap_vars)};
        VxWrap_10067940(s_slots[0]);
      },
      "shown: VAR SAVE OVERFLOW \\(61192 avail, 61193 used\\)");
}

TEST(Shell, NetworkUpdateAppliesWhatTheNetworkThreadLeft) {
  in_fresh_process({}, [] {
    g_hVxNetUpdate = vx_os_mutex(0);
    // Effects on, with a voice for row 21.
    DAT_100b51e4[1036 / 4] = 1;
    VxSndPDS = vx_snd_open();
    static int16_t pcm[22050];  // a second: still playing when checked, however loaded the machine
    // One channel of 16-bit samples: 2 bytes a sample at 22,050 a second makes 44,100 bytes a
    // second.
    const VxWaveFormat f{1, 1, 22050, 44100, 2, 16};
    static VxSndVoice v{};
    v.buf = vx_snd_new(&f, pcm, sizeof pcm);
    v.rate = 22050;
    g_aVxSndRow[21][0] = &v;
    vx_placeholder_reset();
    // A first call with nothing left for it must not start the voice, so the sound heard after the
    // second call comes from the pending row.
    FUN_10006460();  // nothing pending
    EXPECT_FALSE(vx_snd_playing(v.buf));
    g_vxNetPendingSfx = 21;
    g_vxNetPendingState = 5;
    // This flag, apart from the value, says that a state is waiting; the update clears it, and
    // sets the pending sound back to -1, so neither is applied twice.
    g_vxNetPendingStateSet = 1;
    FUN_10006460();
    EXPECT_TRUE(vx_snd_playing(v.buf)) << "the pending sound plays";
    EXPECT_EQ(g_vxNetPendingSfx, -1);
    EXPECT_EQ(g_state, 5);
    EXPECT_EQ(g_vxRacePhase, 3);
    EXPECT_EQ(g_vxNetPendingStateSet, 0);
    EXPECT_EQ(vx_os_wait(g_hVxNetUpdate, 0), 0u) << "the mutex was released";
  });
}

}  // namespace
