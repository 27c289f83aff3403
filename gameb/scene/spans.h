// Visibility spans: the camera's ground footprint rasterised into the 64 x 64
// grid of 32-unit cells, and the second grid's cell runs.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// Row spans (empty: lo 64, hi 0) and the covered row and column ranges.
extern int32_t g_VxVisColLo[64], g_VxVisColHi[64];
extern int32_t g_VxVisRowLo, g_VxVisRowHi, g_vxSpanColLo, g_vxSpanColHi;
// Column spans over the column range (empty: 64 and 0).
extern int32_t g_aVxSpanRowLo[64], g_aVxSpanRowHi[64];

void VxSpanBuildHull(void);
void VxSpanAddLineG(float x0, float y0, float x1, float y1);
void VxSpanExtend(int32_t column, int32_t row);
int32_t VxSpanContains(int32_t column, int32_t row);
int32_t VxSpanTestPoint(float x, float y);
// Start | count << 16 of cell column + row x 64 of the second grid; 0 for a
// cell past 63, a grid that does not fit the image or a run outside its list.
uint32_t VxGrid16Pair(int32_t column, int32_t row);

struct VxScreenView;
struct Driver_623E0;
struct VxCar;

// A covered cell: column, row and squared distance in cells from the camera's
// cell; a column and row of 0xFF end the list.
struct VxVisCell {
  uint8_t column, row;
  int16_t dist;
};
static_assert(sizeof(VxVisCell) == 4);
enum : int32_t { VX_VIS_CELLS = 192, VX_VIS_CELLS_BIG = 4096, VX_VIS_SPANS = 2048, VX_ENV_FLAG_MAX = 64 };
// Each table holds its capacity and the terminator.
extern VxVisCell g_VxVisCells[VX_VIS_CELLS + 1];
extern VxVisCell s_luVisCells[VX_VIS_CELLS_BIG + 1];
extern int32_t g_VxVisCellOverflow;
// Instances in drawing order, the band starts (-1 when empty), and per
// instance 0xFF not listed, 0 listed, bit l the shadow of kept car l on it.
extern uint16_t g_VxVisSpans[VX_VIS_SPANS];
extern int32_t g_VxVisSpanCount;
extern int32_t g_VxVisFirstNear, g_VxVisFirstMid, g_VxVisFirstFar;
extern uint8_t g_VxSpanPending[VX_VIS_SPANS];
// The kept cars: the nearest ahead of the camera (at most four), nearest
// first, and their distances.
extern int32_t g_VxVisCarCount;
extern int32_t g_VxVisCarIdx[4];
extern float g_VxVisCarDot[4];
// The frame's light record, the light direction and the four-record history.
extern uint8_t* g_VxVisLights;
extern float g_VxVisLightDir[3];
extern uint8_t g_VxVisLightHist[4][24];
extern int32_t g_VxVisLightHistIdx;
// Cars drawn opaque this frame, the aircraft instance (0 none), the instances
// whose flag words make the environment flags, and those flags.
extern int32_t g_VxCarVisOpaque[16];
extern int32_t g_vxRaceBeginAirplane;
extern uint16_t g_VxEnvFlagIndices[VX_ENV_FLAG_MAX];
extern int32_t g_VxEnvFlagCount;
extern uint16_t DAT_10396eb4;
// Lifted: the cell reciprocal, the band range reciprocal, the nearest car
// distance ahead, the eye and velocity scales, the default light direction
// and the light template with the word after it.
extern float g_VxVisCellRecip, g_VxVisRangeRecip, g_VxVisAheadMin, g_VxVisEyeScale, g_VxVisVelScale;
extern float g_VxVisLightDefault[3];
extern uint8_t g_VxVisLightTemplate[24];

// Sorts visibility cells by distance.
int VxQsortCmpS2(const void* a, const void* b);
void VxSceneVisPrepare(VxScreenView* views, Driver_623E0* drivers, VxCar* cars);

VX_NS_END
