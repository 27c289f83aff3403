// The PAL/Japan build's options block in the EEPROM: player 1's season
// progress, both players' car settings, the sound levels and the units,
// guarded by a check word. Every field read back is checked before use.
#include "gamea/frontend/vx_options.h"

#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_pak.h"
#include "gamea/frontend/vx_pak.h"

#include <cstring>

HLV_BEGIN

#if HLV_JPN

namespace {

u8 s_block[VX_EEP_SIZE];

s32* settings_of(VxPlayerRecord* r) { return &r->steer_setting; }

s32 get32(s32 at) {
  s32 v;
  std::memcpy(&v, s_block + at, 4);
  return v;
}
void put32(s32 at, s32 v) { std::memcpy(s_block + at, &v, 4); }

bool block_valid() {
  u32 want;
  std::memcpy(&want, s_block, 4);
  return want == VxEepromCheck(s_block);
}

}  // namespace

u32 VxEepromCheck(const u8* block) {
  u32 sum = VX_EEP_SEED;
  for (s32 i = 4; i < VX_EEP_SIZE; ++i) sum += block[i];
  return sum;
}

s32 VxOptionsEepromLoad() {
  D_802A4BE8 = 0;
  s32 ok = 0;
  if (hlv_eeprom_probe(nullptr) && hlv_eeprom_long_read(nullptr, 0, s_block, VX_EEP_SIZE) == 0 && block_valid()) {
    VxPlayerRecord* p1 = vx_car_player(0);
    VxPlayerRecord* p2 = vx_car_player(1);
    std::memcpy(p1, s_block + VX_EEP_RECORD, sizeof *p1);
    VxRecordCheck(p1);
    if (p2 != p1) std::memcpy(p2, p1, sizeof *p2);
    std::memcpy(settings_of(p2), s_block + VX_EEP_P2_SETTINGS, VX_EEP_SETTINGS);
    VxCarSettingsCheck(p2);
    D_802723D0 = get32(VX_EEP_LEVELS);
    D_802723D4 = get32(VX_EEP_LEVELS + 4);
    D_802723D8 = get32(VX_EEP_UNITS);
    VxOptionsClamp();
    ok = 1;
  }
  D_802A4BE8 = 1;
  return ok;
}

s32 VxOptionsEepromSave() {
  D_802A4BE8 = 0;
  const VxPlayerRecord* p1 = vx_car_player(0);
  const VxPlayerRecord* p2 = vx_car_player(1);
  s32 r = hlv_eeprom_probe(nullptr);
  if (!r) {
    D_802A4BE8 = 1;
    return r;
  }
  r = hlv_eeprom_long_read(nullptr, 0, s_block, VX_EEP_SIZE);
  if (r != 0) {
    D_802A4BE8 = 1;
    return r;
  }
  // A damaged block is rebuilt whole; a valid one keeps its season progress.
  if (!block_valid()) std::memcpy(s_block + VX_EEP_RECORD, p1, sizeof *p1);
  std::memcpy(s_block + VX_EEP_P1_SETTINGS, &p1->steer_setting, VX_EEP_SETTINGS);
  std::memcpy(s_block + VX_EEP_P2_SETTINGS, &p2->steer_setting, VX_EEP_SETTINGS);
  put32(VX_EEP_LEVELS, D_802723D0);
  put32(VX_EEP_LEVELS + 4, D_802723D4);
  put32(VX_EEP_UNITS, D_802723D8);
  const u32 check = VxEepromCheck(s_block);
  std::memcpy(s_block, &check, 4);
  r = hlv_eeprom_long_write(nullptr, 0, s_block, VX_EEP_SIZE);
  D_802A4BE8 = 1;
  return r;
}

#endif

HLV_END
