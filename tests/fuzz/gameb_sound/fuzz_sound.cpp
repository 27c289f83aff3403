// Sound buffers from arbitrary format headers and sample data: the first 16
// bytes are the format, the next 12 the play settings (volume, pan, rate,
// seek position, looping), the rest the samples. Every buffer that is made
// plays through a few mixer blocks; every sample the mixer reads must lie in
// the buffer.
#include "gameb/platform/sound.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace VX_NS;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 28) return 0;
  VxWaveFormat f;
  memcpy(&f, data, sizeof f);
  int16_t volume, pan;
  uint32_t rate, seek;
  memcpy(&volume, data + 16, 2);
  memcpy(&pan, data + 18, 2);
  memcpy(&rate, data + 20, 4);
  memcpy(&seek, data + 24, 4);
  // The samples in a buffer of their own size, so that a read past them is seen.
  std::vector<uint8_t> pcm(data + 28, data + size);
  VxSndBuffer* b = vx_snd_new(&f, pcm.empty() ? nullptr : pcm.data(), uint32_t(pcm.size()));
  if (!b) return 0;
  vx_snd_volume(b, volume);
  vx_snd_pan(b, pan);
  vx_snd_rate(b, rate % 250000);
  vx_snd_seek(b, seek);
  vx_snd_play(b, seek & 1);
  static float out[2 * 300];
  for (int block = 0; block < 4; ++block) {
    mix(out, 300);
    for (float v : out)
      if (!std::isfinite(v)) __builtin_trap();
  }
  vx_snd_stop(b);
  vx_snd_free(b);
  return 0;
}
