// Temporary file and rename for every rewrite of a save file.
#include "gamea/console/hlv_savefile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/host.h"

HLV_BEGIN

s32 hlv_save_whole(const char* path, const void* data, size_t n) {
  char tmp[1100];
  if (std::snprintf(tmp, sizeof tmp, "%s.tmp", path) >= int(sizeof tmp)) {
    std::fprintf(stderr, "hlv: could not save %s (path too long)\n", path);
    return 0;
  }
  errno = 0;
  FILE* f = std::fopen(tmp, "wb");
  int err = errno;
  const bool opened = f != nullptr;
  bool ok = opened;
  if (opened) {
    ok = std::fwrite(data, 1, n, f) == n && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    if (!ok) err = errno;
    if (std::fclose(f) != 0 && ok) {
      ok = false;
      err = errno;
    }
  }
  if (ok && !host_rename(tmp, path)) {
    ok = false;
    err = errno;
  }
  if (ok) return 1;
  if (opened) std::remove(tmp);
  std::fprintf(stderr, "hlv: could not save %s (%s)\n", path, err ? std::strerror(err) : "write failed");
  return 0;
}

s32 hlv_set_aside(const char* path, const char* why) {
  char bad[1100];
  if (host_set_aside(path, bad, sizeof bad)) {
    std::fprintf(stderr, "hlv: %s is damaged (%s); kept as %s\n", path, why, bad);
    return 1;
  }
  std::fprintf(stderr, "hlv: %s is damaged (%s) and could not be moved aside; it is not saved over\n", path, why);
  return 0;
}

HLV_END
