// Runs of the track's 64 x 64 collision grid.
#include "gameb/scene/grid.h"

#include "gameb/race/track.h"

// Looks up the triangle run of the collision cell under a point and packs it into one word, with 0
// standing for no run.
VX_NS_BEGIN

uint32_t VxGrid64Sample(float x, float y) {
  const float span = float(VX_TRK_GRID * VX_TRK_CELL);
  if (!(x >= 0.0f && x < span && y >= 0.0f && y < span)) return 0;
  const uint16_t* g = vx_trk_at<uint16_t>(g_vxTrkHdr.grid, VX_TRK_GRID * VX_TRK_GRID + 1);
  if (!g) return 0;
  // Cells are stored row by row, and the table's extra last entry gives the final cell an end.
  // With 32-unit cells, (40, 70) is cell 2 * 64 + 1 = 129.
  const uint32_t cell = uint32_t(y / VX_TRK_CELL) * VX_TRK_GRID + uint32_t(x / VX_TRK_CELL);
  const uint32_t start = g[cell], next = g[cell + 1], total = g[VX_TRK_GRID * VX_TRK_GRID];
  if (next < start || next > total) return 0;
  return start | (next - start) << 16;
}

VX_NS_END
