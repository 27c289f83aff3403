// The race-settings model of the menus: which cars and tracks each game mode
// allows, the option rows that step the selections, the derived race values,
// the network class presets, reset, apply and the configuration snapshot,
// the volumes, the season and time-attack continuations and the unlock
// effects.
//
// The selections are the globals the season files and the configuration
// restore (gameb/platform/season.h): the selection block g_vxRaceSel (track
// slot, tyre, suspension, car, laps, handling), the weather index
// DAT_10ac5d58, the transmission index DAT_10ac5d60, the control kind
// g_vxKind5D64, the class preset g_vxNetCarClass, the switches A to D
// g_vxSel5D74, DAT_10ac5d78, g_vxSel5D7C, g_vxSel5D80, the accumulated
// unlocks g_vxUnlockedCars and g_vxUnlockedTracks and the free masks
// g_vxFreeCars and g_vxFreeTracks. The season position is the round
// g_vxPhase5BF8 (the race number), the season DAT_10ac5c10 and the stage
// g_vxIdx5BFC; the season block DAT_10ac5a48 keeps the committed copies and
// the season's car and track masks (its words at 240 and 242).
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxUiCtl;

// Bases of the option-code table (lifted): name string ids and codes by selection.
enum : int32_t {
  VX_OPT_TYRE_NAME = 0,   // string ids of the tyre (0..2), suspension (3..5)
  VX_OPT_SUSP_NAME = 3,   // and transmission (6, 7) selections
  VX_OPT_TRANS_NAME = 6,
  VX_OPT_CAR_NAME = 8,
  VX_OPT_WEATHER_NAME = 26,
  VX_OPT_PRESET_NAME = 32,
  VX_OPT_KIND_NAME = 38,
  VX_OPT_CONN_NAME = 42,
  VX_OPT_SWITCH_NAME = 46,  // + 2 x switch (A 0 .. D 3) + selector
  VX_OPT_CAR_CODE = 54,
  VX_OPT_TYRE_CODE = 86,
  VX_OPT_SUSP_CODE = 90,
  VX_OPT_WEATHER_CODE = 94,
  VX_OPT_TRACK_CODE = 100,
  VX_OPT_TRANS_CODE = 116,
  VX_OPT_PROFILE = 118,
  VX_OPT_SWITCH_VALUE = 122,  // + 2 x switch + selector
  VX_OPT_CODES = 130,
};
extern int32_t g_vxOptCodes[VX_OPT_CODES];  // lifted
// Entry i of the table, 0 outside it.
int32_t vx_opt_code(int32_t i);

enum : int32_t {
  VX_CARS = 32,           // car indexes: bits 0..3 the model, bit 4 the alternate
  VX_TRACK_SLOTS = 15,    // 0..11, and 13, 14 with the extra tracks; 12 never
  VX_TRACK_NEVER = 12,
  VX_LAPS_MAX = 12,
  VX_VOLUME_STEPS = 10,
  VX_SEASON_ENTRY = 24,   // bytes of a season table entry
  VX_SEASON_NAME_ID = 12, // byte of the entry holding the season's name string id
};

// The network class preset's cars, the preset applied last (-1 none).
extern uint16_t g_vx0AB3E8;
extern int32_t g_vxClassPresetApplied;
// Unlock flags: cars 0..15 always, all tracks, track slots 13 and 14, car
// versions follow their base car, the credits finale.
extern int32_t g_vx6EE1D8_fLowAlways, g_vxCheatAllTracks, g_vxCheatExtraTracks, g_vxCheatCarVersions,
    g_vxCreditsFinale;
// The pending season position (set by loading) and the stage picked in a list.
extern int32_t g_vxPendingRound, g_vxPendingSeason, g_vxPendingStage, g_vxPickedStage;
// The levels the volume indexes select (lifted tables, first byte of each
// 4-byte entry), the levels stored, and which volume the slider shows
// (1 music, 0 effects).
extern uint32_t g_aVxMusicVolume[VX_VOLUME_STEPS], g_aVxSfxVolume[VX_VOLUME_STEPS];
extern int32_t g_vxMusicLevel, g_vxSfxLevel;
extern int32_t g_vxVolumeShowsMusic;
// Set to 0x7FFF by an unlock effect; a render helper reads it.
extern int32_t g_vxRenderOverride;
// Track name string ids by track code (lifted).
extern int32_t g_vxTblABAA8[16];
// The chat buffer of the lobby: the front end's announcements and typed lines.
enum : int32_t { VX_CHAT_MAX = 1024 };
extern char g_szVxName4DB0[VX_CHAT_MAX];

// The season's car and track masks in the season block.
uint16_t& vx_season_cars(void);
uint16_t& vx_season_tracks(void);
// The season table entry's race count, (track, weather) pair of a stage and
// name string id; 0 outside the table.
int32_t vx_season_races(int32_t season);
int32_t vx_season_track(int32_t season, int32_t stage);
int32_t vx_season_weather(int32_t season, int32_t stage);
int32_t vx_season_name_id(int32_t season);

// Non-zero when the car index or track slot is allowed in the current game mode.
int32_t VxOptAvailB(int32_t car);
// Announces the car to the session's players (string 183 with its name).
void vx_car_announce(int32_t car);
int32_t VxInputBitHeld(int32_t slot);

// Row actions: step on with navigation action 1, back with action 0; 1.
int32_t VxOptCycleTrack(VxUiCtl* ctl);      // car
int32_t VxOptCycleTrackCode(VxUiCtl* ctl);  // track
int32_t VxOptCycleAC64C(VxUiCtl* ctl);      // tyre
int32_t VxOptCycleAC650(VxUiCtl* ctl);      // suspension
int32_t VxOptCycleAA2A08(VxUiCtl* ctl);     // transmission
int32_t VxOptCycleAC65C(VxUiCtl* ctl);      // handling
int32_t VxOptCycleBD3E0(VxUiCtl* ctl);      // laps
int32_t VxOptCycleAA2A00(VxUiCtl* ctl);     // weather
int32_t VxOptCycleAA2A0C(VxUiCtl* ctl);     // control kind
int32_t VxOptCycleAA2A18(VxUiCtl* ctl);     // class preset
int32_t VxOptCycleForceFeedback(VxUiCtl* ctl);
int32_t VxOptCycleSwitchB(VxUiCtl* ctl);
int32_t VxUiOptHook_100436B0(VxUiCtl* ctl);  // switch C
int32_t VxOptCycleSwitchD(VxUiCtl* ctl);
int32_t VxOptCycleSfxVolume(VxUiCtl* ctl);
int32_t VxOptCycleMusicVolume(VxUiCtl* ctl);

// Apply the class preset; apply the selection and commit; reset to a new
// game's defaults and apply; write the snapshot into the configuration.
void VxSub10044540(void);
void VxSub1003E510(void);
void VxSub1003E680(void);
void VxOptSave(void);
// Start values of the derived race values, and of the season masks (static
// initialisers).
void VxUiFn1003DFC0(void);
void VxUiFn1003E010(void);
void VxUiFn1003E040(void);
// The race's volume keys (music A, effects B) and the volumes' apply.
void VxUiSelAInc(void);
void VxUiSelADec(void);
void VxUiSelBInc(void);
void VxUiSelBDec(void);
void VxUiVolumeApply(void);

// Time-attack return, auto-save, and the season position latches.
int32_t VxMenuLeaveTo2(void);
int32_t VxMenuAutoSaveName(void);
void VxMenuLatchPending(void);
void VxMenuLatchSaved(void);

// Unlock effects of the cheat table.
int32_t VxMenuOpt40930(void);
int32_t VxMenuOpt40960(void);
int32_t VxMenuOpt409C0(void);
int32_t VxMenuOpt409F0(void);
int32_t VxPhaseMode_100474D0(void);
int32_t VxPhaseMode_10047560(void);

VX_NS_END
