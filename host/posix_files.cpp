// Directory listing, directory creation, renaming, whole-file writes and
// setting damaged files aside.
#include "host/host.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Reads directories, and replaces files by way of a temporary one. host_dir_open keeps the path
// beside the DIR stream because readdir yields bare names, and host_dir_next needs a full path to
// stat each entry; host_dir_close releases both. host_save_whole writes path.tmp, syncs it, and
// only then moves it over the target through host_rename, so a failed write leaves the old file in
// place.
struct host_dir_rec {
  DIR* dir;
  char path[1024];
};

extern "C" host_dir host_dir_open(const char* path) {
  if (!path) return nullptr;
  DIR* d = opendir(path);
  if (!d) return nullptr;
  auto* r = static_cast<host_dir_rec*>(calloc(1, sizeof(host_dir_rec)));
  if (!r) { closedir(d); return nullptr; }
  r->dir = d;
  snprintf(r->path, sizeof r->path, "%s", path);
  return r;
}

// The returned name belongs to the DIR stream: copy it before the next call or the close. "." and
// ".." come back like other entries.
extern "C" const char* host_dir_next(host_dir d, int* is_dir, uint64_t* size) {
  if (!d) return nullptr;
  for (;;) {
    dirent* e = readdir(d->dir);
    if (!e) return nullptr;
    char full[2048];
    snprintf(full, sizeof full, "%s/%s", d->path, e->d_name);
    struct stat st;
    if (stat(full, &st) != 0) continue;  // dangling link or vanished entry
    if (is_dir) *is_dir = S_ISDIR(st.st_mode) ? 1 : 0;
    if (size) *size = uint64_t(st.st_size);
    return e->d_name;
  }
}

extern "C" void host_dir_close(host_dir d) {
  if (!d) return;
  closedir(d->dir);
  free(d);
}

extern "C" int host_mkdir(const char* path) {
  if (!path) return 0;
  if (mkdir(path, 0755) == 0) return 1;
  struct stat st;
  // An existing folder counts as success. errno is tested first, before stat can overwrite it.
  return errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

extern "C" int host_rename(const char* from, const char* to) {
  return from && to && rename(from, to) == 0 ? 1 : 0;
}

extern "C" int host_set_aside(const char* path, char* out, int size) {
  if (!path || !out || size <= 0) return 0;
  struct stat st;
  for (int i = 1; i < 10000; i++) {
    int n = i == 1 ? snprintf(out, size_t(size), "%s.bad", path) : snprintf(out, size_t(size), "%s.bad%d", path, i);
    if (n < 0 || n >= size) break;
    // lstat, unlike stat, also sees a dangling link, so a name held by one counts as taken.
    if (lstat(out, &st) != 0) return host_rename(path, out);
  }
  out[0] = 0;
  return 0;
}

extern "C" int host_save_whole(const char* path, const void* data, uint64_t size, const char* area) {
  if (!area) area = "host";
  if (!path || (!data && size)) {
    fprintf(stderr, "%s: could not save %s (no data)\n", area, path ? path : "(null)");
    return 0;
  }
  char tmp[1100];
  // Room for the suffix and the terminator: a path of 1095 characters fits, one of 1096 is
  // refused.
  if (snprintf(tmp, sizeof tmp, "%s.tmp", path) >= int(sizeof tmp)) {
    fprintf(stderr, "%s: could not save %s (path too long)\n", area, path);
    return 0;
  }
  errno = 0;
  FILE* f = fopen(tmp, "wb");
  int err = errno;
  const bool opened = f != nullptr;
  bool ok = opened;
  if (opened) {
    // The sync comes before the rename so that the final name does not point at data still
    // unwritten. With size 0 the fwrite test is 0 == 0 and an empty file is saved.
    ok = fwrite(data, 1, size_t(size), f) == size_t(size) && fflush(f) == 0 && fsync(fileno(f)) == 0;
    if (!ok) err = errno;
    if (fclose(f) != 0 && ok) {
      ok = false;
      err = errno;
    }
  }
  if (ok && !host_rename(tmp, path)) {
    ok = false;
    err = errno;
  }
  if (ok) return 1;
  if (opened) remove(tmp);
  fprintf(stderr, "%s: could not save %s (%s)\n", area, path, err ? strerror(err) : "write failed");
  return 0;
}
