// The race step: game B's game step while a race, a movie or the replay view
// runs. One call is one tick: the first call after a reset builds the field
// for the game mode; every call runs the start lights, steps the drivers and
// cars in a fixed order, copies the race into a render snapshot, paces the
// ticks against the clock by drawing frames from the snapshots, and handles
// pause, movies and the end of the race.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxCar;

// The race control words.
enum {
  VX_RC_BEST_LEN = 2,  // best recorded length of the finished race's players
  VX_RC_BEEP = 3,      // count-down beep index 0..4
  VX_RC_LIGHTS = 4,    // 1 while the lights are in states 0..3
  VX_RC_MS = 5,        // milliseconds summed since the race clock reset
  VX_RC_RESUME = 6,    // resume request of the app's pause layer
  VX_RC_REPLAY = 8,    // replay view: 0 racing, 1 playing, 2 paused, 3 seeking
  VX_RC_OFFER = 9,     // replay offered at the end of the race
  VX_RC_LAST_MS = 10,  // clock of the previous tick
  VX_RC_SETUP = 11,    // 0: the next call builds the field
  VX_RC_END = 12,      // end request: 1 leave, 2 quit the program
  VX_RC_INTRO = 13,    // intro movie alternation
  VX_RC_UNDRAWN = 14,  // ticks since the last drawn frame
  VX_RC_DRAWN_MS = 15, // clock of the last drawn frame
};
extern int32_t g_vxRaceCtl[16];

// The frame-time ring (size and write index in words 1 and 2 of the race
// rules) and the ticks since the race clock reset (-1 just reset).
enum { VX_FPS_SAMPLES = 32 };
extern int32_t g_aVxFpsSamples[VX_FPS_SAMPLES];
extern int32_t g_vxRaceClockCount;

// Set when the players' season results were saved at the finish.
extern int32_t g_vxRaceStatesSaved;

// Start lights: the state 0..7, the script entry, the seconds left, the
// count-down HUD state (-1 before it, 1 during count-down and start).
struct VxLightStep {
  int32_t state;
  float seconds;
};
extern const VxLightStep g_aVxRaceLightScript[8];
extern const float g_aVxRaceBeepT[4];
extern int32_t g_vxRaceLights, g_vxRaceScript, g_vxRaceHudA;
extern float g_vxRaceLightT;
// Lifted: the seconds left below which the script moves on, the start fade
// factor, the time limits of mode 5, the outro movie and the other movies,
// the camera distance taken off a race without cars.
extern float g_vxRaceLightMin, g_vxRaceFadeK, g_vxRaceLimit5, g_vxRaceLimitOutro, g_vxRaceLimitMovie;
extern float g_vxRaceCamDistK;

// The best car of the replay view with its recordings, the end of a movie,
// the number of drivers finished. (The tick's toggle g_vxRaceBeginMirrorOff
// is the collision response's, collide.h.)
extern int32_t g_vxRaceBeginBestCar, g_vxRaceBeginMovieDone;
extern uint8_t* g_apVxRaceLeaderRec[2];
extern int32_t g_aVxRaceLeaderLen[2];
extern int32_t g_vxRaceNFinished;
// The copy of the race-begin record that the ghost car replays.
enum { VX_RECORDER = 61440, VX_RECORDER_CAP = 56924 };
extern uint8_t g_aVxRaceBeginRecIn[VX_RECORDER];
// The players' recordings, 61,440 bytes each.
extern uint8_t g_1787850[2 * VX_RECORDER];

// Special objects: the airplane (its track instance g_vxRaceBeginAirplane,
// 0 none; the trigger gate, armed flag, the lap it is armed on, its flight
// path and aim points with their count, the position on the path, segment
// length, scale and directions) and the sound emitters.
extern int32_t g_vxRaceBeginAirTrigger, g_vxRaceBeginAirArmed, g_vxRaceBeginCamMinus1;
extern const float* g_pVxRaceFlyPos;
extern const float* g_pVxRaceFlyAim;
extern int32_t g_vxRaceBeginPathLen, g_vxRaceBeginPathIdx;
extern float g_vxRaceBeginPathT, g_vxRaceBeginPathSeg, g_vxRaceBeginPathScale;
extern float g_vxRaceFlyDirPrev[3], g_vxRaceFlyDirCur[3], g_vxRaceFlyDirNext[3];
enum { VX_RACE_FX = 16 };
extern const float* g_aVxRaceBeginFx[VX_RACE_FX];
extern int32_t g_vxRaceBeginFxCount;
// Lifted: the airplane's speeds (A, and B on tracks 1 and 7) and blend points.
extern float g_vxRaceAirSpeedA, g_vxRaceAirSpeedB, g_vxRaceAirBlendA, g_vxRaceAirBlendB;

// Pacing: when the next tick is due and the index of the tick in its cycle
// of three.
extern int32_t g_vxNextTickMs, g_vxTickCycle;

// The lights model of the race.
enum { VX_LIGHTS_MODEL = 65536 };
extern uint8_t g_aVxRaceLightsModel[VX_LIGHTS_MODEL];

int32_t VxRaceStep(void);
// The season-end game step.
int32_t VxSetMode5(void);
// The race's end flags the app's hand-off clears or sets once it took the
// result: the results screen, the restart request, the finish beacon.
extern int32_t g_vxRaceResults, g_vxRaceRestart, g_vxRaceFinishBeacon;
void VxRaceEnterOutro(void);
// The control function of cars no local player drives in a network race.
void VxRaceCarCtlOutro(VxCar* car);

// The pause state the tick leaves (stored at its end); the race's
// track-table flag (bit 4 of the track's race-table flags).
extern int32_t g_vxRacePauseNew;
extern int32_t g_vxRaceTrackFlag;

// The pieces of the tick.
void VxRaceClockRing(void);
void VxRaceSetup(void);
void VxRaceLightsStep(void);
void VxRaceCarPre(VxCar* car);
// Copies the race into snapshot slot 0..4.
void VxRaceSnapshot(int32_t slot);
// Draws frames until the next tick is due, with draw standing in for
// VxSnapInterpDraw.
void VxRacePacing(int32_t (*draw)(int32_t late));
void VxRacePause(void);
void VxRaceEnd(void);
// The HUD's per-tick frame and the outro's text list (laid out, scrolled up
// one pixel a tick).
void VxRaceHudFrame(void);
void VxRaceCueLayout(void);
void VxRaceCueRewind(void);

VX_NS_END
