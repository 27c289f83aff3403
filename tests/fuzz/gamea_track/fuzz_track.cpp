// Hostile game A tracks: any header pointers, start table, cell lists, face
// and vertex indices and code lists. The ground ray, the wheel probes and
// the collision walk of a box body over the origin must stay inside the
// track image and the cache, and end.
#include "gamea/race/vx_coll.h"
#include "gamea/race/vx_collresp.h"
#include "gamea/race/vx_rb.h"
#include "gamea/race/vx_tyre.h"
#include "tests/fuzz/gamea_track/fuzz_track.h"

#include <algorithm>
#include <cstring>

using namespace HLV_NS;

namespace {

// A box body with four wheels, in the car table, over the origin.
VxRbBody* body_at(const f32* o) {
  VxVehicle* car = D_8031B760;
  memset(car, 0, sizeof *car);
  VxRbBody& b = car->body;
  b.kind = VX_RB_BOX;
  b.size[0] = 3.5f;
  b.size[1] = 2.0f;
  b.size[2] = 1.5f;
  b.mass = 1000.0f;
  VxRbBodyInit(&b);
  VxVec3Copy(b.state.pos, o);
  b.state.q[0] = 1.0f;
  b.state.vel[2] = -5.0f;
  b.state2 = b.state3 = b.state;
  VxQuatToMat(b.mat, &b.state);
  const f32 box[4] = {4.0f, 2.0f, 1.2f, 0.3f};
  memcpy(b.box, box, sizeof box);
  const f32 at[4][2] = {{-1.5f, -1.0f}, {-1.5f, 1.0f}, {1.5f, -1.0f}, {1.5f, 1.0f}};
  for (s32 k = 0; k < 4; ++k) {
    VxRbBody& w = car->wheel[k];
    w.kind = VX_RB_WHEEL;
    VxRbBodyInit(&w);
    w.state.pos[0] = at[k][0];
    w.state.pos[1] = at[k][1];
    b.wheel[k] = hlv_addr32(&w);
  }
  return &b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kFuzzTrackImage) return 0;
  f32 o[3];
  memcpy(o, data, sizeof o);
  const size_t n = std::min(size - kFuzzTrackImage, kFuzzTrackMax);
  u8* image = hlv_rdram + (VX_TRACK_ADDR & 0x7FFFFF);
  memcpy(image, data + kFuzzTrackImage, n);
  VxTriCacheReset();
  for (s32 pass = 0; pass < 2; ++pass) {
    u16 zones[32];
    s16 codes[32];
    s32 found, count, face;
    f32 h[3], nrm[3], clear;
    VxGroundRay(h, nrm, o, zones, &found, codes, &count, &clear, &face);
    u32 cursor = VxGridCellRangeAt(o[0], o[1]);
    for (s32 i = 0; i < 70000 && VxU16QueuePopB(&cursor); ++i) {
    }
    VxRbBody* b = body_at(o);
    VxTyreDepthAll(b);
    VxCarPhysAdvance(b);
    D_802A4A30 ^= 1;
  }
  memset(image, 0, n);
  return 0;
}
