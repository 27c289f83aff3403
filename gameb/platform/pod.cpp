// POD archive reading and writing, and the Adler-32 checksum.
#include "gameb/platform/pod.h"

#include "gameb/platform/chkfile.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/runtime.h"

#include <sys/types.h>
#include <cstdlib>
#include <cstring>

// Reads POD archives through a table of function pointers and writes them through file-wide state.
// Opening loads the header and directory and checks them against the file size; a load by name
// then turns the path into a 64-byte key, scans the directory for it and passes the index on to
// the read routines. The writer appends blobs while it collects entries in memory, and puts down
// the directory and header only at close. A reader needs its path set before opening; a writer
// needs open, adds and close in that order.
VX_NS_BEGIN

VxPodArcObj g_vxModelMgr;

enum { kPodMaxEntries = 4096 };
static FILE* g_VxPodFile;
static VxPodEntry g_VxPodDir[kPodMaxEntries];
static uint32_t g_VxPodCount;
static VxNewFile s_podNew;

static const char* not_found() { return vx_lifted_format(s_VxPodNotFound, "%s not found in the archive", "s"); }
static const char* bad_index() { return vx_lifted_format(s_VxPodBadIndex, "archive member %d out of range", "d"); }
static const char* not_pod() {
  return vx_lifted_format(s__s_is_not_a_valid_POD_file_1007b5a0, "%s is not a valid POD file", "s");
}

// The text after the last backslash; a backslash in the final position does not count.
static const char* base_of(const char* name, size_t* len) {
  if (!name) name = "";
  size_t n = strlen(name);
  const char* base = name;
  // "ART\TREE.TEX" gives "TREE.TEX" with length 8, while "ART\" is kept whole with length 4.
  // Writing i + 1 < n rather than i < n - 1 keeps an empty name from wrapping the unsigned bound.
  for (size_t i = 0; i + 1 < n; ++i)
    if (name[i] == '\\') base = name + i + 1;
  *len = n - size_t(base - name);
  return base;
}

static void upper_key(char key[64]) {
  for (int i = 0; i < 64; ++i)
    if (key[i] >= 'a' && key[i] <= 'z') key[i] = char(key[i] - 32);
}

size_t VxPathBasename(const char* path, char* dest, size_t cap) {
  size_t len;
  const char* base = base_of(path, &len);
  // With cap 0 dest is not touched. With cap 4, "TREE.TEX" is stored as "TRE" plus a terminator
  // and 8 is returned.
  if (cap) {
    size_t n = len < cap - 1 ? len : cap - 1;
    memcpy(dest, base, n);
    dest[n] = 0;
  }
  return len;
}

// ---- reading ---------------------------------------------------------------------

void VxPodArcObj::MakeKey(VxPodArcObj*, const char* name, char key[64]) {
  size_t len;
  const char* base = base_of(name, &len);
  if (len > 64) VxLogFatalPrintf("CleanupName: Name is greater than 64 bytes. Memory Corrupted!");
  // The zero fill matters because keys are compared over all 64 bytes, not as strings.
  memset(key, 0, 64);
  memcpy(key, base, len);
  upper_key(key);
}

int32_t VxKeyCacheFind(VxPodArcObj* self, const char* name) {
  char key[64];
  self->vtbl->MakeKey(self, name, key);
  // Before opening and after a reset dir is null, so the result is -1. If two members share a key,
  // the one earlier in the directory wins.
  for (uint32_t i = 0; self->dir && i < self->header.count; ++i)
    if (memcmp(self->dir[i].key, key, 64) == 0) return int(i);
  return -1;
}

int32_t VxPodArcObj::Lookup(VxPodArcObj* self, const char* name) {
  int n = self->vtbl->KeyCacheFind(self, name);
  // A missing name is fatal here; to test whether a member exists, call KeyCacheFind, which
  // returns -1.
  if (n == -1) VxLogFatalPrintf(not_found(), name);
  return n;
}

uint32_t VxPodArcObj::Size(VxPodArcObj* self, uint32_t number) {
  if (number >= self->header.count) VxLogFatalPrintf(bad_index(), int(number));
  return self->dir[number].size;
}

uint32_t VxPodArcObj::Read(VxPodArcObj* self, uint32_t number, void* buffer, size_t capacity) {
  if (number >= self->header.count) VxLogFatalPrintf(bad_index(), int(number));
  const VxPodEntry& e = self->dir[number];
  if (e.size > capacity)
    VxLogFatalPrintf("%s: member %u (%u bytes) does not fit in %zu bytes", self->path, number, e.size, capacity);
  // All reads share one stream position, so each must seek to its member first.
  if (fseeko(self->stream, off_t(e.offset), SEEK_SET) != 0) VxLogFatalPrintf("File read failure");
  return VxFileReadChecked(self->stream, buffer, e.size);
}

void* VxPodArcObj::ReadInto(VxPodArcObj* self, int32_t number, void* buffer, size_t capacity) {
  // A negative number passes this signed test but is caught by the unsigned one in Read: -1
  // becomes 4294967295, which no count can exceed.
  if (int64_t(number) >= int64_t(self->header.count)) VxLogFatalPrintf(bad_index(), number);
  self->vtbl->Read(self, uint32_t(number), buffer, capacity);
  return buffer;
}

void* VxPodArcObj::LoadInto(VxPodArcObj* self, const char* name, void* buffer, size_t capacity) {
  return self->vtbl->ReadInto(self, self->vtbl->Lookup(self, name), buffer, capacity);
}

void* VxPodArcObj::ReadNew(VxPodArcObj* self, int32_t number) {
  if (int64_t(number) >= int64_t(self->header.count)) VxLogFatalPrintf(bad_index(), number);
  uint32_t size = self->vtbl->Size(self, uint32_t(number));
  // An empty member still asks for one byte. The block passes to the caller, who must release it.
  void* block = VxChkAlloc(size > 1 ? size : 1, "VxPodArcObj::ReadNew");
  self->vtbl->Read(self, uint32_t(number), block, size > 1 ? size : 1);
  return block;
}

void* VxPodArcObj::LoadNew(VxPodArcObj* self, const char* name) {
  return self->vtbl->ReadNew(self, self->vtbl->Lookup(self, name));
}

static int64_t stream_size(FILE* f) {
  // Leaves the stream at its end, so the caller must seek before reading.
  if (fseeko(f, 0, SEEK_END) != 0) return -1;
  return int64_t(ftello(f));
}

int32_t VxPodOpen(VxPodArcObj* self) {
  self->stream = VxFileOpenChecked(self->path);
  int64_t file_size = stream_size(self->stream);
  if (file_size < 0 || fseeko(self->stream, 0, SEEK_SET) != 0) VxLogFatalPrintf("File read failure");
  VxFileReadChecked(self->stream, &self->header, sizeof self->header);
  // Only the three letters are compared; the fourth magic byte may hold anything.
  if (memcmp(self->header.magic, "POD", 3) != 0) VxLogFatalPrintf(not_pod(), self->path);
  // The directory and every member must lie inside the file.
  int64_t dir_at = int32_t(self->header.dir_offset);
  // 64-bit arithmetic keeps a huge count from wrapping: 60,000,000 entries need 4,560,000,000
  // bytes, more than 32 bits hold.
  int64_t dir_bytes = int64_t(self->header.count) * int64_t(sizeof(VxPodEntry));
  if (dir_at < 0 || dir_at + dir_bytes > file_size) VxLogFatalPrintf(not_pod(), self->path);
  self->dir_size = uint32_t(dir_bytes);
  self->dir = static_cast<VxPodEntry*>(VxChkAlloc(size_t(dir_bytes), "VxPodOpen: directory"));
  if (fseeko(self->stream, off_t(dir_at), SEEK_SET) != 0) VxLogFatalPrintf("File read failure");
  VxFileReadChecked(self->stream, self->dir, self->dir_size);
  // Checking every member once here lets Read seek by offset without testing it against the file
  // size.
  for (uint32_t i = 0; i < self->header.count; ++i)
    if (int64_t(self->dir[i].offset) + int64_t(self->dir[i].size) > file_size) VxLogFatalPrintf(not_pod(), self->path);
  return 1;
}

void VxKeyCacheReset(VxPodArcObj* self) {
  // Opening does not release an earlier stream or directory, so call this before reopening. The
  // path is cleared too and must be set again; only the table pointer survives.
  if (self->stream) fclose(self->stream);
  free(self->dir);
  const VxPodArcVtbl* vtbl = self->vtbl;
  memset(self, 0, sizeof *self);
  self->vtbl = vtbl;
}

// ---- writing ---------------------------------------------------------------------

int32_t VxPodWriteOpen(VxPodArcObj*, const char* path) {
  g_VxPodFile = VxFileCreateChecked(path, &s_podNew);
  // Leaves 16 bytes for the header, whose count and directory offset are not known until close.
  if (fseeko(g_VxPodFile, 16, SEEK_SET) != 0) VxLogFatalPrintf("File write failure");
  memset(g_VxPodDir, 0, sizeof g_VxPodDir);
  g_VxPodCount = 0;
  return 0;
}

// The current output position as an archive offset.
static uint32_t out_pos(uint64_t more) {
  off_t at = ftello(g_VxPodFile);
  // Tests the end of the coming write, not just its start, because offsets are stored in 32 bits.
  if (at < 0 || uint64_t(at) + more > 0xFFFFFFFFu) VxLogFatalPrintf("Add: the archive is larger than 4 GB.");
  return uint32_t(at);
}

uint32_t VxPodWriteAdd(VxPodArcObj*, const char* name, const void* data, uint32_t length, uint8_t a, uint8_t b) {
  if (g_VxPodCount >= kPodMaxEntries) VxLogFatalPrintf("Add: too many entries for a pod file.");
  size_t len;
  const char* base = base_of(name, &len);
  if (len > 64) VxLogFatalPrintf("Add: Name is too long to be a pod name.");
  VxPodEntry& e = g_VxPodDir[g_VxPodCount++];
  e.offset = 0;
  // Copies only len bytes; the rest of the key is zero because VxPodWriteOpen cleared the table.
  memcpy(e.key, base, len);
  upper_key(e.key);
  e.offset = out_pos(length);
  e.size = length;
  e.a = a;
  e.b = b;
  return VxFileWriteChecked(g_VxPodFile, data, length);
}

int32_t VxPodWriteClose(VxPodArcObj*) {
  uint32_t dir_bytes = g_VxPodCount * uint32_t(sizeof(VxPodEntry));
  // The position must be taken before the directory is written, as it becomes dir_offset. One
  // 100-byte member puts the directory at 16 + 100 = 116 and ends the file at 192.
  VxPodHeader h{{'P', 'O', 'D', 0}, 500, g_VxPodCount, out_pos(dir_bytes)};
  VxFileWriteChecked(g_VxPodFile, g_VxPodDir, dir_bytes);
  if (fseeko(g_VxPodFile, 0, SEEK_SET) != 0) VxLogFatalPrintf("File write failure");
  VxFileWriteChecked(g_VxPodFile, &h, sizeof h);
  int ok = vx_fclose_new(g_VxPodFile, &s_podNew, 1);
  g_VxPodFile = nullptr;
  return ok ? 0 : EOF;
}

// ---- object life -----------------------------------------------------------------

void VxObj87A0DeleteDtor(VxPodArcObj* self, int flag) {
  // Neither this nor VxObj87Dtor closes the stream or frees the directory; VxKeyCacheReset does.
  // Bit 0 of flag also releases the object itself.
  self->vtbl = &g_vxPodArcVtbl;
  if (flag & 1) VxOperatorDelete(self);
}

// Entries are matched by position. KeyCacheFind and Lookup have the same type, so swapping them
// would still compile.
const VxPodArcVtbl g_vxPodArcVtbl = {
    VxObj87A0DeleteDtor,     VxPodArcObj::MakeKey, VxKeyCacheFind,  VxPodArcObj::Lookup,
    VxPodArcObj::Size,       VxPodArcObj::Read,    VxPodArcObj::LoadInto,
    VxPodArcObj::ReadInto,   VxPodArcObj::LoadNew, VxPodArcObj::ReadNew,
    VxPodOpen,               VxPodWriteOpen,       VxPodWriteAdd,   VxPodWriteClose,
    VxKeyCacheReset,
};

VxPodArcObj* VxObj87Ctor(VxPodArcObj* self) {
  // Overwrites the stream and directory pointers without releasing them, so use it only on an
  // object that holds neither.
  memset(self, 0, sizeof *self);
  self->vtbl = &g_vxPodArcVtbl;
  return self;
}

void VxObj87Dtor(VxPodArcObj* self) { self->vtbl = &g_vxPodArcVtbl; }

void VxPodSetName(VxPodArcObj* self, const char* path) {
  // A null path keeps the present one; a path over 1,023 characters is cut.
  if (path) snprintf(self->path, sizeof self->path, "%s", path);
}

void* VxPodIdentity(void* p) { return p; }

void VxPodNop(void) {}

// ---- Adler-32 --------------------------------------------------------------------

uint32_t VxAdler32(uint32_t adler, const void* data, uint32_t length) {
  // Null data yields the starting checksum 1, whatever adler was passed.
  if (!data) return 1;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  while (length) {
    // 5552 bytes is the longest run for which reduced sums cannot overflow 32 bits, so the modulo
    // can wait until its end. From adler 1, the single byte 97 makes both sums 98, giving
    // 0x00620062.
    uint32_t run = length < 5552 ? length : 5552;
    length -= run;
    for (; run >= 16; run -= 16, p += 16)
      for (int i = 0; i < 16; ++i) s2 += (s1 += p[i]);
    for (; run; --run) s2 += (s1 += *p++);
    s1 %= 65521;
    s2 %= 65521;
  }
  return s2 << 16 | s1;
}

VX_NS_END
