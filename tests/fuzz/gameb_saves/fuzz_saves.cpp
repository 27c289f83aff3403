// The season, auto-save, option-save, cfg and ini readers and the command
// line on arbitrary files: each input is every one of those files at once.
#include "../../gameb/fuzz_folders.h"

#include "gameb/frontend/frontend.h"
#include "gameb/platform/config.h"
#include "gameb/platform/season.h"
#include "gameb/race/race.h"

#include <cstring>
#include <string>

using namespace VX_NS;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static VxFuzzFolders folders;
  static VxSeasonBlock blocks[2];
  folders.drop_set_aside();
  for (const char* name : {"season.vxf", "varnopts.dat", "vexmoor.cfg", "vexmoor.ini"})
    VxFuzzFolders::write(folders.save / name, data, size);
  strcpy(g_szVxSeasonFile, "Season.vxf");
  g_aVxRaceCar[0].season = &blocks[0];
  g_aVxRaceCar[1].season = &blocks[1];
  VxSeasonLoad(1, 0);
  VxFuzzFolders::write(folders.save / "season.vxf", data, size);  // a refused file was moved aside
  VxSeasonLoad(4, 1);
  VxSaveLoad(2, 0);
  VxFuzzFolders::write(folders.save / "varnopts.dat", data, size);
  VxSaveLoad(3, 0);
  VxCtrlCfgInit(&g_VxCtrlCfg);
  VxCtrlCfgReadFile(&g_VxCtrlCfg, "Vexmoor.cfg");
  if (g_VxCtrlCfg.active != VxCtrlTableFor(&g_VxCtrlCfg, g_VxCtrlCfg.device)) __builtin_trap();
  VxExt_1005FBC0(1);
  VxRaceSettingsCommit(nullptr);
  VxBaseDirInit();
  std::string command_line(reinterpret_cast<const char*>(data), size);
  FUN_10007f40(command_line.c_str());
  return 0;
}
