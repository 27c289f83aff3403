// Game B's POD archive object.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// The archive object; its fields belong to the archive reader.
struct VxPodArcObj {
  const void* vtbl;
};
extern VxPodArcObj g_vxModelMgr;

VxPodArcObj* VxObj87Ctor(VxPodArcObj* obj);
void VxObj87Dtor(VxPodArcObj* obj);
void VxPodSetName(VxPodArcObj* obj, const char* path);
int32_t VxPodOpen(VxPodArcObj* obj);
void VxKeyCacheReset(VxPodArcObj* obj);

VX_NS_END
