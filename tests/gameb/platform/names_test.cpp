// Game B's routines keep private names: a program may define its own
// routine of the same name (as game A's builds do) and link both.
#include <gtest/gtest.h>

#include <cstring>

#include "gameb/platform/shell.h"

char* VxTimeFormat(char* buffer, float) {
  strcpy(buffer, "outside");
  return buffer;
}

namespace {

TEST(Names, GameBRoutinesLiveInTheirNamespace) {
  char a[32], b[32];
  EXPECT_STREQ(::VxTimeFormat(a, 1.0f), "outside");
  EXPECT_STREQ(VX_NS::VxTimeFormat(b, 1.0f), "0:01.00");
}

}  // namespace
