// Start-up configuration: the base folder, the optional ini file and the
// command line, and the control configuration's cfg file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/race/race.h"

VX_NS_BEGIN

extern char g_aVxCfgBaseDir[260];    // "c:\"
extern char g_aVxCfgIniPath[1024];
extern char g_navArg[1024];          // the cfg file's path
enum { VX_CFG_DIR = 1088 };
extern char g_aVxCfgTrackDir[VX_CFG_DIR];
extern char g_aVxCfgCarDir[VX_CFG_DIR];
extern char g_aVxCfgSfxDir[VX_CFG_DIR];
extern int32_t DAT_100a5eac;   // frame interpolation
extern int32_t DAT_100b2e6c;   // speed-sensitive steering
extern int32_t DAT_10396eb0;   // car shadows off
extern int32_t DAT_1007b074;   // music: 0 none, 1 CD audio, 2 the EAR channel
extern int32_t g_vxCfgPlayers; // player count (command line)
// Lifted settings block; its word at byte 1036 is the ini key PlaySFX.
extern int32_t DAT_100b51e4[260];
int32_t vx_cfg_play_sfx(void);  // the PlaySFX word of the settings block

void VxBaseDirInit(void);
int32_t FUN_10007f40(const char* command_line);

struct VxCtrlCfg_10062B00_10008D60 {
  static int32_t m_10063060(VxCtrlCfg* r, const char* path);
};
int32_t VxCtrlCfgReadFile(VxCtrlCfg* r, const char* path);
int32_t VxGlCfgSave(VxCtrlCfg* r, const char* path);
void VxCtrlCfgLoadDefaults(VxCtrlCfg* r, int device);
VxCtrlCfg* VxCtrlCfgInitGlobal(void);
void VxCtrlCfgCtor(VxCtrlCfg* r);

enum { VX_CFG_FILE_SIZE = 2168 };

VX_NS_END
