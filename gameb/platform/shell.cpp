// Game B's entry, main routine, message loop and application states.
#include "gameb/platform/shell.h"

#include "app/vx_hooks.h"
#include "gameb/frontend/frontend.h"
#include "gameb/net/net.h"
#include "gameb/platform/cdaudio.h"
#include "gameb/platform/config.h"
#include "gameb/platform/datalift.h"
#include "gameb/platform/input.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/pod.h"
#include "gameb/platform/strres.h"
#include "gameb/platform/timing.h"
#include "gameb/race/race.h"
#include "gameb/render/render.h"
#include "gameb/scene/scene.h"
#include "host/host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Starts the game, pumps window messages and runs one application state per idle pass. vx_main
// prepares the host and data, VxVarnMain opens the window, and VxMainLoopRun calls VxAppFrame,
// which picks a routine by g_nAppState. The states hand over by setting that variable: cold start
// sets 4, mode choice 3, loading 1 and entering the run 2. VxSessionReinitVideo sets 4 again,
// together with g_AC300, to bring the menus back.
VX_NS_BEGIN

int32_t g_plat_log;
int32_t g_nAppState;
VxAppStateFn s_apfnAppState[5];
VxGameStepFn g_pfnStep;
uint32_t g_vxAppFrames;
int32_t g_vxAppContinue;
int32_t g_AC300 = 1;  // the front end opens at boot
int32_t VxGlNavLast6748;
int32_t g_demoFlag;
uint32_t g_vxTexSysMem;
VxOsWindow* g_vxOwner5BC72C;
const char* s_cmdline;
int32_t g_vxAppActive;
int32_t g_vxAppActState;
int32_t g_vxAppMinimised;
VxErrorBoxRow g_aVxErrorBox[9];

namespace {
void* s_args;
void* s_prev;
int32_t s_show;
int32_t s_exit;
void* s_wnd_instance;
int32_t s_mode_ctl[2];  // the race resolution chosen by the set-mode state

// Adler-32 of the start-up image's pixels (build setting VX_SPLASH_SUM).
constexpr uint32_t k_splash_sum = VX_SPLASH_SUM;

int32_t dll_attach(int32_t reason) {
  (void)reason;
  return 1;
}

// Stops at 1023 characters and drops the rest without notice, so out must hold 1024 bytes with the
// terminator.
void append(char* out, size_t& len, const char* text) {
  while (*text && len < 1023) out[len++] = *text++;
  out[len] = 0;
}

// Subtracting as unsigned keeps the elapsed count right when the counter wraps: from 0xFFFFFFF0 to
// 0x10 is 32.
bool idle_expired() { return int32_t(uint32_t(VxSub10075020()) - uint32_t(VxGlNavLast6748)) > 90000; }
}  // namespace

// Starts at 1 to leave out the program name. Nothing is quoted, so an argument containing a space
// cannot be told from two arguments.
void vx_args_join(int argc, char** argv, char* out) {
  size_t len = 0;
  out[0] = 0;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) append(out, len, " ");
    append(out, len, argv[i] ? argv[i] : "");
  }
}

// s_exit is set to 0 here and nowhere else in this file, so a failed window, a refused gate and an
// ended loop all return 0. The pointer to the command line is kept, so the caller's buffer must
// outlive this call.
int32_t VxVarnMain(void* instance, void* previous, const char* command_line, int32_t show) {
  s_exit = 0;
  s_args = instance;
  s_prev = previous;
  s_cmdline = command_line;
  s_show = show;
  VxMemoryQuery();
  VxBaseDirInit();
  VxStrResLoad();
  FUN_10007f40(command_line);
  snprintf(g_navArg, sizeof g_navArg, "%sVexmoor.cfg", g_aVxCfgBaseDir);
  VxCtrlCfgReadFile(&g_VxCtrlCfg, g_navArg);
  if (!VxWindowCreate()) return s_exit;
  VxDPlayBootInit();
  if (VxUiBootPreLoopGate()) VxMainLoopRun();
  return s_exit;
}

int32_t VxWindowCreate(void) {
  s_wnd_instance = s_args;
  return vx_os_window_open(VxWndProc, VxGbiRectG_A7514, VxGbiRectG_A7518, "Vexmoor") != nullptr;
}

int32_t VxMainLoopRun(void) {
  vx_os_window_show(g_vxOwner5BC72C, s_show);
  if (DAT_1007b074 == 2) VxWindowEarStartup(g_vxOwner5BC72C);
  VxOsMessage m;
  for (;;) {
    // Waiting messages go first, and a frame runs only when there are none. An inactive or
    // minimised program blocks until the next message instead of spinning. The loop ends when
    // vx_os_get or the frame returns 0.
    if (vx_os_peek(&m)) {
      if (!vx_os_get(&m)) return 0;
      vx_os_dispatch(&m);
    } else if (g_vxAppActive && g_vxAppActState && !g_vxAppMinimised) {
      if (!VxAppFrame()) return 0;
    } else {
      vx_os_wait_message();
    }
  }
}

int32_t VxAppFrame(void) {
  plat_app_frame();
  // As unsigned, a negative state becomes a large number, so one comparison covers both ends of
  // the table.
  uint32_t state = uint32_t(g_nAppState);
  if (state >= 5 || !s_apfnAppState[state]) {
    fprintf(stderr, "vx: application state %d has no routine\n", g_nAppState);
    exit(1);
  }
  return s_apfnAppState[state]();
}

int32_t VxAppStateColdInit(void) {
  VxBootColdInitRun();
  VxSfxBankLoad(0);
  VxCtlNameInit();
  g_nAppState = 4;
  return 1;
}

void VxBootColdInitRun(void) {
  VxPodSetName(&g_vxModelMgr, "Vexmoor.pod");
  VxPodOpen(&g_vxModelMgr);
  VxRenderModeRestart(3);
  VxImgShowFullScreen("splash.img", k_splash_sum);
  VxLiveryLoadDamage();
  Ctl71FC0_fn();
  FUN_100703d0();
  if (DAT_1007b074) {
    VxDispatch_100025C0(g_vxOwner5BC72C);
    VxUiVolumeApply();
    VxCdTrackPlay(2);
  }
  if (vx_cfg_play_sfx()) VxSndDevOpen();
}

int32_t VxAppStateSetMode(void) {
  // Sampled on entry, so a screen that changes g_AC300 during this pass does not affect the idle
  // check below.
  int32_t menus = g_AC300;
  // With neither a screen nor the menus wanted, a race is due: the size is set to 640 x 480 and
  // the next frame runs state 3.
  if (!g_vxPAA29B8 && !menus) {
    s_mode_ctl[0] = 480;
    s_mode_ctl[1] = 640;
    VxGbiRectG_A7514 = g_scrW4 = 640;
    VxGbiRectG_A7518 = g_vxRaceCueBase = 480;
    VxSndBankFree();
    g_nAppState = 3;
    return 1;
  }
  // The menus are wanted but no screen exists yet, so the front end is started and the idle clock
  // begins anew.
  if (!g_vxPAA29B8) {
    VxSfxBankLoad(0);
    VxUiBootPreLoopGate();
    VxGlNavLast6748 = VxSub10075020();
  }
  // The demo fixes its own race settings and goes straight to state 3, before any screen gets to
  // run in this pass.
  if (g_demoFlag) {
    g_vxRaceRules[3] = 1;
    g_Vx0B380C = 2;
    g_226e7c = 5;
    g_226e80 = 0;
    g_VxCtrlCfg.device = 0;
    g_VxCtrlCfg.active = g_VxCtrlCfg.tables[0];
    g_7b320 = 1;
    g_7b328 = 1;
    g_7b32c = 2;
    g_7b324 = 1;
    g_AC300 = 0;
    g_nAppState = 3;
    return 1;
  }
  VxPhase* s = g_vxPAA29B8;
  if (s) {
    // A screen is built on one pass and first run on the next.
    if (!VxPhaseBuilt(s))
      VxPhaseActivate(s);
    else
      VxPhaseRun(s);
  }
  // Read again, because activating or running the screen may have replaced or removed it.
  s = g_vxPAA29B8;
  if (s && menus) {
    // While g_bc0 is 0 the idle clock is pushed forward on each pass; otherwise more than 90000
    // counts without a restart close the screen and select mode 4.
    if (!g_bc0) {
      VxGlNavLast6748 = VxSub10075020();
    } else if (idle_expired()) {
      VxPhaseSetActive(s, 0);
      VxPhaseShutdown(s, 0);
      g_vxRaceRules[3] = 4;
      g_5bc760 = 0;
    }
  }
  return 1;
}

int32_t VxAppStateLoading(void) {
  VxRenderModeStart(3, g_VxCtrlCfg.width, g_VxCtrlCfg.height, g_VxCtrlCfg.depth, g_VxCtrlCfg.refresh);
  VxImgShowFullScreen("loading.img", 0);
  VxGlRaceStart();
  g_nAppState = 1;
  return 1;
}

int32_t VxAppStateEnterRun(void) {
  g_nAppState = 2;
  return 1;
}

int32_t VxAppStateRun(void) {
  ++g_vxAppFrames;
  VxGameStepInvoke();
  // A 0 here travels through VxAppFrame and ends the main loop. The variable starts at 0, so it
  // must be set before or during the first step.
  return g_vxAppContinue;
}

VxGameStepFn VxGameStepSet(VxGameStepFn fn) { return g_pfnStep = fn; }

int32_t VxGameStepIs(VxGameStepFn fn) { return g_pfnStep == fn; }

void VxGameStepInvoke(void) {
  // The step may install another one through VxGameStepSet; that one runs from the next frame.
  if (g_pfnStep) g_pfnStep();
}

// Never returns: it either sleeps forever or ends the process, so code after a call is not
// reached.
void VxExt_10038F30(int32_t status) {
  // The app never quits on a game's request: with its menus handed to game
  // B, this thread gives them back and parks.
  if (vx_menus_own()) {
    vx_race_gone();
    for (;;) host_sleep_ms(1000);
  }
  VxPhase* s = g_vxPAA29B8;
  if (s && g_AC300) {
    VxPhaseSetActive(s, 0);
    VxPhaseShutdown(s, 0);
  }
  VxRaceDriverReset();
  VxClearFlag_AB504();
  if (DAT_10b7352c)
    DAT_10b7352c(g_vxRenderMode, VxGbiRectG_A7514, VxGbiRectG_A7518, g_VxCtrlCfg.depth, g_VxCtrlCfg.refresh);
  VxExt_10079550();
  VxDiKeyboardShutdown();
  VxDInputShutdown();
  FUN_1006c6a0();
  if (g_vxRaceNet) VxNetShutdown();
  VxNetFinalShutdown();
  VxExt_1003BF60();
  if (DAT_1007b074) VxCdStopRelease();
  if (g_18ED1E8) g_18ED1E8();
  if (VxGlFlipHook2) VxGlFlipHook2();
  FUN_1005a6a0();
  VxKeyCacheReset(&g_vxModelMgr);
  VxFadeRelease();
  VxStrResFree();
  exit(status);
}

void VxSessionReinitVideo(void) {
  // The configuration is saved only if its width or height differs from the pair in
  // g_aVxRaceCfgKeep.
  if (g_VxCtrlCfg.width != g_aVxRaceCfgKeep[0] || g_VxCtrlCfg.height != g_aVxRaceCfgKeep[1])
    VxGlCfgSave(&g_VxCtrlCfg, g_navArg);
  VxSndBankFree();
  VxExt_10079550();
  if (g_vxRaceNet) {
    if (g_vxRaceNet > 1) VxNetPeerTableReset();
    VxNetReset();
  }
  VxFlagInit_1002F690();
  vx_os_close(g_vx18AA0A0);
  // Zeroed so that the closed handle is not used again.
  g_vx18AA0A0 = 0;
  VxRenderModeStart(3, 640, 480, 16, 0);
  FUN_1005a420();
}

void VxFlagInit_1002F690(void) {
  g_AC300 = 1;
  g_nAppState = 4;
}

void VxMemoryQuery(void) { g_vxTexSysMem = 0x8000000; }

int32_t VxWindowEarStartup(VxOsWindow* window) {
  static int32_t calls;
  // Only the first call does the work, and its failures end the process, so a return always means
  // 1.
  if (++calls > 1) return 1;
  if (!VxEarLoad(1)) {
    vx_os_message_box(VxStrGet(254), VxStrGet(253));
    exit(1);
  }
  vx_ear_AssignHwnd(window);
  if (vx_ear_InitializeEar()) return 1;
  if (vx_ear_GetLastError() == 3)
    vx_os_message_box(VxStrGet(302), VxStrGet(253));
  else
    vx_ear_ShowLastError();
  exit(1);
}

void VxMsgBoxAA(const char* text) { vx_os_message_box(text, VxStrGet(170)); }

void FUN_100378c0(int32_t index) {
  if (index < 0 || index > 8) return;
  const VxErrorBoxRow& row = g_aVxErrorBox[index];
  const char* text = VxStrGet(row.string_id);
  // The first character of the string is left out of the box; the test keeps a null or empty text
  // from being stepped past.
  vx_os_message_box(text && *text ? text + 1 : "", VxStrGet(170));
  if (row.fatal) exit(1);
}

void VxErrorBox(int32_t index) { FUN_100378c0(index); }

void VxAppMsgDispatch(void* player, const VxNetSysMsg* message) {
  if (!message) return;
  if (message->type == 263)
    VxNetParseClient(static_cast<VxDPlayCtx*>(player), message->data, message->size, message->player);
  else if (message->type == 5 && !g_AC300)
    VxNetDropMatching(message->player);
}

VX_NS_END

extern "C" int vx_main(int argc, char** argv) {
  using namespace VX_NS;
  char cmdline[1024];
  memset(cmdline, 0, sizeof cmdline);
  plat_mark_main_thread();
  g_plat_log = getenv("VX_LOG") != nullptr;
  host_init(argc, argv);
  plat_script_files();
  vx_data_lift();
  VxCarPhysTuningCheck();
  vx_data_initterm();
  dll_attach(1);
  vx_args_join(argc, argv, cmdline);
  int32_t r = VxVarnMain(nullptr, nullptr, cmdline, 1);
  fprintf(stderr, "VarnMain returned %d\n", r);
  host_shutdown();
  return r;
}
