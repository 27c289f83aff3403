// Game B's base folder, ini file, command line and control-config file.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/race/race.h"

VX_NS_BEGIN

extern char g_aVxCfgBaseDir[260];
extern char g_navArg[1024];  // path of the cfg file
// Ini key PlayMusic: 0 none, 1 CD device, 2 EAR channel.
extern int32_t DAT_1007b074;
// Block holding the ini key PlaySFX as its word at byte 1036.
extern int32_t DAT_100b51e4[260];

void VxBaseDirInit(void);
// Reads the ini file when it exists, then the command line.
void FUN_10007f40(const char* command_line, int32_t arg);
int32_t VxCtrlCfgReadFile(VxCtrlCfg* record, const char* path);
int32_t VxGlCfgSave(VxCtrlCfg* record, const char* path);
VxCtrlCfg* VxCtrlCfgInitGlobal(void);

VX_NS_END
