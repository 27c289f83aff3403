// Tracker modules from arbitrary bytes: converted where the game converts
// them and played by the music thread's work for one second of virtual time,
// with the resampler pulling some of its output; nothing may read or write outside
// the console image or the host's buffers.
#include <cstdint>
#include <cstring>
#include <vector>

#include "gamea/console/hlv_audio.h"
#include "gamea/console/hlv_mix.h"
#include "gamea/engine/vx_music.h"

using namespace HLV_NS;

namespace {
u64 g_now = 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr u32 kModule = 0x80025C00;
  if (size > 1512448) return 0;
  memset(hlv_rdram + (kModule & 0x7FFFFF), 0, 1 << 16);
  memcpy(hlv_rdram + (kModule & 0x7FFFFF), data, size);
  hlv_audio_reset();
  hlv_ai_clock = [] { return g_now; };
  hlv_audio_attach();
  for (u32 k = 0; k < 12; ++k) D_802A49D4[k] = 261.7f * f32(1 + k) / 12.0f + 261.7f;
  HLV_GLOBAL(u8, 0x802A49C4, 0x802A49C4) = 255;
  HLV_GLOBAL(u8, 0x802A49C8, 0x802A49C8) = 255;
  VxMusicPrime(kModule, VX_MUSIC_WORK);
  // One second of the player's work; the resampler, whose cost is the same
  // whatever the module holds, pulls a tenth of it.
  float out[960];
  for (int w = 0; w < 100; ++w) {
    g_now += HLV_COUNT_HZ / 100;
    VxMusicWake();
    if (w % 10 == 9) hlv_audio_cb(out, 480, nullptr);
  }
  VxMusicStop();
  return 0;
}
