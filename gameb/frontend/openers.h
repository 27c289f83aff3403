// The screens of the menus: one cache global per screen, the openers that
// create a screen once and make it current, the teardown's table of cached
// screens, and the video-mode list with its filler.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxPhase;
struct VxUiCtl;
struct VxTextList;
typedef int32_t (*VxBuildFn)(VxPhase* screen);

// Screen caches (null until opened).
extern VxPhase *g_5C68, *g_5C74, *g_5C7C, *g_5C80, *g_vxPhaseAA292C, *g_vxPhaseAA2974, *g_5C88, *g_5C8C, *g_5C90,
    *g_vxPhaseResultsQuit, *g_5C94, *g_vxPhaseRacePos, *g_vxPhaseSeasonWon, *g_5C64, *g_5C6C, *g_5CB4,
    *g_vxPhaseTaLoad, *g_5CC0, *g_5C70, *g_5CD4, *g_5CF0, *g_5CD8, *g_5CEC, *g_5CDC, *g_5CE0, *g_5CB0, *g_5C98,
    *g_2948, *g_298C, *g_294C, *g_vxPAA2950;
// Controls the builders keep for later callbacks: the leave-season row, the
// back rows of the season save screen, the options screens, the race set-up
// (its hook object) and car selection, the name-entry controls of the two
// save screens' popups, the continue rows of the player-name, join-by-address
// and host screens, the network lobby's cancel row, the session list, the
// holder of the join row, the selected session row, the race lobby's chat
// and player lists, and the video-mode list.
extern VxUiCtl *g_vxLeaveSeasonRow, *g_vxUipAA29F4, *g_vxUipAA29C8, *g_hookObj, *g_vxCarSelBackRow, *g_vxSeasonNameCtl,
    *g_vxTaNameCtl, *g_vxNetContinueRow, *g_vxAddrContinueRow, *g_vxHostContinueRow, *g_29B8, *g_vxPAA29D4,
    *g_pGame, *g_vxPAA29E4, *g_vxVidModeList;
extern VxUiCtl** g_vxPAA29D8;
extern int32_t g_vxSelSession;
// Pending after a season race: the race-position and season-won screens.
extern int32_t g_vxRacePosPending, g_vxSeasonWonPending;

// The opener pattern: set-up steps done by the caller; when the cache is set
// make it current (1); else create, cache, build and make current (1), or
// 0 with no current screen when it cannot be allocated.
int32_t vx_open_screen(VxPhase** cache, VxBuildFn builder);
// As vx_open_screen, 2: whether the screen was created by this call.
int32_t vx_open_screen_new(VxPhase** cache, VxBuildFn builder);
// Releases a screen's pages, deletes it and clears its cache.
void vx_close_screen(VxPhase** cache);

// Openers (the item they get is ignored): 1 when the screen is current.
int32_t Ctl3CA10_fn(VxUiCtl* item);   // control configuration
int32_t Ctl3D140_fn(VxUiCtl* item);   // player name
int32_t Ctl3D2F0_fn(VxUiCtl* item);   // join by address
int32_t Ctl3D3C0_fn(VxUiCtl* item);   // session list
int32_t Ctl3D930_fn(VxUiCtl* item);   // network lobby
int32_t Ctl3DC20_fn(VxUiCtl* item);   // race lobby
int32_t Ctl3E0E0_fn(VxUiCtl* item);   // time attack
int32_t Ctl3E250_fn(VxUiCtl* item);   // time-attack load
int32_t Ctl3E370_fn(VxUiCtl* item);   // time-attack save
int32_t Ctl3E4A0_fn(VxUiCtl* item);   // race set-up
int32_t Ctl3E730_fn(VxUiCtl* item);   // options
int32_t Ctl3E9B0_fn(VxUiCtl* item);   // video modes
int32_t Ctl3F130_fn(VxUiCtl* item);   // season, with its leave confirmation
int32_t Ctl3F260_fn(VxUiCtl* item);   // next race
int32_t Ctl3F410_fn(VxUiCtl* item);   // stage results, with its leave confirmation
int32_t Ctl3F610_fn(VxUiCtl* item);   // quit confirmation
int32_t Ctl3F700_fn(VxUiCtl* item);   // race set-up for time attack
int32_t CtlC7B0_fn(VxUiCtl* item);    // season race position
int32_t CtlC880_fn(VxUiCtl* item);    // season won
int32_t CtlD220_fn(VxUiCtl* item);    // connection
int32_t CtlD620_fn(VxUiCtl* item);    // host game
int32_t CtlE660_fn(VxUiCtl* item);    // car selection
int32_t CtlE810_fn(VxUiCtl* item);    // controls
int32_t CtlE8E0_fn(VxUiCtl* item);    // display options
int32_t CtlEA70_fn(VxUiCtl* item);    // sound options
int32_t CtlEB40_fn(VxUiCtl* item);    // driving options
int32_t CtlEF90_fn(VxUiCtl* item);    // season slots
int32_t CtlF060_fn(VxUiCtl* item);    // season save
int32_t CtlF340_fn(VxUiCtl* item);    // standings
int32_t CtlF540_fn(VxUiCtl* item);    // season continue
int32_t VxUiSinglePlayerOpen(VxUiCtl* item);  // single player (the main menu's first row)
struct Ctl3DC20 {
  static int32_t Activate(void);
};
struct Ctl3E4A0 {
  static int32_t Activate(void);
};
struct Ctl3F130 {
  static int32_t Activate(void);
};
struct Ctl3F410 {
  static int32_t Activate(void);
};
struct Ctl3F700 {
  static int32_t Activate(void);
};
// Network play initialised (the race lobby hosted once), the session list
// wanted, and the track-choice flag (lifted: 1 offers the set-up screen's
// track row).
extern int32_t g_inited, g_vxEnumWanted, g_vxTrackChoice;

// Builders of the screens of the later menus.
int32_t VxExt_1004F2B0(VxPhase* s);
int32_t VxExt_1004F700(VxPhase* s);
int32_t VxExt_10050060(VxPhase* s);
int32_t VxUiSeasonEnter(VxPhase* s);
int32_t VxExt_10049F40(VxPhase* s);
int32_t VxExt_10052030(VxPhase* s);
int32_t VxUiStandingsEnter(VxPhase* s);
int32_t VxUiStageResultsEnter(VxPhase* s);
int32_t VxUiResultsQuitEnter(VxPhase* s);
int32_t VxExt_10054B50(VxPhase* s);
int32_t VxUi51990ScreenNew(VxPhase* s);
int32_t VxUiCongratsEnter(VxPhase* s);
int32_t VxPhaseEnterPlaceholder_1004B430(VxPhase* s);
int32_t VxPhaseEnterPlaceholder_1004A580(VxPhase* s);
int32_t VxExt_10059760(VxPhase* s);
int32_t VxUiTaLoadEnter(VxPhase* s);
int32_t VxUiTaSaveEnter(VxPhase* s);
int32_t VxPhaseEnterPlaceholder_1004BDC0(VxPhase* s);
int32_t VxPhaseEnterPlaceholder_1004C4A0(VxPhase* s);
int32_t VxOptFn1004CAC0(VxPhase* s);
int32_t VxUiDisplayOptionsEnter(VxPhase* s);
int32_t VxUiVideoModesEnter(VxPhase* s);
int32_t VxExt_1004DFC0(VxPhase* s);
int32_t VxExt_1004E830(VxPhase* s);
int32_t VxUiMultiEnter_1004F290(VxPhase* s);
int32_t VxOptFn100558A0(VxPhase* s);
int32_t VxUiSessionsEnter(VxPhase* s);
int32_t VxOptFn10056A10(VxPhase* s);
int32_t VxOptFn100575F0(VxPhase* s);
int32_t VxOptFn10057C10(VxPhase* s);
int32_t VxUiRaceLobbyEnter(VxPhase* s);
// The race lobby reopened after a network race.
int32_t Fn3DD20(void);

// ---- Video modes ---------------------------------------------------------------

// A mode of the list (24 bytes): width, height, depth (16), a fourth value
// (0 for the built modes), the next mode. The row blob of a listed mode is
// its four values.
struct VxVidMode {
  int32_t width, height, depth, fourth;
  VxVidMode* next;
};
enum : int32_t { VX_VID_CANDIDATES = 7, VX_VID_BLOB = 16 };
struct VxVidSize {
  int32_t width, height;
};
extern VxVidSize g_aVxVidCandidates[VX_VID_CANDIDATES];  // lifted
extern VxVidMode* g_pVxVidModes;
extern int32_t g_vxVidModeCount;
extern int32_t g_vxVidModeSel;  // index of the configured mode in the list, -1 none
// Lifted: the three- and four-value label formats.
extern char g_szVxVidFmt3[32], g_szVxVidFmt4[32];

struct Ctl58D40 {
  static int32_t Rebuild(void);
};
int32_t Ctl58D40_fn(void);
// 0 when no mode fits, else 1 (the list control gets a row per mode).
int32_t VxVidModeListFill(void);
int32_t VxExt_1007AC00(void);

// The bounds chain the list is kept in, over video-mode nodes (x the width,
// y the height, size the depth): a cleared node; whether the node's
// successor is at least as large as the record in depth, width and height;
// the record linked after the first node from the given one whose successor
// is, or at the end; the nodes behind a node freed.
void VxBoundsRecInit(VxVidMode* rec);
int32_t VxBoundsFits_10058CC0(const VxVidMode* node, const VxVidMode* rec);
void VxBoundsInsert_10058D00(VxVidMode* node, VxVidMode* rec);
void VxChainFreeRec_10058C90(VxVidMode* rec);

VX_NS_END
