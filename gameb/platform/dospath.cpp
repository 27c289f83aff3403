// DOS paths on the disc and save folders, file opening and directory search.
#include "gameb/platform/dospath.h"

#include "gameb/platform/shell.h"
#include "host/host.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// Turns a DOS path into a host path in stages: canon makes it absolute, below_root drops the drive
// and install prefix, and the rest is flattened to a save-folder name or looked up on the disc by
// ci_find. Reading goes through plat_path, which tries the save folder first; writing goes through
// plat_path_new. The openers build on these two, and vx_fopen_new must be paired with
// vx_fclose_new, which puts the finished temporary file in place. A directory search walks the
// save folder and then the disc, with its state in a heap VxSearch that lives until vx_findclose.
VX_NS_BEGIN

static const char s_cwd[] = "C:\\VEXMOOR";
static const char kInstall[] = "\\VEXMOOR";
enum { kMaxComponents = 64, kMaxComponent = 259, kHostPath = 1024 };

static int lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
static bool is_sep(char c) { return c == '\\' || c == '/'; }
static bool is_letter(char c) { return (c | 32) >= 'a' && (c | 32) <= 'z'; }

static bool ci_equal(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (lower((unsigned char)a[i]) != lower((unsigned char)b[i])) return false;
  return true;
}

// ---- canonical form ---------------------------------------------------------

struct Parts {
  // The components point into the caller's text and s_cwd instead of being copied, so both texts
  // have to stay unchanged until canon has written its result.
  const char* at[kMaxComponents];
  size_t len[kMaxComponents];
  int n;
};

static void add_components(Parts& p, const char* text) {
  while (*text) {
    while (is_sep(*text)) ++text;
    const char* start = text;
    while (*text && !is_sep(*text)) ++text;
    size_t len = size_t(text - start);
    if (len == 0 || (len == 1 && start[0] == '.')) continue;
    if (len == 2 && start[0] == '.' && start[1] == '.') {
      // A ".." at the root has nothing to remove, so "C:\..\a" becomes "C:\a".
      if (p.n > 0) --p.n;
      continue;
    }
    if (p.n < kMaxComponents) {
      p.at[p.n] = start;
      p.len[p.n] = len;
      ++p.n;
    }
  }
}

// Joins a relative path to s_cwd and writes the components back with single backslashes:
// "cars/./x\..\A.pod" becomes "C:\VEXMOOR\cars\A.pod". Case is kept except for the drive letter,
// and a null path gives the current folder. out must not overlap path, which is still read while
// out is being filled.
bool canon(const char* path, char out[VX_DOS_PATH]) {
  if (!path) path = "";
  char drive = s_cwd[0];
  Parts p{};
  bool relative = true;
  const char* text = path;
  if (is_letter(path[0]) && path[1] == ':') {
    char d = char(lower((unsigned char)path[0]) - 32);
    text = path + 2;
    // "C:a" is relative to s_cwd while "C:\a" is not. No current folder is kept for another drive,
    // so "D:a" means "D:\a".
    if (is_sep(*text) || d != drive) relative = false;
    drive = d;
  } else if (is_sep(path[0])) {
    relative = false;
  }
  if (relative) add_components(p, s_cwd + 2);
  add_components(p, text);

  size_t n = 0;
  out[n++] = drive;
  out[n++] = ':';
  for (int i = 0; i < p.n; ++i) {
    if (n + 1 + p.len[i] >= VX_DOS_PATH) {
      out[0] = 0;
      return false;
    }
    out[n++] = '\\';
    memcpy(out + n, p.at[i], p.len[i]);
    n += p.len[i];
  }
  if (p.n == 0) out[n++] = '\\';
  out[n] = 0;
  return true;
}

// The part of a canonical path below the install folder (drive C) or the
// root (drive D), with its leading backslash; null for other drives.
static const char* below_root(const char* c) {
  if (c[0] == 'D') return c + 2;
  if (c[0] != 'C') return nullptr;
  const char* r = c + 2;
  size_t n = sizeof kInstall - 1;
  // The prefix counts only as a whole component: "C:\VEXMOOR\a" gives "\a", but "C:\VEXMOOR2\a"
  // keeps "\VEXMOOR2\a". The install folder itself gives an empty text.
  if (ci_equal(r, kInstall, n) && (r[n] == 0 || r[n] == '\\')) r += n;
  return r;
}

// Turns "cars\A.INI" into "cars_a.ini" and cuts off what does not fit. A byte is read before the
// same position is written, so text and out may be one buffer, which next_disc relies on.
static void flatten(const char* text, char* out, size_t size) {
  size_t n = 0;
  for (; *text && n + 1 < size; ++text) out[n++] = *text == '\\' ? '_' : char(lower((unsigned char)*text));
  out[n] = 0;
}

static bool fits(int written, int size) { return written >= 0 && written < size; }

static bool exists(const char* host, bool* is_dir = nullptr) {
  struct stat st;
  if (stat(host, &st) != 0) return false;
  if (is_dir) *is_dir = S_ISDIR(st.st_mode);
  return true;
}

static const char* save_dir() {
  const char* s = host_save_dir();
  return s ? s : ".";
}
static const char* cd_dir() {
  const char* s = host_cd_dir();
  return s ? s : ".";
}

// ---- the optional file log (VX_FILELOG) --------------------------------------

static FILE* file_log() {
  static FILE* f;
  static bool tried;
  if (!tried) {
    tried = true;
    const char* name = getenv("VX_FILELOG");
    if (name && *name) f = fopen(name, "a");
  }
  return f;
}

static void log_line(const char* a, const char* b = "", const char* c = "") {
  if (FILE* f = file_log()) {
    fprintf(f, "%s%s%s\n", a, b, c);
    fflush(f);
  }
}

// ---- lookups ------------------------------------------------------------------

int32_t ci_find(const char* folder, const char* rel, char* out, int size) {
  // cur holds the host path found so far and n its length; a component is looked up in the folder
  // cur names and appended in the spelling found there. An empty rel gives folder back without a
  // check that it exists.
  char cur[kHostPath];
  if (!fits(snprintf(cur, sizeof cur, "%s", folder), int(sizeof cur))) return 0;
  size_t n = strlen(cur);
  while (*rel) {
    while (*rel == '\\') ++rel;
    const char* start = rel;
    while (*rel && *rel != '\\') ++rel;
    size_t len = size_t(rel - start);
    if (len == 0) continue;
    if (len > kMaxComponent) return 0;
    host_dir d = host_dir_open(cur);
    if (!d) return 0;
    const char* found = nullptr;
    while (const char* name = host_dir_next(d, nullptr, nullptr))
      if (strlen(name) == len && ci_equal(name, start, len)) {
        found = name;
        break;
      }
    bool ok = found && fits(snprintf(cur + n, sizeof cur - n, "/%s", found), int(sizeof cur - n));
    host_dir_close(d);
    if (!ok) return 0;
    n = strlen(cur);
  }
  return fits(snprintf(out, size_t(size), "%s", cur), size) ? 1 : 0;
}

// For "CARS\a.ini" it tries cars_a.ini in the save folder, then the disc file in whatever case it
// is stored. A drive root or the install folder gives the disc folder. out may be overwritten even
// when the result is 0.
int32_t plat_path(const char* dos, char* out, int size) {
  char c[VX_DOS_PATH];
  if (size <= 0 || !canon(dos, c)) return 0;
  const char* r = below_root(c);
  if (!r) return 0;
  const char* rel = r[0] == '\\' ? r + 1 : r;
  int ok;
  if (!*rel) {
    ok = fits(snprintf(out, size_t(size), "%s", cd_dir()), size);
  } else {
    char flat[VX_DOS_PATH];
    flatten(rel, flat, sizeof flat);
    ok = fits(snprintf(out, size_t(size), "%s/%s", save_dir(), flat), size) && exists(out);
    if (!ok) ok = ci_find(cd_dir(), rel, out, size);
  }
  if (!ok) return 0;
  log_line(out);
  return 1;
}

int32_t plat_path_new(const char* dos, char* out, int size) {
  char c[VX_DOS_PATH];
  if (size <= 0 || !canon(dos, c)) return 0;
  const char* r = below_root(c);
  // Drives other than C and D are flattened whole, letter included: "E:\x" becomes "e:_x".
  const char* text = r ? (r[0] == '\\' ? r + 1 : r) : c;
  char flat[VX_DOS_PATH];
  flatten(text, flat, sizeof flat);
  if (!flat[0]) return 0;  // a drive root or the install folder is no file
  return fits(snprintf(out, size_t(size), "%s/%s", save_dir(), flat), size) ? 1 : 0;
}

// ---- opening ------------------------------------------------------------------

static bool writes(const char* mode) { return strpbrk(mode, "wa+") != nullptr; }

// Copies from to to through a temporary file, so that a failed copy leaves nothing.
static void copy_file(const char* from, const char* to) {
  FILE* in = fopen(from, "rb");
  if (!in) return;
  char temp[kHostPath + 16];
  snprintf(temp, sizeof temp, "%s.tmp~", to);
  FILE* out = fopen(temp, "wb");
  if (!out) {
    fclose(in);
    return;
  }
  char buf[8192];
  size_t n;
  bool ok = true;
  while (ok && (n = fread(buf, 1, sizeof buf, in)) > 0) ok = fwrite(buf, 1, n, out) == n;
  ok = ok && !ferror(in);
  fclose(in);
  ok = fclose(out) == 0 && ok;
  if (!ok || !host_rename(temp, to)) remove(temp);
}

// The host path that a write or update of dos opens: the save-folder file,
// first copied from the disc for appending and update modes.
static int write_path(const char* dos, const char* mode, char* out, int size) {
  // When there is no disc file to copy, the path is still returned: fopen then creates the file
  // for "a" and fails for "r+".
  if (!plat_path_new(dos, out, size)) return 0;
  if (strpbrk(mode, "a+") && !exists(out)) {
    char from[kHostPath];
    if (plat_path(dos, from, sizeof from) && strcmp(from, out) != 0) copy_file(from, out);
  }
  return 1;
}

FILE* vx_fopen(const char* dos, const char* mode) {
  if (!dos || !mode) return nullptr;
  char host[kHostPath];
  if (writes(mode)) {
    if (!write_path(dos, mode, host, sizeof host)) {
      errno = ENAMETOOLONG;
      return nullptr;
    }
  } else if (!plat_path(dos, host, sizeof host)) {
    if (g_plat_log) fprintf(stderr, "fopen(%s): no such file\n", dos);
    errno = ENOENT;
    return nullptr;
  }
  FILE* f = fopen(host, mode);
  if (g_plat_log) fprintf(stderr, "fopen(%s, %s) -> %s%s\n", dos, mode, host, f ? "" : " FAILED");
  return f;
}

FILE* vx_fopen_new(const char* dos, const char* mode, VxNewFile* nf) {
  if (!dos || !mode || !nf || !write_path(dos, mode, nf->path, sizeof nf->path)) return nullptr;
  snprintf(nf->temp, sizeof nf->temp, "%s.tmp~", nf->path);
  remove(nf->temp);
  // For "a" and "+" the temporary file starts as a copy of the current one, which write_path may
  // just have brought over from the disc. Without that copy the later rename would replace the old
  // content with only the new part.
  if (strpbrk(mode, "a+") && exists(nf->path)) {
    copy_file(nf->path, nf->temp);
    if (!exists(nf->temp)) return nullptr;
  }
  FILE* f = fopen(nf->temp, mode);
  if (g_plat_log) fprintf(stderr, "fopen(%s, %s) -> %s%s\n", dos, mode, nf->temp, f ? "" : " FAILED");
  return f;
}

int32_t vx_fclose_new(FILE* f, VxNewFile* nf, int ok) {
  if (!f) return 0;
  // The data has to be flushed and synced before the rename, or a crash could leave the final name
  // on an incomplete file.
  ok = ok && fflush(f) == 0 && !ferror(f) && fsync(fileno(f)) == 0;
  // fclose stands first so that the file is closed even when an earlier step failed.
  ok = fclose(f) == 0 && ok;
  if (ok && host_rename(nf->temp, nf->path)) return 1;
  remove(nf->temp);
  return 0;
}

void vx_keep_aside(const char* dos, const char* why) {
  char host[kHostPath], saved[kHostPath], bad[kHostPath + 16];
  // plat_path tries the save folder first, so the two texts are equal when the damaged file is the
  // saved one.
  if (!plat_path(dos, host, sizeof host) || !plat_path_new(dos, saved, sizeof saved)) return;
  if (strcmp(host, saved) != 0) return;  // a disc file is never written
  if (host_set_aside(host, bad, sizeof bad))
    fprintf(stderr, "vx: %s is damaged (%s); kept as %s, and the game starts from its defaults\n", host, why, bad);
  else
    fprintf(stderr, "vx: %s is damaged (%s) and could not be moved aside\n", host, why);
}

// ---- wildcards and directory search --------------------------------------------

// Greedy matching that backs up only to the last star: time stays in
// proportion to pattern x name however many stars a pattern holds.
int32_t wild(const char* pattern, const char* name) {
  const char* star = nullptr;    // the last star seen
  const char* resume = nullptr;  // the name position that star stands at
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern && (*pattern == '?' || lower((unsigned char)*pattern) == lower((unsigned char)*name))) {
      ++pattern;
      ++name;
    } else if (star) {
      // Lets the last star take in one more character and tries again. For "*.ini" on "a.b.ini"
      // the first dot matches but "b" does not, so the star grows from "a" to "a.b", after which
      // the rest fits.
      pattern = star + 1;
      name = ++resume;
    } else {
      return 0;
    }
  }
  while (*pattern == '*') ++pattern;
  return !*pattern;
}

// State of one search. It owns dir, the open folder that phase names; search_next closes it when
// moving to the disc, and vx_findclose at the end.
struct VxSearch {
  char data_dir[kHostPath];  // empty when the folder is not on the disc
  char pattern[260];
  char prefix[VX_DOS_PATH];  // flattened folder, "_"-terminated when not empty
  host_dir dir;
  int phase;                 // 0 save folder, 1 disc folder
};

static bool set_name(VxFindData* out, uint32_t attrib, uint64_t size, const char* name) {
  // Both callers pass over a name too long for the record, since a cut name would refer to a
  // different file or none.
  if (strlen(name) >= sizeof out->name) return false;
  memset(out, 0, sizeof *out);
  out->attrib = attrib;
  out->size = uint32_t(size);
  strcpy(out->name, name);
  return true;
}

// A save-folder entry whose rest begins with a disc folder's name and "_"
// belongs to a deeper level.
static bool deeper(const VxSearch* s, const char* rest) {
  // In a search of the install folder, "cars_a.ini" is left out if the disc has a folder "cars",
  // since it stands for "cars\a.ini"; "my_opt.ini" is kept if there is no folder "my".
  const char* us = strchr(rest, '_');
  if (!us || !s->data_dir[0] || size_t(us - rest) > kMaxComponent) return false;
  char part[kMaxComponent + 1], host[kHostPath];
  memcpy(part, rest, size_t(us - rest));
  part[us - rest] = 0;
  bool is_dir = false;
  return ci_find(s->data_dir, part, host, sizeof host) && exists(host, &is_dir) && is_dir;
}

static bool next_save(VxSearch* s, VxFindData* out) {
  size_t np = strlen(s->prefix);
  int is_dir;
  uint64_t size;
  while (const char* name = host_dir_next(s->dir, &is_dir, &size)) {
    if (is_dir || !strcmp(name, ".") || !strcmp(name, "..")) continue;
    if (strncmp(name, s->prefix, np) != 0) continue;
    const char* rest = name + np;
    if (deeper(s, rest) || !wild(s->pattern, rest)) continue;
    if (set_name(out, 0x20, size, rest)) return true;
  }
  return false;
}

static bool next_disc(VxSearch* s, VxFindData* out) {
  int is_dir;
  uint64_t size;
  while (const char* name = host_dir_next(s->dir, &is_dir, &size)) {
    if (!strcmp(name, ".") || !strcmp(name, "..") || !wild(s->pattern, name)) continue;
    if (!is_dir) {
      // Builds the flat name this file would have once saved, so that a disc file with a saved
      // copy is not listed twice. Folders are never saved and skip the test.
      char flat[VX_DOS_PATH], host[kHostPath];
      snprintf(flat, sizeof flat, "%s%s", s->prefix, name);
      flatten(flat, flat, sizeof flat);
      if (!fits(snprintf(host, sizeof host, "%s/%s", save_dir(), flat), int(sizeof host)) || exists(host))
        continue;  // reported from the save folder
    }
    if (set_name(out, is_dir ? 0x10 : 0x20, size, name)) return true;
  }
  return false;
}

static bool search_next(VxSearch* s, VxFindData* out) {
  if (s->phase == 0) {
    if (s->dir && next_save(s, out)) return true;
    host_dir_close(s->dir);
    s->dir = s->data_dir[0] ? host_dir_open(s->data_dir) : nullptr;
    s->phase = 1;
  }
  return s->dir && next_disc(s, out);
}

// Splits the canonical pattern at its last backslash: "cars\*.pod" gives the pattern "*.pod", rel
// "cars\" and prefix "cars_", while "*.pod" gives an empty rel and prefix. The handle is the
// VxSearch pointer and has to reach vx_findclose; on -1 nothing is left to close.
intptr_t vx_findfirst(const char* pattern, VxFindData* out) {
  char c[VX_DOS_PATH];
  if (!out || !canon(pattern, c)) return -1;
  char* slash = strrchr(c, '\\');
  if (!slash) return -1;
  *slash = 0;
  const char* name = slash + 1;
  char dir[VX_DOS_PATH + 1];
  snprintf(dir, sizeof dir, "%s\\", c);  // "C:" becomes "C:\", the root
  const char* r = below_root(dir);
  if (!r) return -1;
  const char* rel = r[0] == '\\' ? r + 1 : r;

  auto* s = static_cast<VxSearch*>(calloc(1, sizeof(VxSearch)));
  if (!s) return -1;
  if (strlen(name) >= sizeof s->pattern) {
    free(s);
    return -1;
  }
  strcpy(s->pattern, name);
  flatten(rel, s->prefix, sizeof s->prefix);  // rel ends in "\" unless empty
  bool resolved = !*rel ? fits(snprintf(s->data_dir, sizeof s->data_dir, "%s", cd_dir()), kHostPath)
                        : ci_find(cd_dir(), rel, s->data_dir, sizeof s->data_dir);
  // A folder missing from the disc is no failure, as the save folder may still hold files under
  // its prefix.
  if (!resolved) s->data_dir[0] = 0;
  else log_line(s->data_dir, "/", s->pattern);
  s->dir = host_dir_open(save_dir());
  if (!search_next(s, out)) {
    host_dir_close(s->dir);
    free(s);
    return -1;
  }
  return intptr_t(s);
}

// Reaching the end does not free the handle; the caller still has to pass it to vx_findclose.
int32_t vx_findnext(intptr_t handle, VxFindData* out) {
  if (handle == -1 || !handle || !out) return -1;
  return search_next(reinterpret_cast<VxSearch*>(handle), out) ? 0 : -1;
}

int32_t vx_findclose(intptr_t handle) {
  if (handle == -1 || !handle) return 0;
  auto* s = reinterpret_cast<VxSearch*>(handle);
  host_dir_close(s->dir);
  free(s);
  return 0;
}

VX_NS_END
