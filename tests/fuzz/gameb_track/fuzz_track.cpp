// The collision grid's cell cache, the collision walk, the ground probes and
// the track path over arbitrary loaded tracks: header words, tables, grid
// runs and path nodes all come from the input (layout in fuzz_track.h).
#include "tests/fuzz/gameb_track/fuzz_track.h"

#include <cmath>
#include <cstring>

#include "gameb/platform/datalift.h"
#include "gameb/race/car.h"
#include "gameb/race/collide.h"
#include "gameb/race/ground.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/path.h"
#include "gameb/race/race.h"
#include "gameb/race/rigidbody.h"
#include "gameb/race/track.h"
#include "tests/fixtures/gameb_car.h"
#include "tests/fixtures/gameb_tuning.h"

using namespace VX_NS;

namespace {
// Traps unless each filled cache slot holds a count within its array and triangles whose
// three-float vertices (12 bytes) lie in the loaded track.
void check_cache() {
  for (int s = 0; s < VX_COLL_SLOTS; ++s) {
    if (g_aVxCollCellCount[s] > VX_COLL_TRIS) __builtin_trap();
    for (int k = 0; k < g_aVxCollCellCount[s]; ++k) {
      const VxCollTri& t = g_aVxCollCell[s][k];
      for (const float* v : t.v)
        if (!vx_trk_holds(v, 12)) __builtin_trap();
      // The comparison is negated so that a NaN normal length traps too; a plain "greater than"
      // test would let it through.
      if (!(std::fabs(VxVec3Length(t.n) - 1.0f) < 1e-3f) || t.surface > 7) __builtin_trap();
    }
  }
}

// A box car at p, sinking and sliding, every wheel down.
VxRigidBody* box(VxCar& car, const float* p) {
  VxRigidBody* b = vx_test_car(car, p[0], p[1], p[2]);
  b->state.vel[0] = 3.0f, b->state.vel[2] = -2.0f;
  // All three states start equal, then the previous one is raised by 0.05 in z, so the body has
  // come down since the last step.
  b->prev = b->integ = b->state;
  b->prev.pos[2] += 0.05f;
  for (VxRigidBody* w : b->child) w->contact = 1;
  return b;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    vx_test_tuning();
    // The image has to be the first window registered, because inputs carry handles counted from
    // kFuzzTrackBase.
    vx_addr32_window(g_abVxTrkImage);
    return vx_addr32(g_abVxTrkImage) == kFuzzTrackBase;
  }();
  if (!ready) __builtin_trap();
  static size_t s_dirty;
  if (size < kFuzzTrackImage) return 0;
  // Clears just the bytes the previous input copied in, which spares wiping the whole image each
  // run; a short input returns above and leaves s_dirty as it was.
  memset(g_abVxTrkImage, 0, s_dirty);
  memcpy(&g_vxTrkHdr, data, sizeof g_vxTrkHdr);
  uint32_t race[3];  // path header handle, gate count, gate table handle
  memcpy(race, data + kFuzzTrackRace, sizeof race);
  memcpy(&g_Vx0B380C, data + kFuzzTrackCode, 4);
  float pts[4][3];
  memcpy(pts, data + kFuzzTrackPoints, sizeof pts);
  s_dirty = size - kFuzzTrackImage < VX_TRK_IMAGE_SIZE ? size - kFuzzTrackImage : VX_TRK_IMAGE_SIZE;
  memcpy(g_abVxTrkImage, data + kFuzzTrackImage, s_dirty);
  memset(&g_vxTrkRace, 0, sizeof g_vxTrkRace);
  // Handles are resolved only once the image is loaded; one that does not resolve leaves the
  // zeroed path in place.
  if (const VxPathHeader* path = vx_trk_at<VxPathHeader>(race[0])) g_vxTrkRace.path = *path;
  g_vxTrkRace.nGate = int32_t(race[1]);
  // The gate copy is sized by what VxTrackGates returns after nGate is stored, not by the raw
  // input word.
  const int32_t ngate = VxTrackGates();
  if (const VxGateLine* g = vx_trk_at<VxGateLine>(race[2], uint64_t(ngate)))
    memcpy(g_vxTrkRace.gate, g, sizeof *g * size_t(ngate));

  VxCollRespReset();
  g_vxRaceNEntrant = 1;
  g_vxRaceRules[3] = pts[0][0] > 1000.0f ? 4 : 1;  // game mode 4 takes the kick and flat-contact paths
  for (int i = 0; i < 4; ++i) {
    const float* p = pts[i];
    VxCollGridCellAcquire(p[0], p[1]);
    VxGroundProbeZ(p);
    VxGroundHit hit{};
    uint16_t list[32];
    int32_t n = 0;
    VxGroundProbe(p, &hit, list, &n);
    // The probe's count must fit the 32 entries of list.
    if (n < 0 || n > 32) __builtin_trap();

    VxCar& car = g_aVxRaceCar[i];
    VxRigidBody* b = box(car, p);
    // Each wheel's plane takes the probed normal, with the negated height as its fourth term.
    for (VxRigidBody* w : b->child) VxVec3Copy(w->plane, hit.normal), w->plane[3] = -hit.height;
    float wide[16], sub[16];
    const float s10[3] = {0.1f, 0.1f, 0.1f}, sbox[3] = {1 / 3.5f, 1 / 2.0f, 1 / 1.5f};
    VxMat4BuildScaledTransposed(b->matrix, wide, s10);
    VxCollRespListReset();
    VxCollRespBroadPhase(b, wide);
    VxCollRespTipKick(b);
    // The matrix is rebuilt from integ before the second scaled copy is taken from it for the
    // walk.
    VxRbBuildMatrix(b->matrix, &b->integ);
    VxMat4BuildScaledTransposed(b->matrix, sub, sbox);
    VxCrRespWalk(b, sub);
    check_cache();

    VxCarTickGridCell(&car);
    VxCarPathEval(&car);
    VxPathWalk(VxTrackPath(), p[2] * 10.0f);
    VxRacePathAdvance(car.pathNode, car.pathSeg, 0.5f, p[2]);
  }
  // The four cars placed by the loop become the drivers, so the pairwise collision runs on bodies
  // at input-chosen points.
  g_vxRaceNDriver = 4;
  for (int i = 0; i < 4; ++i) g_aVxRaceDriver[i].car = &g_aVxRaceCar[i];
  VxCarCarCollide();
  return 0;
}
