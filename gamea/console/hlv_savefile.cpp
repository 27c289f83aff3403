// Temporary file and rename for every rewrite of a save file.
#include "gamea/console/hlv_savefile.h"

#include <cstdio>

#include "host/host.h"

// Puts the "hlv" tag on the host's save and rename calls, and reports on standard error what
// became of a damaged file.
HLV_BEGIN

s32 hlv_save_whole(const char* path, const void* data, size_t n) { return host_save_whole(path, data, n, "hlv"); }

s32 hlv_set_aside(const char* path, const char* why) {
  char bad[1100];
  if (host_set_aside(path, bad, sizeof bad)) {
    std::fprintf(stderr, "hlv: %s is damaged (%s); kept as %s\n", path, why, bad);
    // The path is free now, so the caller may save there again.
    return 1;
  }
  std::fprintf(stderr, "hlv: %s is damaged (%s) and could not be moved aside; it is not saved over\n", path, why);
  return 0;
}

HLV_END
