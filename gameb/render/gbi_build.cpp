// List builders of the renderer: the bounded command emitter, viewports from
// the ring, the split-screen border, and rebasing of a moved list.
#include <cstdlib>

#include "gameb/platform/datalift.h"
#include "gameb/platform/timing.h"
#include "gameb/race/race.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/scene.h"

// Appends commands at g_VxGfxPtr and stores viewports in a 32-record ring, to which the list
// refers by address. A record must therefore stay unchanged until its list has run, and the 33rd
// viewport reuses the first one's record. Rebasing later shifts the addresses inside a list that
// has moved.
VX_NS_BEGIN

int16_t DAT_106e8818[32][8];
int32_t g_vxVpRingIndex;
int32_t VxG_6C1174;
int32_t g_vxDlDrops;

int32_t vx_dl_emit(uint32_t w0, uint32_t w1) {
  VxGbiCmd* p = g_VxGfxPtr;
  // Room for this command and the end command that closes the list.
  if (!p || !vx_dl_room(p, 2 * sizeof(VxGbiCmd))) {
    // With one slot left, the end command takes it and g_VxGfxPtr stays put, so later emits are
    // dropped here too.
    if (p && vx_dl_room(p, sizeof(VxGbiCmd))) *p = VxGbiCmd{0xB8000000u, 0};
    ++g_vxDlDrops;
    vx_dl_fault("a display list is full; the command is dropped", nullptr);
    return 0;
  }
  *p = VxGbiCmd{w0, w1};
  g_VxGfxPtr = p + 1;
  return 1;
}

namespace {

void viewport_cmd(void) {
  vx_dl_block_add(DAT_106e8818, sizeof DAT_106e8818);
  vx_dl_emit(0x03800010u, vx_addr32(DAT_106e8818[g_vxVpRingIndex & 31]));
}

// Whole pixels, 12 bits each, far corner in w0: fill(10, 20, 30, 40) gives 0xE101E028, 0x0000A014.
void fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  vx_dl_emit(0xE1000000u | uint32_t(x1 & 0xFFF) << 12 | uint32_t(y1 & 0xFFF),
             uint32_t(x0 & 0xFFF) << 12 | uint32_t(y0 & 0xFFF));
}

}  // namespace

void VxDlRectCmdEmit(int32_t x, int32_t y, int32_t w, int32_t h, int32_t scissor) {
  // Advanced before filling, so the index names the newest record, which VxDlRectCmdFlush emits
  // again.
  g_vxVpRingIndex = (g_vxVpRingIndex + 1) & 31;
  const int32_t aw = std::abs(w);
  // The scissor takes the rectangle before the doubling below.
  if (scissor) VxSub_1003289F(x, y, aw, h);
  int32_t aw2 = aw;
  if (g_aVxEntRecs[17]) x *= 2, y *= 2, w *= 2, aw2 *= 2, h *= 2;
  int16_t* r = DAT_106e8818[g_vxVpRingIndex];
  // Half the width in quarter pixels; the sign mirrors. For x 10 and w -100, r[0] is -200 (200
  // when flipped), while the centre r[4] stays 240, pixel 60.
  r[0] = int16_t(g_vxRaceBeginDifficulty ? -2 * w : 2 * w);
  r[1] = int16_t(2 * h);
  r[2] = 511;
  r[3] = 0;
  r[4] = int16_t(4 * x + 2 * aw2);
  r[5] = int16_t(4 * y + 2 * h);
  r[6] = 511;
  r[7] = 0;
  VxG_6C1174 = w < 0;
  viewport_cmd();
}

// The viewport spans the whole screen; the rectangle passed in only sets the scissor.
void VxDlScreenRectEmit(int32_t x, int32_t y, int32_t w, int32_t h, int32_t scissor) {
  g_vxVpRingIndex = (g_vxVpRingIndex + 1) & 31;
  if (scissor) {
    vx_dl_emit(0xE7000000u, 0);
    VxSub_1003289F(x, y, std::abs(w), h);
  }
  const int32_t sw = VxGbiRectG_A7514, sh = VxGbiRectG_A7518;
  int16_t* r = DAT_106e8818[g_vxVpRingIndex];
  r[0] = int16_t(2 * sw);
  r[1] = int16_t(2 * sh);
  r[2] = 511;
  r[3] = 0;
  // Rounds the centre down to a whole pixel: sw 321 gives 642, stored as 640.
  r[4] = int16_t((2 * sw) & 0xFFFC);
  r[5] = int16_t((2 * sh) & 0xFFFC);
  r[6] = 511;
  r[7] = 0;
  VxG_6C1174 = 0;
  viewport_cmd();
}

void VxDlRectCmdFlush(void) { viewport_cmd(); }

// The modes set for the second group of strips remain in force afterwards.
void VxDlBorderEmit(int32_t x, int32_t y, int32_t w, int32_t h) {
  vx_dl_emit(0xE7000000u, 0);
  vx_dl_emit(0xB900031Du, 0x0F0A4000u);
  vx_dl_emit(0xBA001402u, 0x00300000u);
  vx_dl_emit(0xF7000000u, 0x00010001u);
  vx_dl_emit(0xF8000000u, 0x000000FFu);
  fill(x - 1, y - 2, x + w, y - 1);
  fill(x - 1, y + h, x + w, y + h + 1);
  fill(x - 2, y - 1, x - 1, y + h);
  fill(x + w, y - 1, x + w + 1, y + h);
  vx_dl_emit(0xE7000000u, 0);
  vx_dl_emit(0xB900031Du, 0x55004240u);
  vx_dl_emit(0xBA001402u, 0);
  vx_dl_emit(0xF8000000u, 0x000000FFu);
  fill(x, y, x + w, y + 1);
  fill(x, y + h - 1, x + w, y + h);
  fill(x, y, x + 1, y + h);
  fill(x + w - 1, y, x + w, y + h);
  fill(x - 3, y - 3, x + w + 3, y - 2);
  fill(x - 3, y + h + 2, x + w + 3, y + h + 3);
  fill(x - 3, y - 3, x - 2, y + h + 3);
  fill(x + w + 2, y - 3, x + w + 3, y + h + 3);
}

// The end is exclusive: moving 0x1000..0x2000 to 0x5000 turns 0x1010 into 0x5010 and leaves 0x2000
// alone.
void VxDlRebaseWord(uint32_t* word, uint32_t old_start, uint32_t old_end, uint32_t new_start) {
  if (word && *word >= old_start && *word < old_end) *word = new_start + (*word - old_start);
}

void VxDlRebase(VxGbiCmd* list, uint32_t old_start, uint32_t old_end, uint32_t new_start) {
  // Within the list's own block: a list without its end stops there.
  for (VxGbiCmd* c = list; c && vx_dl_room(c, sizeof *c) && c->w0 >> 24 != 0xB8; ++c) {
    const uint32_t op = c->w0 >> 24;
    if (op == 0x04 || op == 0xFD) VxDlRebaseWord(&c->w1, old_start, old_end, new_start);
  }
}

int32_t VxRet0_1002E70A(void) { return 0; }

VX_NS_END
