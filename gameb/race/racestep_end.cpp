// The race step's pause menu, movie skip and pause request, and the end of
// the race with the choice of the next game step.
#include <cstring>

#include "app/vx_hooks.h"
#include "gameb/frontend/model.h"
#include "gameb/net/net.h"
#include "gameb/net/netrace.h"
#include "gameb/platform/config.h"
#include "gameb/platform/season.h"
#include "gameb/platform/shell.h"
#include "gameb/race/car.h"
#include "gameb/race/cdmusic.h"
#include "gameb/race/driver.h"
#include "gameb/race/input.h"
#include "gameb/race/race.h"
#include "gameb/race/racestart.h"
#include "gameb/race/racestep.h"
#include "gameb/race/sound.h"
#include "gameb/scene/fade.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/world.h"

// Turns button presses on a paused race or a running movie into fades and g_vxRaceCtl values, then
// acts on those values once the screen has faded out. VxRacePause sets OFFER, END and SETUP
// through the menu helpers and starts a closing fade. VxRaceEnd waits for that fade and reads them
// back: END with OFFER keeps the recordings for a replay view, END alone picks the next game step,
// and END at 0 does neither, as for a restart. A way out that sets END without closing the fade
// would leave VxRaceEnd waiting at its first test.
VX_NS_BEGIN

int32_t g_vxRacePauseNew;
int32_t g_vxRaceResults, g_vxRaceRestart, g_vxRaceFinishBeacon;

namespace {

enum : uint32_t {
  K_SELECT = 0x8000, K_START = 0x0004, K_UP = 0x1000, K_DOWN = 0x2000, K_LEFT = 0x0001, K_RIGHT = 0x0002,
  K_DIRS = K_UP | K_DOWN | K_LEFT | K_RIGHT,
};

int32_t mode(void) { return g_vxRaceRules[3]; }
// Clamped to 0..2, so 5 entrants count as 2 and a negative number as 0. With 0 the loop in
// pause_menu never runs and no row can be chosen.
int32_t players(void) { return g_vxRaceNEntrant < 0 ? 0 : g_vxRaceNEntrant > 2 ? 2 : g_vxRaceNEntrant; }
bool net_after_go(void) { return g_vxRaceNet && g_vxRaceTick; }

void fades(float main, float a, float b) {
  VxFadeSetTarget(main, 0.2f);
  VxFadeSetTargetA(a, 0.2f);
  VxFadeSetTargetB(b, 0.2f);
}

// Once a network race has ticked, only the net lock is set and g_vxRacePauseNew stays as it is.
// Otherwise fades A and B open again and the pause state asked for is 0.
void resume(void) {
  if (net_after_go()) {
    VxNetLockSetIfZero221314();
    return;
  }
  VxFadeSetTargetA(1.0f, 0.2f);
  VxFadeSetTargetB(1.0f, 0.2f);
  g_vxRacePauseNew = 0;
}

void music_resume(void) {
  if (g_vxCdOn) VxCdResume();
}

// One pause-menu row acts. Without the app's options page (the desktop
// program) the rows after the levels are leave and quit.
void row_acts(int32_t row) {
  // With six rows or fewer the options row is absent, so row 4 acts as 5 (leave) and row 5 as 6
  // (quit).
  if (row >= 4 && lu_pause_rows() <= 6) ++row;
  switch (row) {
    case 0:
      resume();
      break;
    case 1:
      VxFadeSetTarget(0.0f, 0.2f);
      // END at 0 keeps VxRaceEnd away from keep_best and next_step when the fade has closed, and
      // SETUP at 0 marks the set-up as not done.
      g_vxRaceCtl[VX_RC_OFFER] = g_vxRaceCtl[VX_RC_SETUP] = g_vxRaceCtl[VX_RC_END] = 0;
      VxRaceDriverReset();
      g_vxRaceTick = 0;
      VxSndBankFree();
      VxClearFlag_AB504();
      g_vxRacePauseNew = 0;
      break;
    case 4:
      lu_pause_open();
      break;
    case 5:
      fades(0.0f, 0.0f, 0.0f);
      // OFFER must be cleared here, otherwise VxRaceEnd would take the keep_best branch instead of
      // leaving the race.
      g_vxRaceCtl[VX_RC_OFFER] = 0;
      g_vxRaceCtl[VX_RC_END] = 1;
      music_resume();
      if (mode() == 6) {
        VxDPlayMsg6SendSelf();
        VxNetClearF10220DD0();
      }
      break;
    case 6:
      // State 2 is the quit question. Its row 1 resumes, so the cursor starts on the answer that
      // keeps the race.
      g_vxRacePauseNew = 2;
      g_vxPauseRow = 1;
      break;
    default:
      break;
  }
}

void pause_menu(uint32_t bits) {
  const int32_t rows = lu_pause_rows() < 1 ? 1 : lu_pause_rows();
  for (int32_t k = 0; k < players(); ++k) {
    VxCarCtl* ctl = g_aVxRaceCar[k].ctl;
    const bool latched = ctl && (ctl->flags & 0x10) && g_vxPauseRow == 0;
    // SELECT acts on any row, while START without a direction and the control's latched 0x10 flag
    // act on row 0 only. The bits are shared by both players, so the return keeps one press from
    // acting twice.
    if ((bits & K_SELECT) || ((bits & K_START) && !(bits & K_DIRS) && g_vxPauseRow == 0) || latched) {
      VxBitLatchTake(ctl, 0xC010);
      row_acts(g_vxPauseRow);
      return;
    }
  }
  if (g_vxPauseRow == 2 && (bits & (K_LEFT | K_RIGHT))) (bits & K_LEFT) ? VxUiSelADec() : VxUiSelAInc();
  if (g_vxPauseRow == 3 && (bits & (K_LEFT | K_RIGHT))) (bits & K_LEFT) ? VxUiSelBDec() : VxUiSelBInc();
  const int32_t step = (bits & K_DOWN) ? 1 : (bits & K_UP) ? -1 : 0;
  if (step) {
    // The second modulo makes a negative remainder positive: from row 0 with six rows, up gives
    // -1, then 5. A network race steps once more in the same direction to pass over row 1, the
    // restart.
    int32_t r = ((g_vxPauseRow + step) % rows + rows) % rows;
    if (r == 1 && g_vxRaceNet) r = ((r + step) % rows + rows) % rows;
    g_vxPauseRow = r;
  }
}

void quit_confirm(uint32_t bits) {
  if (g_vxRaceCtl[VX_RC_RESUME]) {
    g_vxRaceCtl[VX_RC_RESUME] = 0;
    resume();
    return;
  }
  if (bits & K_SELECT) {
    if (g_vxPauseRow == 1) {
      resume();
    } else {
      fades(0.0f, 0.0f, 0.0f);
      g_vxRaceCtl[VX_RC_OFFER] = 0;
      g_vxRaceCtl[VX_RC_END] = 2;
    }
    return;
  }
  // Swaps rows 0 and 1, so up and down do the same here.
  if (bits & (K_UP | K_DOWN)) g_vxPauseRow = 1 - g_vxPauseRow;
}

int32_t step_menus(void) {
  VxInit220B20();
  return 1;
}
int32_t step_sel_from_menu(void) {
  VxRaceSelFromMenu();
  return 1;
}

// Replay offered: the best player's recording is kept for the replay view.
void keep_best(void) {
  // Runs on the first pass only, since the recorder pointers are cleared below. The lowest
  // counterA wins, and the strict comparison leaves a tie with the lower index.
  if (!g_vxRaceCtl[VX_RC_REPLAY]) {
    int32_t best = 0;
    for (int32_t k = 1; k < players(); ++k)
      if (g_aVxEnts[k].counterA < g_aVxEnts[best].counterA) best = k;
    g_vxRaceCtl[VX_RC_BEST_LEN] = best;
    g_vxRaceBeginBestCar = best;
    for (int32_t k = 0; k < 2; ++k) {
      g_apVxRaceLeaderRec[k] = k < players() ? g_aVxEnts[k].effectA : nullptr;
      g_aVxRaceLeaderLen[k] = k < players() ? g_aVxEnts[k].counterA : 0;
    }
    // The leader arrays have taken their copies of effectA by now, so this clearing has to stay
    // after that loop.
    for (VxCarCtl& c : g_aVxEnts) c.effectA = c.effectB = nullptr;
  }
  g_vxRaceCtl[VX_RC_REPLAY] = 1;
  g_vxRaceCtl[VX_RC_SETUP] = 0;
}

void next_step(void) {
  g_vxRaceTrackFlag = 0;
  const int32_t m = mode();
  const VxSeasonBlock* s = g_aVxRaceCar[0].season;
  // The first matching branch decides. Saved car states in modes 0 to 2 and 6 are therefore looked
  // at before the END value 2 that quit_confirm sets.
  if (m == 5) {
    if (!s || s->season == 0) {
      VxRaceEnterOutro();
    } else {
      g_vxRaceRules[3] = 0;
      VxSelLookup();
      VxGameStepSet(VxSetMode5);
    }
  } else if (m == 4 && g_5bc760 == 2) {
    VxGameStepSet(step_menus);
  } else if (g_vxRaceStatesSaved && (m <= 2 || m == 6)) {
    VxCarStateRestore();
    VxGameStepSet(step_sel_from_menu);
  } else if (g_vxRaceCtl[VX_RC_END] == 2 && !(m == 4 && (g_5bc760 == 1 || g_vxRaceBeginMovieDone))) {
    if (g_VxCtrlCfg.width != g_aVxRaceCfgKeep[0] || g_VxCtrlCfg.height != g_aVxRaceCfgKeep[1])
      VxGlCfgSave(&g_VxCtrlCfg, nullptr);
    VxExt_10038F30(0);
  } else {
    VxGameStepSet(step_menus);
  }
  g_vxRaceCtl[VX_RC_REPLAY] = g_vxRaceCtl[VX_RC_SETUP] = 0;
  VxRaceDriverReset();
}

}  // namespace

void VxRacePause(void) {
  const int32_t state = g_VxX06909B4;
  if (state == 1 || state == 2) {
    const uint32_t bits = lu_pause_take();
    // The taken bits are also stored in the global, the same one VxReplaySeek reads its presses
    // from.
    g_VxX18ABAD0 = bits;
    if (state == 2) {
      quit_confirm(bits);
    } else if (lu_pause_active()) {
      lu_pause_step(bits);
    } else if (g_vxRaceCtl[VX_RC_RESUME]) {
      g_vxRaceCtl[VX_RC_RESUME] = 0;
      resume();
    } else {
      pause_menu(bits);
    }
    if (net_after_go()) VxNetSlotBroadcastTick();
    return;
  }
  const int32_t m = mode();
  if (m == 4 || m == 5) {
    // A skip is taken only while no fade is closing, so repeated presses do not start it again.
    if (!VxFadeIsClosing() && (g_VxX18ABAD0 & 0x4000)) {
      VxBitLatchTake(&g_aVxEnts[0], 0xC010);
      g_vxRaceBeginMovieDone = 1;
      g_vxRaceCtl[VX_RC_END] = 1;
      g_vxRaceCtl[VX_RC_OFFER] = 0;
      VxFadeSetTargetA(0.0f, 0.2f);
      VxFadeSetTarget(0.0f, 0.2f);
    }
    if (m == 4 && g_5bc760 == 2) VxRaceCueRewind();
    return;
  }
  if (players() < 1 || !g_vxPauseRequest) return;
  g_vxPauseRequest = 0;
  // In the replay view a pause request ends the view instead of opening the menu. With OFFER at 0,
  // VxRaceEnd then goes on to next_step.
  if (g_vxRaceCtl[VX_RC_REPLAY]) {
    VxFadeSetTarget(0.0f, 0.2f);
    g_vxRaceCtl[VX_RC_OFFER] = 0;
    g_vxRaceCtl[VX_RC_END] = 1;
    return;
  }
  g_vxPauseRow = 0;
  g_vxRacePauseNew = 1;
  VxFadeSetTargetA(0.0f, 0.2f);
  VxFadeSetTargetB(0.0f, 0.2f);
  VxBitLatchTake(&g_aVxEnts[0], 0x4000);
  VxBitLatchTake(&g_aVxEnts[1], 0x4000);
}

void VxRaceEnd(void) {
  if (!(VxFadeIsClosing() && VxFadeIsSettled())) return;
  // Each recorder's limit drops to the length it has reached: one that stopped at counter 900 gets
  // limit 900.
  for (VxCarCtl& c : g_aVxEnts) c.limitA = c.counterA, c.limitB = c.counterB;
  for (int32_t i = 0; i < 15 && i < VX_SFX_SOURCES; ++i) g_aVxSfxSource[i].step = 0;
  VxSndTableClear();
  if (g_vxRaceCtl[VX_RC_END]) {
    if (g_vxRaceCtl[VX_RC_OFFER]) keep_best();
    else next_step();
  }
  VxClearFlag_AB504();
  for (VxCarCtl& c : g_aVxEnts) c.replaySrc = nullptr;
}

VX_NS_END
