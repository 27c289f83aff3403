// Footprint rasterisation and the second grid's runs.
#include "gameb/scene/spans.h"

#include <initializer_list>

#include "gameb/race/track.h"
#include "gameb/scene/camera.h"

// Rasterises twelve edges between six ground points into the 64 x 64 cell grid, keeping for each
// row the lowest and highest column touched. VxSpanBuildHull empties the shared span tables, feeds
// the edges through VxSpanAddLineG and then derives the column spans from the row spans. The
// containment tests read those same globals, so they answer for the hull built last. VxGrid16Pair
// is separate and looks up a cell's run in the track's second grid.
VX_NS_BEGIN

int32_t g_VxVisColLo[64], g_VxVisColHi[64];
int32_t g_VxVisRowLo, g_VxVisRowHi, g_vxSpanColLo, g_vxSpanColHi;
int32_t g_aVxSpanRowLo[64], g_aVxSpanRowHi[64];

namespace {
int32_t clamp63(int32_t v) { return v < 0 ? 0 : v > 63 ? 63 : v; }
// Cell of a coordinate, truncated toward zero; far coordinates saturate.
int32_t cell(float v) {
  const float c = v / float(VX_TRK_CELL);
  // The range tests precede the conversion because a float beyond int32_t has no defined result; a
  // NaN fails them and c == c, and gives cell 0.
  return c >= 1e6f ? 1000000 : c <= -1e6f ? -1000000 : c == c ? int32_t(c) : 0;
}
// Cells off the grid widen the border instead of being dropped: column 70, row -2 marks column 63
// of row 0.
void mark(int32_t column, int32_t row) {
  const int32_t r = clamp63(row), c = clamp63(column);
  if (c < g_VxVisColLo[r]) g_VxVisColLo[r] = c;
  if (c > g_VxVisColHi[r]) g_VxVisColHi[r] = c;
}
}  // namespace

void VxSpanExtend(int32_t column, int32_t row) { mark(column, row); }

int32_t VxSpanContains(int32_t column, int32_t row) {
  if (row < g_VxVisRowLo || row > g_VxVisRowHi || row < 0 || row > 63) return 0;
  return column >= g_VxVisColLo[row] && column <= g_VxVisColHi[row];
}

int32_t VxSpanTestPoint(float x, float y) { return VxSpanContains(cell(x), cell(y)); }

// Marks both end cells, then the column of each row boundary crossed, in the rows above and below
// it. From (10, 20) to (74, 84) the boundary y = 32 is met at x = 22, marking column 0 in rows 0
// and 1.
void VxSpanAddLineG(float x0, float y0, float x1, float y1) {
  const int32_t c0 = cell(x0), r0 = cell(y0), c1 = cell(x1), r1 = cell(y1);
  mark(c0, r0);
  mark(c1, r1);
  for (int32_t c : {c0, c1}) {
    if (c < g_vxSpanColLo) g_vxSpanColLo = c;
    if (c > g_vxSpanColHi) g_vxSpanColHi = c;
  }
  // A level line stays in one row, already spanned by its end marks, and the slope below would
  // divide by zero.
  if (y0 == y1) return;
  if (y0 > y1) {
    float t = x0;
    x0 = x1, x1 = t;
    t = y0, y0 = y1, y1 = t;
  }
  const int32_t lo = cell(y0), hi = cell(y1);
  if (lo < g_VxVisRowLo) g_VxVisRowLo = lo;
  if (hi > g_VxVisRowHi) g_VxVisRowHi = hi;
  // Row boundaries the grid can hold only: the rest would mark clamped rows again.
  for (int32_t i = lo < 0 ? 0 : lo; i <= hi && i <= 64; ++i) {
    const float y = float(VX_TRK_CELL * i);
    if (y < y0 || y > y1) continue;
    const float x = x0 + (x1 - x0) * (y - y0) / (y1 - y0);
    const int32_t c = clamp63(cell(x));
    for (int32_t r : {i - 1, i}) {
      mark(c, r);
      // A crossing exactly on a column border touches both neighbours: x = 64 is cell 2 and also
      // marks column 1.
      if (x <= float(VX_TRK_CELL * c)) mark(c - 1, r);
      if (x >= float(VX_TRK_CELL * (c + 1))) mark(c + 1, r);
    }
  }
}

void VxSpanBuildHull(void) {
  for (int32_t i = 0; i < 64; ++i) {
    g_VxVisColLo[i] = 64, g_VxVisColHi[i] = 0;
    g_aVxSpanRowLo[i] = 64, g_aVxSpanRowHi[i] = 0;
  }
  g_VxVisRowLo = 63, g_VxVisRowHi = 0, g_vxSpanColLo = 63, g_vxSpanColHi = 0;
  static const int8_t k_edge[12][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {5, 1}, {5, 2},
                                       {5, 3}, {5, 4}, {1, 2}, {2, 3}, {3, 4}, {4, 1}};
  for (const auto& e : k_edge)
    VxSpanAddLineG(g_aVxSpanPt[e[0]][0], g_aVxSpanPt[e[0]][1], g_aVxSpanPt[e[1]][0], g_aVxSpanPt[e[1]][1]);
  // Raw cells can lie far off the grid, and the loops below index 64-entry tables with these
  // ranges.
  g_vxSpanColLo = clamp63(g_vxSpanColLo), g_vxSpanColHi = clamp63(g_vxSpanColHi);
  g_VxVisRowLo = clamp63(g_VxVisRowLo), g_VxVisRowHi = clamp63(g_VxVisRowHi);
  // Each search is bounded by the row range; a column no row covers stays empty.
  for (int32_t t = g_vxSpanColLo; t <= g_vxSpanColHi; ++t) {
    for (int32_t r = g_VxVisRowLo; r <= g_VxVisRowHi; ++r)
      if (VxSpanContains(t, r)) {
        g_aVxSpanRowLo[t] = r;
        break;
      }
    for (int32_t r = g_VxVisRowHi; r >= g_VxVisRowLo; --r)
      if (VxSpanContains(t, r)) {
        g_aVxSpanRowHi[t] = r;
        break;
      }
  }
}

// The entry after a cell's start is its end, hence the extra entry behind the last cell. Start 10
// and next 13 give 10 | 3 << 16.
uint32_t VxGrid16Pair(int32_t column, int32_t row) {
  if (column < 0 || row < 0 || column > 63 || row > 63) return 0;
  const uint16_t* g = vx_trk_at<uint16_t>(g_vxTrkHdr.grid2, VX_TRK_GRID * VX_TRK_GRID + 1);
  if (!g) return 0;
  const uint32_t c = uint32_t(column + row * 64), start = g[c], next = g[c + 1];
  if (next < start || next > g[VX_TRK_GRID * VX_TRK_GRID]) return 0;
  return start | (next - start) << 16;
}

VX_NS_END
