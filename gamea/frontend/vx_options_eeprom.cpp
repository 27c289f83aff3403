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

void levels_take(const u8* block) {
  std::memcpy(&D_802723D0, block + VX_EEP_LEVELS, 4);
  std::memcpy(&D_802723D4, block + VX_EEP_LEVELS + 4, 4);
  std::memcpy(&D_802723D8, block + VX_EEP_UNITS, 4);
  VxOptionsClamp();
}

void p2_take(const u8* block) {
  VxPlayerRecord* p2 = vx_car_player(1);
  std::memcpy(settings_of(p2), block + VX_EEP_P2_SETTINGS, VX_EEP_SETTINGS);
  VxCarSettingsCheck(p2);
}

}  // namespace

u32 VxEepromCheck(const u8* block) {
  u32 sum = VX_EEP_SEED;
  for (s32 i = 4; i < VX_EEP_SIZE; ++i) sum += block[i];
  return sum;
}

void vx_eep_seal(u8* block) {
  const u32 check = VxEepromCheck(block);
  std::memcpy(block, &check, 4);
}

bool vx_eep_valid(const u8* block) {
  u32 want;
  std::memcpy(&want, block, 4);
  return want == VxEepromCheck(block);
}

void vx_eep_put_options(u8* block) {
  std::memcpy(block + VX_EEP_P1_SETTINGS, settings_of(vx_car_player(0)), VX_EEP_SETTINGS);
  std::memcpy(block + VX_EEP_LEVELS, &D_802723D0, 4);
  std::memcpy(block + VX_EEP_LEVELS + 4, &D_802723D4, 4);
  std::memcpy(block + VX_EEP_UNITS, &D_802723D8, 4);
}

void vx_eep_put_p2(u8* block) {
  std::memcpy(block + VX_EEP_P2_SETTINGS, settings_of(vx_car_player(1)), VX_EEP_SETTINGS);
}

void vx_eep_fill(u8* block) {
  std::memcpy(block + VX_EEP_RECORD, vx_car_player(0), sizeof(VxPlayerRecord));
  vx_eep_put_options(block);
  vx_eep_put_p2(block);
}

void vx_eep_take_season(const u8* block) {
  VxPlayerRecord* p1 = vx_car_player(0);
  VxPlayerRecord* p2 = vx_car_player(1);
  std::memcpy(p1, block + VX_EEP_RECORD, sizeof *p1);
  VxRecordCheck(p1);
  if (p2 != p1) std::memcpy(p2, p1, sizeof *p2);
  p2_take(block);
}

void vx_eep_take_options(const u8* block) {
  VxPlayerRecord* p1 = vx_car_player(0);
  std::memcpy(settings_of(p1), block + VX_EEP_P1_SETTINGS, VX_EEP_SETTINGS);
  VxCarSettingsCheck(p1);
  p2_take(block);
  levels_take(block);
}

s32 VxOptionsEepromLoad() {
  D_802A4BE8 = 0;
  s32 ok = 0;
  if (hlv_eeprom_probe(nullptr) && hlv_eeprom_long_read(nullptr, 0, s_block, VX_EEP_SIZE) == 0 &&
      vx_eep_valid(s_block)) {
    vx_eep_take_season(s_block);
    levels_take(s_block);
    ok = 1;
  }
  D_802A4BE8 = 1;
  return ok;
}

s32 VxOptionsEepromSave() {
  D_802A4BE8 = 0;
  const s32 probe = hlv_eeprom_probe(nullptr);
  s32 r = probe ? hlv_eeprom_long_read(nullptr, 0, s_block, VX_EEP_SIZE) : probe;
  if (probe && r == 0) {
    // A damaged block is rebuilt whole; a valid one keeps its season progress.
    if (!vx_eep_valid(s_block)) vx_eep_fill(s_block);
    vx_eep_put_options(s_block);
    vx_eep_put_p2(s_block);
    vx_eep_seal(s_block);
    r = hlv_eeprom_long_write(nullptr, 0, s_block, VX_EEP_SIZE);
  }
  D_802A4BE8 = 1;
  return r;
}

#endif

HLV_END
