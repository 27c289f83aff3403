// The performance meter.
#include "gamea/engine/vx_perf.h"

#include "gamea/console/hlv_boot.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_view.h"

// Records timed colour marks for three bars into one of two buffers and draws the other buffer as
// vertical bars near the right edge of the screen. VxPerfFrameStart separates the frames: it
// closes the bars, swaps the buffers and restarts the clock that VxPerfMark measures from.
// VxPerfMeterDraw reads the buffer just closed, so marks still arriving do not disturb it.
HLV_BEGIN

namespace {

enum : u32 {
  MARKS_END = 2 * VX_PERF_BUF_BYTES,  // the counts follow the marks
  TICKS_60HZ = 781250,
};

u32& count_of(s32 buf, s32 bar) { return D_803519B0[3 * u32(buf & 1) + u32(bar)]; }

// Appends a mark; one that would lie outside its bar's room or outside the
// mark area is dropped. The count is read once: the task-done forwarders
// mark from their own threads.
void mark(s32 bar, u32 ticks, u32 colour) {
  if (bar < 0 || bar >= s32(VX_PERF_BARS)) return;
  const s32 buf = D_8028BDA0 & 1;
  u32& count = count_of(buf, bar);
  const u32 n = count;
  if (n >= VX_PERF_MARKS) return;
  // The first word of a bar's room is skipped, so mark 255 ends at byte 2,052, inside the next
  // bar's skipped word. In bar 2 of buffer 1 it would end at 12,292, past the 12,288 of the mark
  // area, and is dropped.
  const u32 at = VX_PERF_BUF_BYTES * u32(buf) + VX_PERF_BAR_BYTES * u32(bar) + 4 + 8 * n;
  if (at + 8 > MARKS_END) return;
  u32* m = reinterpret_cast<u32*>(D_8034E9B0 + at);
  m[0] = ticks;
  m[1] = colour;
  count = n + 1;
}

s32 shift() { return D_8028A850 & 1; }

}  // namespace

u32* vx_perf_marks(s32 buf, s32 bar) {
  return reinterpret_cast<u32*>(D_8034E9B0 + VX_PERF_BUF_BYTES * u32(buf & 1) + VX_PERF_BAR_BYTES * u32(bar) + 4);
}

void VxPerfMark(s32 bar, s32 r, s32 g, s32 b, s32 a) {
  // Packs 5-5-5-1 bits, so opaque red (255, 0, 0, 255) gives 0xF801. The fill colour register
  // holds two 16-bit pixels, hence the doubling below.
  const u32 c = u32(r & 0xF8) << 8 | u32(g & 0xF8) << 3 | u32(b & 0xF8) >> 2 | u32(a >> 7 & 1);
  mark(bar, u32(hlv_clock()) - D_8028BDA8, c << 16 | c);
}

void VxPerfFrameStart() {
  const u32 now = u32(hlv_clock()) - D_8028BDA8;
  // The closing mark gives the last segment its end, as the drawing pairs each mark with its
  // successor. It must precede the swap to land in the old buffer.
  for (s32 bar = 0; bar < s32(VX_PERF_BARS); ++bar) mark(bar, now, 0xF83EF83Eu);
  D_8028BDA0 = (D_8028BDA0 & 1) ^ 1;
  D_8028BDA8 = u32(hlv_clock());
  for (s32 bar = 0; bar < s32(VX_PERF_BARS); ++bar) {
    count_of(D_8028BDA0, bar) = 0;
    vx_perf_marks(D_8028BDA0, bar)[0] = 0;
  }
}

void VxPerfMeterDraw() {
  if (D_8028AA98 < 2) return;
  const s32 s = shift(), W = D_8028AAB0, H = D_8028AAB4;
  const s32 shown = (D_8028BDA0 & 1) ^ 1;
  VxEmitPipeSync();
  VxScissorSet(0, 0, W, H);
  VxEmit(0xB900031Du, 0x0F0A4000u);
  VxEmit(0xBA001402u, 0x00300000u);
  VxEmit(0xFF100000u | (((u32(W) << s) - 1) & 0xFFF), D_8031AA28[D_8028A85C & 1] & 0x7FFFFFFFu);

  u32 counts[VX_PERF_BARS];
  u32 m = 0;
  for (s32 bar = 0; bar < s32(VX_PERF_BARS); ++bar) {
    const u32 n = count_of(shown, bar);
    counts[bar] = n < VX_PERF_MARKS ? n : VX_PERF_MARKS;
    const u32* marks = vx_perf_marks(shown, bar);
    for (u32 j = 0; j < counts[bar]; ++j)
      if (marks[2 * j] > m) m = marks[2 * j];
  }
  u32& scale = D_803519C8;
  s32& hold = D_8028BDB0;
  // The scale grows at once but shrinks slowly, after a hold of 30 draws. From 3,000,000 with a
  // longest mark of 1,500,000 it steps down to 2,218,750 and holds again.
  if (u64(m) >= u64(scale) + 7812) {
    scale = m;
    hold = 30;
  } else if (hold > 0) {
    --hold;
    m = scale;
  } else if (scale > 1736110) {
    if (m < scale - 773438) m = scale - TICKS_60HZ;
    scale = m;
    hold = 30;
  }
  const u32 F = m < 1700000 ? 2350000 : m;
  const u32 L = (u32(H) << s) * 208 / 240, T = 16u << s;
  // The offsets wrap modulo 1,024 to count back from the right edge: with W 320 and no shift, 1002
  // gives column 282.
  auto col = [&](s32 c) { return s32((((u32(W) + 1008) << s) + u32(c)) % 1024); };

  VxEmit(0xF7000000u, 0x00010001u);
  VxEmitFillRect(col(1002), s32(T) - 2, col(1021), s32(T + L) + 2);
  VxEmit(0xF7000000u, 0xFFFFFFFFu);
  u32 sum = 0;
  // Rules a 60th of a second apart: with F 2,350,000 and L 208 they fall on rows 16, 85, 154 and
  // 223.
  for (u64 k = 0; k < F; k += TICKS_60HZ, sum += L * TICKS_60HZ) {
    const s32 y = s32(T + sum / F);
    VxEmitFillRect(col(1003), y, col(1004), y);
  }
  for (s32 bar = 0; bar < s32(VX_PERF_BARS); ++bar) {
    const u32* marks = vx_perf_marks(shown, bar);
    for (u32 j = 0; j + 1 < counts[bar]; ++j) {
      VxEmit(0xF7000000u, marks[2 * j + 1]);
      const s32 y0 = s32(T + u64(L) * marks[2 * j] / F), y1 = s32(T + u64(L) * marks[2 * j + 2] / F);
      VxEmitFillRect(col(1006 + 4 * bar), y0, col(1008 + 4 * bar), y1);
      VxEmitPipeSync();
    }
  }
  VxEmit(0xBA001402u, 0);
  VxEmit(0xB900031Du, D_8028A890 | D_8028A894);
}

HLV_END
