// The HUD-state dump of HLV_HUDSTATE: once per frame end, the race state the
// HUD shows, read from console RAM, for comparing runs.
#include "gamea/gpu/hlv_frame.h"

#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_os.h"
#include "gamea/race/vx_race.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define D_8026FF10 HLV_GLOBAL(HLV_NS::u32, 0x8026FF10, 0x8026FF10)  // pause flag
#define D_8026FF18 HLV_GLOBAL(HLV_NS::u32, 0x8026FF18, 0x8026FF18)  // game mode
#define D_802723D8 HLV_GLOBAL(HLV_NS::u32, 0x802723D8, 0x802723D8)  // speed units
#define D_8028AB0C HLV_GLOBAL(HLV_NS::u32, 0x8028AB0C, 0x8028AB0C)  // screen layout
#define D_8028AA80 HLV_GLOBAL(HLV_NS::u32, 0x8028AA80, 0x8028AA80)  // weather kind 4
#define D_8028B304 HLV_GLOBAL(HLV_NS::u32, 0x8028B304, 0x8028B304)  // laps

HLV_BEGIN

namespace {

enum : u32 {
  D_8028AE0C = 0x8028AE0C,  // car-kind table: 13 entries of 96 bytes
  D_8031B2C8 = 0x8031B2C8,  // view rectangle x, y, w, h
  D_8028C7B4 = 0x8028C7B4,
  CAR_KINDS = 13,
  CAR_KIND_SIZE = 96,
  CAR_KIND_OF = 8284,
  CAR_CAMERA = 7800,
  CAR_NAME_A = 4016,
  CAR_NAME_B = 4024,
};

FILE* s_hud;
bool s_hud_looked, s_hud_kind_done;

// The u32 at a console address, 0 when it is not in the image.
u32 word_at(u32 addr) {
  const void* p = hlv_rdram_span(addr, 4);
  u32 v = 0;
  if (p) memcpy(&v, p, 4);
  return v;
}

// At most 23 characters of the string at a console address, zero-padded.
void name_at(u32 addr, char* out) {
  memset(out, 0, 24);
  for (u32 i = 0; addr && i < 23; ++i) {
    const u8* c = static_cast<const u8*>(hlv_rdram_span(addr + i, 1));
    if (!c || !*c) break;
    out[i] = char(*c);
  }
}

}  // namespace

void hud_state_dump() {
  if (!s_hud_looked) {
    s_hud_looked = true;
    const char* path = getenv("HLV_HUDSTATE");
    if (path && *path) s_hud = fopen(path, "wb");
  }
  void* car = D_8028AAF0[0];
  if (!s_hud || !car) return;
  const u32 ca = hlv_addr32(car);
  if (!s_hud_kind_done) {
    s_hud_kind_done = true;
    u8 kind[CAR_KIND_SIZE] = {};
    const u32 k = word_at(ca + CAR_KIND_OF);
    if (k < CAR_KINDS)
      if (const void* p = hlv_rdram_span(D_8028AE0C + k * CAR_KIND_SIZE, CAR_KIND_SIZE)) memcpy(kind, p, sizeof kind);
    fputc('D', s_hud);
    fwrite(kind, 1, sizeof kind, s_hud);
  }
  u16 half = 0;
  if (const void* p = hlv_rdram_span(D_8028C7B4 + 2, 2)) memcpy(&half, p, 2);
  u32 rec[24] = {hlv_frame(), D_8026FF18, D_8026FF10, D_802723D8, D_8028AB0C, D_8028AA80, D_8028B304,
                 word_at(D_8031B2C8), word_at(D_8031B2C8 + 4), word_at(D_8031B2C8 + 8), word_at(D_8031B2C8 + 12), half};
  static const u32 kCarWords[11] = {3960, 3968, 3992, 4000, 4004, 4012, 4068, 3572, 3640, 3648, 8284};
  for (u32 i = 0; i < 11; ++i) rec[12 + i] = word_at(ca + kCarWords[i]);
  rec[23] = D_8028AAF4[0] == static_cast<u8*>(car) + CAR_CAMERA;
  char a[24], b[24];
  name_at(word_at(ca + CAR_NAME_A), a);
  name_at(word_at(ca + CAR_NAME_B), b);
  fputc('R', s_hud);
  fwrite(rec, sizeof rec[0], 24, s_hud);
  fwrite(a, 1, sizeof a, s_hud);
  fwrite(b, 1, sizeof b, s_hud);
  fflush(s_hud);
}

HLV_END
