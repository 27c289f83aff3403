// The video interface, the cartridge and the task queue of the console,
// reduced to what the game needs.
#include "gamea/console/hlv_vi.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_input.h"
#include "gamea/console/hlv_touch.h"
#include "gamea/console/hlv_trace.h"
#include "gamea/gpu/hlv_gfx.h"

// Keeps the video control word and the address of the shown frame buffer, copies game data out of
// the data file, and passes graphics tasks on to the renderer. A video mode has to be taken before
// the feature switches are used, because they edit the control word it stored. Loads and word
// reads share one clipped copy, and loads and tasks post their message or events before they
// return.
HLV_BEGIN

namespace {

enum : u32 {
  VI_GAMMA = 0x8,
  VI_GAMMA_DITHER = 0x4,
  VI_DIVOT = 0x10,
  VI_AA_MASK = 0x300,
  VI_DITHER_FILTER = 0x10000,
  CART_MASK = 0x0FFFFFFF,
  TASK_GFX = 1,
};

std::atomic<u32> s_ctrl;
u32 s_aa;                    // anti-alias bits of the last mode
std::atomic<u32> s_shown;    // console address of the shown frame buffer

}  // namespace

void hlv_video_mode(const void* mode) {
  u32 ctrl;
  std::memcpy(&ctrl, static_cast<const u8*>(mode) + 4, 4);
  s_ctrl = ctrl;
  s_aa = ctrl & VI_AA_MASK;
}

u32 hlv_video_features(u32 flags) {
  // The switches work on a local copy, stored once at the end, so other threads never see a
  // half-changed word. Where both the on and the off bit of a feature are given, the off bit wins
  // because it is applied later.
  u32 c = s_ctrl;
  if (flags & 0x01) c |= VI_GAMMA;
  if (flags & 0x02) c &= ~u32(VI_GAMMA);
  if (flags & 0x04) c |= VI_GAMMA_DITHER;
  if (flags & 0x08) c &= ~u32(VI_GAMMA_DITHER);
  if (flags & 0x10) c |= VI_DIVOT;
  if (flags & 0x20) c &= ~u32(VI_DIVOT);
  // 0x40 trades the anti-alias bits for the dither filter; 0x80 drops the filter and brings back
  // the bits s_aa kept from the last mode.
  if (flags & 0x40) c = (c & ~u32(VI_DITHER_FILTER | VI_AA_MASK)) | VI_DITHER_FILTER;
  if (flags & 0x80) c = (c & ~u32(VI_DITHER_FILTER | VI_AA_MASK)) | s_aa;
  s_ctrl = c;
  return flags;
}

u32 hlv_vi_ctrl() { return s_ctrl; }

void hlv_video_show(void* fb) {
  const u32 addr = hlv_addr32(fb);
  s_shown = addr;
  hlv_trace("swap", "%08X", addr);
  hlv_gfx_swap(addr);
}

void* hlv_video_shown() { return hlv_ptr32(s_shown); }

void hlv_rom_read(u32 off, void* buf, u32 len) {
  if (!len) return;
  std::memset(buf, 0, len);
  const u64 size = hlv_romdata && hlv_romdata_end > hlv_romdata ? u64(hlv_romdata_end - hlv_romdata) : 0;
  const u64 lo = off > HLV_CART_BASE ? off : HLV_CART_BASE;
  // The sums are 64-bit so that off + len cannot wrap. A read of 64 bytes that starts 16 before
  // HLV_CART_BASE leaves 16 zeros and copies 48 bytes to buf + 16.
  const u64 hi_req = u64(off) + len, hi_file = HLV_CART_BASE + size;
  const u64 hi = hi_req < hi_file ? hi_req : hi_file;
  if (lo < hi) std::memcpy(static_cast<u8*>(buf) + (lo - off), hlv_romdata + (lo - HLV_CART_BASE), hi - lo);
}

void hlv_rom_load(hlv_io_mesg* m, s32, s32 dir, u32 off, void* buf, u32 len, hlv_mq* q) {
  if (dir) {
    std::fputs("hlv: a DMA to the cartridge\n", stderr);
    std::abort();
  }
  hlv_rom_read(off & CART_MASK, buf, len);
  if (m) m->queue = hlv_addr32(q);
  hlv_post_mesg(q, m ? hlv_addr32(m) : 0);
}

s32 hlv_rom_word(u32 off, u32* dst) {
  u8 b[4];
  hlv_rom_read(off & CART_MASK, b, 4);
  *dst = hlv_be32(b);
  return 0;
}

void hlv_task_load(const void* task) {
  u32 w[16];
  std::memcpy(w, task, sizeof w);
  // Other task types are not run, but their completion event is still posted so that a waiting
  // caller goes on.
  if (w[0] != TASK_GFX) {
    hlv_post_event(HLV_EV_SP);
    return;
  }
  if (hlv_app) {
    hlv_os_lock();
    hlv_touch_built();
    hlv_os_unlock();
  }
  hlv_gfx_task(w[12]);
  hlv_post_event(HLV_EV_SP);
  hlv_post_event(HLV_EV_DP);
}

void hlv_task_run(const void*) {}

void hlv_vi_retrace() {
  hlv_os_lock();
  hlv_input_frame(hlv_frame());
  hlv_os_unlock();
  hlv_gfx_present();
}

HLV_END
