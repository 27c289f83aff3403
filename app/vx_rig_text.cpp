// The texts game B drew in the last frame, for the script's text waits.
#include "app/vx_rig.h"

#include <cctype>
#include <cstring>

#include "app/vx_hooks.h"

// Collects texts in one table while a frame is drawn; the swap moves them to a second table, which
// searches and the log read. They therefore see a whole frame and never a half-drawn one.
VX_NS_BEGIN

VxTextTable g_vxTextNow, g_vxTextLast;

void plat_text_emit(const char* text) {
  // Once the table is full, further texts are dropped until the next swap.
  if (!text || g_vxTextNow.count >= VX_TEXTS) return;
  char* slot = g_vxTextNow.text[g_vxTextNow.count++];
  size_t n = strnlen(text, VX_TEXT_LEN - 1);
  memcpy(slot, text, n);
  slot[n] = 0;
}

void plat_text_swap(void) {
  // Only the filled slots are copied; older ones past the count stay behind but are not read.
  memcpy(g_vxTextLast.text, g_vxTextNow.text, sizeof(g_vxTextNow.text[0]) * size_t(g_vxTextNow.count));
  g_vxTextLast.count = g_vxTextNow.count;
  g_vxTextNow.count = 0;
}

bool plat_script_text_seen(const char* needle) {
  char want[VX_SCRIPT_ARG];
  size_t n = 0;
  // Script words cannot hold a space, so '_' stands for one: "Final_Lap" finds "the final lap". An
  // empty needle matches as soon as there is one text.
  for (; needle && needle[n] && n < sizeof want - 1; ++n)
    want[n] = needle[n] == '_' ? ' ' : char(tolower(static_cast<unsigned char>(needle[n])));
  want[n] = 0;
  for (int32_t i = 0; i < g_vxTextLast.count; ++i) {
    char low[VX_TEXT_LEN];
    const char* t = g_vxTextLast.text[i];
    size_t k = 0;
    for (; t[k]; ++k) low[k] = char(tolower(static_cast<unsigned char>(t[k])));
    low[k] = 0;
    if (strstr(low, want)) return true;
  }
  return false;
}

void plat_script_text_log(uint64_t frame) {
  fprintf(stderr, "script: frame %lu text:", (unsigned long)frame);
  for (int32_t i = 0; i < g_vxTextLast.count; ++i) fprintf(stderr, " %s |", g_vxTextLast.text[i]);
  fputc('\n', stderr);
}

VX_NS_END
