// Game B's CD music from track files and the EAR music channel.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/platform/window.h"

VX_NS_BEGIN

// Called by every message pump: runs a pending end-of-track notification.
void plat_cd_poll(void);

int32_t vx_ear_AssignHwnd(VxOsWindow* window);
int32_t vx_ear_InitializeEar(void);
int32_t vx_ear_GetLastError(void);
int32_t vx_ear_ShowLastError(void);

VX_NS_END
