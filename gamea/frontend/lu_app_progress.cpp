// The per-frame tick that keeps game A's two player records in step with the
// app's shared progress: the app's volumes and units shown by game A's own
// rows, the season pulled after an erase or a slot load or when the other
// game stored one, pushed when game A's records changed, the unlocks merged.
#include <cstring>

#include "app/lu_option.h"
#include "app/lu_progress.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/frontend/lu_app.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_options.h"
#include "gamea/race/vx_records.h"
#include "gamea/race/vx_reset.h"

HLV_BEGIN

namespace {

bool s_started;
u32 s_gen, s_ver;
VxPlayerRecord s_copy[VX_PLAYERS];

// The records pulled from the shared progress (a file or a save slot) are
// outside input: their season and settings are checked like a save's.
void pull(VxPlayerRecord* r) {
  lu_progress_season_get_hlv(r);
  for (s32 i = 0; i < VX_PLAYERS; i++) VxRecordCheck(&r[i]);
  s_ver = lu_progress_season_ver();
}

}  // namespace

void lu_progress_tick() {
  const s32 music = VxLevelClamp(lu_option(6)), sfx = VxLevelClamp(lu_option(7));
  if (D_802723D0 != music || D_802723D4 != sfx) {
    D_802723D0 = music;
    D_802723D4 = sfx;
    VxVolumesApply();
  }
  D_802723D8 = lu_option(8) ? 1 : 0;
  if (!D_8031B760[0].player || !D_8031B760[1].player) return;
  VxPlayerRecord* r = D_80324300;
  const u32 gen = lu_progress_gen();
  if (s_started && gen != s_gen) {
    VxCarReset(&D_8031B760[0]);
    VxCarReset(&D_8031B760[1]);
    pull(r);
  } else if (s_started && memcmp(r, s_copy, sizeof s_copy) != 0) {
    s_ver = lu_progress_season_put_hlv(r);
  } else if (lu_progress_season_ver() != s_ver) {
    pull(r);
    const u8 season = r[0].season;
    hlv_print("one save: season %d round %d race %d, %d points\n", r[0].year, season, r[0].round,
              season < 6 ? r[0].points[season] : 0);
  }
  s_gen = gen;
  s_started = true;
  for (s32 i = 0; i < VX_PLAYERS; i++) lu_progress_hlv(&r[i].car_unlock, &r[i].course_unlock, &r[i].unlock3);
  memcpy(s_copy, r, sizeof s_copy);
}

HLV_END
