#include "tests/gameb/platform/race_script.h"

#include <cstdio>

namespace {
// Release addresses of the race state the waits read.
constexpr unsigned kMode = 0x10A1000Cu, kFinished = 0x10A10818u, kLights = 0x10A1081Cu;
}  // namespace

std::string vx_time_attack_script() {
  char s[1024];
  snprintf(s, sizeof s,
           "waittext SINGLE\npress DOWN\nsleep 2\npress DOWN\nsleep 2\npress RETURN\n"
           "waittext NEW_RUN\nmouse 200 130\nclick\n"
           "waittext SETUP\nwait 0x%08X == 2 5\n"
           "mouse 200 138\nclick\nwait 0x100ABDE8 == 1 20\nclick\nwait 0x100ABDE8 == 0 20\n"
           "mouse 200 276\nclick\nwaittext SELECTION\n"
           "mouse 200 300\nclick\nsleep 60\npress RETURN\n"
           "wait 0x%08X == 4 900\nautopilot on\nwait 0x%08X >= 1 6000\nsleep 5\nmark finished\n",
           kMode, kLights, kFinished);
  return s;
}

const std::map<int, std::u16string>& vx_time_attack_texts() {
  static const std::map<int, std::u16string> texts = {
      {1, u"MAIN MENU"},     {2, u"SINGLE PLAYER"}, {3, u"NETWORK"},  {4, u"TIME ATTACK"},  {5, u"SINGLE RACE"},
      {6, u"OPTIONS"},       {7, u"CREDITS"},       {8, u"QUIT"},     {12, u"BACK"},        {19, u"CAR SELECTION"},
      {20, u"CAR"},          {21, u"TYRES"},        {22, u"SUSPENSION"}, {23, u"HANDLING"}, {24, u"GEARBOX"},
      {25, u"START"},        {26, u"RACE SETUP"},   {27, u"TRACK"},   {28, u"WEATHER"},     {29, u"LAPS"},
      {30, u"CONTINUE"},     {106, u"RUNS"},        {107, u"NEW RUN"}, {108, u"LOAD RUN"},  {194, u"SAVE RUN"}};
  return texts;
}
