// Writes the menus' data file of one game A build (the build this program is
// compiled for) to the path given: the app's runs read one per build. With
// "--time-attack" before the path, the file also holds the ring course's
// whole race, so that the menus can start a time attack; with "--font" it
// holds the test fonts of app_font.h where the console image keeps game A's
// two fonts.
#include <cstdio>
#include <cstring>

#include "tests/fixtures/app_font.h"
#include "tests/fixtures/gamea_menus.h"
#include "tests/fixtures/gamea_time_attack.h"

namespace {

void place_fonts(HLV_NS::hlv_romdata_image &img) {
  static const struct {
    int which;
    uint32_t texels, starts, shade;
  } kAt[2] = {{0, 0x8029DA00u, 0x802A187Cu, 0x8028C070u}, {1, 0x8028FE00u, 0x802A17A0u, 0x8028BDF0u}};
  for (const auto &a : kAt) {
    const app_font f(a.which);
    img.raw(a.texels, f.texels.data(), f.texels.size());
    for (size_t g = 0; g < f.starts.size(); g++)
      img.be32(a.starts + uint32_t(4 * g), uint32_t(f.starts[g]));
    img.raw(a.shade, f.shade.data(), f.shade.size());
    if (a.which == 0) img.raw(0x802A1740u, f.charmap.data(), f.charmap.size());
  }
}

}  // namespace

int main(int argc, char **argv) {
  bool ring = false, font = false;
  int i = 1;
  for (; i < argc - 1; i++) {
    if (!std::strcmp(argv[i], "--time-attack")) ring = true;
    else if (!std::strcmp(argv[i], "--font")) font = true;
    else break;
  }
  if (i != argc - 1) {
    std::fputs("usage: romdata [--time-attack] [--font] PATH\n", stderr);
    return 2;
  }
  HLV_NS::hlv_romdata_image img =
      ring ? HLV_NS::gamea_time_attack_image() : HLV_NS::front_image();
  if (font) place_fonts(img);
  return img.write(argv[argc - 1]) ? 0 : 1;
}
