// 32-bit handles of native addresses, the object-dropping thunks and the
// run-time display flags.
#include "gameb/platform/datalift.h"

#include "gameb/frontend/frontend.h"
#include "gameb/platform/shell.h"

#include <cstdio>
#include <cstdlib>

// Turns native pointers into 32-bit handles and back through a table of 16 MiB windows, and holds
// two display flags read from the environment. vx_addr32 opens a window when no existing one
// covers an address, and vx_ptr32 looks the base up again. Windows are never removed or moved, so
// a handle stays good for the whole run.
VX_NS_BEGIN

namespace {
constexpr int32_t kWindows = 128;
// Starting at 32 puts every handle made from a non-null pointer at 0x20000000 or above, which
// leaves 0 free for null. That gives 128 - 32 = 96 windows.
constexpr int32_t kFirstWindow = 32;
constexpr uintptr_t kSpan = 0x1000000;

uintptr_t s_aWindow[kWindows];
int32_t s_nNext = kFirstWindow;

// A handle that no window can give would read as null, so a full table
// stops the program instead.
int32_t new_window(uintptr_t base) {
  if (s_nNext >= kWindows) {
    fprintf(stderr, "vx: the address window table is full (%d windows)\n", kWindows - kFirstWindow);
    exit(1);
  }
  s_aWindow[s_nNext] = base;
  return s_nNext++;
}

struct Flags {
  bool loaded;
  uint8_t on[2];
};
Flags s_flags;

void load_flags() {
  // The environment is read once. vx_flag_set loads first as well, so a later load cannot
  // overwrite a value it has set.
  if (s_flags.loaded) return;
  s_flags.loaded = true;
  static const char* const names[2] = {"ANY_ASPECT", "VIEW_UNLIMITED"};
  for (int i = 0; i < 2; ++i) {
    char var[64];
    snprintf(var, sizeof var, "VX_FLAG_%s", names[i]);
    const char* v = getenv(var);
    // An unset variable means on. Text without a leading number counts as 0 and turns the flag
    // off.
    s_flags.on[i] = !v || atoi(v) != 0;
    if (g_plat_log) fprintf(stderr, "flags: %s %s\n", names[i], s_flags.on[i] ? "on" : "off");
  }
}
}  // namespace

uint32_t vx_addr32(const void* p) {
  if (!p) return 0;
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  int32_t best = -1;
  for (int32_t i = kFirstWindow; i < s_nNext; ++i) {
    uintptr_t base = s_aWindow[i];
    // Windows may overlap, since a registered base need not be aligned; the highest base at or
    // below the address wins.
    if (base <= a && a - base < kSpan && (best < 0 || base > s_aWindow[best])) best = i;
  }
  // With an empty table, 0x7F12345678 gets base 0x7F12000000 in window 32 and so the handle
  // 0x20345678.
  if (best < 0) best = new_window(a & ~(kSpan - 1));
  return uint32_t(a - s_aWindow[best]) | (uint32_t(best) << 24);
}

void* vx_ptr32(uint32_t h) {
  if (h == 0 || (h >> 24) >= uint32_t(kWindows)) return nullptr;
  uintptr_t base = s_aWindow[h >> 24];
  // A window number not yet given out has base 0 and yields null.
  return base ? reinterpret_cast<void*>(base + (h & 0xFFFFFF)) : nullptr;
}

// Registering a nearer base can give an address a new handle besides its earlier one. Both lead
// back to the same address, so compare pointers, not handles.
void vx_addr32_window(const void* base) {
  uintptr_t b = reinterpret_cast<uintptr_t>(base);
  for (int32_t i = kFirstWindow; i < s_nNext; ++i)
    if (s_aWindow[i] == b) return;
  new_window(b);
}

int32_t plat_flag(int32_t index) {
  load_flags();
  return index == 0 || index == 1 ? s_flags.on[index] : 0;
}

void vx_flag_set(int32_t index, int32_t value) {
  load_flags();
  if (index == 0 || index == 1) s_flags.on[index] = value != 0;
}

// None of these thunks reads its object argument, so its value has no effect on the result.
int32_t vx_vthunk_VxUiDrawIndex_100479D0(void*, int32_t n, int32_t x, int32_t y) {
  return VxUiDrawIndex_100479D0(n, x, y);
}
int32_t vx_vthunk_VxPhaseShutdown_10048B20(void*, int32_t value) { return VxPhaseShutdown_10048B20(value); }
int32_t vx_vthunk_VxRet0Std3_10054600(void*, int32_t a, int32_t b, int32_t c) {
  return VxRet0Std3_10054600(a, b, c);
}
int32_t vx_vthunk_VxSprFontGlyphB_1005B7A0(void*, int32_t glyph, int32_t x, int32_t y) {
  return VxSprFontGlyphB_1005B7A0(glyph, x, y);
}
int32_t vx_vthunk_VxUiSprDrawAt(void*, int32_t n, int32_t x, int32_t y) { return VxUiSprDrawAt(n, x, y); }
int32_t vx_vthunk_VxFileCountMatching(void*, const char* pattern) { return VxFileCountMatching(pattern); }
int32_t vx_vthunk_VxSeasonNamesWrite(void*, int32_t value) { return VxSeasonNamesWrite(value); }
int32_t vx_vthunk_VxSeasonNameRead(void*, int32_t index) { return VxSeasonNameRead(index); }
int32_t vx_vthunk_VxSaveSlotNameSet_10055C50(void*, const char* file_name, const char* text) {
  return VxSaveSlotNameSet_10055C50(file_name, text);
}

VX_NS_END
