// Temporary file and rename for every rewrite of a save file.
#include "gamea/console/hlv_savefile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "host/host.h"

HLV_BEGIN

s32 hlv_save_whole(const char* path, const void* data, size_t n) {
  char tmp[1100];
  if (std::snprintf(tmp, sizeof tmp, "%s.tmp", path) >= int(sizeof tmp)) return 0;
  FILE* f = std::fopen(tmp, "wb");
  if (!f) return 0;
  bool ok = std::fwrite(data, 1, n, f) == n && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  ok = std::fclose(f) == 0 && ok;
  if (!ok || !host_rename(tmp, path)) {
    std::remove(tmp);
    return 0;
  }
  return 1;
}

s32 hlv_set_aside(const char* path, const char* why) {
  char bad[1100];
  struct stat st;
  for (s32 i = 1; i < 1000; i++) {
    if (i == 1) std::snprintf(bad, sizeof bad, "%s.bad", path);
    else std::snprintf(bad, sizeof bad, "%s.bad%d", path, i);
    if (stat(bad, &st) != 0) break;
  }
  if (host_rename(path, bad)) {
    std::fprintf(stderr, "hlv: %s is damaged (%s); kept as %s\n", path, why, bad);
    return 1;
  }
  std::fprintf(stderr, "hlv: %s is damaged (%s) and could not be moved aside; it is not saved over\n", path, why);
  return 0;
}

HLV_END
