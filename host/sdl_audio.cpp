// Audio output: one SDL device of interleaved float stereo, pulled from the
// game's callback on SDL's audio thread.
#include "host/sdl.h"

#include <SDL2/SDL.h>
#include <cstring>

static SDL_AudioDeviceID device;
// Written only while no device runs; read on the audio thread without a lock.
static host_audio_fn audio_fn;
static void* audio_user;

static void render(void*, Uint8* stream, int len) {
  if (audio_fn) audio_fn(reinterpret_cast<float*>(stream), len / int(2 * sizeof(float)), audio_user);
  else memset(stream, 0, size_t(len));
}

// About 10 ms of frames, as a power of two.
static Uint16 buffer_frames(int rate) {
  Uint16 n = 64;
  while (n < 4096 && n * 100 < rate) n *= 2;
  return n;
}

extern "C" int host_audio_open(int rate, host_audio_fn fn, void* user) {
  if (device) return 1;
  if (rate <= 0 || !sdl_start(SDL_INIT_AUDIO)) return 0;
  audio_fn = fn;
  audio_user = user;
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = buffer_frames(rate);
  want.callback = render;
  SDL_AudioSpec have{};
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to the device
  if (!device) return 0;
  SDL_PauseAudioDevice(device, 0);
  return 1;
}

extern "C" void host_audio_close(void) {
  if (!device) return;
  SDL_CloseAudioDevice(device);
  device = 0;
}
