// Small services of the application shell.
#include "gameb/frontend/frontend.h"
#include "gameb/net/net.h"
#include "gameb/platform/placeholder.h"
#include "gameb/platform/pod.h"
#include "gameb/platform/runtime.h"
#include "gameb/platform/shell.h"
#include "gameb/race/race.h"

#include <cmath>
#include <cstdio>
#include <cstring>

VX_NS_BEGIN

int32_t g_vxMenuHookArm;

char* VxTimeFormat(char* buffer, float seconds) {
  // Out-of-range times are clamped rather than converted with undefined results.
  double hs = double(seconds) * 100.0;
  int32_t h = 0;
  if (hs >= 2147483647.0)
    h = INT32_MAX;
  else if (hs <= -2147483648.0)
    h = INT32_MIN;
  else if (!std::isnan(hs))
    h = int32_t(hs);
  char text[40];
  snprintf(text, sizeof text, "%d:%02d.%02d", h / 6000, h / 100 - (h / 6000) * 60, h % 100);
  strcpy(buffer, text);
  return buffer;
}

int32_t VxSub69DC0(int32_t length) { return VxGhostLoad(DAT_117a5f28, length); }

intptr_t VxThunk5C440(intptr_t a) { return a; }
intptr_t VxNop_1002E32F(intptr_t a) { return a; }
intptr_t VxNop_1002E334(intptr_t a) { return a; }
intptr_t VxX1002C2C0(intptr_t a) { return a; }

// The network-update hand-over, the builder's vertex output and the race
// variable lists belong to the network play, the scene rendering and the
// race logic.
void FUN_10006460(void) { VX_PLACEHOLDER(); }
void VxFlagInit_1002B950(void) { VX_PLACEHOLDER(); }
void VxWrap_10067980(void) { VX_PLACEHOLDER(); }
void VxWrap_100679A0(void) { VX_PLACEHOLDER(); }
void VxWrap_10067960(void*) { VX_PLACEHOLDER(); }
void VxWrap_10067940(void*) { VX_PLACEHOLDER(); }

void VxAtexit_10071600(void) { vx_onexit(VxWrap_10071610); }

void VxSub10032500(void) { VxObj87Ctor(&g_vxModelMgr); }

int32_t VxSub10032520(void) {
  VxObj87Dtor(&g_vxModelMgr);
  return 0;
}

void VxAtexit_10038EA0(void) { vx_onexit(VxSub10032520); }

void VxAtexit_10069A70(void) { vx_onexit(VxSub10062AF0); }

int32_t VxSub10062AF0(void) { return 0; }

void VxArm_100378A0(void) { g_vxMenuHookArm = 1; }

VX_NS_END
