// The music and effects levels and their master volumes, and the checks of
// the options and car settings restored from saves.
#include "gamea/frontend/vx_options.h"

#include "gamea/console/hlv_boot.h"
#include "gamea/frontend/vx_front.h"

// Moves the music and effects levels and looks up each one's master volume in its table. A step
// clamps the level, changes it by one unless it is already at that end, then applies the volume.
// The record checks put restored values that fall outside their lists back to 0, season and round
// together.
HLV_BEGIN

s32 VxOptionsChanged = 0;

s32 VxLevelClamp(s32 level) { return level < 0 ? 0 : level > VX_LEVEL_MAX ? VX_LEVEL_MAX : level; }

void VxOptionsClamp() {
  D_802723D0 = VxLevelClamp(D_802723D0);
  D_802723D4 = VxLevelClamp(D_802723D4);
  D_802723D8 = D_802723D8 != 0;
}

namespace {
void music_apply() {
  // The clamp must come first because the level indexes an 11-entry table: 12 becomes 10, the last
  // entry.
  D_802723D0 = VxLevelClamp(D_802723D0);
  D_802A49C4 = u8(D_80272488[D_802723D0]);
}
void sfx_apply() {
  D_802723D4 = VxLevelClamp(D_802723D4);
  D_802A49CC = u8(D_802724B4[D_802723D4]);
}
// The count itself is out of range: with 3 rows, 2 stays while 3 and -1 give 0.
s32 setting(s32 v, s32 count) { return v >= 0 && v < count ? v : 0; }
}  // namespace

void VxMusicVolumeUp() {
  D_802723D0 = VxLevelClamp(D_802723D0);
  if (D_802723D0 < VX_LEVEL_MAX) ++D_802723D0;
  music_apply();
}
void VxMusicVolumeDown() {
  D_802723D0 = VxLevelClamp(D_802723D0);
  if (D_802723D0 > 0) --D_802723D0;
  music_apply();
}
void VxSfxVolumeUp() {
  D_802723D4 = VxLevelClamp(D_802723D4);
  if (D_802723D4 < VX_LEVEL_MAX) ++D_802723D4;
  sfx_apply();
}
void VxSfxVolumeDown() {
  D_802723D4 = VxLevelClamp(D_802723D4);
  if (D_802723D4 > 0) --D_802723D4;
  sfx_apply();
}
void VxVolumesApply() {
  music_apply();
  sfx_apply();
}

void VxCarSettingsCheck(VxPlayerRecord* r) {
  r->steer_setting = setting(r->steer_setting, D_802720C4);
  r->auto_box = setting(r->auto_box, D_802720FC);
  r->tyres = setting(r->tyres, D_8027214C);
  r->suspension = setting(r->suspension, D_8027219C);
  r->control_layout = setting(r->control_layout, VX_LAYOUTS);
}

void VxRecordCheck(VxPlayerRecord* r) {
  if (r->season >= VX_SEASONS || r->round >= VX_SEASON_RACES) r->season = r->round = 0;
  VxCarSettingsCheck(r);
}

HLV_END
