// The race HUD: speed, record and split times, lap counter, position, view
// messages, the centre text, cue lines and the gap to the leader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxCar;
struct VxScreenView;

enum : int32_t {
  VX_HUD_LAPS = 12,       // lap times a car stores
  VX_HUD_T1 = 12,         // the three time values follow them in lapData
  VX_HUD_T2 = 13,
  VX_HUD_T3 = 14,
};

// A cue line: y, font size, two words the race logic keeps, the text.
struct VxRaceCue {
  int32_t y, size;
  uint32_t w[2];
  const char* text;
};
extern VxRaceCue g_aVxRaceCue[32];  // ended by a null text

// Options: dial and speed, split times, record times, lap counter,
// position, entrants (speed in miles: DAT_100ad768).
extern int32_t DAT_100bcbfc, DAT_100bcbf8, g_vx0BCBF4, g_vx100BCBF0, g_vx100BCC00, DAT_100bcc04;
extern int32_t g_vxRaceBegin226A4C;  // race start: no dial, speed or position
extern const char* DAT_104abb20;      // centre text
extern char g_aVx63Prefix[16];        // time prefix
extern char DAT_104ab708[64];         // gap text
// Lifted: the zero that speeds, gaps and the centre-text timer are compared with.
extern float kF300;
// Seconds the centre text stays; counted down once per race tick.
extern float g_vxCentreTextTimer;
void FUN_10014cb0(void);

void VxHudDraw(VxScreenView* views);
void VxHudDrawDial(VxScreenView* views);
void VxSub_10017290(VxScreenView* views);
void VxHudDrawSplitTimes(VxScreenView* views);
void VxSub_100173F0(VxScreenView* views);
void VxHudDrawViewMessage(VxScreenView* views);
void VxHudDrawViewCentreText(VxScreenView* views);
void VxHudTextListDraw(VxScreenView* view);
void VxHudDrawEntrants(VxScreenView* views, VxCar* cars);
// The ping display option, and one entrant's row: its place number and its
// line (colour codes, name, gap, ping and link markers).
extern int32_t DAT_118eeee0;
void vx_hud_entrant_row(const VxCar* cars, int32_t i, char* number, size_t nsize, char* line, size_t lsize);
float VxHudGapSeconds(const VxCar* cars, const VxCar* car);
const char* VxHudFormatGapString(const VxCar* cars, const VxCar* car);
void VxHudDrawSplitLine(const char* prefix, int32_t lap, int32_t x, int32_t y, float seconds);

VX_NS_END
