// The script reader and the fixtures a script copies into the save folder.
#include "app/vx_rig.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "app/vx_hooks.h"
#include "host/host.h"

// Parses a script into a growing array of commands, each a name with its arguments and line
// number. A separate early pass reads the whole script just for its "files" commands and copies
// each named fixture tree into the save folder. The tree is flattened on the way, with folder
// names becoming prefixes of the file names.
VX_NS_BEGIN

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Copies the word [p, p + n) into a record of cap bytes, cut to fit.
void put_word(char* out, size_t cap, const char* p, size_t n) {
  if (n >= cap) n = cap - 1;
  memcpy(out, p, n);
  out[n] = 0;
}

}  // namespace

int32_t plat_script_split(const char* line, int32_t number, VxScriptCmd* cmd) {
  memset(cmd, 0, sizeof *cmd);
  cmd->line = number;
  int32_t words = 0;
  const char* p = line;
  // A '#' ends the line even inside a word: "key a#b" gives the name "key" and the argument "a".
  // Words beyond the name and VX_SCRIPT_ARGS arguments are dropped.
  while (*p && *p != '#' && words < 1 + VX_SCRIPT_ARGS) {
    while (is_space(*p)) ++p;
    if (!*p || *p == '#') break;
    const char* w = p;
    while (*p && *p != '#' && !is_space(*p)) ++p;
    if (words == 0)
      put_word(cmd->name, sizeof cmd->name, w, size_t(p - w));
    else
      put_word(cmd->args[words - 1], sizeof cmd->args[0], w, size_t(p - w));
    ++words;
  }
  cmd->nargs = words > 0 ? words - 1 : 0;
  // 0 for a blank or comment line, which the reader then skips.
  return words > 0;
}

// The count restarts but the array and its capacity are kept, so prog must be zeroed before its
// first use.
int32_t plat_script_read(FILE* f, VxScriptProg* prog) {
  prog->count = 0;
  char line[VX_SCRIPT_LINE];
  int32_t number = 0;
  while (fgets(line, sizeof line, f)) {
    // Blank and comment lines count too, so a command's number matches the script file.
    ++number;
    size_t len = strlen(line);
    // A longer line is cut: the rest of it is read and dropped.
    if (len == sizeof line - 1 && line[len - 1] != '\n') {
      int c;
      while ((c = fgetc(f)) != EOF && c != '\n') {
      }
    }
    VxScriptCmd cmd;
    if (!plat_script_split(line, number, &cmd)) continue;
    if (prog->count == prog->cap) {
      int32_t cap = prog->cap ? prog->cap * 2 : 64;
      auto* grown = static_cast<VxScriptCmd*>(realloc(prog->cmd, size_t(cap) * sizeof(VxScriptCmd)));
      // realloc leaves the old array alive on failure, so prog still owns the commands read so far
      // and must still be freed.
      if (!grown) return 0;
      prog->cmd = grown;
      prog->cap = cap;
    }
    prog->cmd[prog->count++] = cmd;
  }
  return 1;
}

void plat_script_prog_free(VxScriptProg* prog) {
  free(prog->cmd);
  *prog = VxScriptProg{};
}

// ---- fixtures ---------------------------------------------------------------------

namespace {

// Copies one file in 64 KiB blocks to a temporary file beside to, which then
// takes to's name; 1 when it did.
int32_t copy_whole(const char* from, const char* to) {
  FILE* in = fopen(from, "rb");
  if (!in) return 0;
  char temp[1100];
  if (snprintf(temp, sizeof temp, "%s.tmp~", to) >= int(sizeof temp)) {
    fclose(in);
    return 0;
  }
  FILE* out = fopen(temp, "wb");
  if (!out) {
    fclose(in);
    return 0;
  }
  // Static to keep 64 KiB off the stack, so two threads must not copy at once.
  static char block[65536];
  bool ok = true;
  size_t n;
  while (ok && (n = fread(block, 1, sizeof block, in)) > 0) ok = fwrite(block, 1, n, out) == n;
  // fread gives 0 both at the end and on an error; only ferror tells a cut copy from a whole one.
  ok = ok && !ferror(in);
  fclose(in);
  ok = fflush(out) == 0 && ok;
  ok = fclose(out) == 0 && ok;
  if (ok && host_rename(temp, to)) return 1;
  // Reached after a failed read, write, close or rename, so no partial temporary file is left
  // behind.
  remove(temp);
  return 0;
}

// Sub-folders deeper than this are left out (a link back up would never end).
constexpr int kDepth = 16;

int32_t copy_tree(const char* from, const char* prefix, const char* to, int depth) {
  host_dir d = host_dir_open(from);
  if (!d) return 0;
  int32_t copied = 0;
  int is_dir = 0;
  uint64_t size = 0;
  while (const char* name = host_dir_next(d, &is_dir, &size)) {
    // Leaves out "." and "..", which would make the walk loop, and names that begin with a dot.
    if (name[0] == '.') continue;
    char src[1024], flat[512], dst[1024];
    if (snprintf(src, sizeof src, "%s/%s", from, name) >= int(sizeof src)) continue;
    // Joins the folders into the name, in lower case: Best.DAT in folder Car becomes car_best.dat.
    // A name too long for its buffer is skipped rather than cut.
    if (snprintf(flat, sizeof flat, "%s%s%s", prefix, prefix[0] ? "_" : "", name) >= int(sizeof flat)) continue;
    for (char* c = flat; *c; ++c) *c = char(tolower(static_cast<unsigned char>(*c)));
    if (is_dir) {
      if (depth < kDepth) copied += copy_tree(src, flat, to, depth + 1);
      continue;
    }
    if (snprintf(dst, sizeof dst, "%s/%s", to, flat) >= int(sizeof dst)) continue;
    if (!copy_whole(src, dst)) continue;
    fprintf(stderr, "script: fixture %s -> %s\n", src, dst);
    ++copied;
  }
  host_dir_close(d);
  // Counts the files that were copied, sub-folders included; a file that fails does not stop the
  // rest.
  return copied;
}

}  // namespace

int32_t plat_fixture_copy(const char* from, const char* to) {
  if (!from || !to) return 0;
  return copy_tree(from, "", to, 0);
}

void plat_script_files(void) {
  const char* path = getenv("VX_SCRIPT");
  if (!path || !*path) return;
  FILE* f = fopen(path, "r");
  if (!f) return;  // the set-up reports it
  VxScriptProg prog{};
  plat_script_read(f, &prog);
  fclose(f);
  const char* save = host_save_dir();
  // With no save folder the loop does nothing, but the program is still freed below.
  for (int32_t i = 0; save && i < prog.count; ++i) {
    const VxScriptCmd& c = prog.cmd[i];
    if (strcmp(c.name, "files") != 0 || c.nargs < 1) continue;
    char dir[1024];
    if (snprintf(dir, sizeof dir, "tools/vexmoor/vxbox_saves/%s/c/vexmoor", c.args[0]) >= int(sizeof dir)) continue;
    plat_fixture_copy(dir, save);
  }
  plat_script_prog_free(&prog);
}

VX_NS_END
