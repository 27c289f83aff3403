// What game B's platform, shell and scene use of the race and game logic:
// the control configuration, race rules and choices, the car and driver
// records, sound and CD control, and the race start and shutdown routines.
// The physics pieces have headers of their own: mathlib.h (vectors,
// matrices, quaternions), rigidbody.h, collide.h (the cell cache and the
// collision response), ground.h, path.h and track.h (the loaded track).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/platform/window.h"
#include "gameb/race/car.h"

VX_NS_BEGIN

struct VxCtrlBind {
  uint16_t code;    // primary binding code
  uint16_t alt[2];  // alternate keys (scan codes 1..255, else none)
};
static_assert(sizeof(VxCtrlBind) == 6, "binding entry");

enum { VX_CTRL_ACTIONS = 28 };

// The control configuration record (2,176 bytes).
struct VxCtrlCfg {
  VxCtrlBind tables[4][VX_CTRL_ACTIONS];  // keyboard, two joystick tables, mouse
  int32_t device;                         // +672: the active table 0..3
  int32_t r676;
  VxCtrlBind* active;                     // +680: the active table (table 0 outside 1..3)
  int32_t object_detail, car_detail, force_feedback;  // +688, +692, +696
  char player_name[260];                  // +700
  char net_name[1024];                    // +960
  int32_t width, height, depth, refresh;  // +1984: the display mode
  uint8_t reserved[16];                   // +2000
  int32_t effects_volume, music_volume;   // +2016, +2020
  int32_t option[12];                     // +2024..+2068: front-end option selections
  char conn_a[32];                        // +2072
  char conn_b[64];                        // +2104
  int32_t scene_detail;                   // +2168
  int32_t r2172;
};
static_assert(sizeof(VxCtrlCfg) == 2176, "VxCtrlCfg keeps the release layout");
static_assert(offsetof(VxCtrlCfg, active) == 680 && offsetof(VxCtrlCfg, net_name) == 960 &&
                  offsetof(VxCtrlCfg, width) == 1984 && offsetof(VxCtrlCfg, option) == 2024 &&
                  offsetof(VxCtrlCfg, scene_detail) == 2168,
              "VxCtrlCfg field offsets");

// The table a device selector picks: 1..3 their own, anything else the keyboard's.
inline VxCtrlBind* VxCtrlTableFor(VxCtrlCfg* r, int32_t device) {
  return r->tables[device >= 1 && device <= 3 ? device : 0];
}

extern VxCtrlCfg g_VxCtrlCfg;
extern VxCtrlBind g_VxCtrlDefaults[4][VX_CTRL_ACTIONS];  // lifted default tables
// Fills a record with the defaults.
void VxCtrlCfgInit(VxCtrlCfg* r);

// Race globals block: word 17 the high-resolution flag (text and 2D
// coordinates doubled), words 30..33 the weather flags (base, kind 4, kind 3,
// kind 2). The mirrored-track word.
extern int32_t g_aVxEntRecs[64];
extern int32_t g_vxRaceBeginDifficulty;
// A movie caption: eight string pointers, the title (entry 0), an entry
// that is not drawn, and up to six lines from entry 2 ended by a null.
struct VxCaptionRec {
  const char* text[8];
};
static_assert(sizeof(VxCaptionRec) == 64, "VxCaptionRec");
enum : int32_t { VX_CAPTIONS = 32 };
// Race rules block: word 0 the display-restore word, words 1 and 2 the size
// and write index of the frame-time ring, word 3 the game mode (0 season,
// 1 single race, 2 time attack, 3 practice, 4 movie, 5 season end, 6 network
// race); from +24 the movie caption records, indexed by the caption index.
// g_vxRaceRules[i] is word i.
struct VxRaceRules {
  int32_t word[6];
  VxCaptionRec caption[VX_CAPTIONS];
  int32_t& operator[](size_t i) { return word[i]; }
};
static_assert(offsetof(VxRaceRules, caption) == 24, "VxRaceRules");
extern VxRaceRules g_vxRaceRules;
extern int32_t g_5bc760;  // the movie of game mode 4: 0 intro, 1 credits, 2 outro
// Race weather 0..4.
extern int32_t g_vxRaceWeather;
// Track, car and weather codes of the race being set up.
extern int32_t g_Vx0B380C;
extern int32_t g_226e7c;
extern int32_t g_226e80;
// Car set-up words: handling, transmission, suspension, tyres.
extern int32_t g_7b320;
extern int32_t g_7b324;
extern int32_t g_7b328;
extern int32_t g_7b32c;
// Command-line car, tyre and suspension values.
extern int32_t DAT_1021ce50;
extern int32_t DAT_10226a40;
extern int32_t DAT_10226a3c;
// The current ghost or replay: race-begin record (16 x 0xFF: none), its
// size word, times B and A.
extern uint8_t g_aVxRaceBeginRec[16];
extern int32_t g_vxRace5BC8D8;
extern uint32_t g_vxTime5C24;
extern uint32_t g_vxTime5C20;


// Points each player car's null season block at its static block and zeroes
// the block's 332 bytes; 1.
int32_t VxPairBufReset(void);

// Replay slot 0: the record buffer (24-byte records) and its size in bytes.
uint8_t* VxReplayGetBuf(void);
uint32_t VxReplayGetSize(void);
extern int32_t g_VxX06909B4;     // pause state: 0 running, 1 pause menu, 2 quit confirmation
extern int32_t g_vxPauseRow;     // selected row of the pause menu
extern int32_t g_vxRaceCtl[16];  // race control words (racestep.h); word 8 replay view
extern int32_t g_CBE8;           // lap count of the race
extern uint32_t g_vxCdDeviceId;  // identifier of the open CD device
// Screen width and height kept by the race start, compared at its end.
extern int32_t g_aVxRaceCfgKeep[2];

int32_t VxCarLapsDone(int32_t car);
// The car sound step's words of a car: its three knock levels (knock 1
// strongest) and its force-feedback effect level and priority.
uint8_t* VxCarKnocks(VxCar* car);
int32_t* VxCarFfLevel(VxCar* car);
int32_t* VxCarFfPriority(VxCar* car);

int32_t VxSfxBankLoad(int32_t kind);
void VxCtlNameInit(void);
int32_t Ctl71FC0_fn(void);
void VxDispatch_100025C0(VxOsWindow* window);
int32_t VxCdTrackPlay(int32_t track);
int32_t VxSndDevOpen(void);
int32_t VxSndBankFree(void);
int32_t VxSndBankMute(void);
void VxSndTableClear(void);
int32_t FUN_1006c6a0(void);
void VxGlRaceStart(void);
void VxRaceDriverReset(void);
void VxClearFlag_AB504(void);
void VxRaceClockReset(void);
void VxExt_10079550(void);
void VxDiKeyboardShutdown(void);
int32_t VxDInputShutdown(void);
int32_t VxCdStopRelease(void);
int32_t VxCdPause(void);
int32_t VxCdStop(void);
void VxCdMaybeClose(void);
void VxCdEarChannelOpen(void);
int32_t VxCdTrackNextWrap(void);
void FUN_10002830(void);
int32_t VxEarLoad(int32_t flag);
int32_t VxGetGlobal_1C788(void);
int32_t VxGhostLoad(const char* path, int32_t deflt);
void VxSub10072AF0(int32_t voice, uint32_t gain);
void VxNetLockSetIfZero22AAF4(void);
void VxNetBeaconTick(void);
// The driver colour table's entry of the player's colour index into the
// local car's paint colour; a car for a joined network slot; the cars of a
// slot that left.
void VxPalFetch(void);
void VxCarTableAdd(int32_t slot);
void VxCarTableRemove(int32_t slot);
int32_t VxPadTranslateAll(void);
int64_t VxSub100590D0(VxOsWindow* window, uint32_t message, uint64_t wparam, uint64_t lparam);
// Run after the data-image lift: stops the program with a message when the
// lifted substep length or roll wrap step of the car physics is not above 0
// (its loop would never end).
void VxCarPhysTuningCheck(void);
// Control functions of human and computer cars; their addresses tell the
// two kinds apart.
void VxCtlHuman(VxCar* car);
void VxCtlAi(VxCar* car);
// Moves the mask's bits set in the control bits into the latched bits.
void VxBitLatchTake(VxCarCtl* ctl, uint32_t mask);
// Replay: records the car's state into its slot; applies a slot (or the
// car's own) to the car.
void VxReplayRecord(VxCar* car);
void VxReplayApply(VxCar* car, int32_t slot);
void VxReplayApplyCar(VxCar* car);
// Advances the 64-bit tick clock by one tick of the tick rate and returns it.
uint64_t VxTickAdd_10078C10(void);

// The input poll's last action word: the latched presses that the pause
// menu, the replay seek and the effect triggers read.
extern uint32_t g_VxX18ABAD0;
// Input state of the input poll that the keyboard start-up resets: the
// keyboard device, the two key tables with the current and previous index,
// the two 272-byte joystick records with their current index.
struct VxInDevice;
extern VxInDevice* g_pVxDik18ABDD0;
extern int32_t g_vxDikUses;  // the keyboard's use count
extern uint8_t g_aVxKeyTable[2][256];
extern int32_t g_vxKeyCur, g_vxKeyPrev;
extern uint8_t g_aVxJoyRec[2][272];
extern int32_t g_vxJoyCur;
// Clears the mouse records and marks the mouse for re-acquisition.
void VxSub100770C0(void);
// Race routines of later parts: the respawn of a car whose upside-down
// counter went negative, and replay recording on.
void VxCarRespawn_1005C6D0(VxCar* car);
void VxSet_1006AA90(void);

// The race's game state (0..6) and its phase word.
extern int32_t g_state;
extern int32_t g_vxRacePhase;
// Race-variable lists (lifted): {address, length} entries ended by a null
// address; the pause list fits 64 bytes, the last-lap list what a car model
// slot holds past its two input recordings (61,192).
struct VxVarEntry {
  void* addr;
  int32_t len;
};
extern VxVarEntry g_aVxVarsPause[];
extern VxVarEntry g_aVxVarsLastLap[];

// The menus' keyboard: the key table, the key down at the previous edge
// update and the keys newly down (by scan code); the four-entry navigation
// latch (input down, down at the previous latch, newly down).
extern uint8_t g_VxDikState[256];
extern int32_t g_VxDikPrev[256];
extern int32_t g_VxDikEdge[256];
extern int32_t g_aVxNavEdge[4], g_aVxNavPrev[4], g_aVxNavAct[4];
// Reads the keyboard and updates the edges; the edges alone; the lowest
// newly down key or -1; the latch; both updates.
int32_t VxDikPollAndEdge(void);
void VxMenuSub1005FF60(void);
int32_t VxFn1005FFD0(void);
void VxInputLatchUpdate(void);
void VxFn1003E070(void);
// 1 while any menu navigation action, key, button or stick input is active.
int32_t VxInputAnyActive(void);
// The character of a key code, 0 when it has none.
uint8_t VxCharMapLookup(int32_t code);
// The cheat scanner over the last 32 typed keys (the ring and its write
// position, filled by the menus).
void VxCheatCodeScan(void);
extern uint8_t g_aVxKeyRing[32];
extern uint8_t g_vxKeyRingPos;
// CD music: the previous and the next track, the current track.
int32_t VxCdTrackPrev(void);
int32_t VxCdTrackNext(void);
int32_t VxCdTrackGet(void);
// UI sound n of the loaded bank, one-shot at full gain.
void VxSfxBankPlay(int32_t n);
// Makes the menu surface, shows the loading picture and loads the menu art.
void VxLoadingScreenInit(void);

VX_NS_END
