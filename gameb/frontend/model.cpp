/*
 * Keeps the menu's race selections and turns them into the codes the race reads. A row handler
 * takes the frame's step, moves its index to the next value, stores it in the selection globals
 * and writes the matching entry of g_vxOptCodes to a derived global. VxSub1003E510 does this for
 * the whole selection and then commits it; the reset path ends in it. VxOptAvailB and
 * VxInputBitHeld decide what is allowed, from bit masks picked by the game mode in
 * g_vxRaceRules[3]. The option codes and the season table must be filled before a selection is
 * applied.
 */
#include "gameb/frontend/model.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/vx_hooks.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/openers.h"
#include "gameb/frontend/phase.h"
#include "gameb/frontend/saves.h"
#include "gameb/net/net.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/season.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/strres.h"
#include "gameb/platform/trackload.h"
#include "gameb/race/cdmusic.h"
#include "gameb/race/race.h"
#include "gameb/scene/snap.h"

VX_NS_BEGIN

int32_t g_vxOptCodes[VX_OPT_CODES];
uint16_t g_vx0AB3E8;
// -1 is no preset index, so the first call of VxSub10044540 takes effect.
int32_t g_vxClassPresetApplied = -1;
int32_t g_vx6EE1D8_fLowAlways, g_vxCheatAllTracks, g_vxCheatExtraTracks, g_vxCheatCarVersions, g_vxCreditsFinale;
int32_t g_vxPendingRound, g_vxPendingSeason, g_vxPendingStage, g_vxPickedStage;
uint32_t g_aVxMusicVolume[VX_VOLUME_STEPS], g_aVxSfxVolume[VX_VOLUME_STEPS];
int32_t g_vxMusicLevel, g_vxSfxLevel;
int32_t g_vxVolumeShowsMusic;
int32_t g_vxRenderOverride;
char g_szVxName4DB0[VX_CHAT_MAX];
int32_t g_vxTblABAA8[VX_TRACKS];
// The masks mode 0 tests while no season is running; once one runs, the season block's own masks
// take over.
uint16_t g_vxNewSeasonCars, g_vxNewSeasonTracks;

namespace {
// The game mode.
int32_t& mode() { return g_vxRaceRules[3]; }

// Only bits 0..15 exist, so an alternate car (16..31) fails here unless the caller has folded it
// onto its base car first.
bool bit(uint32_t mask, int32_t m) { return m >= 0 && m < 16 && ((mask >> m) & 1u); }

// The step a row takes this frame: +1 with action 1, -1 with action 0, else
// the step of a left or right key on the focused row.
int32_t step(void) { return g_aVxNavAct[1] ? 1 : g_aVxNavAct[0] ? -1 : vx_nav_key_step(); }

// v stepped within 0..n-1, wrapping.
int32_t wrap(int32_t v, int32_t d, int32_t n) {
  // An overshoot lands on the opposite end and is not carried over, so even a stale index is
  // pulled into range: 7 with step 0 and n 3 gives 0.
  v += d;
  if (v < 0) v = n - 1;
  if (v >= n) v = 0;
  return v;
}

// A season table entry's bytes, null outside the table.
const uint8_t* entry(int32_t season) {
  // Testing season + 1 requires the whole 24-byte entry to fit, not just its first byte.
  if (season < 0 || size_t(season + 1) * VX_SEASON_ENTRY > sizeof g_aVx0B3820) return nullptr;
  return g_aVx0B3820 + size_t(season) * VX_SEASON_ENTRY;
}

// Announces a setting to the session's players: the string library's
// format with the caller's one argument, in the chat buffer.
void announce_text(int32_t id, const char* text) {
  // Without a session this does nothing, so row handlers can call it in local play too.
  if (!g_pVxDPlayCur || !g_pVxDPlayCur->iface) return;
  vx_text_formatted(g_szVxName4DB0, sizeof g_szVxName4DB0, VxStrGet(id), "s", text);
  VxDPlayChatSend(g_vxOwner5BC72C, g_pVxDPlayCur, 1);
  // The buffer also holds typed chat lines, so the announcement must not stay behind in it.
  g_szVxName4DB0[0] = 0;
}
void announce_number(int32_t id, int32_t value) {
  if (!g_pVxDPlayCur || !g_pVxDPlayCur->iface) return;
  vx_text_formatted(g_szVxName4DB0, sizeof g_szVxName4DB0, VxStrGet(id), "d", value);
  VxDPlayChatSend(g_vxOwner5BC72C, g_pVxDPlayCur, 1);
  g_szVxName4DB0[0] = 0;
}

// The string of an option-code entry.
const char* code_text(int32_t i) { return VxStrGet(vx_opt_code(i)); }

int32_t car_model(int32_t car) { return car >= 16 ? car - 16 : car; }

void set_profile(void) {
  // A kind outside 0..3 selects the first profile but leaves g_vxKind5D64 itself as it is.
  const int32_t kind = g_vxKind5D64 >= 0 && g_vxKind5D64 < 4 ? g_vxKind5D64 : 0;
  g_VxCtrlCfg.device = vx_opt_code(VX_OPT_PROFILE + kind);
  g_VxCtrlCfg.active = VxCtrlTableFor(&g_VxCtrlCfg, g_VxCtrlCfg.device);
}

// The 32 car codes fill entries 54..85, so an index of 32 would already read the tyre codes.
void set_car_code(void) { g_226e7c = vx_opt_code(VX_OPT_CAR_CODE + g_vxRaceSel.car); }

// The first allowed car from the index upward (wrapping); stays when none is.
void first_allowed_car(void) {
  const int32_t start = g_vxRaceSel.car >= 0 && g_vxRaceSel.car < VX_CARS ? g_vxRaceSel.car : 0;
  // The search begins at the current car, so an allowed selection is kept; from 30 it tries 30,
  // 31, 0, 1 and so on.
  for (int32_t k = 0; k < VX_CARS; ++k) {
    const int32_t c = (start + k) % VX_CARS;
    if (VxOptAvailB(c)) {
      g_vxRaceSel.car = c;
      return;
    }
  }
}

// The larger range, 0..14, takes in slot 12, which VxInputBitHeld refuses, so callers have to test
// each slot.
int32_t top_slot(void) { return g_vxCheatExtraTracks ? VX_TRACK_SLOTS - 1 : 11; }

// Switch s (A 0 .. D 3) and its selector.
int32_t* switch_sel(int32_t s) {
  int32_t* sel[4] = {&g_vxSel5D74, &DAT_10ac5d78, &g_vxSel5D7C, &g_vxSel5D80};
  return sel[s];
}

// The configuration's switch words, which the selectors show inverted.
int32_t* switch_value(int32_t s) {
  int32_t* v[4] = {&g_VxCtrlCfg.force_feedback, &g_VxCtrlCfg.object_detail, &g_VxCtrlCfg.car_detail,
                   &g_VxCtrlCfg.scene_detail};
  return v[s];
}

// Stores the table's value for the new selector, not the selector: switch 2 with selector 1 reads
// entry 122 + 4 + 1 = 127. A step of 0 still rewrites the configuration word.
int32_t cycle_switch(int32_t s) {
  int32_t* sel = switch_sel(s);
  *sel = wrap(*sel, step(), 2);
  *switch_value(s) = vx_opt_code(VX_OPT_SWITCH_VALUE + 2 * s + *sel);
  return 1;
}

int32_t level(const uint32_t* table, int32_t index) {
  const int32_t i = index < 0 ? 0 : index >= VX_VOLUME_STEPS ? VX_VOLUME_STEPS - 1 : index;
  return int32_t(table[i] & 0xFF);
}

// Stops at both ends, where the menu's volume rows wrap round.
void volume_step(int32_t& index, int32_t d) {
  index += d;
  if (index < 0) index = 0;
  if (index >= VX_VOLUME_STEPS) index = VX_VOLUME_STEPS - 1;
}

int32_t unlock_sound(int32_t n) {
  g_track = n;
  VxSfxBankPlay(n);
  return 1;
}
}  // namespace

int32_t vx_opt_code(int32_t i) { return i >= 0 && i < VX_OPT_CODES ? g_vxOptCodes[i] : 0; }

// Returned by reference, so an assignment through these two goes straight into the season block.
uint16_t& vx_season_cars(void) { return DAT_10ac5a48.ghost_b; }
uint16_t& vx_season_tracks(void) { return DAT_10ac5a48.ghost_a; }

int32_t vx_season_races(int32_t season) {
  const uint8_t* e = entry(season);
  int32_t n = 0;
  // Copied bytewise because the count sits in a plain byte table, where alignment is not
  // guaranteed; without an entry n stays 0.
  if (e) memcpy(&n, e + 8, sizeof n);
  return n;
}
int32_t vx_season_track(int32_t season, int32_t stage) {
  const uint8_t* e = entry(season);
  // The (track, weather) pairs start at byte 16, so stage 2 has its track in byte 20 and its
  // weather in byte 21. Four pairs end exactly at the entry's 24 bytes.
  return e && stage >= 0 && stage < 4 ? e[16 + 2 * stage] : 0;
}
int32_t vx_season_weather(int32_t season, int32_t stage) {
  const uint8_t* e = entry(season);
  return e && stage >= 0 && stage < 4 ? e[17 + 2 * stage] : 0;
}
int32_t vx_season_name_id(int32_t season) {
  const uint8_t* e = entry(season);
  return e ? e[VX_SEASON_NAME_ID] : 0;
}

// ---- Availability ----------------------------------------------------------------

int32_t VxOptAvailB(int32_t n) {
  if (n < 0 || n >= VX_CARS) return 0;
  int32_t m = n;
  // With this flag an alternate is judged as its base car: 20 is tested as 4.
  if (g_vxCheatCarVersions && n > 15) m = n - 16;
  // Bit 15 of the season's car mask acts as a flag that folds alternates in the same way. It is
  // free for this because car 15 is looked up under another car's bit below.
  if (g_vxSeasonRunning && m >= 16 && (vx_season_cars() & 0x8000u)) m -= 16;
  const bool low = g_vx6EE1D8_fLowAlways && m < 16;
  switch (mode()) {
    case 6:
      // In the class preset mask car 15 shares the bit of car 7; the other masks let it share that
      // of car 9.
      if (m == 15) m = 7;
      return low || bit(g_vx0AB3E8, m);
    case 2:
      // Mode 2 accepts the car held in settings[3] of the first race car even if it is not free;
      // other cars fall through to the free mask.
      if (m == g_aVxRaceCar[0].settings[3]) return 1;
      break;
    case 0:
      if (m == 15) m = 9;
      return (g_vx6EE1D8_fLowAlways && m < 16) || bit(g_vxSeasonRunning ? vx_season_cars() : g_vxNewSeasonCars, m);
  }
  if (m == 15) m = 9;
  return (g_vx6EE1D8_fLowAlways && m < 16) || bit(g_vxFreeCars, m);
}

int32_t VxInputBitHeld(int32_t s) {
  // Slot 12 is refused before the all-tracks flag is looked at, so no flag can open it.
  if (s < 0 || s >= VX_TRACK_SLOTS || s == VX_TRACK_NEVER) return 0;
  if (g_vxCheatAllTracks) return 1;
  // The extra-tracks flag opens slots 13 and 14 only outside mode 0; a season relies on its mask
  // alone.
  if (mode() != 0) return (s >= 13 && g_vxCheatExtraTracks) || bit(g_vxFreeTracks, s);
  return bit(g_vxSeasonRunning ? vx_season_tracks() : g_vxNewSeasonTracks, s);
}

// ---- Rows --------------------------------------------------------------------

int32_t VxOptCycleTrack(VxUiCtl*) {
  // The app's car helpers fold a car's two regional versions into one entry
  // (the desktop program's forms: the index, allowed cars, the index).
  const int32_t d = step();
  if (d) {
    int32_t c = lu_vx_car_class(g_vxRaceSel.car >= 0 && g_vxRaceSel.car < VX_CARS ? g_vxRaceSel.car : 0);
    const int32_t start = c;
    do {
      // Adding VX_CARS keeps the remainder from going negative: 0 with step -1 becomes 31. If
      // nothing else is offered the loop comes back to start and ends there.
      c = (c + d + VX_CARS) % VX_CARS;
    } while (c != start && !lu_vx_car_offered(c));
    // The loop runs over folded class indexes, so the result has to be turned back into a car
    // index before it is stored.
    g_vxRaceSel.car = lu_vx_car_version(c);
  }
  set_car_code();
  lu_vx_version_relabel();
  vx_car_announce(g_vxRaceSel.car);
  return 1;
}

// A car and its alternate share one name: 1 and 17 both read entry 9.
void vx_car_announce(int32_t car) { announce_text(183, code_text(VX_OPT_CAR_NAME + car_model(car & 31))); }

int32_t VxOptCycleTrackCode(VxUiCtl*) {
  const int32_t d = step();
  const int32_t n = top_slot() + 1;
  if (d) {
    int32_t s = g_vxRaceSel.track >= 0 && g_vxRaceSel.track < n ? g_vxRaceSel.track : 0;
    const int32_t start = s;
    do {
      // With the extra tracks n is 15, so a step up from slot 11 passes over 12 and tries 13. If
      // no other slot is allowed, the search ends where it began.
      s = (s + d + n) % n;
    } while (s != start && (s == VX_TRACK_NEVER || !VxInputBitHeld(s)));
    g_vxRaceSel.track = s;
  }
  g_Vx0B380C = vx_opt_code(VX_OPT_TRACK_CODE + g_vxRaceSel.track);
  if (g_pVxDPlayCur && g_pVxDPlayCur->iface) {
    const int32_t code = g_Vx0B380C;
    // The names are indexed by track code, not by menu slot, so the code derived above is needed
    // first.
    const char* name = code >= 0 && code < int32_t(VX_TRACKS) ? VxStrGet(g_vxTblABAA8[code]) : nullptr;
    char text[256];
    snprintf(text, sizeof text, "%s", name ? name : "");
    if (code >= 0 && code < int32_t(VX_TRACKS) && (g_aVxRaceDiff[code].flags & 0x10)) {
      const char* extra = VxStrGet(176);
      // The count given to strncat leaves out the terminator, hence the final -1: after 10
      // characters, 245 more may follow.
      strncat(text, extra ? extra : "", sizeof text - strlen(text) - 1);
    }
    announce_text(184, text);
  }
  return 1;
}

int32_t VxOptCycleAC64C(VxUiCtl*) {
  g_vxRaceSel.tyre = wrap(g_vxRaceSel.tyre, step(), 3);
  g_7b32c = vx_opt_code(VX_OPT_TYRE_CODE + g_vxRaceSel.tyre);
  return 1;
}

int32_t VxOptCycleAC650(VxUiCtl*) {
  g_vxRaceSel.suspension = wrap(g_vxRaceSel.suspension, step(), 3);
  g_7b328 = vx_opt_code(VX_OPT_SUSP_CODE + g_vxRaceSel.suspension);
  return 1;
}

int32_t VxOptCycleAA2A08(VxUiCtl*) {
  DAT_10ac5d60 = wrap(DAT_10ac5d60, step(), 2);
  g_7b324 = vx_opt_code(VX_OPT_TRANS_CODE + DAT_10ac5d60);
  return 1;
}

int32_t VxOptCycleAC65C(VxUiCtl*) {
  g_vxRaceSel.handling = wrap(g_vxRaceSel.handling, step(), 8);
  // The handling index is itself the race value; no table lookup is involved.
  g_7b320 = g_vxRaceSel.handling;
  return 1;
}

int32_t VxOptCycleBD3E0(VxUiCtl*) {
  // Laps count from 1, so the zero-based wrap() does not fit: 12 plus 1 gives 1, and 1 minus 1
  // gives 12.
  int32_t laps = g_vxRaceSel.laps + step();
  if (laps > VX_LAPS_MAX) laps = 1;
  if (laps < 1) laps = VX_LAPS_MAX;
  g_vxRaceSel.laps = g_CBE8 = laps;
  // step() only reads the navigation state, so this second call agrees with the first.
  if (step()) announce_number(185, laps);
  return 1;
}

int32_t VxOptCycleAA2A00(VxUiCtl*) {
  const int32_t d = step();
  DAT_10ac5d58 = wrap(DAT_10ac5d58, d, 5);
  g_226e80 = vx_opt_code(VX_OPT_WEATHER_CODE + DAT_10ac5d58);
  // The weather names take entries 26..31, so only codes 0..5 have one; a code of 6 would read a
  // preset name.
  if (d && g_226e80 >= 0 && g_226e80 < VX_OPT_PRESET_NAME - VX_OPT_WEATHER_NAME)
    announce_text(186, code_text(VX_OPT_WEATHER_NAME + g_226e80));
  return 1;
}

int32_t VxOptCycleAA2A0C(VxUiCtl*) {
  const int32_t d = step();
  int32_t& k = g_vxKind5D64;
  // On: 0, 2, 3, 0 (1 goes to 2); back: 2, 0, 3, 2 (1 goes to 0).
  if (d > 0)
    k = k == 0 || k == 1 ? 2 : k == 2 ? 3 : 0;
  else if (d < 0)
    k = k == 0 ? 3 : k == 3 ? 2 : 0;
  set_profile();
  // The same slot VxOptSave fills, so the configuration follows the kind at once.
  g_VxCtrlCfg.option[6] = k;
  return 1;
}

int32_t VxOptCycleAA2A18(VxUiCtl*) {
  const int32_t d = step();
  g_vxNetCarClass = wrap(g_vxNetCarClass, d, 5);
  // On a changed preset this replaces the allowed cars and moves the car selection to the preset's
  // default.
  VxSub10044540();
  if (d) announce_text(189, code_text(VX_OPT_PRESET_NAME + g_vxNetCarClass));
  return 1;
}

int32_t VxOptCycleForceFeedback(VxUiCtl*) { return cycle_switch(0); }
int32_t VxOptCycleSwitchB(VxUiCtl*) { return cycle_switch(1); }
int32_t VxUiOptHook_100436B0(VxUiCtl*) { return cycle_switch(2); }
int32_t VxOptCycleSwitchD(VxUiCtl*) { return cycle_switch(3); }

int32_t VxOptCycleSfxVolume(VxUiCtl*) {
  g_VxCtrlCfg.effects_volume = wrap(g_VxCtrlCfg.effects_volume, step(), VX_VOLUME_STEPS);
  // Tells the slider which of the two volumes to show; the music row sets it to 1.
  g_vxVolumeShowsMusic = 0;
  VxUiVolumeApply();
  return 1;
}

int32_t VxOptCycleMusicVolume(VxUiCtl*) {
  g_VxCtrlCfg.music_volume = wrap(g_VxCtrlCfg.music_volume, step(), VX_VOLUME_STEPS);
  g_vxVolumeShowsMusic = 1;
  VxUiVolumeApply();
  return 1;
}

// ---- Presets, apply, reset, snapshot -----------------------------------------------

void VxSub10044540(void) {
  // Reapplying an unchanged preset would throw away the car picked since, so only a change goes
  // on.
  if (g_vxNetCarClass == g_vxClassPresetApplied) return;
  g_vxClassPresetApplied = g_vxNetCarClass;
  // Each default car is in its own mask: 258 is cars 1 and 8, 129 is 0 and 7, 16464 is 4, 6 and
  // 14, 8236 is 2, 3, 5 and 13, and 7680 is 9 to 12.
  static const struct {
    uint16_t mask;
    int32_t car;
  } k_presets[5] = {{258, 1}, {129, 0}, {16464, 6}, {8236, 3}, {7680, 11}};
  const int32_t p = g_vxNetCarClass >= 0 && g_vxNetCarClass < 5 ? g_vxNetCarClass : 0;
  g_vx0AB3E8 = k_presets[p].mask;
  g_vxRaceSel.car = k_presets[p].car;
}

void VxSub1003E510(void) {
  VxSub1003E3A0();
  g_7b320 = g_vxRaceSel.handling;
  // Has to come before first_allowed_car, because in mode 6 it supplies both the mask that search
  // tests and the car it starts from.
  if (mode() == 6) VxSub10044540();
  first_allowed_car();
  set_car_code();
  g_7b32c = vx_opt_code(VX_OPT_TYRE_CODE + g_vxRaceSel.tyre);
  g_7b328 = vx_opt_code(VX_OPT_SUSP_CODE + g_vxRaceSel.suspension);
  g_7b324 = vx_opt_code(VX_OPT_TRANS_CODE + DAT_10ac5d60);
  if (mode() != 0) {
    const int32_t n = top_slot() + 1;
    const int32_t start = g_vxRaceSel.track >= 0 && g_vxRaceSel.track < n ? g_vxRaceSel.track : 0;
    // Keeps the current slot if it is allowed, else takes the next allowed one upward; with none
    // allowed the slot stays unchanged.
    for (int32_t k = 0; k < n; ++k) {
      const int32_t s = (start + k) % n;
      if (VxInputBitHeld(s)) {
        g_vxRaceSel.track = s;
        break;
      }
    }
    g_Vx0B380C = vx_opt_code(VX_OPT_TRACK_CODE + g_vxRaceSel.track);
    g_CBE8 = g_vxRaceSel.laps;
    g_226e80 = vx_opt_code(VX_OPT_WEATHER_CODE + DAT_10ac5d58);
  } else {
    // In mode 0 the committed season and stage fix track and weather, so the menu's own choices
    // for them are not used.
    g_Vx0B380C = vx_season_track(DAT_10ac5a48.season, DAT_10ac5a48.stage);
    g_226e80 = vx_season_weather(DAT_10ac5a48.season, DAT_10ac5a48.stage);
  }
  // Last, so that the derived values set above are in place when the settings are committed.
  VxRaceSettingsCommit(nullptr);
}

void VxSub1003E680(void) {
  g_vxRaceSel.track = 2;
  DAT_10ac5d58 = 0;
  DAT_10ac5d60 = 0;
  g_vxRaceSel.tyre = 1;
  g_vxRaceSel.suspension = 1;
  g_vxRaceSel.car = 1;
  g_vxRaceSel.laps = 3;
  g_vxUnlockedCars = g_vxUnlockedTracks = 0;
  g_vxPhase5BF8 = DAT_10ac5c10 = g_vxIdx5BFC = g_vxPickedStage = 0;
  g_vxPendingRound = g_vxPendingSeason = g_vxPendingStage = 0;
  g_vxIdx5C04 = DAT_10ac5c1c = 0;
  g_vxTime5C24 = g_vxTime5C20 = 0;
  g_vxSeasonRunning = 0;
  vx_text_formatted(g_aVxAA2518, sizeof g_aVxAA2518, "%d", "d", 1);
  vx_text_formatted(DAT_10ac46a0, sizeof DAT_10ac46a0, "%d", "d", 1);
  VxPairBufReset();
  // Saved across the memset below, so a reset keeps the season's track mask; the car mask is
  // instead set back to cars 1 and 8 further down.
  const uint16_t tracks = vx_season_tracks();
  memset(&DAT_10ac5a48, 0, VX_SEASON_APPLIED);
  vx_season_tracks() = tracks;
  for (VxCar* c : {&g_aVxRaceCar[0], &g_aVxRaceCar[1]})
    if (c->season) memset(c->season, 0, VX_SEASON_APPLIED);
  g_vxLastRaceCode = -1;
  vx_season_cars() = 258;
  // The defaults and masks must be complete by now, since this checks the car and track against
  // them and derives the codes.
  VxSub1003E510();
}

// Each slot's index is its meaning, so an entry must keep its place; VxOptCycleAA2A0C writes slot
// 6 directly.
void VxOptSave(void) {
  int32_t* o = g_VxCtrlCfg.option;
  o[0] = g_vxRaceSel.track;
  o[1] = DAT_10ac5d58;
  o[2] = DAT_10ac5d60;
  o[3] = g_vxRaceSel.tyre;
  o[4] = g_vxRaceSel.suspension;
  o[5] = g_vxRaceSel.car;
  o[6] = g_vxKind5D64;
  o[7] = g_vxRaceSel.laps;
  o[8] = g_vxUnlockedCars;
  o[9] = g_vxUnlockedTracks;
  o[10] = g_vxRaceSel.handling;
  o[11] = g_vxNetCarClass;
}

void VxUiFn1003DFC0(void) {
  // Written as plain codes without the option table, so this can run before that table is filled.
  g_Vx0B380C = 0;
  g_226e80 = 0;
  g_226e7c = 0;
  g_7b324 = 1;
  g_7b32c = 2;
  g_7b328 = 1;
  g_VxCtrlCfg.device = 0;
  g_VxCtrlCfg.active = g_VxCtrlCfg.tables[0];
  g_7b320 = 1;
}

// Cars 1 and 8, tracks 0, 1, 2, 4 and 5.
void VxUiFn1003E010(void) {
  // Both masks get the same cars, so the choice is the same just before and just after a season
  // starts.
  vx_season_cars() = 258;
  g_vxNewSeasonCars = 258;
}
void VxUiFn1003E040(void) {
  vx_season_tracks() = 55;
  g_vxNewSeasonTracks = 55;
}

// ---- Volumes -------------------------------------------------------------------

void VxUiVolumeApply(void) {
  g_vxMusicLevel = level(g_aVxMusicVolume, g_VxCtrlCfg.music_volume);
  g_vxSfxLevel = level(g_aVxSfxVolume, g_VxCtrlCfg.effects_volume);
  // Only the music level is passed on here; the effects level is just stored.
  VxCdVolumeSet(g_vxMusicLevel);
}

void VxUiSelAInc(void) {
  volume_step(g_VxCtrlCfg.music_volume, 1);
  g_vxMusicLevel = level(g_aVxMusicVolume, g_VxCtrlCfg.music_volume);
}
void VxUiSelADec(void) {
  volume_step(g_VxCtrlCfg.music_volume, -1);
  g_vxMusicLevel = level(g_aVxMusicVolume, g_VxCtrlCfg.music_volume);
}
void VxUiSelBInc(void) {
  volume_step(g_VxCtrlCfg.effects_volume, 1);
  g_vxSfxLevel = level(g_aVxSfxVolume, g_VxCtrlCfg.effects_volume);
}
void VxUiSelBDec(void) {
  volume_step(g_VxCtrlCfg.effects_volume, -1);
  g_vxSfxLevel = level(g_aVxSfxVolume, g_VxCtrlCfg.effects_volume);
}

// ---- Continuations -------------------------------------------------------------

int32_t VxMenuLeaveTo2(void) {
  // The two calls run only if the first car has completed the set number of laps, and before the
  // mode changes. The switch to mode 2 happens either way.
  if (VxCarLapsDone(0) >= g_CBE8) {
    Ctl3E0E0_fn(nullptr);
    Ctl3E370_fn(nullptr);
  }
  mode() = 2;
  return 1;
}

int32_t VxMenuAutoSaveName(void) {
  VxCar& car = g_aVxRaceCar[0];
  if (!car.driver) return 0;
  snprintf(g_szVxSeasonFile, sizeof g_szVxSeasonFile, "%s", vx_lifted_text(g_szVxAutoSave, "AutoSave.vxf"));
  if (VxSeasonBlock* b = car.season) {
    uint8_t* p = reinterpret_cast<uint8_t*>(b);
    // If bytes 4 and 5 are both zero, bytes 6..77 and 80..175 are cleared before saving; bytes 78
    // and 79 between them are kept.
    if (p[4] == 0 && p[5] == 0) {
      memset(p + 6, 0, 78 - 6);
      memset(p + 80, 0, 176 - 80);
    }
  }
  // The result is held back so that the hook runs after the save, whether or not it succeeded.
  const int32_t ok = VxMenuSub100709A0();
  lu_vx_season_saved();
  return ok;
}

// This and VxMenuLatchSaved overwrite the same three globals, so the later call decides the season
// position.
void VxMenuLatchPending(void) {
  g_vxPhase5BF8 = g_vxPendingRound;
  DAT_10ac5c10 = g_vxPendingSeason;
  g_vxIdx5BFC = g_vxPendingStage;
}

void VxMenuLatchSaved(void) {
  g_vxPhase5BF8 = DAT_10ac5a48.round;
  DAT_10ac5c10 = DAT_10ac5a48.season;
  g_vxIdx5BFC = DAT_10ac5a48.stage;
}

// ---- Unlock effects --------------------------------------------------------------

int32_t VxMenuOpt40930(void) { return g_vxCheatAllTracks = 1, unlock_sound(2); }
// The comma sets the flag before the sound plays. VxSub1003E680 does not clear these flags, so an
// unlock outlasts a reset to a new game.
int32_t VxMenuOpt40960(void) { return g_vxCheatExtraTracks = 1, unlock_sound(2); }
int32_t VxMenuOpt409C0(void) { return g_vxCreditsFinale = 1, unlock_sound(2); }
int32_t VxMenuOpt409F0(void) { return g_vxCheatCarVersions = 1, unlock_sound(2); }
int32_t VxPhaseMode_100474D0(void) { return g_vx6EE1D8_fLowAlways = 1, unlock_sound(2); }
int32_t VxPhaseMode_10047560(void) { return g_vxRenderOverride = 0x7FFF, unlock_sound(3); }

VX_NS_END
