// Frame begin and end, the per-frame pools, the clears and the flushes.
#include "gamea/engine/vx_frame.h"

#include "app/lu_option.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/console/hlv_sdk.h"
#include "gamea/console/hlv_vi.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_perf.h"
#include "gamea/engine/vx_text.h"
#include "gamea/engine/vx_view.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/gpu/hlv_tween.h"
#include "gamea/race/vx_race.h"
#include "host/host.h"

#include <cstring>

// Builds one display list per frame in one of two blocks and hands it to the console as a graphics
// task. VxFrameBegin opens the block picked by the low bit of D_8028A85C and emits the starting
// state, the clears and fills append to it, and VxFrameEnd closes it, shows the previous frame's
// picture, starts the new task and flips the index. The pools split their memory by the same bit,
// so whatever a frame allocates must be taken between its begin and its end. A resolution change
// is noted at the begin and reaches the video mode at the end.
HLV_BEGIN

void* D_8028A860[2];
void* D_8028C75C[1];
void* D_8028C760[1];
void* D_8028C764[1];
void* D_8028C768[1];
vx_fps_counter lu_fps = {0, 0, 0, -1};

namespace {

enum : u32 {
  TASK_WORDS = 16,
  UCODE_BOOT_SIZE = 208,  // the microcode itself is not part of this program:
  UCODE_TEXT_SIZE = 4096, // its addresses are written as 0
  UCODE_DATA_SIZE = 2048,
  UCODE_STACK_SIZE = 1024,
};

s32 frame_index() { return D_8028A85C & 1; }
s32 shift() { return D_8028A850 & 1; }

// The two blocks lie back to back, either at the pointer in D_8028A848[0] or, when that is null,
// in the fixed area.
u8* block(s32 f) {
  u8* first = D_8028A848[0] ? static_cast<u8*>(D_8028A848[0]) : D_80272D68;
  return first + VX_GL_BLOCK * u32(f);
}

// The command's width field holds the width less one: 320 at shift 1 is sent as 639.
void emit_cimg(u32 addr) { VxEmit(0xFF100000u | (((u32(D_8028AAB0) << shift()) - 1) & 0xFFF), addr); }

// The whole screen in fill mode (the lower-right pixel included).
void fill_screen() {
  const s32 s = shift();
  VxEmitFillRect(0, 0, (D_8028AAB0 << s) - 1, (D_8028AAB4 << s) - 1);
}

void set_rect(s32* r, s32 x, s32 y, s32 w, s32 h) {
  r[0] = x;
  r[1] = y;
  r[2] = w;
  r[3] = h;
}

void full_scissor() {
  const s32 s = shift();
  VxEmitScissor(0, 0, D_8028AAB0 << s, D_8028AAB4 << s);
}

// The app builds' frame-rate and controller overlays, printed in font 11 with
// the text style kept around them.
struct style_keep {
  u8 bytes[VX_TEXT_STYLE_BYTES];
  s32 font;
  style_keep() {
    memcpy(bytes, D_8028BDC0, sizeof bytes);
    font = D_803519D8;
  }
  ~style_keep() {
    memcpy(D_8028BDC0, bytes, sizeof bytes);
    D_803519D8 = font;
  }
};

// Leaves the scissor at the full screen, which style_keep does not restore; the overlays run just
// before the list is closed.
void overlay_text_style(void (*align)()) {
  VxEmitPipeSync();
  full_scissor();
  D_8028BDCC = 0;
  VxTextHighlightOff();
  align();
  VxTextSetFont(11);
}

void fps_overlay() {
  if (lu_fps.fps < 0 || !lu_option(2)) return;
  char text[32];
  // The doubled percent sign leaves a single one for VxTextPrint, so 30 frames a second is passed
  // on as "%ry30 FPS".
  sdk::format(text, sizeof text, "%%ry%d FPS", lu_fps.fps);
  // The copy has to be taken before overlay_text_style changes the style; the destructor puts it
  // back when the function returns.
  style_keep keep;
  overlay_text_style(VxTextAlignCentre);
  VxTextPrint(text, D_8028AAB0 / 2, D_8028AAB4 - 1);
}

// Console time in milliseconds: the banner's clock in check mode, where host
// time would make a frame's picture depend on how fast the run went.
uint64_t console_ms() { return hlv_clock() * 1000 / hlv_clock_rate; }

void pad_banner() {
  if (hlv_os_checking()) lu_pad_banner_clock(console_ms);
  char lines[2][48] = {};
  s32 n = lu_pad_banner(lines);
  if (n <= 0) return;
  if (n > 2) n = 2;
  // Ends both lines even when a text fills its 48 bytes.
  lines[0][47] = lines[1][47] = 0;
  s32 widest = 0;
  for (s32 i = 0; i < n; ++i) {
    const s32 w = VxTextWidth(lines[i], 11);
    if (w > widest) widest = w;
  }
  // The box grows with the text but stops at the screen width; two lines make it 29 high, with
  // their text at y 16 and 26.
  const s32 bw = 12 + widest < D_8028AAB0 ? 12 + widest : D_8028AAB0, bh = 10 * n + 9, s = shift();
  VxEmitPipeSync();
  full_scissor();
  VxEmit(0xB900031Du, 0x0F0A4000u);
  VxEmit(0xBA001402u, 0x00300000u);
  VxEmit(0xF7000000u, 0x00010001u);
  VxEmitFillRect(3 << s, 4 << s, (bw - 1) << s, (bh - 1) << s);
  VxEmitPipeSync();
  style_keep keep;
  overlay_text_style(VxTextAlignLeft);
  for (s32 i = 0; i < n; ++i) VxTextPrint(lines[i], 8, 16 + 10 * i);
}

void task_fill(s32 f, u32 list, u32 bytes) {
  u32* w = D_8031A9A8 + TASK_WORDS * u32(f);
  w[0] = 1;
  w[1] = 6;
  w[2] = 0;
  w[3] = UCODE_BOOT_SIZE;
  w[4] = 0;
  w[5] = UCODE_TEXT_SIZE;
  w[6] = 0;
  w[7] = UCODE_DATA_SIZE;
  // Rounds the stack address up to a multiple of 16.
  w[8] = (hlv_addr32(D_8031A598) + 15) & ~15u;
  w[9] = UCODE_STACK_SIZE;
  w[10] = hlv_addr32(D_8028A860[0]);
  // Each kept command takes 8 bytes off the end of the output buffer: 4 of them lower the limit by
  // 32.
  w[11] = hlv_addr32(D_8028A860[1]) - 8 * D_8028AB84;
  w[12] = list;
  w[13] = bytes;
}

// The previous frame's depth buffer shown in place of its picture.
void depth_view(s32 f) {
  // Two bytes per pixel, with width and height both doubled at shift 1: 320 x 240 gives 153600
  // bytes, 640 x 480 gives 614400. The target is the buffer VxFrameEnd is about to show, so the
  // copy must come before the new task starts drawing.
  const u32 bytes = (u32(D_8028AAB0) << 2 * shift()) * u32(D_8028AAB4) / 2 * 4;
  const void* from = hlv_rdram_span(VX_ZBUF, bytes);
  void* to = hlv_rdram_span(D_8031AA28[f ^ 1], bytes);
  if (from && to) memmove(to, from, bytes);
}

void video_mode_apply() {
  if (D_8028A850) hlv_video_mode(hlv_tv_type == 2 ? &D_802A6040 : &D_802A5780);
  else hlv_video_mode(hlv_tv_type == 2 ? &D_802A5D70 : &D_802A54B0);
  D_8028A854 = D_8028A850;
}

void wait_retrace() { hlv_mq_recv(&D_8031A390, nullptr, 1); }

}  // namespace

// Counts interpolated presents when there were some in the window, else frame ends. A window
// closes at the first call a full second or more after its start, so the divisor is never zero and
// a long window still gives a true rate: 30 frame ends in 1.5 s make 20.
void vx_fps_step(vx_fps_counter* c, u64 now, s32 presents) {
  if (c->t0 == 0) c->t0 = now;
  c->n += 1;
  if (now - c->t0 > 999999999u) {
    const s32 count = presents == c->p0 ? c->n : presents - c->p0;
    c->p0 = presents;
    c->fps = s32(u64(count) * 1000000000u / (now - c->t0));
    c->t0 = now;
    c->n = 0;
  }
}

void VxFramePoolsReset() { D_8028DFB0 = D_8028DFB4 = D_8028DFB8 = 0; }

// VxFrameBegin does not call this, so the vertex pools keep their positions until someone does.
void VxVtxPoolsReset() {
  const u32 f = u32(frame_index());
  D_8028C75C[0] = D_8028C760[0] = D_80353580 + VX_VTX8_HALF * f;
  D_8028C764[0] = D_8028C768[0] = D_803554C0 + VX_VTX16_HALF * f;
}

void VxFrameStatsReset() {
  D_8028AA08 = D_8028AA0C = D_8028AA10 = 0;
  D_8028AA2C = D_8028AA30 = D_8028AA34 = D_8028AA38 = D_8028AA3C = 0;
}

namespace {

// Slot min(count, slots - 1) of the current half; the count always grows.
void* pool_take(u8* base, u32& count, u32 slots, u32 size) {
  // Takes past the end share the last slot instead of running into the other half: with 257 matrix
  // slots, the 257th take and all later ones get slot 256. The result is never null, but in that
  // case the last writer wins.
  const u32 slot = count < slots - 1 ? count : slots - 1;
  ++count;
  return base + size * (slots * u32(frame_index()) + slot);
}

}  // namespace

void* VxMtxAlloc() { return pool_take(D_8036AE50, D_8028DFB0, VX_MTX_SLOTS, 64); }
void* VxLightAlloc() { return pool_take(D_80372ED0, D_8028DFB4, VX_LIGHT_SLOTS, 16); }
void* VxVpAlloc() { return pool_take(D_80373170, D_8028DFB8, VX_VP_SLOTS, 32); }

void VxFrameBegin(s32 res) {
  // Arms the change: the frame buffers are picked anew below, and the video mode follows when
  // VxFrameEnd counts D_8028A84C down to 0.
  if (res != D_8028A850) {
    D_8028A84C = 1;
    D_8028A850 = res;
  }
  VxPerfMark(0, 0, 130, 0, 255);
#if HLV_JPN
  VxJpGlyphReset();
#endif
  const s32 W = D_8028AAB0, H = D_8028AAB4;
  // On a 320 x 240 screen the split views are 224 x 112 at y 8 and y 121. A layout other than 1 or
  // 2 leaves the rectangles as they were.
  if (D_8028AB0C == 2) {
    set_rect(D_8031B2C8, 8, 8, W - 96, (H >> 1) - 8);
    set_rect(D_8031B2C8 + 5, 8, (H >> 1) + 1, W - 96, (H >> 1) - 8);
  } else if (D_8028AB0C == 1) {
    set_rect(D_8031B2C8, 8, 8, W - 16, H - 16);
  }
  VxFrameStatsReset();
  VxFramePoolsReset();
  if (D_8028A84C == 1) {
    D_8031AA28[0] = shift() ? u32(VX_FB_HI0) : u32(HLV_FB0);
    D_8031AA28[1] = shift() ? u32(VX_FB_HI1) : u32(HLV_FB1);
  }
  // Stays in a global because later draws, such as the flipped images of the race display, emit it
  // again.
  D_8028A898 = D_8028AA68 ? 0x2000 : 0;
  D_8028A8A0 = 64;
  D_8028A89C = 0;
  const s32 f = frame_index();
  vx_gl_open(block(f));

  VxEmitPipeSync();
  VxScissorSet(0, 0, W, H);
  VxEmit(0xFCFFFFFFu, 0xFFFDF638u);
  VxEmit(0xBA001001u, 0);
  VxEmit(0xBA000E02u, 0);
  VxEmit(0xBA001102u, 0);
  VxEmit(0xBA001301u, 0x00080000u);
  VxEmit(0xBA000C02u, D_8028A898);
  VxEmit(0xBA000903u, 0x00000C00u);
  VxEmit(0xBA000801u, 0);
  VxEmit(0xB9000002u, 0x00000001u);
  VxEmit(0xB900031Du, 0x0F0A4000u);
  VxEmit(0xBA000602u, D_8028A8A0);
  // Writes the same field as the line before, so this second value is the one that stays in force.
  VxEmit(0xBA000602u, D_8028A89C);
  VxEmit(0xBA001402u, 0);
  VxEmit(0xF9000000u, 0);
  VxEmit(0x01020040u, hlv_addr32(D_8028A8C0) & 0x1FFFFFFFu);
  VxEmit(0xB6000000u, 0x001F3204u);
  VxEmit(0xB7000000u, 0x00002000u);
  VxEmit(D_8028AA50 ? 0xB7000000u : 0xB6000000u, 0x00800000u);
  VxEmit(0x06000000u, hlv_addr32(D_8028A900) + 40 * u32(D_8028A8A4));
  VxEmit(0xBB000000u, 0);
  emit_cimg(D_8031AA28[f] & 0x7FFFFFFFu);
  VxEmit(0xFE000000u, VX_ZBUF & 0x1FFFFFFFu);

  hlv_video_features(0x40);
  hlv_video_features(0x10);
  hlv_video_features(D_8028AA4C ? 0x01 : 0x02);
}

void VxFrameBeginLayout0() { VxFrameBegin(0); }
void VxFrameBeginLayout1() { VxFrameBegin(1); }

void VxFrameEnd() {
  if (hlv_app) {
    hlv_pause_hold();
    lu_progress_tick();
    vx_fps_step(&lu_fps, host_ticks_ns(), s32(hlv_tween_presents.load()));
    // The overlays are emitted last to lie over the picture, and before vx_gl_close ends the list.
    fps_overlay();
    pad_banner();
  }
  const s32 f = frame_index();
  u32 list, bytes;
  vx_gl_close(block(f), &list, &bytes);
  task_fill(f, list, bytes);

  // The first frame end has no earlier task to wait for and no finished picture to show, so it
  // goes straight to starting its own.
  if (D_8028AB80 == 0) {
    D_8028AB80 = 1;
  } else {
    if (D_8028A888 > 0) --D_8028A888;
    VxPerfMark(0, 0, 0, 0, 255);
    hlv_mq_recv(&D_8031A320, nullptr, 1);
    VxPerfMark(0, 255, 255, 0, 255);
    // A hook runs once. The pointer is cleared after the call, so a hook that sets a new one from
    // inside itself loses it.
    if (VxFrameHook hook = D_8031B31C) {
      hook();
      D_8031B31C = nullptr;
    }
    VxPerfMark(0, 0, 0, 0, 255);
    hlv_mq_recv(&D_8031A358, nullptr, 1);
    if (D_8028AA94) depth_view(f);
#if HLV_JPN
    VxJpGlyphLoad();
#endif
    // Holds the start time here and is turned into the elapsed ticks after the swap.
    D_8028AAE8 = u32(hlv_clock());
    D_8028AAE0 = D_8028AAE8 - D_8028AAE4;
    if (D_8028A84C > 0 && --D_8028A84C == 0) video_mode_apply();
    VxPerfMark(1, 32, 32, 32, 255);
    VxPerfMark(2, 32, 32, 32, 255);
    VxPerfMark(0, 32, 32, 32, 255);

    void* shown = hlv_ptr32(D_8031AA28[f ^ 1]);
    wait_retrace();
    hlv_video_show(shown);
    if (!hlv_app || VxModeIs(VxRaceTick)) wait_retrace();  // a new picture every second retrace
    // The task started below draws into buffer f, which was on display until this swap, so a late
    // swap gets one more retrace.
    if (hlv_video_shown() != shown) wait_retrace();

    VxPerfFrameStart();
    D_8028AAE4 = u32(hlv_clock());
    D_8028AAE8 = u32(hlv_clock()) - D_8028AAE8;
  }
  VxPerfMark(0, 200, 0, 200, 255);
  D_8028AA24 = D_8028AA20;
  VxPerfMark(2, 200, 0, 0, 255);
  VxPerfMark(1, 200, 100, 0, 255);
  const u32* task = D_8031A9A8 + TASK_WORDS * u32(f);
  hlv_task_load(task);
  hlv_task_run(task);
  // Flipped last, because the block, the task record, the buffers and the pool halves are all
  // found through it.
  D_8028A85C = f ^ 1;
}

// Aims the colour image at the depth buffer, fills it, then aims it back; without the last step
// later drawing would land in the depth buffer. Fill mode stays on, unlike after VxScreenClear.
void VxZBufferClear() {
  VxEmitPipeSync();
  VxEmit(0xBA001402u, 0x00300000u);
  VxEmit(0xB900031Du, 0x0F0A4000u);
  emit_cimg(VX_ZBUF & 0x1FFFFFFFu);
  VxEmit(0xF7000000u, 0xFFFCFFFCu);
  fill_screen();
  VxEmitPipeSync();
  emit_cimg(D_8031AA28[frame_index()] & 0x7FFFFFFFu);
}

// Takes real pixels, without the resolution shift that VxGfxFillRect applies.
void VxZBufferClearRect(s32 x, s32 y, s32 w, s32 h) {
  VxEmitPipeSync();
  VxEmit(0xBA001402u, 0x00300000u);
  VxEmit(0xB900031Du, 0x0F0A4000u);
  emit_cimg(VX_ZBUF & 0x1FFFFFFFu);
  VxEmit(0xF7000000u, 0xFFFCFFFCu);
  VxEmitFillRect(x, y, x + w - 1, y + h - 1);
  VxEmitPipeSync();
  emit_cimg(D_8031AA28[frame_index()] & 0x7FFFFFFFu);
}

void VxScreenClear(s32 r, s32 g, s32 b) {
  VxEmitPipeSync();
  VxEmit(0xB900031Du, 0x0F0A4000u);
  VxEmit(0xBA001402u, 0x00300000u);
  VxEmit(0xF7000000u, VxFillColour(r, g, b));
  fill_screen();
  VxEmitPipeSync();
  VxEmit(0xBA001402u, 0);
}

void VxGfxFillRect(s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b) {
  const s32 s = shift();
  VxEmitPipeSync();
  VxEmit(0xB900031Du, 0x0F0A4000u);
  VxEmit(0xBA001402u, 0x00300000u);
  VxEmit(0xF7000000u, VxFillColour(r, g, b));
  // The corners are inclusive: x 10 and w 20 at shift 1 fill columns 20 to 59.
  VxEmitFillRect(x << s, y << s, ((x + w) << s) - 1, ((y + h) << s) - 1);
  VxEmitPipeSync();
  VxEmit(0xBA001402u, 0);
}

namespace {

// Frames that clear the colour buffer to black.
void black_frames(s32 res, s32 n) {
  for (s32 i = 0; i < n; ++i) {
    VxFrameBegin(res);
    VxScreenClear(0, 0, 0);
    VxFrameEnd();
  }
}

// Two black frames and one with only the frame-begin commands; the PAL/Japan
// build blanks the screen before each frame begin.
void flush3(s32 res) {
  D_8028A884 = 1;
  for (s32 i = 0; i < 2; ++i) {
#if HLV_JPN
    VxScreenBlank();
#endif
    VxFrameBegin(res);
    VxScreenClear(0, 0, 0);
    VxFrameEnd();
  }
#if HLV_JPN
  VxScreenBlank();
#endif
  // A frame end shows the picture of the frame before, so this third one brings the second black
  // frame onto the screen.
  VxFrameBegin(res);
  VxFrameEnd();
  D_8028A884 = 0;
}

}  // namespace

void VxScreenFlush3Layout1() { flush3(1); }
void VxScreenFlush3Layout0() { flush3(0); }

void VxScreenFlush2Layout1() {
  D_8028A884 = 1;
  // Going through resolution 0 makes the next begin see a change, so the high mode is applied
  // again even if it was already running.
  black_frames(0, 1);
  black_frames(1, 1);
  D_8028A884 = 0;
}

void VxScreenFlush2Layout0() {
  D_8028A884 = 1;
#if HLV_JPN
  black_frames(1, 2);
  black_frames(0, 1);
#else
  black_frames(0, 2);
#endif
  D_8028A884 = 0;
}

void VxScreenBlank() {}
void VxScreenUnblank() {}
void VxStub80219A5C() {}

HLV_END
