// Writes the menus' data file of one game A build (the build this program is
// compiled for) to the path given: the app's runs read one per build.
#include <cstdio>

#include "tests/fixtures/gamea_menus.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: romdata PATH\n", stderr);
    return 2;
  }
  return HLV_NS::front_image().write(argv[1]) ? 0 : 1;
}
