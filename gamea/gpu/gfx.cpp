// The graphics task entry: every graphics task under one lock, the
// developer dumps and the trace fingerprint of each display list, the
// renderer's set-up (retried after a failure), the walk and the frame end,
// and once per retrace the screenshots and frame hashes.
#include "gamea/gpu/hlv_gfx.h"

#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_os.h"
#include "gamea/console/hlv_trace.h"
#include "gamea/gpu/gpu.h"
#include "gamea/gpu/hlv_frame.h"
#include "gamea/gpu/hlv_tween.h"
#include "gamea/gpu/rdr.h"
#include "host/host.h"
#include "platform/png/png.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Takes each graphics task through the optional dump and fingerprint to the renderer, and hands
// out the finished picture once per retrace. Tasks and presents hold the same lock, which covers
// the renderer and the counters here. A task runs the display list, closes the frame if a draw
// opened one and, with interpolation on, publishes the slot it recorded and presents from it. In a
// headless run whose pictures nobody wants, the list is not walked at all.
HLV_BEGIN

namespace {

enum : u32 {
  PRINT_DEPTH = 64,         // return addresses of the fingerprint walk
  PRINT_CAP = 200000,       // commands it hashes
  HLV_MASK = 0x7FFFFF,
};

host_mutex s_gfx;
std::once_flag s_gfx_once;
s32 s_task;
s32 s_ready;              // the renderer was set up
s32 s_ramdump_done;
FILE* s_hash;
s32 s_hash_looked;
s32 s_shot_told;          // a screenshot that could not be written was reported

const u64 kHashBasis = 0x14650FB0739D0383ull, kFnvPrime = 0x100000001B3ull;

// n bytes at a 23-bit offset of the image, or null when they pass its end.
const u8* image(u32 off, u32 n) {
  // The mask also strips the 0x80000000 of a console address. The sum is taken in 64 bits so that
  // a large n cannot wrap past the check.
  off &= HLV_MASK;
  if (u64(off) + n > HLV_RDRAM_SIZE) return nullptr;
  return hlv_rdram + off;
}

void hash_bytes(sha1_ctx* c, u32 off, u32 n) {
  if (const u8* p = image(off, n)) sha1_update(c, p, n);
}

}  // namespace

// The first 8 bytes of the SHA-1 over the list as the console would fetch
// it: each command, and the matrices, records and vertices it loads.
void hlv_dl_print(u32 dl, char* out) {
  sha1_ctx c;
  sha1_init(&c);
  u32 seg[16] = {};
  u32 stack[PRINT_DEPTH];
  u32 sp = 0, pc = dl & HLV_MASK;
  for (u32 n = 0; n < PRINT_CAP; ++n) {
    const u8* p = image(pc, 8);
    if (!p) break;
    u8 cmd[8];
    memcpy(cmd, p, 8);
    const u32 w0 = hlv_be32(cmd), w1 = hlv_be32(cmd + 4);
    const u32 op = w0 >> 24;
    // Only the local copy is changed, so two lists that differ just in a palette number the tile
    // does not use get the same print.
    if (op == 0xF5 && (cmd[1] & 0xE0) != 0x40) cmd[5] &= 0x0F;  // the palette of a non-palette tile
    sha1_update(&c, cmd, 8);
    // The mask drops the segment byte after the addition: with segment 2 at 0x00200000, 0x02000040
    // gives 0x200040.
    const u32 addr = (seg[(w1 >> 24) & 15] + w1) & HLV_MASK;
    u32 next = pc + 8;
    if (op == 0xBC && (w0 & 0xFF) == 6) {
      // The middle byte is a byte offset into a table of words, so 0x08 selects segment 2.
      seg[(((w0 >> 8) & 0xFF) >> 2) & 15] = w1 & 0x1FFFFFFF;
    } else if (op == 0x01) {
      hash_bytes(&c, addr, 64);
    } else if (op == 0x03) {
      hash_bytes(&c, addr, 16);
    } else if (op == 0x04) {
      // The byte holds four times the vertex count: 0x40 means 16 vertices and 256 bytes. A count
      // of zero is hashed as one vertex.
      const u32 count = ((w0 >> 8) & 0xFF) >> 2;
      hash_bytes(&c, addr, 16 * (count ? count : 1));
    } else if (op == 0x06) {
      // A second byte of 1 is a jump without return; other values push the next command's address,
      // to which the 0xB8 command goes back. An 0xB8 with an empty stack ends the walk.
      if (((w0 >> 16) & 0xFF) != 1 && sp < PRINT_DEPTH) stack[sp++] = next;
      next = (seg[(w1 >> 24) & 15] + (w1 & 0xFFFFFF)) | 0x80000000u;
    } else if (op == 0xB8) {
      if (sp == 0) break;
      next = stack[--sp];
    }
    pc = next & HLV_MASK;
  }
  sha1_hex16(&c, out);
}

namespace {

// Whether the retrace count is one of the "--shot-at" numbers.
bool shot_due(u32 frame) {
  if (!g_hlv.shots || !g_hlv.shot_at) return false;
  for (const char* p = g_hlv.shot_at; *p;) {
    char* end;
    const unsigned long v = strtoul(p, &end, 10);
    // An empty or non-numeric entry does not match, and a number must be followed by a comma or
    // the end. For "100,250" at retrace 250, the first entry fails, the scan moves past the comma
    // and the second matches.
    if (end != p && v == frame && (*end == ',' || *end == 0)) return true;
    const char* comma = strchr(p, ',');
    if (!comma) break;
    p = comma + 1;
  }
  return false;
}

void frame_hash(u32 frame, const u8* px, s32 w, s32 h) {
  if (!s_hash_looked) {
    // Set before the open, so a file that cannot be opened is not tried again on later frames.
    s_hash_looked = 1;
    const char* path = getenv("HLV_FRAMEHASH");
    if (path && *path) s_hash = fopen(path, "w");
  }
  if (!s_hash) return;
  u64 hash = kHashBasis;
  const size_t n = size_t(w) * size_t(h) * 4;
  for (size_t i = 0; i < n; ++i) hash = (hash ^ px[i]) * kFnvPrime;
  fprintf(s_hash, "%u %016llx\n", frame, static_cast<unsigned long long>(hash));
  fflush(s_hash);
}

// Whether anything will look at the pictures of a headless run (frame
// hashes, shots, the pause overlay's shots).
bool renders() {
  const char* hash = getenv("HLV_FRAMEHASH");
  const char* pause = getenv("LU_PAUSE_SHOTS");
  return !g_hlv.headless || g_hlv.shots || (hash && *hash) || (pause && *pause);
}

// Takes the form path@count and writes once, at the first task whose retrace count has reached the
// number. The path ends at the first @. It runs after the walk, so the 16 segment words, written
// ahead of the RAM image in host byte order, are those the list left behind.
void ramdump() {
  const char* v = getenv("HLV_RAMDUMP");
  const char* at = v ? strchr(v, '@') : nullptr;
  if (!at || s_ramdump_done || hlv_frame() < u32(strtoul(at + 1, nullptr, 10))) return;
  s_ramdump_done = 1;
  char path[1100];
  if (size_t(at - v) >= sizeof path) return;
  memcpy(path, v, size_t(at - v));
  path[at - v] = 0;
  FILE* f = fopen(path, "wb");
  if (!f) return;
  fwrite(s_seg, sizeof s_seg[0], 16, f);
  fwrite(hlv_rdram, 1, HLV_RDRAM_SIZE, f);
  fclose(f);
}

}  // namespace

void hlv_gfx_init() {
  std::call_once(s_gfx_once, [] { s_gfx = host_mutex_new(); });
}

void hlv_gfx_lock() {
  hlv_gfx_init();
  host_mutex_lock(s_gfx);
}

void hlv_gfx_unlock() { host_mutex_unlock(s_gfx); }

u32 hlv_gfx_swap(u32 fb) { return fb; }

void hlv_dump_state(const char* path, u32 dl) {
  FILE* f = fopen(path, "wb");
  if (!f) return;
  u8* copy = static_cast<u8*>(malloc(HLV_RDRAM_SIZE));
  if (!copy) {
    fclose(f);
    return;
  }
  // The conversion works on a copy because the running game still needs the host pointers in the
  // live image.
  memcpy(copy, hlv_rdram, HLV_RDRAM_SIZE);
  const hlv_tables* t = hlv_tab;
  for (u32 i = 0; t && i < t->nnatives; ++i) {
    const hlv_native& n = t->natives[i];
    for (u32 k = 0; k < n.count; ++k) {
      const u32 at = (n.addr & HLV_MASK) + 4 * k;
      if (u64(at) + 4 > HLV_RDRAM_SIZE) break;
      const u8* p = static_cast<const u8*>(n.host[k]);
      u32 v = 0;
      // A pointer into the image becomes its offset with the top bit set, so offset 0x1234 gives
      // 0x80001234. Any other non-null pointer is looked up as a function, and null is written as
      // 0.
      if (p && p >= hlv_rdram && p < hlv_rdram + HLV_RDRAM_SIZE) v = u32(p - hlv_rdram) | 0x80000000u;
      else if (p) v = hlv_fnaddr(reinterpret_cast<hlv_func>(n.host[k]));
      const u8 be[4] = {u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)};
      memcpy(copy + at, be, 4);
    }
  }
  fwrite(&dl, sizeof dl, 1, f);
  fwrite(copy, 1, HLV_RDRAM_SIZE, f);
  fclose(f);
  free(copy);
}

void hlv_rcp_task(u32 dl) {
  if (!s_ready) {
    s_log = getenv("HLV_RCPLOG") != nullptr;
    s_texdump = getenv("HLV_TEXDUMP");
    // Opened only when not yet open, since this block runs again after a failed set-up and a
    // second open would empty the file.
    if (const char* w = getenv("HLV_WORLDDUMP"); w && !s_wdump) s_wdump = fopen(w, "wb");
    if (const char* o = getenv("HLV_ONLYTRIS")) s_only = atoi(o);
    if (const char* k = getenv("HLV_SKIPTRIS")) s_skip = atoi(k);
    s_mvn = 0;
    memset(s_mv[0], 0, sizeof s_mv[0]);
    s_fb_w = 320;
    s_fb_h = 240;
    s_scissor[2] = 320;
    s_scissor[3] = 240;
    // s_ready stays 0 on failure, so the next task repeats the whole set-up.
    if (!rdr_init()) return;
    s_ready = 1;
  }
  s_mvn = 0;
  s_kind = 0;
  const bool tween = tween_on();
  // Records into the slot that is not the newest, so the last complete frame stays intact during
  // the walk.
  const s32 rec = s_tw_new ^ 1;
  if (tween) {
    hlv_tween_slot& slot = s_tw[rec];
    slot.mtx.clear();
    slot.rect.clear();
    slot.scis.clear();
    slot.complete = 0;
    s_tw_imtx = s_tw_irect = s_tw_iscis = 0;
  }
  run(dl);
  ramdump();
  // A list that drew nothing leaves its slot incomplete and s_tw_new unchanged.
  if (!s_frame_open) return;
  frame_end();
  s_frame_open = 0;
  if (!tween) return;
  hlv_tween_slot& slot = s_tw[rec];
  slot.dl = dl;
  slot.time = host_ticks_ns();
  slot.complete = 1;
  if (getenv("LU_TWEEN_LOG")) {
    const hlv_tween_slot& other = s_tw[rec ^ 1];
    fprintf(stderr, "TWEEN frame %u dl %08X mtx %d rect %d (other: dl %08X mtx %d rect %d)\n", hlv_frame(), dl,
            s32(slot.mtx.size()), s32(slot.rect.size() / 4), other.dl, s32(other.mtx.size()),
            s32(other.rect.size() / 4));
  }
  // Switched only after the slot is filled and marked complete, and before the present that blends
  // the two slots.
  s_tw_new = rec;
  hlv_render_thread = 1;
  hlv_tween_present();
}

void hlv_gfx_task(u32 dl) {
  hlv_gfx_lock();
  // Compared before the increment, so the first task is number 0.
  if (const char* t = getenv("HLV_DUMP_TASK"); t && atoi(t) == s_task) {
    const char* prefix = getenv("HLV_DUMP");
    char path[1100];
    snprintf(path, sizeof path, "%s.task%d.bin", prefix ? prefix : "hlv", s_task);
    hlv_dump_state(path, dl);
  }
  ++s_task;
  if (g_hlv.trace) {
    char print[17];
    hlv_dl_print(dl, print);
    hlv_trace("gfx", "%s", print);
  }
  if (renders()) hlv_rcp_task(dl);
  hlv_gfx_unlock();
}

void hlv_gfx_present() {
  hlv_gfx_lock();
  const u32 frame = hlv_frame();
  const bool shot = shot_due(frame);
  s32 w = 0, h = 0;
  // Pixels are fetched only for a due shot or when the renderer does not present by itself, so
  // frame hashes are written only in those cases too.
  const u8* px = shot || !rdr_presents() ? rdr_frame_pixels(&w, &h) : nullptr;
  if (px && w > 0) {
    frame_hash(frame, px, w, h);
    if (shot) {
      char path[1100];
      snprintf(path, sizeof path, "%s/frame%05u.png", g_hlv.shots, frame);
      if (!vxr_png_write(path, px, w, h, w * 4, 1) && !s_shot_told) {
        s_shot_told = 1;
        fprintf(stderr, "hlv: cannot write the screenshot %s\n", path);
      }
    }
    if (!g_hlv.headless && !rdr_presents()) host_present(px, w, h);
  }
  hlv_gfx_unlock();
}

HLV_END
