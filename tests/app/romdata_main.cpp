// Writes the menus' data file of one game A build (the build this program is
// compiled for) to the path given: the app's runs read one per build. With
// "--time-attack" before the path, the file also holds the ring course's
// whole race, so that the menus can start a time attack.
#include <cstdio>
#include <cstring>

#include "tests/fixtures/gamea_menus.h"
#include "tests/fixtures/gamea_time_attack.h"

int main(int argc, char **argv) {
  const bool ring = argc == 3 && !std::strcmp(argv[1], "--time-attack");
  if (argc != 2 && !ring) {
    std::fputs("usage: romdata [--time-attack] PATH\n", stderr);
    return 2;
  }
  const HLV_NS::hlv_romdata_image img =
      ring ? HLV_NS::gamea_time_attack_image() : HLV_NS::front_image();
  return img.write(argv[argc - 1]) ? 0 : 1;
}
