// Release addresses and the program's own variables and functions, through
// the address maps of the data-image lift.
#include "app/vx_rig.h"

#include <cstring>

#include "gameb/platform/datalift.h"

// Translates between release addresses and live pointers by scanning tables that each end at a
// null pointer. A range resolves only when one entry holds all of it. A stored pointer is looked
// up as a function first, then as data.
VX_NS_BEGIN

void* plat_script_orig(uint32_t address, uint32_t size) {
  // Summed in 64 bits, so a range near the top of the 32-bit space cannot wrap and pass the end
  // check.
  const uint64_t end = uint64_t(address) + size;
  for (const VxDumpMapEntry* e = g_vxDumpMap; e->native; ++e)
    if (e->addr <= address && end <= uint64_t(e->addr) + e->size)
      return static_cast<uint8_t*>(e->native) + (address - e->addr);
  return nullptr;
}

uint32_t plat_orig_fn(void (*fn)(void)) {
  if (!fn) return 0;
  for (const VxFnMapEntry* e = g_vxFnMap; e->fn; ++e)
    if (e->fn == fn) return e->addr;
  return 0;
}

int32_t plat_script_orig_ptr(uint32_t address, uint32_t* value) {
  const VxPtrMapEntry* hit = nullptr;
  for (const VxPtrMapEntry* e = g_vxPtrMap; e->native && !hit; ++e)
    if (e->addr == address) hit = e;
  if (!hit) return 0;
  void* p;
  memcpy(&p, hit->native, sizeof p);
  uint32_t v = 0;
  if (p) {
    v = plat_orig_fn(reinterpret_cast<void (*)(void)>(p));
    const auto at = reinterpret_cast<uintptr_t>(p);
    for (const VxDumpMapEntry* e = g_vxDumpMap; e->native && !v; ++e) {
      const auto base = reinterpret_cast<uintptr_t>(e->native);
      if (at >= base && at - base < e->size) v = e->addr + uint32_t(at - base);
    }
  }
  // A known variable gives 1 even when its pointer is null or matches no entry; the value is then
  // 0.
  if (value) *value = v;
  return 1;
}

VX_NS_END
