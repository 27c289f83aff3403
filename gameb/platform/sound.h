// Game B's DirectSound-like sound buffers and the program's audio output: one
// mixer at 44,100 Hz stereo float that sums the playing buffers with
// four-point resampling and gain ramps and adds the CD music, or, for
// deterministic runs, renders one 1/30 s block per frame into a digest log.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

enum : int32_t { VX_MIX_RATE = 44100, VX_SND_LIVE_MAX = 512 };

// The release's WAVEFORMAT header.
struct VxWaveFormat {
  uint16_t tag;  // 1 PCM
  uint16_t channels;
  uint32_t rate;
  uint32_t bytes_per_second;
  uint16_t block_align;
  uint16_t bits;
};
static_assert(sizeof(VxWaveFormat) == 16, "WAVEFORMAT layout");

struct VxSndBuffer {
  uint32_t size;         // bytes of PCM data given
  uint32_t rate;         // Hz
  uint32_t block_align;  // bytes per frame
  uint32_t channels;
  float* samples;  // channels x frames, interleaved; null for formats not converted
  uint32_t frames;
  int32_t playing;
  int32_t looping;
  int32_t live;              // in the live list
  uint32_t remembered;       // byte position kept by stop and seek
  uint32_t start_ms;         // vx_os_ms when play began or the position was set
  int32_t volume;            // 1/100 dB, -10,000..0
  int32_t pan;               // 1/100 dB, -10,000 left .. 10,000 right
  uint32_t frequency;        // 0: the buffer's own rate
  double pos;                // the mixer's read position in frames
  float gain_l, gain_r;      // gains reached at the end of the last mixed block
};

// The emulated sound object.
struct VxSndObject {
  uint32_t magic;
};

// 1 when audio output is on; tried once, later calls return the first result.
int32_t plat_audio_start(void);
// The output callback: n frames of interleaved stereo.
void mix(float* out, int32_t n);
// Per-frame hook of the audio log: renders 1/30 s and writes its digest.
void plat_audio_frame(void);

VxSndObject* vx_snd_open(void);
// Null for a null format, size 0, a frame layout that does not fit its
// channels and sample size, or no memory.
VxSndBuffer* vx_snd_new(const VxWaveFormat* format, const void* data, uint32_t size);
void vx_snd_free(VxSndBuffer* buffer);
void vx_snd_play(VxSndBuffer* buffer, int32_t looping);
void vx_snd_stop(VxSndBuffer* buffer);
int32_t vx_snd_playing(VxSndBuffer* buffer);
void vx_snd_seek(VxSndBuffer* buffer, uint32_t position);
void vx_snd_volume(VxSndBuffer* buffer, int32_t volume);
void vx_snd_pan(VxSndBuffer* buffer, int32_t pan);
void vx_snd_rate(VxSndBuffer* buffer, uint32_t hz);
int32_t vx_snd_live(void);

// The app layer's controls: music target gain (negative as 0), effects gain
// (0..1) and the effects-quiet word. Entries of the build (C names), which
// the app calls from outside it.
extern "C" void vx_music_gain(float gain);
extern "C" void vx_effects_gain(float gain);
extern "C" void vx_effects_quiet(int32_t quiet);

// Left and right gain of a volume and pan (1/100 dB).
void vx_snd_gains(int32_t volume, int32_t pan, float* left, float* right);

VX_NS_END
