// Run-time flags, race view, the projection memo and screenshots from now.
#include "gamea/console/hlv_view.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_os.h"

// The race's pause flag (pause menu open).
#define D_8026FF10 HLV_GLOBAL(HLV_NS::s32, 0x8026FF10, 0x8026FF10)

// Holds two run-time switches, a memo of widened projection matrices, and the conversion of
// retrace offsets into a screenshot list. Camera code records a matrix with its factors, and a
// later lookup by console address finds it again while its 64 bytes still hash the same. The
// switches are read from the environment on first use and can be changed afterwards.
HLV_BEGIN

s32 hlv_race_view;
u32 hlv_race_since;
f32 hlv_race_kx = 1, hlv_race_ky = 1, hlv_menu_kx = 1, hlv_menu_ky = 1;

namespace {

enum : u32 { MEMO_SLOTS = 16, SHOTS_SIZE = 512, SHOTS_FULL = 496 };

struct hlv_proj_memo {
  u32 hash;
  const void* mtx;  // none = empty
  s32 kind;
  f32 kx, ky;
};
hlv_proj_memo s_memo[MEMO_SLOTS];
u32 s_memo_count;

s32 s_flags[2];
bool s_flags_loaded;
char s_shots[SHOTS_SIZE];

// Setting a flag also loads first; otherwise a later first read would overwrite the value that was
// set.
void flags_load() {
  if (s_flags_loaded) return;
  static const char* const names[2] = {"ANY_ASPECT", "VX_RACES"};
  for (s32 i = 0; i < 2; i++) {
    char var[32];
    std::snprintf(var, sizeof var, "HLV_FLAG_%s", names[i]);
    const char* v = std::getenv(var);
    // An unset variable means on. A set one is on for a nonzero number, so "0" and text that is no
    // number both turn the flag off.
    s_flags[i] = v ? std::atoi(v) != 0 : 1;
  }
  s_flags_loaded = true;
}

u32 fnv1a32(const void* p, u32 n) {
  const u8* b = static_cast<const u8*>(p);
  u32 h = 0x811C9DC5u;
  for (u32 i = 0; i < n; i++) h = (h ^ b[i]) * 16777619u;
  return h;
}

void remember(const void* mtx, s32 kind, f32 kx, f32 ky) {
  // The memo is a ring that overwrites its oldest slot. MEMO_SLOTS divides 2^32, so the slot order
  // survives a wrap of the counter.
  hlv_proj_memo& m = s_memo[s_memo_count++ % MEMO_SLOTS];
  // An unwidened matrix uses up a slot but leaves it empty; its null address cannot match, since
  // the lookup has already returned for a null pointer.
  if (kx <= 1 && ky <= 1) {
    m = {};
    return;
  }
  m = {fnv1a32(mtx, 64), mtx, kind, kx, ky};
}

}  // namespace

void hlv_view_race(s32 on) {
  hlv_race_view = on;
  if (on) hlv_race_since = hlv_frame() + 1;
}

void hlv_view_proj(const void* mtx, s32 second, f32* kx, f32* ky) {
  remember(mtx, second ? 2 : 1, hlv_race_kx, hlv_race_ky);
  if (kx) *kx = hlv_race_kx;
  if (ky) *ky = hlv_race_ky;
}

void hlv_view_proj_menu(const void* mtx) { remember(mtx, 3, hlv_menu_kx, hlv_menu_ky); }

s32 hlv_view_proj_kind(u32 mtx, f32* kx, f32* ky) {
  const void* p = hlv_rdram_span(mtx, 64);
  if (!p) return 0;
  const u32 h = fnv1a32(p, 64);
  for (u32 i = 0; i < MEMO_SLOTS; i++) {
    // Searches from the newest entry back, so the latest record wins when an address was
    // remembered more than once.
    const hlv_proj_memo& m = s_memo[(s_memo_count - 1 - i) % MEMO_SLOTS];
    if (m.mtx == p && m.hash == h) {
      *kx = m.kx;
      *ky = m.ky;
      return m.kind;
    }
  }
  return 0;
}

void hlv_shots_from_now(const char* list) {
  const u32 r = hlv_frame();
  u32 last = r;
  size_t used = 0;
  s_shots[0] = 0;
  for (const char* p = list; p && *p && used < SHOTS_FULL;) {
    char* end;
    const unsigned long n = std::strtoul(p, &end, 10);
    if (end == p) break;
    // At retrace 100 the list "5,60" becomes "105,160" and the frame limit 162. Parsing stops at
    // the first item that does not start with a number.
    last = r + u32(n);
    const int k = std::snprintf(s_shots + used, SHOTS_SIZE - used, "%s%u", used ? "," : "", last);
    if (k < 0 || size_t(k) >= SHOTS_SIZE - used) break;
    used += size_t(k);
    p = std::strchr(end, ',');
    if (p) p++;
  }
  g_hlv.shot_at = s_shots;
  g_hlv.frames = s32(last + 2);
  std::fprintf(stderr, "hlv: shots at %s\n", s_shots);
}

HLV_END

using namespace HLV_NS;

extern "C" int HLV_ENTRY(flag)(int n) {
  if (n < 0 || n > 1) return 0;
  flags_load();
  return s_flags[n];
}

extern "C" void HLV_ENTRY(flag_set)(int n, int value) {
  if (n < 0 || n > 1) return;
  flags_load();
  s_flags[n] = value != 0;
}

extern "C" int HLV_ENTRY(view_driving)(void) {
  const u32 since = hlv_race_since;
  // Entered at retrace 200, hlv_race_since is 201: retrace 207 gives 7 and still counts, 208 gives
  // 8 and does not.
  return since && hlv_frame() + 1 - since <= 7 && !D_8026FF10;
}
