// Finding the race's records from the console addresses kept in them.
#include "gamea/race/vx_records.h"

// Turns 32-bit console addresses into usable pointers and clamps the race's counts to their
// tables. A car or entity address must hit the start of a slot, while bodies and force records
// need only be aligned and inside the image.
HLV_BEGIN

namespace {

template <typename T>
T* table_entry(cp addr, T* table, s32 count) {
  const u32 base = hlv_addr32(table);
  if (addr < base) return nullptr;
  const u32 off = addr - base;
  // The remainder test rejects addresses inside a record: base + 8336 gives car 1, base + 8340
  // gives null.
  if (off % sizeof(T) != 0 || off / sizeof(T) >= u32(count)) return nullptr;
  return table + off / sizeof(T);
}

template <typename T>
T* image_record(cp addr) {
  if (addr == 0 || (addr & 3)) return nullptr;
  return static_cast<T*>(hlv_rdram_span(addr, sizeof(T)));
}

}  // namespace

static s32 within(s32 v, s32 hi) { return v < 0 ? 0 : v > hi ? hi : v; }
s32 VxRaceHumans() { return within(D_8026FF08, VX_PLAYERS); }
s32 VxRaceCars() { return within(D_8028B7F4, VX_CARS); }
s32 VxRaceEntities() { return within(D_8028B7F0, VX_ENTITIES); }

VxVehicle* VxCarAt(cp addr) { return table_entry(addr, D_8031B760, VX_CARS); }
VxEntity* VxEntAt(cp addr) { return table_entry(addr, D_803239A0, VX_ENTITIES); }
VxRbBody* VxRbAt(cp addr) { return image_record<VxRbBody>(addr); }
VxWheelMount* VxMountAt(cp addr) { return image_record<VxWheelMount>(addr); }

s32 VxCarIndexOf(const VxVehicle* car) { return s32(car - D_8031B760); }

HLV_END
