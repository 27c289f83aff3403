// Call notes of the placeholder routines.
#include "gameb/platform/placeholder.h"

#include "gameb/platform/shell.h"

#include <cstdio>
#include <cstring>
#include <mutex>

// Records placeholder names by pointer, in call order, in a fixed table that the query functions
// read; one mutex guards it and the list of names already seen.
VX_NS_BEGIN

namespace {
constexpr int kNotes = 4096;
constexpr int kSeen = 512;
std::mutex s_lock;
const char* s_note[kNotes];
int s_notes;
const char* s_seen[kSeen];
int s_nseen;

// Names come from __func__, so equal names are equal pointers.
bool first_call(const char* name) {
  for (int i = 0; i < s_nseen; ++i)
    if (s_seen[i] == name) return false;
  if (s_nseen < kSeen) s_seen[s_nseen++] = name;
  return true;
}
}  // namespace

void vx_placeholder(const char* name) {
  std::lock_guard<std::mutex> g(s_lock);
  if (s_notes < kNotes) s_note[s_notes++] = name;
  // first_call runs before the log test, so a name is marked as seen even while logging is off.
  if (first_call(name) && g_plat_log) fprintf(stderr, "vx: placeholder %s\n", name);
}

int vx_placeholder_calls() {
  std::lock_guard<std::mutex> g(s_lock);
  return s_notes;
}

const char* vx_placeholder_at(int i) {
  std::lock_guard<std::mutex> g(s_lock);
  return i >= 0 && i < s_notes ? s_note[i] : nullptr;
}

int vx_placeholder_count(const char* name) {
  std::lock_guard<std::mutex> g(s_lock);
  int n = 0;
  // Compares text, since the caller's string need not be the pointer __func__ gave.
  for (int i = 0; i < s_notes; ++i) n += strcmp(s_note[i], name) == 0;
  return n;
}

void vx_placeholder_reset() {
  std::lock_guard<std::mutex> g(s_lock);
  // The seen names stay, so a reset does not make old names log again.
  s_notes = 0;
}

VX_NS_END
