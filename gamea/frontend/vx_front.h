// What the console services need of the front end: the boot-time screens and
// checks, the first modes and the saved options.
#pragma once

#include "gamea/console/hlv.h"
#include "gamea/frontend/vx_varlist.h"
#include "gamea/race/vx_reset.h"

HLV_BEGIN

struct VxImage;

// Race set-up written by the screens (owned by the race).
#define D_8028B304 HLV_GLOBAL(HLV_NS::s32, 0x8028B304, 0x8028B304)  // laps of a single race, 1..5
#define D_80272070 HLV_GLOBAL(HLV_NS::s32, 0x80272070, 0x80272070)  // car select picks a car to paint
#define D_80272074 HLV_GLOBAL(HLV_NS::s32, 0x80272074, 0x80272074)  // car select runs as the results
#define D_802724F4 HLV_GLOBAL(HLV_NS::u8, 0x802724F4, 0x802724F4)   // load/save screen's state
// Screen state.
#define D_80272384 HLV_GLOBAL(HLV_NS::s32, 0x80272384, 0x80272384)  // main menu: state, row, rows, hint
#define D_80316384 HLV_GLOBAL(HLV_NS::s32, 0x80316384, 0x80316384)
#define D_80316380 HLV_GLOBAL(HLV_NS::s32, 0x80316380, 0x80316380)
#define D_80272380 HLV_GLOBAL(HLV_NS::s32, 0x80272380, 0x80272380)
#define D_802723C4 HLV_GLOBAL(HLV_NS::s32, 0x802723C4, 0x802723C4)  // player select
#define D_80316394 HLV_GLOBAL(HLV_NS::s32, 0x80316394, 0x80316394)
#define D_80316390 HLV_GLOBAL(HLV_NS::s32, 0x80316390, 0x80316390)
#define D_80271D60 HLV_GLOBAL(HLV_NS::s32, 0x80271D60, 0x80271D60)  // course select
#define D_80315F8C HLV_GLOBAL(HLV_NS::s32, 0x80315F8C, 0x80315F8C)
#define D_80315F88 HLV_GLOBAL(HLV_NS::s32, 0x80315F88, 0x80315F88)
#define D_80315EE0 HLV_GLOBAL(HLV_NS::s32, 0x80315EE0, 0x80315EE0)  // overview shown
#define D_80315F90 HLV_GLOBAL(HLV_NS::s32, 0x80315F90, 0x80315F90)  // season kind
#define D_80270850 HLV_GLOBAL(HLV_NS::s32, 0x80270850, 0x80270850)  // skip the overview once
#define D_80315F98 (&HLV_GLOBAL(char, 0x80315F98, 0x80315F98))  // changed row name, 64 bytes
#define D_802722BC HLV_GLOBAL(HLV_NS::s32, 0x802722BC, 0x802722BC)  // weather select
#define D_80316374 HLV_GLOBAL(HLV_NS::s32, 0x80316374, 0x80316374)
#define D_80316370 HLV_GLOBAL(HLV_NS::s32, 0x80316370, 0x80316370)
#define D_80270810 HLV_GLOBAL(HLV_NS::s32, 0x80270810, 0x80270810)  // intro: initialised
#define D_80315E9C HLV_GLOBAL(HLV_NS::f32, 0x80315E9C, 0x80315E9C)  // intro time, seconds
#define D_80315ED4 HLV_GLOBAL(HLV_NS::s32, 0x80315ED4, 0x80315ED4)  // a button was pressed
#define D_8027081C HLV_GLOBAL(HLV_NS::s32, 0x8027081C, 0x8027081C)  // the intro ended once
// Item lists (console addresses of rows, ended by 0). The main menu's
// address is not known: it is taken as the 32 bytes before its state.
enum : u32 {
  VX_MAIN_LIST = 0x80272364, VX_MAIN_ROWS = 7,
  VX_PLAYER_LIST = 0x802723B8, VX_PLAYER_ROWS = 2,
  VX_COURSE_LIST = 0x80271D1C, VX_COURSE_ROWS = 10,  // courses the list has room for, then four extra rows
  VX_WEATHER_LIST = 0x802722A4, VX_WEATHER_ROWS = 5,
  VX_SEASON_RACES = 4,  // races a season record has room for
};

struct VxPlayerRecord;
// Player 1's record, or null when car record 0 names none in the image; the
// number of courses within the course list's room.
VxPlayerRecord* vx_front_player1();
s32 vx_front_courses();

// Modes (one frame per call; each leaves by VxModeSet).
void VxIntroScreen();
void VxMainMenu();
void VxPlayerSelectScreen();
void VxTrackSelectScreen();
void VxWeatherScreen();
void VxResultsRun();
void VxFrontReturnToTitle();
void VxChampionshipStart();
void VxTimeAttackStart();
void VxTrackSelectOpen(s32 players);
void VxDemoRaceStartA();
void VxDemoRaceStartB();
void VxDemoRaceStartC();
void VxSeasonPickRace();
s32 VxTrackSelectable(s32 row);
s32 VxWeatherSelectable(s32 row);
void VxPlayerSelectDrawRow(s32 row);
void VxCreditsDrawCars();
// Later screens: car select and results, seasons, options, load/save.
void VxCarSelect();
void VxOptionsScreen();
void VxLoadSaveScreen();
void VxPaintShopScreen();
void VxSeasonValidate();
void VxSeasonDrawHelp(s32 row);
void VxSeasonDraw();
// The season's car kind of season car 0 or 1 (player 1's season), -1 when
// there is none or it lies outside the kind table.
s32 vx_season_car_kind(s32 car);
// Car records 0 and 1 posed for the overview, each loaded with its season
// car into model slot 0 or 1; and the two slots' models streamed again.
void vx_season_cars_setup();
void vx_season_cars_stream();
extern s32 loadPending;  // the season screens' load of a season or ghost
// The app's main-menu rows and screens (app builds).
const u32* lu_mainmenu_items(const u32* items);
s32 lu_two_players();
void lu_saves_screen();
void lu_mainmenu_row(s32 row);
void VxPakManager();
void VxPakWarnScreen();  // kind in D_80270840

// One step of the controller-pak note job of a kind (0 load the season,
// 1 the ghost, 2 the options, 3 save the options), quiet (1) without fades,
// panels or waits; 0 while the job runs, 1 on the call that ends it.
s32 VxCpakCheck(s32 kind, s32 quiet);
// 0 when the pak of port 0 holds a note of another game.
s32 VxPakCheckFiles();
// One step of the decal note's load (item 9) or save (10) for a paint
// descriptor (console address) on a port's pak; placement 1 from the car
// select, 0 from the paint shop. 0 while running and on success, else the
// error code of the call that ends the transfer; *finished is cleared on
// every call and set on the call that ends without error.
s32 VxDecalPakTransfer(u32 desc, s32 port, s32 item, s32 placement, u8* finished);
// The decal transfer's error panel for a code; codes without one draw nothing.
void VxPakMessage(s32 code, s32 item, s32 placement);
#if HLV_JPN
// 1 when the EEPROM options block was valid and restored.
s32 VxOptionsEepromLoad();
#endif
void VxVolumesApply();
void VxMusicVolumeUp();
void VxMusicVolumeDown();
void VxSfxVolumeUp();
void VxSfxVolumeDown();
// Rumble paks of the human players probed and switched off (race set-up).
void VxRumbleProbe();
// The cartridge offset of the front-end tune (app builds).
u32 lu_menu_tune();
// The car code handed to the other engine for a player's car kind (app
// builds: a twin and its plain kind take different codes).
s32 lu_car_vx_code(s32 player, s32 kind);
// Once per frame end (app builds): the app's volumes and units applied, the
// player records kept in step with the shared progress.
void lu_progress_tick();
// The console address of the 96-byte car-kind record for a menu car slot:
// the car-kind table's entry of the kind (the app may answer with a slot's
// twin record); 0 for a kind outside the table.
u32 lu_slot_rec(s32 slot, s32 kind);
// The car-kind entry car select shows for a player's kind (console address).
u32 lu_car_rec(s32 player, s32 kind);
// The app's touch buttons and key caps for the paint shop's two button images
// (app builds): notes a drawn button; draws the key cap in its place, 1 when it did.
void lu_paint_drawn(VxImage* image, s32 x, s32 y);
s32 lu_keycap_image(VxImage* image, s32 x, s32 y);
// Exchanges two bytes.
void VxSwapBytes(u8* a, u8* b);

// The app's rows and prompts inside the menus (app builds).
// Draws the icon of a row without a model; non-zero when it drew.
extern s32 (*lu_menu_icon_hook)(const u32* items, s32 row, f32 x, f32 y);
extern s32 lu_menu_no_back;  // no "Go Back" prompt, back ignored
// The extra turn of the app's options row.
f32 lu_options_turn(const u32* items, s32 row);
// The options list with the app's rows; their names and models each frame;
// a menu result's row mapped back to the options' own rows (-1 when the
// app handled it); non-zero for the app's own rows; the app's controls screen.
const u32* lu_options_items(const u32* items);
void lu_options_frame();
s32 lu_options_row(s32 result, s32 row);
s32 lu_options_ours(s32 row);
void lu_controls_screen();
// A prompt text with the bound keys or buttons in place of its {NAME}s
// (the desktop programs: the console's button names); the result stays
// valid for three more calls.
const char* lu_ptext(const char* text);
// The desktop programs' keys row: the options list with it, and a menu
// result's row mapped back (-1 when handled).
const u32* hlv_keys_items(const u32* items);
s32 hlv_keys_row(s32 result, s32 row);
// Draws a foot prompt of a row (0 A, 1 B) with its bound key or button; the
// x after it.
s32 lu_foot_prompt(s32 row, const char* text, s32 x, s32 y);
// The desktop programs' KEYS AND PAD screen (a mode).
void hlv_keys_screen();

HLV_END
