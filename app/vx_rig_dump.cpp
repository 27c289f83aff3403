// The frame trace window and the memory dumps of the frame hook.
#include "app/vx_rig.h"

#include <cstdlib>
#include <cstring>

#include "app/vx_hooks.h"
#include "gameb/platform/datalift.h"
#include "host/host.h"

// Reads its settings from the environment once, on first use, then compares each frame number with
// them. Tracing is a flag raised while the frame lies in the window. A dump lays the mapped
// variables out at their release addresses in one zeroed image and writes it to disk through a
// temporary file.
VX_NS_BEGIN

int32_t g_plat_tracing;

namespace {

// "N:TEXT" with N a decimal number: 1, N and a pointer to TEXT, else 0.
int32_t frame_colon(const char* v, uint64_t* n, const char** rest) {
  // strtoull would also take leading blanks and a sign, so the first character must be a digit.
  // "12:out" gives 12 and "out"; "12" alone gives 0.
  if (!v || *v < '0' || *v > '9') return 0;
  char* end = nullptr;
  unsigned long long x = strtoull(v, &end, 10);
  if (*end != ':') return 0;
  *n = x;
  *rest = end + 1;
  return 1;
}

struct Trace {
  bool on;
  uint64_t first, last;
};

const Trace& trace_window() {
  static const Trace t = [] {
    Trace r{false, 0, 0};
    const char* v = getenv("VX_TRACE_FRAMES");
    const char* rest = nullptr;
    if (!frame_colon(v, &r.first, &rest) || *rest < '0' || *rest > '9') return r;
    r.last = strtoull(rest, nullptr, 10);
    r.on = true;
    return r;
  }();
  return t;
}

struct Dumps {
  uint64_t at;  // 0: none
  char path[1024];
  uint64_t every;
  char dir[1024];
};

const Dumps& dumps() {
  static const Dumps d = [] {
    Dumps r{};
    uint64_t n = 0;
    const char* rest = nullptr;
    if (frame_colon(getenv("VX_DUMP"), &n, &rest) && *rest) {
      r.at = n;
      snprintf(r.path, sizeof r.path, "%s", rest);
    }
    if (frame_colon(getenv("VX_DUMP_EVERY"), &n, &rest) && n >= 1 && *rest) {
      r.every = n;
      snprintf(r.dir, sizeof r.dir, "%s", rest);
    }
    return r;
  }();
  return d;
}

}  // namespace

void plat_dump_fill(uint8_t* img, const VxDumpMapEntry* map) {
  for (const VxDumpMapEntry* e = map; e->native; ++e)
    if (e->addr >= VX_DUMP_BASE && uint64_t(e->addr) + e->size <= VX_DUMP_END)
      memcpy(img + (e->addr - VX_DUMP_BASE), e->native, e->size);
}

int32_t plat_dump_write(const char* path) {
  auto* img = static_cast<uint8_t*>(calloc(1, VX_DUMP_SIZE));
  if (!img) return 0;
  plat_dump_fill(img, g_vxDumpMap);
  char temp[1100];
  int32_t ok = 0;
  if (snprintf(temp, sizeof temp, "%s.tmp~", path) < int(sizeof temp)) {
    if (FILE* f = fopen(temp, "wb")) {
      bool good = fwrite(img, 1, VX_DUMP_SIZE, f) == VX_DUMP_SIZE;
      // The calls stand before "&& good" so that they run even after a failed write; otherwise the
      // file would stay open.
      good = fflush(f) == 0 && good;
      good = fclose(f) == 0 && good;
      ok = good && host_rename(temp, path);
      if (!ok) remove(temp);
    }
  }
  free(img);
  return ok;
}

void plat_rig_trace_frame(uint64_t n) {
  const Trace& t = trace_window();
  if (!t.on) return;
  g_plat_tracing = n >= t.first && n <= t.last;
  // Marks the start and the first frame after the end: a window of 10:12 prints at 10 and at 13.
  if (n == t.first || n == t.last + 1) fprintf(stderr, "== frame %u\n", unsigned(n));
}

void plat_rig_dump_frame(uint64_t n) {
  const Dumps& d = dumps();
  if (d.at && n == d.at && plat_dump_write(d.path)) fprintf(stderr, "dump: frame %u -> %s\n", unsigned(n), d.path);
  // Frame 0 divides by every interval, so it is dumped too if it is passed in. With 60, frame 120
  // goes to 000120.bin.
  if (d.every && n % d.every == 0) {
    char path[1100];
    if (snprintf(path, sizeof path, "%s/%06u.bin", d.dir, unsigned(n)) < int(sizeof path)) plat_dump_write(path);
  }
}

VX_NS_END
