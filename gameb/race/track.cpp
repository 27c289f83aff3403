// Bounded access to the loaded track.
#include "gameb/race/track.h"

#include <cstring>

#include "gameb/platform/datalift.h"

// Guards the race's reads of the track image. Handles become native addresses through vx_trk_span,
// and the mesh lookups check both the index and the extent of the whole table before they return
// an entry. VxTrackRaceRead copies the header fields the race uses, so it has to run again after
// each load.
VX_NS_BEGIN

VxTrackHeader g_vxTrkHdr;
alignas(16) uint8_t g_abVxTrkImage[VX_TRK_IMAGE_SIZE];
VxTrackRace g_vxTrkRace;

int32_t vx_trk_holds(const void* p, uint64_t size) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p), base = reinterpret_cast<uintptr_t>(g_abVxTrkImage);
  // Subtracting before comparing keeps a huge size from wrapping: 8 bytes before the end, size 8
  // passes and size 9 fails.
  return p && a >= base && a - base <= VX_TRK_IMAGE_SIZE && size <= VX_TRK_IMAGE_SIZE - (a - base);
}

const void* vx_trk_span(uint32_t handle, uint64_t size, uint32_t align) {
  const void* p = vx_ptr32(handle);
  if (!vx_trk_holds(p, size) || reinterpret_cast<uintptr_t>(p) % align) return nullptr;
  return p;
}

const VxTrkTri* vx_trk_tri(uint32_t i) {
  if (g_vxTrkHdr.nTri <= 0 || i >= uint32_t(g_vxTrkHdr.nTri)) return nullptr;
  const VxTrkTri* t = vx_trk_at<VxTrkTri>(g_vxTrkHdr.tri, uint64_t(g_vxTrkHdr.nTri));
  return t ? t + i : nullptr;
}

const float* vx_trk_vertex(uint32_t i) {
  if (g_vxTrkHdr.nVert <= 0 || i >= uint32_t(g_vxTrkHdr.nVert)) return nullptr;
  const float* v = vx_trk_at<float>(g_vxTrkHdr.vert, uint64_t(g_vxTrkHdr.nVert) * 3);
  return v ? v + 3 * uint64_t(i) : nullptr;
}

void VxTrackRaceRead(void) {
  const uint8_t* h = reinterpret_cast<const uint8_t*>(&g_vxTrkHdr);
  VxTrackRace& r = g_vxTrkRace;
  // Clearing first leaves path.first at 0 when the new track has no readable root node.
  memset(&r, 0, sizeof r);
  memcpy(&r.lowest, h + 56, 4);
  memcpy(r.start, h + 64, 12);
  memcpy(&r.heading, h + 76, 4);
  memcpy(&r.nGate, h + 352, 4);
  // All ten slots are copied whatever nGate says; 152 + 20 x 10 = 352 is where the count begins.
  for (int g = 0; g < VX_TRK_GATES; ++g) memcpy(&r.gate[g], h + 152 + 20 * g, sizeof r.gate[g]);
  // The lap length is the first node's first entry distance.
  if (const VxPathNode* n = VxPathNodeAt(g_vxTrkHdr.root)) {
    r.path.first = g_vxTrkHdr.root;
    r.path.length = n->entry[0].dist;
  }
}

uint8_t vx_trk_surface(uint32_t i) {
  if (g_vxTrkHdr.nTri <= 0 || i >= uint32_t(g_vxTrkHdr.nTri)) return 0;
  const uint8_t* s = vx_trk_at<uint8_t>(g_vxTrkHdr.surf, uint64_t(g_vxTrkHdr.nTri));
  return s ? s[i] : 0;
}

VX_NS_END
