// Audio-file streams: libsndfile decodes, SDL's audio stream converts the
// channels and the rate to float stereo at the rate asked for.
#include "host/sdl.h"

#include <SDL2/SDL.h>
#include <sndfile.h>
#include <cstdlib>
#include <cstring>

enum {
  STREAM_CHUNK = 4096,  // file frames decoded at a time
  STREAM_TAIL = 8,      // chunks of silence that may push the converter's last frames out
};

struct host_stream_rec {
  SNDFILE* file;
  SDL_AudioStream* conv;
  int channels;
  int file_rate, rate;
  int ended;         // the file is read to its end
  int tail;          // silent chunks given after the end
  uint64_t in, out;  // file frames decoded, stereo frames delivered
  float* chunk;      // STREAM_CHUNK frames of the file's channels
};

extern "C" host_stream host_stream_open(const char* path, int rate) {
  if (!path || rate <= 0) return nullptr;
  SF_INFO info{};
  SNDFILE* f = sf_open(path, SFM_READ, &info);
  if (!f) return nullptr;
  SDL_AudioStream* conv = nullptr;
  if (info.channels > 0 && info.channels <= 8 && info.samplerate > 0)
    conv = SDL_NewAudioStream(AUDIO_F32SYS, Uint8(info.channels), info.samplerate, AUDIO_F32SYS, 2, rate);
  auto* s = conv ? static_cast<host_stream_rec*>(calloc(1, sizeof(host_stream_rec))) : nullptr;
  float* chunk = s ? static_cast<float*>(malloc(sizeof(float) * STREAM_CHUNK * size_t(info.channels))) : nullptr;
  if (!chunk) {
    free(s);
    if (conv) SDL_FreeAudioStream(conv);
    sf_close(f);
    return nullptr;
  }
  s->file = f;
  s->conv = conv;
  s->channels = info.channels;
  s->file_rate = info.samplerate;
  s->rate = rate;
  s->chunk = chunk;
  return s;
}

// Gives the converter one more chunk: decoded frames, or past the end of the
// file silence, since the converter keeps its last frames until more input
// follows. 0 when there is nothing more to give.
static int feed(host_stream s) {
  int bytes_per_frame = s->channels * int(sizeof(float));
  if (!s->ended) {
    sf_count_t got = sf_readf_float(s->file, s->chunk, STREAM_CHUNK);
    if (got > 0 && SDL_AudioStreamPut(s->conv, s->chunk, int(got) * bytes_per_frame) == 0) {
      s->in += uint64_t(got);
      return 1;
    }
    s->ended = 1;  // end of file, or a decoding error, which reads as the end
  }
  if (s->tail >= STREAM_TAIL) return 0;
  s->tail++;
  memset(s->chunk, 0, size_t(STREAM_CHUNK) * size_t(bytes_per_frame));
  return SDL_AudioStreamPut(s->conv, s->chunk, STREAM_CHUNK * bytes_per_frame) == 0;
}

extern "C" uint32_t host_stream_read(host_stream s, float* out, uint32_t frames) {
  if (!s || !out) return 0;
  const int frame_bytes = 2 * sizeof(float);
  uint32_t done = 0;
  while (done < frames) {
    uint64_t want = frames - done;
    if (s->ended) {  // the length of the file at the output rate
      uint64_t total = (s->in * uint64_t(s->rate) + uint64_t(s->file_rate) / 2) / uint64_t(s->file_rate);
      if (s->out >= total) break;
      if (total - s->out < want) want = total - s->out;
    }
    uint32_t avail = uint32_t(SDL_AudioStreamAvailable(s->conv) / frame_bytes);
    if (avail == 0) {
      if (!feed(s)) break;
      continue;
    }
    if (avail < want) want = avail;
    int got = SDL_AudioStreamGet(s->conv, out + 2 * size_t(done), int(want) * frame_bytes);
    if (got <= 0) break;
    done += uint32_t(got / frame_bytes);
    s->out += uint64_t(got / frame_bytes);
  }
  return done;
}

extern "C" void host_stream_close(host_stream s) {
  if (!s) return;
  SDL_FreeAudioStream(s->conv);
  sf_close(s->file);
  free(s->chunk);
  free(s);
}
