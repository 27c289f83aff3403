// Writes the track fuzz target's seed corpus from the shared track builder:
// gamea_track_seeds <folder>.
#include "tests/fixtures/gamea_track.h"
#include "tests/fuzz/gamea_track/fuzz_track.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace HLV_NS;

namespace {

void write(const std::string& path, const float* o, gamea_track& t) {
  std::vector<uint8_t> b = t.build();
  std::vector<uint8_t> out(kFuzzTrackImage);
  memcpy(out.data(), o, kFuzzTrackImage);
  out.insert(out.end(), b.begin(), b.end());
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  {
    gamea_track t;
    t.quad(96, 96, 160, 160, 0.0f, 3, 0, {7, 8});
    t.bank(200, 96, 264, 160, 0.0f, 0.5f, 5, 4);
    const float o[3] = {120, 130, 0.6f};
    write(dir + "/flat_and_bank", o, t);
    const float ob[3] = {230, 120, 12.5f};
    write(dir + "/on_the_bank", ob, t);
  }
  {
    gamea_track t;  // a crowded cell: more faces than a cache slot holds
    for (int i = 0; i < 80; ++i) t.quad(96, 96, 120, 120, 0.01f * float(i), uint16_t(i), 0, {1, 2, 3});
    const float o[3] = {108, 108, 0.5f};
    write(dir + "/crowded_cell", o, t);
  }
  return 0;
}
