// The console's audio interface on the host: a queue of at most two buffers
// played in step with the console count into a float ring, and the host's
// audio callback that resamples that ring to 48,000 Hz through a
// windowed-sinc table, trimming the rate to keep the fill level steady.
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

enum : u32 {
  HLV_AI_OUT_RATE = 48000,
  HLV_AI_RING = 65536,   // frames of the host ring
  HLV_AI_PHASES = 257,
  HLV_AI_TAPS = 32,
};

void hlv_audio_init();
u32 hlv_audio_rate(u32 f);
s32 hlv_audio_queue(const void* data, u32 len);
u32 hlv_audio_status();
u32 hlv_audio_left();
void ai_update();
void hlv_audio_buffer(const s16* be_frames, int n, u32 rate);
// Milliseconds of sound waiting in the host ring; -1 without a device.
s32 hlv_audio_buffered_ms();
void sinc_init(u32 rate);

// The host audio callback.
void hlv_audio_cb(float* out, int frames, void* user);

// For programs that drive the interface on virtual time without a device
// (the module renderer, the tests): the count the interface keeps time by
// (hlv_count by default); marking the ring open as a device would, after
// which the caller pulls output with hlv_audio_cb; closing the raw dump file.
extern u64 (*hlv_ai_clock)();
void hlv_audio_attach();
void hlv_audio_dump_close();
// Back to the state before hlv_audio_init (the tests).
void hlv_audio_reset();

// What the tests look at: the trim and the filter's cut-off factor.
f64 hlv_audio_trim();
f64 hlv_audio_cutoff();
const f32* hlv_audio_table();

HLV_END

extern "C" {
// The app's options set the low-pass cut-off (Hz, 0 = off) in both builds.
void HLV_ENTRY(audio_lowpass)(int hz);
}
