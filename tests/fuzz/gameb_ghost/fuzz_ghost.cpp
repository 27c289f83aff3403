// Ghost files of arbitrary bytes through the ghost reader, and the same bytes
// as a WAV file through the effects' WAV reader. A refused ghost leaves slot
// 1's count and rate and the trailer's words as they were and clears the
// race-begin record; a loaded one has a count within the slot, a race-begin
// record inside the tables and a rate of 30 or 60 Hz. A WAV that loads has
// its format block and PCM within what the file held.
#include "../../gameb/fuzz_folders.h"

#include <cstdlib>
#include <cstring>

#include "app/lu_tick.h"
#include "gameb/platform/season.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/race/replay.h"
#include "gameb/race/wav.h"

using namespace VX_NS;

namespace {
const char kPath[] = "C:\\VEXMOOR\\ghost.dat";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static VxFuzzFolders folders;
  static VxSeasonBlock block;
  s_tick_hz = 30;
  VxFuzzFolders::write(folders.save / "ghost.dat", data, size);
  g_aVxRaceCar[0].season = &block;
  g_VxReplayCount[1] = 7;
  g_aVxReplayHz[1] = 45;
  g_aVxRaceCar[0].settings[0] = -3;
  if (VxGhostLoad(kPath, 0)) {
    const uint8_t* r = g_aVxRaceBeginRec;
    if (g_VxReplayCount[1] < 0 || g_VxReplayCount[1] > VX_REPLAY_RECS) __builtin_trap();
    if (r[0] >= 12 || r[1] >= 16 || r[7] > 4) __builtin_trap();
    if (g_aVxReplayHz[1] != 0 && g_aVxReplayHz[1] != 60) __builtin_trap();
  } else {
    if (g_VxReplayCount[1] != 7 || g_aVxReplayHz[1] != 45 || g_aVxRaceCar[0].settings[0] != -3) __builtin_trap();
    for (int i = 0; i < 16; ++i)
      if (g_aVxRaceBeginRec[i] != 0xFF) __builtin_trap();
  }
  uint32_t pcm_size = 0;
  uint8_t *format = nullptr, *pcm = nullptr;
  if (VxWavLoad(kPath, &pcm_size, &format, &pcm) == 0) {
    if (pcm_size > size || !format) __builtin_trap();
    uint16_t extra;
    memcpy(&extra, format + 16, 2);
    if (extra > size) __builtin_trap();
  }
  free(format);
  free(pcm);
  return 0;
}
