// Program entry: the options, the data file, the start of the console side
// and the event pump; also the debug prints and the font query.
#include "gamea/console/hlv_entry.h"

#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_audio.h"
#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_input.h"
#include "gamea/console/hlv_os.h"
#include "gamea/console/hlv_pak.h"
#include "gamea/console/hlv_script.h"
#include "gamea/console/hlv_touch.h"
#include "gamea/gpu/hlv_gfx.h"
#include "gamea/gpu/rdr.h"
#include "host/host.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Starts the game from its command line and keeps it supplied with host events until it ends. Both
// entry points lead to hlv_main_run and differ only in hlv_app, which changes the data file's name
// and size check and which events are passed on. The data must be loaded before hlv_lift copies
// it, and the console side starts last, when memory, graphics, audio and any window are ready. A
// headless run opens no window and waits for the console side instead of pumping events.
HLV_BEGIN

hlv_options g_hlv;
std::atomic<s32> hlv_quit;
std::atomic<s32> hlv_paused;
s32 hlv_app;

void usage() {
  fputs("usage: halvane [--headless] [--frames N] [--script FILE] [--trace FILE]\n"
        "               [--shots DIR --shot-at F1,F2,...]\n",
        stderr);
  exit(2);
}

// Every option but --headless takes the next argument as its value, whatever it looks like. An
// unknown option or a missing value ends the program through usage, so o is not null beyond that
// check.
void hlv_parse_args(int argc, char** argv) {
  struct opt {
    const char* name;
    const char** value;  // null: a switch
  };
  const char* frames = nullptr;
  const opt opts[] = {
      {"--frames", &frames},       {"--script", &g_hlv.script}, {"--trace", &g_hlv.trace},
      {"--shots", &g_hlv.shots},   {"--shot-at", &g_hlv.shot_at},
  };
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--headless")) {
      g_hlv.headless = 1;
      continue;
    }
    const opt* o = nullptr;
    for (const opt& c : opts)
      if (!strcmp(argv[i], c.name)) o = &c;
    if (!o || i + 1 >= argc) usage();
    *o->value = argv[++i];
    // The frame count is the one number among the options, so its text goes through a local first:
    // "300" becomes 300, and text that is no number gives 0.
    if (o->value == &frames) g_hlv.frames = atoi(frames);
  }
}

// Prints only while HLV_LOG is set; its value does not matter.
static void vprint(const char* fmt, va_list ap) {
  if (getenv("HLV_LOG")) vfprintf(stderr, fmt, ap);
}

void hlv_log(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vprint(fmt, ap);
  va_end(ap);
}

void hlv_print(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vprint(fmt, ap);
  va_end(ap);
}

// Returns 1 with the whole file in memory, or 0 after printing the reason. The old data is
// replaced only once the new has been read in full, so a failed load leaves hlv_romdata as it was.
s32 hlv_romdata_load() {
  bool jpn_app = HLV_JPN && hlv_app;
  char buf[1100];
  // The environment variable names the file itself, not a folder, and takes the place of the
  // resource folder.
  const char* path = getenv(jpn_app ? "HLVP_ROMDATA" : "HLV_ROMDATA");
  if (!path) {
    int n = snprintf(buf, sizeof buf, "%s/%s", host_resource_dir(), jpn_app ? "romdata-jpn.bin" : "romdata.bin");
    if (n < 0 || size_t(n) >= sizeof buf) {
      fprintf(stderr, "hlv: no game data at %s\n", buf);
      return 0;
    }
    path = buf;
  }
  FILE* f = fopen(path, "rb");
  if (!f) {
    fprintf(stderr, "hlv: no game data at %s\n", path);
    return 0;
  }
  long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
  // The app accepts a file with more after the expected data, while the desktop build wants the
  // exact size. A failed seek gives -1, which fails both tests, so nothing is allocated.
  bool size_ok = hlv_app ? size >= long(HLV_ROMDATA_SIZE) : size == long(HLV_ROMDATA_SIZE);
  u8* data = size_ok ? static_cast<u8*>(malloc(size_t(size))) : nullptr;
  bool read_ok = data && fseek(f, 0, SEEK_SET) == 0 && fread(data, 1, size_t(size), f) == size_t(size);
  fclose(f);
  if (!read_ok) {
    free(data);
    fprintf(stderr, "hlv: %s is not Halvane's data (%ld bytes)\n", path, size);
    return 0;
  }
  free(hlv_romdata);  // only a second load in one process has one to drop
  hlv_romdata = data;
  hlv_romdata_end = data + size;
  return 1;
}

// Returns 0 only when the host asks to close, which makes pump stop.
s32 hlv_event_in(const host_event& ev) {
  if (ev.type == HOST_EV_FOCUS) {
    hlv_os_lock();
    // Keys are let go on both gaining and losing focus, because a key released over another window
    // sends no key-up here and would otherwise stay down.
    hlv_input_release();
    hlv_os_unlock();
    hlv_paused = ev.down == 0;
  } else if (ev.type == HOST_EV_CLOSE) {
    return 0;
  } else if (ev.type == HOST_EV_MOUSE && hlv_app) {
    // Scales window positions to fractions of 640 by 480, so x 320 becomes 0.5.
    HLV_ENTRY(pointer)(ev.buttons, float(ev.x) / 640.0f, float(ev.y) / 480.0f);
  } else if (ev.type == HOST_EV_KEY) {
    hlv_os_lock();
    hlv_input_key(ev.vk, ev.down);
    if (hlv_app) hlv_input_scan(ev.scan, ev.down);
    hlv_os_unlock();
  }
  return 1;
}

// Host events until the console side finishes, the game exits or the host
// asks to close.
static void pump() {
  host_event ev;
  // A poll without an event just goes round again, so the end of the console side and hlv_quit are
  // noticed without any input.
  while (!hlv_os_finished() && !hlv_quit)
    if (host_poll_event(&ev, 10) && !hlv_event_in(ev)) break;
}

int hlv_main_run(int argc, char** argv, s32 app) {
  hlv_app = app;
  hlv_parse_args(argc, argv);
  host_set_app_name("Halvane", "Halvane");
  host_init(argc, argv);
  if (g_hlv.script) hlv_script_load(g_hlv.script);
  if (!hlv_romdata_load()) {
    if (!g_hlv.headless)
      host_message_box("The game's data (romdata.bin) is missing or damaged. Build the game again with the release builder.",
                       "Halvane");
    return 1;
  }
  hlv_pak_init();
  hlv_addr_init();
  // Needs both the loaded data and the address tables from the calls before it.
  hlv_lift();
  hlv_gfx_init();
  hlv_audio_init();
  if (!g_hlv.headless) {
    if (!host_window_open(640, 480, "Halvane")) {
      fputs("hlv: no window\n", stderr);
      return 1;
    }
    rdr_window();
  }
  hlv_os_start(VxBoot);
  // Without a window there are no events to pump, so the run lasts until the console side finishes
  // by itself.
  if (g_hlv.headless) hlv_os_wait();
  else pump();
  fprintf(stderr, "hlv: %u retraces\n", hlv_frame());
  host_shutdown();
  return 0;
}

HLV_END

using namespace HLV_NS;

extern "C" int HLV_ENTRY(main)(int argc, char** argv) { return hlv_main_run(argc, argv, 1); }
extern "C" int HLV_ENTRY(desktop_main)(int argc, char** argv) { return hlv_main_run(argc, argv, 0); }

// Font atlases of the data image. Only the USA build's addresses are known;
// the PAL/Japan build uses the same ones.
extern "C" const void* HLV_ENTRY(font_get)(int size, const void** pixels, int* stride, int* height, int* gap,
                                           const void** starts, const void** charmap, const void** shade) {
  struct font {
    u32 pixels, stride, height, gap, starts, shade;
  };
  static const font kFonts[2] = {
      {0x8029DA00u, 392, 20, 4, 0x802A187Cu, 0x8028C070u},
      {0x8028FE00u, 704, 40, 7, 0x802A17A0u, 0x8028BDF0u},
  };
  // Any other size returns null and leaves the caller's variables unwritten. Each output may be
  // null when it is not wanted, and both sizes share one character map.
  if (size != 0 && size != 1) return nullptr;
  const font& f = kFonts[size];
  const void* p = hlv_ptr32(f.pixels);
  if (pixels) *pixels = p;
  if (stride) *stride = int(f.stride);
  if (height) *height = int(f.height);
  if (gap) *gap = int(f.gap);
  if (starts) *starts = hlv_ptr32(f.starts);
  if (charmap) *charmap = hlv_ptr32(0x802A1740u);
  if (shade) *shade = hlv_ptr32(f.shade);
  return p;
}
