// The time text.
#include "gamea/frontend/vx_timefmt.h"

#include "gamea/console/hlv_mix.h"

#include <cstdio>
#include <cstring>

HLV_BEGIN

void VxTimeFormat(char* buffer, f32 seconds) {
  const s32 h = VxFloatToInt(seconds * 100.0f);
  const s32 m = h / 6000;
  char text[48];  // the int range needs at most 15 characters
  snprintf(text, sizeof text, "%d'%02d\"%02d", m, h / 100 - m * 60, h % 100);
  const size_t n = strnlen(text, VX_TIME_TEXT - 1);
  memcpy(buffer, text, n);
  buffer[n] = 0;
}

HLV_END
