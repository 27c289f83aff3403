/*
 * Builds what a scripted time attack run needs: the script text, the screen texts and the bytes of
 * a saved configuration. The script is only formatted here, with its wait addresses filled in from
 * the constants below. The configuration is made by running the game's own save code in this
 * process and reading the file back.
 */
#include "tests/gameb/platform/race_script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "gameb/platform/config.h"
#include "host/host.h"
#include "tests/gameb/platform/dev_image.h"

namespace {
// Release addresses of the race state the waits read: the race rules' game
// mode, the finished count, the race control words.
constexpr unsigned kMode = 0x10A1000Cu, kFinished = 0x10A10818u, kCtl = 0x10A10890u;
}  // namespace

std::string vx_time_attack_script(bool late) {
  char s[1024];
  // The arguments fill the slots in order, so kCtl + 4 * 11 becomes 0x10A108BC. The late text goes
  // in through %s between the two holds, so it delays UP while LEFT is already down.
  snprintf(s, sizeof s,
           "waittext SINGLE\npress DOWN\nsleep 2\npress DOWN\nsleep 2\npress RETURN\n"
           "waittext NEW_RUN\nmouse 200 130\nclick\n"
           "waittext SETUP\nwait 0x%08X == 2 5\n"
           "mouse 200 138\nclick\nwait 0x100ABDE8 == 1 20\nclick\nwait 0x100ABDE8 == 0 20\n"
           "mouse 200 276\nclick\nwaittext SELECTION\n"
           "mouse 200 300\nclick\nwait 0x%08X == 1 300\npress RETURN\nhold LEFT\n%shold UP\n"
           "wait 0x%08X >= 1 6000\nsleep 5\nmark finished\n",
           kMode, kCtl + 4 * 11, late ? "wait 0x10A1081C == 4 900\nsleep 15\n" : "", kFinished);
  return s;
}

const std::map<int, std::u16string>& vx_time_attack_texts() {
  static const std::map<int, std::u16string> texts = {
      {1, u"MAIN MENU"},   {2, u"SINGLE PLAYER"}, {3, u"NETWORK"},       {4, u"TIME ATTACK"},  {5, u"SINGLE RACE"},
      {6, u"OPTIONS"},     {7, u"CREDITS"},       {8, u"QUIT"},          {12, u"BACK"},        {19, u"CAR SELECTION"},
      {20, u"CAR"},        {21, u"TYRES"},        {22, u"SUSPENSION"},   {23, u"HANDLING"},    {24, u"GEARBOX"},
      {25, u"START"},      {26, u"RACE SETUP"},   {27, u"TRACK"},        {28, u"WEATHER"},     {29, u"LAPS"},
      {30, u"CONTINUE"},   {106, u"RUNS"},        {107, u"NEW RUN"},     {108, u"LOAD RUN"},   {194, u"SAVE RUN"}};
  return texts;
}

std::vector<uint8_t> vx_one_lap_config(const std::string& dir) {
  const std::string made = dir + "/cfg";
  mkdir(made.c_str(), 0755);
  // These stay set in the process after the return. VX_SAVEDIR must be in place before the save,
  // because c:\Vexmoor.cfg is read back from the cfg folder.
  setenv("VX_CDROOT", dir.c_str(), 1);
  setenv("VX_SAVEDIR", made.c_str(), 1);
  host_init(0, nullptr);
  dev_image_lift_once();
  VX_NS::VxCtrlCfg r;
  VX_NS::VxCtrlCfgInit(&r);
  r.option[7] = 1;
  EXPECT_EQ(VX_NS::VxGlCfgSave(&r, "c:\\Vexmoor.cfg"), 1);
  std::vector<uint8_t> cfg;
  if (FILE* f = fopen((made + "/vexmoor.cfg").c_str(), "rb")) {
    uint8_t buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) cfg.insert(cfg.end(), buf, buf + n);
    fclose(f);
  }
  // A file that can't be opened fails the test here, yet the empty vector is still returned.
  EXPECT_FALSE(cfg.empty());
  return cfg;
}
