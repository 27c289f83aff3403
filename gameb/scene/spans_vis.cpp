// The per-view visible list: covered cells sorted by distance, expanded into
// the track instances registered in them, with the cars' shadow bits, the
// environment flags, the frame's light and the cars' screen rectangles.
#include <cmath>
#include <cstring>

#include "gameb/platform/runtime.h"
#include "gameb/platform/trackload.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/scene/scene.h"

// Turns the row spans of the current footprint into the view's list of track instances, nearest
// cells first. VxSceneVisPrepare collects and sorts the cells, expands them through the second
// grid and notes where each distance band starts. It then adds car shadow bits, environment flags,
// the light record and the cars' screen boxes. The steps share the instance limit and the pending
// table, so the list must be complete before the shadow bits go in, and the spans must be built
// before the call.
VX_NS_BEGIN

VxVisCell g_VxVisCells[VX_VIS_CELLS + 1];
VxVisCell s_luVisCells[VX_VIS_CELLS_BIG + 1];
int32_t g_VxVisCellOverflow;
uint16_t g_VxVisSpans[VX_VIS_SPANS];
int32_t g_VxVisSpanCount;
int32_t g_VxVisFirstNear = -1, g_VxVisFirstMid = -1, g_VxVisFirstFar = -1;
uint8_t g_VxSpanPending[VX_VIS_SPANS];
int32_t g_VxVisCarCount;
int32_t g_VxVisCarIdx[4];
float g_VxVisCarDot[4];
uint8_t* g_VxVisLights;
float g_VxVisLightDir[3];
uint8_t g_VxVisLightHist[4][24];
int32_t g_VxVisLightHistIdx;
int32_t g_VxCarVisOpaque[16];
int32_t g_vxRaceBeginAirplane;
uint16_t g_VxEnvFlagIndices[VX_ENV_FLAG_MAX];
int32_t g_VxEnvFlagCount;
uint16_t DAT_10396eb4;
float g_VxVisCellRecip, g_VxVisRangeRecip, g_VxVisAheadMin, g_VxVisEyeScale, g_VxVisVelScale;
float g_VxVisLightDefault[3];
uint8_t g_VxVisLightTemplate[24];

// Cells at equal distance compare as equal, so nothing here fixes their order among themselves.
int VxQsortCmpS2(const void* a, const void* b) {
  const int16_t x = static_cast<const VxVisCell*>(a)->dist, y = static_cast<const VxVisCell*>(b)->dist;
  return x < y ? -1 : x > y ? 1 : 0;
}

namespace {
// The negated test also sends a NaN to cell 0, and the upper bound is checked before the
// conversion to int.
int32_t clamp_cell(float v) {
  const float c = v * g_VxVisCellRecip;
  return !(c >= 0.0f) ? 0 : c >= 63.0f ? 63 : int32_t(c);
}

// Instance i of the track when it lies inside the image; null otherwise.
const uint8_t* instance(int32_t i) {
  return static_cast<const uint8_t*>(vx_trk_span(g_vxTrkHdr.inst + uint32_t(i) * VX_TRK_INST, VX_TRK_INST, 4));
}

// Index i must be below VX_VIS_SPANS, which callers ensure by testing against count. With the list
// full the instance keeps its 0xFF and so still reads as not listed.
void append(int32_t i) {
  if (g_VxVisSpanCount >= VX_VIS_SPANS) return;
  g_VxVisSpans[g_VxVisSpanCount++] = uint16_t(i);
  g_VxSpanPending[i] = 0;
}

void light_direction(const Driver_623E0* drivers) {
  float d[3] = {g_VxVisLightDefault[0], g_VxVisLightDefault[1], g_VxVisLightDefault[2]};
  // In weather kind 4 the light comes from the followed car's driver record instead: the step from
  // its present position back to its previous one.
  if (vx_weather_kind() == 4 && g_pVx63Race && drivers) {
    const int32_t i = g_pVx63Race->index;
    if (i >= 0 && i < 20)
      for (int k = 0; k < 3; ++k) d[k] = (drivers[i].prevPos[k] - drivers[i].pos[k]) * g_VxVisVelScale;
  }
  const float len = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // Scaled to length 120 so that each component fits the signed byte stored below; a zero vector
  // stays zero. (3, 0, 4) has length 5 and becomes (72, 0, 96).
  for (int k = 0; k < 3; ++k) g_VxVisLightDir[k] = len > 0.0f ? d[k] * 120.0f / len : 0.0f;
  // The mask wraps the history after its fourth record, so index 3 is followed by 0.
  g_VxVisLightHistIdx = (g_VxVisLightHistIdx + 1) & 3;
  uint8_t* rec = g_VxVisLightHist[g_VxVisLightHistIdx];
  memcpy(rec, g_VxVisLightTemplate, sizeof g_VxVisLightTemplate);
  // The record is the template with its bytes 16 to 18 replaced by the direction, so the copy has
  // to come first.
  for (int k = 0; k < 3; ++k) rec[16 + k] = uint8_t(int8_t(g_VxVisLightDir[k]));
}
}  // namespace

void VxSceneVisPrepare(VxScreenView* views, Driver_623E0* drivers, VxCar* cars) {
  // 1. The covered cells in row order, up to the table's capacity.
  VxVisCell* cells = g_VxVisCells;
  const int32_t cap = VX_VIS_CELLS;
  int32_t n = 0;
  g_VxVisCellOverflow = 0;
  for (int32_t r = g_VxVisRowLo; r <= g_VxVisRowHi && r >= 0 && r < 64 && !g_VxVisCellOverflow; ++r)
    for (int32_t c = g_VxVisColLo[r]; c <= g_VxVisColHi[r] && c < 64; ++c) {
      if (n == cap) {
        // The flag ends the outer loop as well, leaving n at the capacity; the table's extra entry
        // then still has room for the terminator.
        g_VxVisCellOverflow = 1;
        break;
      }
      cells[n].column = uint8_t(c), cells[n].row = uint8_t(r), cells[n].dist = 0;
      ++n;
    }
  cells[n].column = 0xFF, cells[n].row = 0xFF, cells[n].dist = 0;
  // 2, 3. Distances from the camera's cell, nearest first.
  const float* cam = g_VxCamera;
  const int32_t cx = cam ? clamp_cell(cam[12]) : 0, cy = cam ? clamp_cell(cam[13]) : 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t dc = cells[i].column - cx, dr = cells[i].row - cy;
    // The largest value is 63 * 63 * 2 = 7938, which fits the int16_t. Cell (12, 7) seen from (10,
    // 10) gives 4 + 9 = 13.
    cells[i].dist = int16_t(dc * dc + dr * dr);
  }
  // Sorts n entries, without the terminator, which would otherwise move to the front with its
  // distance of 0.
  vx_qsort(cells, size_t(n), sizeof *cells, VxQsortCmpS2);

  // 4, 5. Cells into instances, once each; values past the instances are skipped.
  int32_t count = g_vxTrkHdr.nInst;
  // From here count bounds each instance index taken from track or car data; it is cut until the
  // last instance lies inside the image.
  if (count < 0 || !instance(0)) count = 0;
  if (count > VX_VIS_SPANS) count = VX_VIS_SPANS;
  while (count > 0 && !instance(count - 1)) --count;
  memset(g_VxSpanPending, 0xFF, sizeof g_VxSpanPending);
  g_VxVisSpanCount = 0;
  g_VxVisFirstNear = g_VxVisFirstMid = g_VxVisFirstFar = -1;
  const bool own = g_pVx63Race && cam && static_cast<const void*>(cam) == g_pVx63Race->camCur;
  const int32_t m = own && g_vxRaceCtl[8] ? 9 : 1;
  const float hf = g_VxCamDist * g_VxVisRangeRecip;
  // The limit is in whole cells plus 3, with 30000 standing in for a NaN or huge quotient. A
  // quotient of 5.7 gives 8, so the far band starts beyond a squared distance of 64.
  const int32_t h = (hf == hf && fabsf(hf) < 30000.0f ? int32_t(hf) : 30000) + 3;
  const int32_t air = g_vxRaceBeginAirplane;
  for (int32_t e = 0; e < n; ++e) {
    const int32_t g = cells[e].dist;
    // A band start is the number of instances listed before the first cell beyond its limit. As
    // distances only grow along the sorted cells, it is set once and holds for the rest of the
    // list.
    if (g > 8 && g_VxVisFirstNear < 0) g_VxVisFirstNear = g_VxVisSpanCount;
    if (g > m && g_VxVisFirstMid < 0) g_VxVisFirstMid = g_VxVisSpanCount;
    if (int64_t(g) > int64_t(h) * h && g_VxVisFirstFar < 0) g_VxVisFirstFar = g_VxVisSpanCount;
    // The aircraft is listed by its own position, not by the cells it is registered in, which is
    // why the run loop below skips it. When its point is covered it enters at the first cell.
    if (air > 0 && air < count && g_VxSpanPending[air] == 0xFF) {
      const float* p = reinterpret_cast<const float*>(instance(air) + 48);
      if (VxSpanTestPoint(p[0], p[1])) append(air);
    }
    const uint32_t run = VxGrid16Pair(cells[e].column, cells[e].row);
    const uint16_t* v = vx_trk_at<uint16_t>(g_vxTrkHdr.cellList2 + (run & 0xFFFF) * 2u, run >> 16);
    // A zero value ends a run early. An instance registered in several cells keeps the place of
    // the nearest one, since its pending byte is no longer 0xFF afterwards.
    for (uint32_t k = 0; v && k < run >> 16 && v[k] != 0; ++k)
      if (v[k] < count && v[k] != air && g_VxSpanPending[v[k]] == 0xFF) append(v[k]);
  }

  // 6. The nearest four cars ahead of the camera mark the instances under
  // them: kept car l (cars[g_VxVisCarIdx[l]]) sets bit l, so any of the 16
  // cars fits in bits 0..3 and bit 7 stays the unlisted mark.
  g_VxVisCarCount = 0;
  const int32_t ncar = g_VxCarCount < 0 ? 0 : g_VxCarCount > 16 ? 16 : g_VxCarCount;
  for (int32_t i = 0; cars && cam && i < ncar; ++i) {
    if (!cars[i].control || !g_VxCarVisOpaque[i]) continue;
    const float* p = cars[i].mat + 12;
    // Depth along the camera's direction cam[0..2]; an offset purely to the side adds nothing.
    const float d = cam[0] * (p[0] - cam[12]) + cam[1] * (p[1] - cam[13]) + cam[2] * (p[2] - cam[14]);
    // Written as a negation so that a NaN depth is dropped too.
    if (!(d >= g_VxVisAheadMin)) continue;
    int32_t at = g_VxVisCarCount;
    while (at > 0 && g_VxVisCarDot[at - 1] > d) --at;
    if (at >= 4) continue;
    const int32_t last = g_VxVisCarCount < 4 ? g_VxVisCarCount : 3;
    // Insertion into a sorted list of four, the farthest falling off when it is full. With 5, 9
    // and 20 kept, a depth of 7 shifts 20 and 9 up and gives 5, 7, 9, 20.
    for (int32_t k = last; k > at; --k) g_VxVisCarIdx[k] = g_VxVisCarIdx[k - 1], g_VxVisCarDot[k] = g_VxVisCarDot[k - 1];
    g_VxVisCarIdx[at] = i, g_VxVisCarDot[at] = d;
    if (g_VxVisCarCount < 4) ++g_VxVisCarCount;
  }
  for (int32_t l = 0; l < g_VxVisCarCount; ++l) {
    const VxCar& car = cars[g_VxVisCarIdx[l]];
    const int32_t k = car.groundCount < 0 ? 0 : car.groundCount > 32 ? 32 : car.groundCount;
    // OR leaves 0xFF unchanged, so an unlisted instance stays unlisted. A listed one under kept
    // cars 0 and 2 ends with the value 5.
    for (int32_t j = 0; j < k; ++j)
      if (car.groundList[j] < count) g_VxSpanPending[car.groundList[j]] |= uint8_t(1u << l);
  }

  // 7. The environment flags of the listed instances.
  uint16_t flags = 0;
  const int32_t ne = g_VxEnvFlagCount < 0 ? 0 : g_VxEnvFlagCount > VX_ENV_FLAG_MAX ? VX_ENV_FLAG_MAX : g_VxEnvFlagCount;
  // An instance counts here whether or not it is in g_VxVisSpans; being named in
  // g_VxEnvFlagIndices and lying below count is enough.
  for (int32_t i = 0; i < ne; ++i)
    if (g_VxEnvFlagIndices[i] < count) {
      uint16_t f;
      memcpy(&f, instance(g_VxEnvFlagIndices[i]) + 74, 2);
      flags |= f;
    }
  DAT_10396eb4 = flags;

  // 8, 9. The frame's light record and direction.
  g_VxVisLights = VxPool32Alloc();
  if (cam) {
    float eye[3] = {cam[0] * g_VxVisEyeScale, cam[1] * g_VxVisEyeScale, 0.0f};
    // A camera looking straight up or down has no horizontal part, which would put the eye on the
    // target and leave no direction between them.
    if (cam[0] == 0.0f && cam[1] == 0.0f) eye[0] = 0.0001f;
    const float target[3] = {0, 0, 0};
    VxLightDirsFromLookAt(g_VxCurMat, g_VxVisLights, eye, target);
  }
  light_direction(drivers);

  // 10. The cars' screen rectangles, inside the view.
  const int32_t nd = g_vxRaceNDriver < 0 ? 0 : g_vxRaceNDriver > 20 ? 20 : g_vxRaceNDriver;
  const VxScreenView* view = views ? &views[g_VxEnvSection >= 0 && g_VxEnvSection < 4 ? g_VxEnvSection : 0] : nullptr;
  for (int32_t i = 0; drivers && view && i < nd; ++i) {
    VxCar* car = drivers[i].car;
    if (!car) continue;
    const float p[3] = {car->mat[12], car->mat[13], car->mat[14] - car->heightOffset};
    int16_t* b = car->screenBox;
    FUN_1000c9e0(views, p, 8.0f, b, b + 2);
    // Both corners are clamped to the view's edges, so a box wholly outside collapses onto an
    // edge. In a view of x 0 and width 320, -40 and 350 become 0 and 320.
    for (int k = 0; k < 4; k += 2) {
      b[k] = int16_t(b[k] < view->x ? view->x : b[k] > view->x + view->w ? view->x + view->w : b[k]);
      b[k + 1] = int16_t(b[k + 1] < view->y ? view->y : b[k + 1] > view->y + view->h ? view->y + view->h : b[k + 1]);
    }
  }
}

VX_NS_END
