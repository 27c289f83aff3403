// A track of instances placed in the second grid's cells, and a camera
// footprint over it, laid into the image as the loader leaves them.
#pragma once

#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "gameb/race/track.h"
#include "gameb/scene/camera.h"
#include "gameb/scene/scene.h"
#include "tests/fixtures/gameb_track.h"

namespace vxt {
using namespace VX_NS;

// A track with instances and the second grid's cell runs, laid into the image
// as the loader leaves it.
struct VisTrack {
  static constexpr uint32_t kInst = 0x300000, kGrid = 0x340000, kList = 0x344000;
  std::map<int, std::vector<uint16_t>> runs;  // cell column + row x 64
  std::vector<std::array<float, 2>> pos;      // per instance
  std::map<int, uint16_t> flags;              // word at instance +74

  void install() {
    VxTrackFixture t;
    t.install();
    for (size_t i = 0; i < pos.size(); ++i) {
      uint8_t* p = g_abVxTrkImage + kInst + 84 * i;
      memcpy(p + 48, pos[i].data(), 8);
      if (flags.count(int(i))) memcpy(p + 74, &flags[int(i)], 2);
    }
    uint16_t at = 0;
    for (int c = 0; c <= 4096; ++c) {
      memcpy(g_abVxTrkImage + kGrid + 2 * c, &at, 2);
      if (c < 4096 && runs.count(c))
        for (uint16_t v : runs[c]) memcpy(g_abVxTrkImage + kList + 2 * at++, &v, 2);
    }
    g_vxTrkHdr.inst = VxTrackFixture::handle(kInst);
    g_vxTrkHdr.nInst = int32_t(pos.size());
    g_vxTrkHdr.grid2 = VxTrackFixture::handle(kGrid);
    g_vxTrkHdr.cellList2 = VxTrackFixture::handle(kList);
  }
};

inline void cover(int row_lo, int row_hi, int col_lo, int col_hi) {
  for (int r = 0; r < 64; ++r) g_VxVisColLo[r] = 64, g_VxVisColHi[r] = 0;
  for (int r = row_lo; r <= row_hi; ++r) g_VxVisColLo[r] = col_lo, g_VxVisColHi[r] = col_hi;
  g_VxVisRowLo = row_lo, g_VxVisRowHi = row_hi;
}

inline float g_cam[16];
inline void control(VxCar*) {}

inline void camera_at(float x, float y) {
  memset(g_cam, 0, sizeof g_cam);
  g_cam[0] = 1.0f, g_cam[12] = x, g_cam[13] = y;
  g_VxCamera = g_cam;
  g_VxVisCellRecip = 1.0f / 32.0f, g_VxVisRangeRecip = 1.0f / 64.0f, g_VxVisAheadMin = 1.0f;
}

inline int cell(int c, int r) { return c + r * 64; }

}  // namespace vxt
