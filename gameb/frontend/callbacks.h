// The controls' callbacks of the menus: screen changes (close and return,
// open and link), the actions that leave the menus, the network lobby's
// actions, the text-entry commits, the save-slot rename, and the frame
// callbacks that keep a control's text, picture, flags or list up to date.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxUiCtl;
struct VxTextBox;

// Shared state: the rename backup, the flags of the season slots (a season
// begun), of a committed save name, of a loaded time-attack run and of the
// time-attack choice, the lobby's rejoin and re-entry requests, the picked
// player, the time view (0..3) and the run times the time-attack screens show.
extern char g_aVxA9D078[260];
extern int32_t g_5C38, g_5C3C, g_vxTaLoaded, g_vxTaChoice;
extern int32_t g_vxLobbyRejoin, g_vxLobbyReentry;
extern uint32_t g_vxPickedPlayer;
extern int32_t g_vxTimeView;
extern float g_vxShownBest, g_vxShownLap;
// The front end's session name and the race lobby's chat line.
extern char g_szVxSessionName[64];
extern char g_szVxChatLine[256];
// Lifted: the no-time threshold, the four time conversion constants, the
// time format and the dash text; the default text, the two-string format,
// the caret glyph, the text style of the status row, two y offsets of the
// time-attack load screen's weather text.
extern float g_vxNoTime;
extern float g_aVxTimeK[4];
extern char g_szVxTimeFmt[16], g_szVxTimeDash[16], g_szVxDefaultText[16], g_szVxTwoFmt[8];
extern int32_t g_vxCaretGlyph;
extern float g_aVxTaLoadDy[2];
// Lifted picture tables of the captions: track pictures by track slot (or
// code) and second pictures by slot, weather pictures, the set-up pictures
// (rows of four: transmission 0, tyre 4, suspension 8), the option pictures
// (control kind 0, connection kind 4, switch B 12, switch C 16), the car
// pictures by car index and the force-feedback pictures.
extern int16_t g_aVxTrackPic[16], g_aVxTrackPic2[16], g_aVxWeatherPic[8], g_aVxSetupPic[20], g_aVxOptPic[20];
extern int16_t g_aVxCarPic[32];
extern int8_t g_aVxFfbPic[2];
// The times the result screens show: the three of the time table, and the
// best split and record times by track code (0: none).
extern float g_aVxTimeTable[3];
extern float g_aVxSplitTime[16], g_aVxRecordTime[16];

// A time as the menus show it ("1:23.45"; the dash text at or below the
// threshold or when it cannot be shown).
void vx_menu_time_text(float t, char* out, int32_t size);

// Close and return.
int32_t VxOpt3F50(VxUiCtl* c);
int32_t VxOpt3FC0(VxUiCtl* c);
int32_t VxOpt44C0(VxUiCtl* c);
int32_t VxOpt4B40(VxUiCtl* c);
int32_t VxOpt4CB0(VxUiCtl* c);
int32_t VxOpt4F00(VxUiCtl* c);
int32_t VxOpt63C0(VxUiCtl* c);
int32_t VxOpt6450(VxUiCtl* c);
int32_t VxOpt64A0(VxUiCtl* c);
int32_t VxOpt64E0(VxUiCtl* c);
int32_t VxOpt6520(VxUiCtl* c);
int32_t VxOpt6560(VxUiCtl* c);
int32_t VxOpt65A0(VxUiCtl* c);
int32_t VxOpt65E0(VxUiCtl* c);
int32_t VxOpt6670(VxUiCtl* c);
int32_t VxOpt6710(VxUiCtl* c);
int32_t VxOpt6750(VxUiCtl* c);
int32_t VxOpt6830(VxUiCtl* c);
int32_t VxOpt6910(VxUiCtl* c);
int32_t VxOpt69F0(VxUiCtl* c);
int32_t VxOpt6AD0(VxUiCtl* c);
int32_t VxOpt6BB0(VxUiCtl* c);
int32_t VxOpt6D20(VxUiCtl* c);
int32_t VxOpt6D70(VxUiCtl* c);
int32_t VxOpt6DC0(VxUiCtl* c);
int32_t VxOpt7060(VxUiCtl* c);
int32_t VxOpt70A0(VxUiCtl* c);
int32_t VxOpt70E0(VxUiCtl* c);
int32_t VxPhaseLeaveNamed_10046E10(VxUiCtl* c);
int32_t VxPhaseLeave_10044AE0(VxUiCtl* c);
int32_t VxPhaseLeave_10044C70(VxUiCtl* c);
int32_t VxPhaseLeave_10044DE0(VxUiCtl* c);
int32_t VxPhaseLeave_100466C0(VxUiCtl* c);
int32_t VxPhaseLeave_10046F60(VxUiCtl* c);
int32_t VxPhaseLeave_10046FD0(VxUiCtl* c);
int32_t VxMenuResetTrackStr(VxUiCtl* c);
int32_t VxUiHook81_10046B10(VxUiCtl* c);
int32_t VxUiHook81_10046EB0(VxUiCtl* c);
int32_t VxUiHook84_10046870(VxUiCtl* c);
int32_t VxUiHook89_10046CD0(VxUiCtl* c);
int32_t VxUiNavHook_10046C90(VxUiCtl* c);
int32_t VxSub10046400(VxUiCtl* c);
int32_t VxSeasonSaveBackToStandings(VxUiCtl* c);
int32_t VxSeasonSaveBackToResults(VxUiCtl* c);
int32_t VxSeasonSaveBackToCarSelect(VxUiCtl* c);

// Season chain returns.
int32_t VxPhaseLeave_10047120(VxUiCtl* c);
int32_t VxPhaseLeave_100471B0(VxUiCtl* c);
int32_t VxPhaseLeave_10047290(VxUiCtl* c);
int32_t VxPhaseGuard_100471F0(VxUiCtl* c);
int32_t VxPhaseGoto_10046F50(VxUiCtl* c);
int32_t VxPhaseGoto_10046FC0(VxUiCtl* c);
int32_t VxPhaseGoto_10047050(VxUiCtl* c);

// Open and link.
int32_t VxHook_10045780(VxUiCtl* c);
int32_t VxHook_10045800(VxUiCtl* c);
int32_t VxHook_10045840(VxUiCtl* c);
int32_t VxHook_100458C0(VxUiCtl* c);
int32_t VxUiHook81_10045880(VxUiCtl* c);
int32_t VxUiHook84_100457C0(VxUiCtl* c);
int32_t VxHook_100457A0(VxUiCtl* c);
int32_t VxHook_10045820(VxUiCtl* c);
int32_t VxHook_10045860(VxUiCtl* c);
int32_t VxPhaseActivate_1003ED70(VxUiCtl* c);
int32_t VxUiHook81_100458A0(VxUiCtl* c);
int32_t VxUiHook84_100457E0(VxUiCtl* c);
int32_t VxPhaseHook_10045050(VxUiCtl* c);
int32_t VxPhaseHook_10046380(VxUiCtl* c);
int32_t VxPhaseHook_10045090(VxUiCtl* c);
int32_t VxPhaseHook_100450C0(VxUiCtl* c);
int32_t VxPhaseHook_10045AA0(VxUiCtl* c);
int32_t VxPhaseDispatch_100450F0(VxUiCtl* c);

// Leaving the menus.
int32_t VxOpt3760(VxUiCtl* c);
int32_t VxOpt3710(VxUiCtl* c);
int32_t VxOpt37D0(VxUiCtl* c);
int32_t VxOpt3FA0(VxUiCtl* c);
int32_t VxUiCreditsAction_1003AED0(VxUiCtl* c);

// The network lobby.
int32_t VxOpt41A0(VxUiCtl* c);
int32_t VxOptOpen2950A(VxUiCtl* c);
int32_t VxPhaseLeave_10044970(VxUiCtl* c);
int32_t VxOptFn10044A30(VxUiCtl* c);
int32_t VxOpt3810(VxUiCtl* c);
int32_t VxOpt3A00(VxUiCtl* c);
int32_t VxOpt37B0(VxUiCtl* c);
int32_t VxHook_10044010(VxUiCtl* c);
int32_t VxUiHook85_10044050(VxUiCtl* c);
int32_t VxUiHook85_10044090(VxUiCtl* c);
int32_t VxUiHook85_10044030(VxUiCtl* c);
int32_t VxUiHook85_10044070(VxUiCtl* c);
int32_t VxUiHook85_100440B0(VxUiCtl* c);

// Text-entry commits.
int32_t VxCarNameCommit(VxUiCtl* c);
int32_t VxUiFn1003F020(VxUiCtl* c);
int32_t VxUiFn1003EEF0(VxUiCtl* c);
int32_t VxUiFn1003EF60(VxUiCtl* c);
int32_t Vx85TextReadBack(VxUiCtl* c);
int32_t VxUiHook85_1003F0B0(VxUiCtl* c);
int32_t VxUiFn1003F210(VxUiCtl* c);
int32_t VxUiFn1003F280(VxUiCtl* c);
int32_t VxUiFn1003F110(VxUiCtl* c);
int32_t VxUiFn1003F170(VxUiCtl* c);

// Save-slot rename: start and cancel of the season and time-attack slots,
// the confirmation popups' frames, the stage clear.
int32_t VxExt_10041A00(VxUiCtl* c);
int32_t VxMenuCopyTrackName(VxUiCtl* c);
int32_t VxExt_10042410(VxUiCtl* c);
int32_t VxExt_100424D0(VxUiCtl* c);
int32_t VxPhaseEdit_10047210(VxUiCtl* c);
int32_t VxPhaseEdit_10047250(VxUiCtl* c);
int32_t VxPhaseNameClear_10047340(VxUiCtl* c);

// Display callbacks.
int32_t VxItemSetBestTime_1003A6D0(VxUiCtl* c);
int32_t VxItemSetLapTime_1003A580(VxUiCtl* c);
int32_t VxItemSetSelTime_1003A420(VxUiCtl* c);
int32_t VxItemSetSplitTime_1003A140(VxUiCtl* c);
int32_t VxMenuTime0D70_1003A2B0(VxUiCtl* c);
int32_t VxItemSetTitle_1003A910(VxUiCtl* c);
int32_t VxItemSetTotal_1003AA10(VxUiCtl* c);
int32_t VxItemSetRemaining_1003AB00(VxUiCtl* c);
int32_t VxItemSetNumByte_10037EF0(VxUiCtl* c);
int32_t VxItemSetNumWord_100380B0(VxUiCtl* c);
int32_t VxItemSetLabelState_10037E60(VxUiCtl* c);
int32_t VxItemSetModeLabel_100393C0(VxUiCtl* c);
int32_t VxItemSetPickLabel_10038F40(VxUiCtl* c);
int32_t VxUiText3F7F0(VxUiCtl* c);
int32_t VxUiText3F860(VxUiCtl* c);
int32_t VxUiText3F990(VxUiCtl* c);
int32_t VxUiText3FC40(VxUiCtl* c);
int32_t VxUiText3FDA0(VxUiCtl* c);
int32_t VxUiText1003FD30(VxUiCtl* c);
int32_t VxUiText1003FE10(VxUiCtl* c);
int32_t VxUiText1003FFD0(VxUiCtl* c);
int32_t VxUiText1003FCB0(VxUiCtl* c);
int32_t VxUiText1003F760(VxUiCtl* c);
int32_t VxUiText1003F8D0(VxUiCtl* c);
int32_t VxMenuText08D0(VxUiCtl* c);
int32_t VxMenuText0A50(VxUiCtl* c);
int32_t VxMenuText0AC0(VxUiCtl* c);
int32_t VxMenuText1670(VxUiCtl* c);
int32_t VxMenuText0B30(VxUiCtl* c);
int32_t VxMenuText1300(VxUiCtl* c);
int32_t VxMenuText1710(VxUiCtl* c);
int32_t VxMenuText17B0(VxUiCtl* c);

// Caption callbacks (the current sprite code).
int32_t VxMenuCap0730(VxUiCtl* c);
int32_t VxMenuCap07A0(VxUiCtl* c);
int32_t VxMenuCap07E0(VxUiCtl* c);
int32_t VxMenuCap0870(VxUiCtl* c);
int32_t VxMenuCap0890(VxUiCtl* c);
int32_t VxMenuCap08B0(VxUiCtl* c);
int32_t VxMenuCap0930(VxUiCtl* c);
int32_t VxMenuCap09B0(VxUiCtl* c);
int32_t VxMenuCap09D0(VxUiCtl* c);
int32_t VxMenuCap1870(VxUiCtl* c);
int32_t VxMenuCap0950(VxUiCtl* c);
int32_t VxMenuCap0990(VxUiCtl* c);
int32_t VxRaceIconLookup(VxUiCtl* c);
int32_t VxRacePosIconSet(VxUiCtl* c);
int32_t VxMenuSetTrackLetter(VxUiCtl* c);
int32_t VxUiHook87_1003F5E0(VxUiCtl* c);
int32_t VxUiHook87_1003F680(VxUiCtl* c);
int32_t VxUiHook85_1003E950(VxUiCtl* c);
int32_t VxUiHook85_1003EA40(VxUiCtl* c);
int32_t VxUiFn1003E920(VxUiCtl* c);

// Flag callbacks and mode setters.
int32_t VxMenuFlags1890(VxUiCtl* c);
int32_t VxMenuFlags18F0(VxUiCtl* c);
int32_t VxMenuFlags18D0(VxUiCtl* c);
int32_t VxMenuSetAA28A8(VxUiCtl* c);
int32_t VxMenuClearAA28A8(VxUiCtl* c);
int32_t VxMenuSetAA28D0_0(VxUiCtl* c);
int32_t VxMenuSetAA28D0_1(VxUiCtl* c);
int32_t VxMenuSetAA28D0_2(VxUiCtl* c);
int32_t VxMenuSetAA28D0_3(VxUiCtl* c);

// Drawing callbacks.
int32_t VxItemDrawIconRow(VxUiCtl* c);
int32_t VxUiHook85_1003E9E0(VxUiCtl* c);
int32_t VxUiHook85_1003E7A0(VxUiCtl* c);

// List callbacks.
int32_t VxUiPoll1003EAE0(VxUiCtl* c);
int32_t VxUiPoll1003EBC0(VxUiCtl* c);
int32_t VxUiPoll1003EB90(VxUiCtl* c);
int32_t VxUiPoll1003EBE0(VxUiCtl* c);
int32_t VxUiPoll1003EC80(VxUiCtl* c);
int32_t VxUiPoll1003EDF0(VxUiCtl* c);
int32_t VxUiPoll1003EB60(VxUiCtl* c);
int32_t VxUiHook85_1003EB10(VxUiCtl* c);
int32_t VxUiHook85_1003EE20(VxUiCtl* c);
int32_t VxTaSaveListPoll(VxUiCtl* c);
struct VxTextList;
int32_t VxUiHook85_1004E810(VxTextList* list, int32_t row);
int32_t VxOptPickVideoMode(VxTextList* list, int32_t row);
// The list selections the list callbacks keep: session or player, list
// entry, CD track.
extern int32_t g_vxListSel, g_vxListEntry, g_vxCdPick;

// Other callbacks.
int32_t VxCtrlCfgReloadPreset(VxUiCtl* c);

VX_NS_END
