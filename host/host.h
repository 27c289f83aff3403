// The host interface: every service a game build asks of the machine it runs on.
// The POSIX half (time, threads, locks, directories, UDP, processes) is compiled
// into every build; the window, event, pad and audio half has one implementation
// per host (desktop on SDL2, phone shell).
#pragma once

#include <cstdint>

extern "C" {

// ---- shared records -------------------------------------------------------

// One input event; every field a type does not use is 0.
enum {
  HOST_EV_KEY = 1,
  HOST_EV_CHAR = 2,
  HOST_EV_MOUSE = 3,
  HOST_EV_FOCUS = 4,
  HOST_EV_CLOSE = 5,
};
struct host_event {
  int32_t type;     // HOST_EV_*
  int32_t vk;       // key: Windows virtual-key code
  int32_t scan;     // key: DirectInput-style scan code
  int32_t down;     // key: 1 press, 0 release; focus: 1 gained, 0 lost
  int32_t ch;       // char: one UTF-16 code unit
  int32_t x;        // mouse: logical window units from the left
  int32_t y;        // mouse: logical window units from the top
  int32_t buttons;  // mouse: 1 while the primary button is held
};
static_assert(sizeof(host_event) == 32, "host_event is eight 32-bit integers");

// Button bits of host_pad.
enum {
  HOST_PAD_A = 0x0001,
  HOST_PAD_B = 0x0002,
  HOST_PAD_X = 0x0004,
  HOST_PAD_Y = 0x0008,
  HOST_PAD_LSHOULDER = 0x0010,
  HOST_PAD_RSHOULDER = 0x0020,
  HOST_PAD_OPTIONS = 0x0040,
  HOST_PAD_MENU = 0x0080,
  HOST_PAD_LSTICK = 0x0100,
  HOST_PAD_RSTICK = 0x0200,
  HOST_PAD_LTRIGGER = 0x0400,
  HOST_PAD_RTRIGGER = 0x0800,
  HOST_PAD_UP = 0x1000,
  HOST_PAD_RIGHT = 0x2000,
  HOST_PAD_DOWN = 0x4000,
  HOST_PAD_LEFT = 0x8000,
};
// A snapshot of one extended game pad; y axes are down positive.
struct host_pad {
  float lx, ly;      // left stick, -1 .. 1
  float trig;        // right trigger minus left trigger
  float rx, ry;      // right stick
  uint32_t buttons;  // HOST_PAD_*
  int32_t pov;       // d-pad angle in hundredths of a degree clockwise from up; -1 centred
};
static_assert(sizeof(host_pad) == 28, "host_pad is 28 bytes");

// An IPv4 endpoint in host byte order.
struct host_addr {
  uint32_t ip;
  uint16_t port;
};

// Opaque handles; a null handle means failure.
typedef struct host_mutex_rec* host_mutex;
typedef struct host_cond_rec* host_cond;
typedef struct host_thread_rec* host_thread;
typedef struct host_dir_rec* host_dir;
typedef struct host_udp_rec* host_udp;
typedef struct host_stream_rec* host_stream;

typedef void* (*host_thread_fn)(void* arg);

// The audio pull callback: fills frames interleaved float stereo frames
// (left, right) in -1 .. 1 on the host's audio thread; must not block.
typedef void (*host_audio_fn)(float* out, int frames, void* user);

enum : uint32_t { HOST_WAIT_FOREVER = 0xFFFFFFFFu };

// ---- time and sleep -------------------------------------------------------
uint64_t host_ticks_ns(void);
void host_sleep_ms(uint32_t ms);

// ---- mutexes and conditions -----------------------------------------------
host_mutex host_mutex_new(void);
int host_mutex_lock(host_mutex m);
int host_mutex_unlock(host_mutex m);
void host_mutex_free(host_mutex m);

host_cond host_cond_new(void);
// Waits with m held; ms = HOST_WAIT_FOREVER waits without limit. 1 on time-out, else 0.
int host_cond_wait(host_cond c, host_mutex m, uint32_t ms);
int host_cond_broadcast(host_cond c);
void host_cond_free(host_cond c);

// ---- threads --------------------------------------------------------------
host_thread host_thread_start(host_thread_fn fn, void* arg);
// The same with a stack of the given size in bytes.
host_thread host_thread_start_stack(host_thread_fn fn, void* arg, uint64_t bytes);
[[noreturn]] void host_thread_exit(void);
uint64_t host_thread_self(void);
int host_thread_interactive(void);

// ---- files and directories ------------------------------------------------
host_dir host_dir_open(const char* path);
const char* host_dir_next(host_dir d, int* is_dir, uint64_t* size);
void host_dir_close(host_dir d);
int host_mkdir(const char* path);
int host_rename(const char* from, const char* to);
// Renames a damaged file to "<path>.bad", or "<path>.bad2", "<path>.bad3", ...
// when that name is taken, so that no earlier copy is lost; 1 and the new
// name in out, 0 when it could not be moved.
int host_set_aside(const char* path, char* out, int size);
// Writes a file whole: the bytes go to "<path>.tmp", which is flushed and then
// renamed over path, so a crash or a full disk leaves the old file. 1 on
// success; on failure the old file is untouched, the temporary file is
// removed and "<area>: could not save <path> (<reason>)" goes to standard
// error.
int host_save_whole(const char* path, const void* data, uint64_t size, const char* area);

// ---- UDP ------------------------------------------------------------------
host_udp host_udp_open(uint16_t port, uint32_t group);
// A socket bound to 127.0.0.1 and the port (0 = chosen by the system): only
// programs on this machine reach it.
host_udp host_udp_open_loopback(uint16_t port);
uint16_t host_udp_port(host_udp s);
int host_udp_send(host_udp s, const host_addr* to, const void* buf, int len);
// Waits up to ms for one datagram (0 polls once, negative waits without limit).
int host_udp_recv(host_udp s, host_addr* from, void* buf, int cap, int ms);
void host_udp_close(host_udp s);

// ---- processes ------------------------------------------------------------
int host_spawn_self(const char* const* overrides, const char* log_path);
void host_kill(int pid, uint32_t grace_ms);

// ---- the app's own calls, never made by a game build ----------------------
void host_window_fullscreen(int on);
int host_window_fullscreen_now(void);
int host_pad_name_n(int n, char* buf, int len);

}  // extern "C"

// ---- the routed half ------------------------------------------------------
// Application, folders, window, events (ms = -1 waits without limit, 0 does
// not wait), pads, audio output and audio-file streams: host_routed.inc. A
// game build's sources (HOST_BUILD_INDEX set) see only their own build's
// entries, each behind a forwarder of the plain name in the build's
// namespace, and never the global ones.
#include "host/host_routed.h"

#ifndef HOST_BUILD_INDEX
extern "C" {
#define HOST_ROUTED(result, name, params, args, usa, b, jpn) result host_##name params;
#include "host/host_routed.inc"
#undef HOST_ROUTED
}
#else
extern "C" {
#define HOST_ROUTED(result, name, params, args, usa, b, jpn) \
  HOST_ROUTE_WHEN(HOST_BUILD_INDEX, usa, b, jpn, result HOST_ROUTE_ENTRY(HOST_BUILD_INDEX, name) params;)
#include "host/host_routed.inc"
#undef HOST_ROUTED
}
#if HOST_BUILD_INDEX == 1
namespace VX_NS {
#else
namespace HLV_NS {
#endif
#define HOST_ROUTED(result, name, params, args, usa, b, jpn)                                         \
  HOST_ROUTE_WHEN(HOST_BUILD_INDEX, usa, b, jpn, inline result host_##name params {                 \
    return HOST_ROUTE_ENTRY(HOST_BUILD_INDEX, name) args;                                          \
  })
#include "host/host_routed.inc"
#undef HOST_ROUTED
}
#endif
