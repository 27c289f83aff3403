// The CD music player (track files, the feeder thread and the music ring)
// and the MCI-like CD device.
#include "gameb/platform/cdaudio.h"

#include "gameb/platform/kernel.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/sound.h"
#include "host/host.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

// Plays CD tracks from audio files: a feeder thread reads blocks of the current stream into a
// ring, and plat_cd_mix drains the ring into the mixer's buffer. plat_cd_play opens the first
// track and resets the player; the feeder moves on to later tracks by itself, up to s_to. Once the
// last frames are mixed, plat_cd_mix sets s_ended, and plat_cd_poll calls the end routine with the
// lock released. Play and stop raise s_gen, which lets the feeder recognise work it did without
// the lock as stale. The vx_cd_ calls add an open or closed device on top.
VX_NS_BEGIN

namespace {
constexpr int32_t kBlock = 4096;               // frames the feeder reads at a time
// This is 84103: one more block makes 88199, the most the ring can hold, because s_wr equal to
// s_rd means empty.
constexpr int32_t kFeedBelow = VX_CD_RING - kBlock - 1;  // so that a whole block always fits
// A full change of gain from 0 to 1 takes 22050 frames.
constexpr float kGainStep = 2.0f / 44100.0f;

// The CD lock and condition; the mixer takes the lock only once it exists.
std::atomic<host_mutex> s_cdl{nullptr};
host_cond s_cdc;
std::once_flag s_cd_once;

// Player state, under the CD lock. Only a thread that holds the lock and
// finds no read in flight (s_reading 0) closes a stream.
host_stream s_stream;
int32_t s_track, s_to, s_paused, s_ended, s_feeding_done, s_reading;
uint32_t s_gen;
VxCdEndFn s_end;
void* s_end_arg;
// s_fed counts the frames read from the current track and restarts with each one; s_cap is the
// limit per track, 0 for none.
uint64_t s_fed, s_cap;
bool s_feeder;
float s_ring[2 * VX_CD_RING];
int32_t s_wr, s_rd;
float s_block[2 * kBlock];  // feeder thread only

std::atomic<float> s_vol{1.0f};

// Tracks reported missing or unreadable (once each).
std::atomic<bool> s_told_folder{false};
std::atomic<uint8_t> s_told[100];

// MCI-like device.
int32_t s_open;
VxOsWindow* s_notify;

void create_lock() {
  host_mutex m = plat_mutex_new("the CD lock");
  s_cdc = plat_cond_new("the CD lock");
  // Stored last, with release order, so a thread that sees the mutex also sees the condition.
  s_cdl.store(m, std::memory_order_release);
}

host_mutex cd_lock() {
  std::call_once(s_cd_once, create_lock);
  return s_cdl.load(std::memory_order_acquire);
}

struct CdLock : VxHostGuard {
  CdLock() : VxHostGuard(cd_lock()) {}
};

// Adding the ring size keeps the value positive after a wrap: s_wr 100 and s_rd 88000 give 300.
int32_t ring_count() { return (s_wr - s_rd + VX_CD_RING) % VX_CD_RING; }

// Waits, lock held, until the feeder is not reading a stream.
void wait_read() {
  while (s_reading) host_cond_wait(s_cdc, cd_lock(), 50);
}

void close_stream() {
  if (s_stream) host_stream_close(s_stream);
  s_stream = nullptr;
}

// VX_CDLEN is in seconds. Unset, zero, negative or unreadable values mean no cap, and the upper
// bound keeps the conversion to an integer in range.
uint64_t cap_frames() {
  const char* v = getenv("VX_CDLEN");
  if (!v) return 0;
  double s = atof(v) * double(VX_MIX_RATE);
  if (!(s > 0)) return 0;
  return s < 1e15 ? uint64_t(s) : uint64_t(1e15);
}

bool music_on() {
  const char* v = getenv("VX_MUSIC");
  return !v || v[0] != '0';
}

void tell_once(int32_t track, const char* what, const char* where) {
  // exchange returns the old value, so only one of two racing threads prints. Tracks outside 0..99
  // have no flag and are reported each time.
  if (track >= 0 && track < 100 && s_told[track].exchange(1)) return;
  fprintf(stderr, "cd: track %d %s %s; the game goes on without it\n", track, what, where);
}

// Opens a track's stream, reporting a missing or unreadable file once.
host_stream open_track(int32_t track) {
  const char* dir = host_music_dir();
  if (!dir) {
    if (!s_told_folder.exchange(true)) fprintf(stderr, "cd: there is no music folder; the game goes on without music\n");
    return nullptr;
  }
  char path[1200];
  if (!plat_cd_track_path(track, path, sizeof path)) {
    tell_once(track, "has no file in", dir);
    return nullptr;
  }
  host_stream s = host_stream_open(path, VX_MIX_RATE);
  if (!s) tell_once(track, "cannot be read from", path);
  return s;
}

// Lock held: whether the feeder has nothing to do.
bool feeder_idle() {
  return !s_track || s_paused || s_feeding_done || !s_stream || ring_count() > kFeedBelow;
}

void* feeder(void*) {
  host_mutex m = cd_lock();
  host_mutex_lock(m);
  for (;;) {
    while (feeder_idle()) host_cond_wait(s_cdc, m, 50);
    uint32_t gen = s_gen;
    host_stream st = s_stream;
    // Set before the lock is released: play and stop wait on it, so the stream cannot be closed
    // during the read.
    s_reading = 1;
    host_mutex_unlock(m);
    uint32_t got = host_stream_read(st, s_block, kBlock);
    host_mutex_lock(m);
    s_reading = 0;
    host_cond_broadcast(s_cdc);
    if (gen != s_gen) continue;  // a play or stop came meanwhile: the block is dropped
    // Tested before the block is counted, so a track may overrun its cap: with a cap of 10000 and
    // full blocks it ends at 12288.
    if (s_cap && s_fed >= s_cap) got = 0;
    s_fed += got;
    if (got == 0) {
      close_stream();
      int32_t next = s_track + 1;
      if (s_track >= s_to) {
        s_feeding_done = 1;
        continue;
      }
      // Files are opened without the lock so the mixer can go on draining the ring. A play or stop
      // may come meanwhile, hence the second check of gen, which closes the stream nobody will
      // use.
      host_mutex_unlock(m);
      host_stream ns = open_track(next);
      host_mutex_lock(m);
      if (gen != s_gen) {
        if (ns) host_stream_close(ns);
      } else if (ns) {
        s_stream = ns;
        s_track = next;
        s_fed = 0;
      } else {
        // A following track that does not open ends the whole play; later ones are not tried.
        s_feeding_done = 1;
      }
      continue;
    }
    // No test for space is needed: feeder_idle left room for a block, and only this thread adds
    // frames.
    for (uint32_t i = 0; i < got; ++i) {
      s_ring[2 * s_wr] = s_block[2 * i];
      s_ring[2 * s_wr + 1] = s_block[2 * i + 1];
      s_wr = (s_wr + 1) % VX_CD_RING;
    }
  }
  return nullptr;
}

void cd_end(void*) {
  if (s_notify) vx_os_post(s_notify, MM_MCINOTIFY, 1, 1);
}
}  // namespace

int32_t plat_cd_track_path(int32_t track, char* out, int32_t size) {
  static const char* const kExt[] = {"flac", "wav", "aiff", "mp3", "m4a", "ogg"};
  const char* dir = host_music_dir();
  if (!dir || !out || size <= 0) return 0;
  for (const char* ext : kExt) {
    int n = snprintf(out, size_t(size), "%s/track%02d.%s", dir, track, ext);
    if (n < 0 || n >= size) continue;
    if (FILE* f = fopen(out, "rb")) {
      fclose(f);
      return 1;
    }
  }
  out[0] = 0;
  return 0;
}

void plat_cd_tracks(int32_t* first, int32_t* last) {
  // Scanned once per process, stopping at the first gap: files 2, 3, 4 and 6 give 4. With no track
  // 2 the answer is 13.
  static const int32_t found = [] {
    char path[1200];
    int32_t t = 2;
    while (t <= 99 && plat_cd_track_path(t, path, sizeof path)) ++t;
    return t == 2 ? 13 : t - 1;
  }();
  if (first) *first = 2;
  if (last) *last = found;
}

int32_t plat_cd_play(int32_t track, int32_t last, VxCdEndFn end, void* arg) {
  bool audible = music_on() && plat_audio_start();
  // Opened before the lock is taken, so slow file access does not hold up the mixer.
  host_stream st = audible ? open_track(track) : nullptr;
  {
    CdLock g;
    wait_read();
    close_stream();
    ++s_gen;
    s_wr = s_rd = 0;
    s_track = track;
    s_to = last > track ? last : track;
    s_paused = s_ended = s_feeding_done = 0;
    s_end = end;
    s_end_arg = arg;
    s_fed = 0;
    s_cap = cap_frames();
    // With a null stream the feeder stays idle and s_feeding_done stays 0, so plat_cd_mix never
    // ends a silent play.
    s_stream = st;
    // If the thread does not start, s_feeder stays false and the next audible play tries again.
    if (st && !s_feeder) s_feeder = host_thread_start(feeder, nullptr) != nullptr;
    host_cond_broadcast(s_cdc);
  }
  if (g_plat_log) fprintf(stderr, "cd: play track %d..%d%s\n", track, last > track ? last : track, st ? "" : " (silent)");
  return st != nullptr;
}

void plat_cd_stop(void) {
  {
    CdLock g;
    wait_read();
    ++s_gen;
    close_stream();
    s_track = 0;
    // Drops an end that is still pending, so a stopped play does not call its end routine
    // afterwards.
    s_ended = 0;
    s_wr = s_rd = 0;
    host_cond_broadcast(s_cdc);
  }
  if (g_plat_log) fputs("cd: stop\n", stderr);
}

void plat_cd_pause(int32_t paused) {
  {
    CdLock g;
    s_paused = paused;
    host_cond_broadcast(s_cdc);
  }
  if (g_plat_log) fprintf(stderr, "cd: %s\n", paused ? "pause" : "resume");
}

void plat_cd_volume(float volume) { s_vol.store(volume > 1.0f ? 1.0f : volume > 0.0f ? volume : 0.0f); }

int32_t plat_cd_current(void) {
  CdLock g;
  return s_track;
}

float vx_music_volume(void) { return s_vol.load(); }

void plat_cd_poll(void) {
  host_mutex m = s_cdl.load(std::memory_order_acquire);
  if (!m) return;
  VxCdEndFn fn = nullptr;
  void* arg = nullptr;
  host_mutex_lock(m);
  if (s_ended) {
    s_ended = 0;
    fn = s_end;
    arg = s_end_arg;
  }
  host_mutex_unlock(m);
  // Called after unlocking, because the routine may start another play, which takes the same lock.
  if (fn) fn(arg);
}

int32_t plat_cd_mix(float* out, int32_t n, float want, float* gain) {
  host_mutex m = s_cdl.load(std::memory_order_acquire);
  if (!m) return 0;
  host_mutex_lock(m);
  if (s_track && !s_paused) {
    const float vol = s_vol.load(std::memory_order_relaxed);
    float g = *gain;
    for (int32_t k = 0; k < n && s_rd != s_wr; ++k) {
      // The gain moves only with frames really mixed and stops exactly at want rather than
      // stepping past it.
      if (g < want) g = g + kGainStep < want ? g + kGainStep : want;
      else if (g > want) g = g - kGainStep > want ? g - kGainStep : want;
      out[2 * k] += s_ring[2 * s_rd] * (vol * g);
      out[2 * k + 1] += s_ring[2 * s_rd + 1] * (vol * g);
      s_rd = (s_rd + 1) % VX_CD_RING;
    }
    *gain = g;
    // An empty ring alone may just mean the feeder is late; the play is over only when feeding has
    // finished too.
    if (s_rd == s_wr && s_feeding_done) {
      s_track = 0;
      s_ended = 1;
    }
  }
  int32_t track = s_track;
  // Wakes the feeder, which may now have room for a block.
  host_cond_broadcast(s_cdc);
  host_mutex_unlock(m);
  return track;
}

int32_t vx_cd_open(uint32_t* device_id, uint32_t* tracks) {
  int32_t first, last;
  plat_cd_tracks(&first, &last);
  s_open = 1;
  if (device_id) *device_id = 1;
  if (tracks) *tracks = uint32_t(last);
  return 0;
}

int32_t vx_cd_close(void) {
  if (!s_open) return VX_CD_NOT_OPEN;
  plat_cd_stop();
  s_open = 0;
  return 0;
}

// A closed device gives 0 here, the same as no track, and not VX_CD_NOT_OPEN.
int32_t vx_cd_track(void) { return s_open ? plat_cd_current() : 0; }

int32_t vx_cd_play(VxOsWindow* notify, int32_t from, int32_t to) {
  if (!s_open) return VX_CD_NOT_OPEN;
  s_notify = notify;
  // The result is ignored, so a silent play also reports success; its notification then never
  // comes.
  plat_cd_play(from, to, cd_end, nullptr);
  return 0;
}

int32_t vx_cd_stop(void) {
  if (!s_open) return VX_CD_NOT_OPEN;
  plat_cd_stop();
  return 0;
}

int32_t vx_cd_pause(void) {
  if (!s_open) return VX_CD_NOT_OPEN;
  plat_cd_pause(1);
  return 0;
}

VX_NS_END
