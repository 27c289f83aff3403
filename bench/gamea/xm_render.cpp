// Renders a tracker module as the game plays it: the module is loaded into a
// console image and converted, the music thread's work runs on virtual time
// (one wake per 10 ms), and what HLV_WAVDUMP would write (the 21,998 Hz ring)
// and the 48,000 Hz output of the resampler are written as WAV files.
//
//   xm_render MODULE.xm OUT_PREFIX SECONDS
#include "gamea/console/hlv_audio.h"
#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_os.h"
#include "gamea/engine/vx_music.h"

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace HLV_NS;

namespace {

constexpr u32 kModule = 0x80025C00;
constexpr size_t kModuleRoom = 1512448;
u64 g_now = 1;

bool write_wav(const std::string& path, int rate, const std::vector<float>& frames) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  const sf_count_t n = sf_count_t(frames.size() / 2);
  const bool ok = sf_writef_float(f, frames.data(), n) == n;
  return sf_close(f) == 0 && ok;
}

// The raw dump (native 16-bit stereo) as float frames.
std::vector<float> read_raw(const std::string& path) {
  std::vector<float> out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  s16 buf[4096];
  size_t n;
  while ((n = fread(buf, 2, 4096, f)) > 0)
    for (size_t i = 0; i < n; ++i) out.push_back(f32(buf[i]) / 32768.0f);
  fclose(f);
  if (out.size() % 2) out.pop_back();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: xm_render MODULE.xm OUT_PREFIX SECONDS\n");
    return 2;
  }
  const std::string prefix = argv[2];
  const double seconds = atof(argv[3]);
  if (!(seconds > 0) || seconds > 3600) {
    fprintf(stderr, "xm_render: SECONDS must be above 0 and at most 3600\n");
    return 2;
  }
  FILE* in = fopen(argv[1], "rb");
  if (!in) {
    fprintf(stderr, "xm_render: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<u8> mod(kModuleRoom + 1);
  const size_t got = fread(mod.data(), 1, mod.size(), in);
  fclose(in);
  if (got > kModuleRoom) {
    fprintf(stderr, "xm_render: %s is larger than the game's %zu-byte module buffer\n", argv[1], kModuleRoom);
    return 1;
  }
  memcpy(hlv_rdram + (kModule & 0x7FFFFF), mod.data(), got);

  const std::string raw = prefix + "-21998.raw";
  setenv("HLV_WAVDUMP", (raw + "@0").c_str(), 1);
  hlv_audio_reset();
  hlv_ai_clock = [] { return g_now; };
  hlv_audio_attach();
  // The note frequencies of the data image: equal temperament from C = 261.7 Hz.
  for (u32 k = 0; k < 12; ++k) D_802A49D4[k] = f32(261.7 * std::pow(2.0, k / 12.0));
  HLV_GLOBAL(u8, 0x802A49C4, 0x802A49C4) = 255;  // music level and master volume
  HLV_GLOBAL(u8, 0x802A49C8, 0x802A49C8) = 255;

  const auto t0 = std::chrono::steady_clock::now();
  VxMusicPrime(kModule, VX_MUSIC_WORK);
  if (!D_80378F98) return 1;  // refused, with the reason on standard error
  const u64 wakes = u64(seconds * 100 + 0.5);
  std::vector<float> out48(size_t(wakes) * 960), block(960);
  for (u64 w = 0; w < wakes; ++w) {
    g_now += HLV_COUNT_HZ / 100;
    VxMusicWake();
    hlv_audio_cb(block.data(), 480, nullptr);
    std::copy(block.begin(), block.end(), out48.begin() + ptrdiff_t(w * 960));
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  hlv_audio_dump_close();

  const std::vector<float> ring = read_raw(raw);
  remove(raw.c_str());
  if (!write_wav(prefix + "-21998.wav", 21998, ring) || !write_wav(prefix + "-48000.wav", 48000, out48)) {
    fprintf(stderr, "xm_render: cannot write %s-*.wav\n", prefix.c_str());
    return 1;
  }
  printf("%.1f s rendered in %.3f s: %.0fx real time\n", seconds, wall, wall > 0 ? seconds / wall : 0.0);
  return 0;
}
