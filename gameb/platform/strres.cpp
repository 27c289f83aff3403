// String-table resources of a portable-executable resource file.
#include "gameb/platform/strres.h"

#include "app/lu_option.h"
#include "gameb/platform/chkfile.h"
#include "gameb/platform/dospath.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Reads string resources straight from a 32-bit portable-executable image held in memory. A view
// owns the file bytes and the place of the resource section; a lookup walks the directory levels
// down to a block of strings and copies one out as 8-bit text. The loader copies every string of
// the game's library into one block and closes the view, so VxStrGet only indexes a table, after
// asking the app for an override.
VX_NS_BEGIN

// Every read past the end of the file gives 0.
static uint32_t rd16(const VxPeView* v, uint64_t at) {
  return at + 2 <= v->size ? uint32_t(v->data[at] | v->data[at + 1] << 8) : 0;
}
static uint32_t rd32(const VxPeView* v, uint64_t at) {
  return at + 4 <= v->size ? rd16(v, at) | rd16(v, at + 2) << 16 : 0;
}

// Takes over data (malloc'd, size bytes) as a view, or frees it.
static VxPeView* pe_adopt(uint8_t* data, uint64_t size) {
  // At least 64 bytes are needed because the header offset is read at byte 60.
  auto* v = data && size >= 64 && data[0] == 'M' && data[1] == 'Z'
                ? static_cast<VxPeView*>(calloc(1, sizeof(VxPeView)))
                : nullptr;
  if (!v) {
    free(data);
    return nullptr;
  }
  v->data = data;
  v->size = size;
  uint64_t h = rd32(v, 60);
  uint32_t sections = rd16(v, h + 6);
  uint64_t opt = rd16(v, h + 20);
  // Offset 136 is the resource directory's address in the 32-bit header layout.
  v->res_rva = rd32(v, h + 136);
  bool found = false;
  for (uint32_t i = 0; i < sections; ++i) {
    uint64_t s = h + 24 + opt + 40 * uint64_t(i);
    uint64_t vsize = rd32(v, s + 8), va = rd32(v, s + 12), raw = rd32(v, s + 16), raw_at = rd32(v, s + 20);
    if (vsize == 0) vsize = raw;
    if (v->res_rva >= va && v->res_rva < va + vsize) {
      // Turns a memory address into a file offset: section address 0x3000 stored at 0x1200 puts
      // 0x3010 at 0x1210.
      v->res_offset = v->res_rva - va + raw_at;
      found = true;
    }
  }
  if (!found) {
    // The view already owns data, so closing it frees both.
    vx_os_strings_close(v);
    return nullptr;
  }
  return v;
}

// Works on a copy, so the caller keeps its own bytes.
VxPeView* plat_pe_from_bytes(const void* data, uint64_t size) {
  if (!data || size < 64) return nullptr;
  uint8_t* copy = static_cast<uint8_t*>(malloc(size_t(size)));
  if (copy) memcpy(copy, data, size_t(size));
  return pe_adopt(copy, size);
}

VxPeView* plat_pe_open(const char* host_path) {
  FILE* f = host_path ? fopen(host_path, "rb") : nullptr;
  if (!f) return nullptr;
  uint8_t* buf = nullptr;
  off_t n = -1;
  if (fseeko(f, 0, SEEK_END) == 0 && (n = ftello(f)) >= 64 && fseeko(f, 0, SEEK_SET) == 0) {
    buf = static_cast<uint8_t*>(malloc(size_t(n)));
    if (buf && fread(buf, 1, size_t(n), f) != size_t(n)) {
      free(buf);
      buf = nullptr;
    }
  }
  fclose(f);
  // After a failed or short read buf is null, and pe_adopt turns that into a null view.
  return pe_adopt(buf, buf ? uint64_t(n) : 0);
}

// The entry of directory dir whose id is id: 1 and its offset word, else 0.
static int dir_entry(const VxPeView* v, uint64_t dir, uint32_t id, uint32_t* off) {
  // Named and numbered entries are counted separately but stored in one run after the 16-byte
  // header.
  uint32_t n = rd16(v, dir + 12) + rd16(v, dir + 14);
  for (uint32_t i = 0; i < n; ++i) {
    uint64_t e = dir + 16 + 8 * uint64_t(i);
    if (e + 8 > v->size) break;  // the rest would read as id 0, which is never looked for
    if (rd32(v, e) == id) {
      *off = rd32(v, e + 4);
      return 1;
    }
  }
  return 0;
}

// Returns the length without the terminator, or 0 when the string is missing or empty. The levels
// are type 6 (strings), block, then language; blocks hold 16 strings, so id 297 is in block 19 at
// index 9.
int32_t plat_pe_string(VxPeView* v, int id, char* buffer, int size) {
  if (!v || id < 0 || size <= 0) return 0;
  uint64_t root = v->res_offset;
  uint32_t off;
  if (!dir_entry(v, root, 6, &off) || !(off & 0x80000000u)) return 0;
  if (!dir_entry(v, root + (off & 0x7FFFFFFF), uint32_t(id) / 16 + 1, &off) || !(off & 0x80000000u)) return 0;
  uint64_t lang = root + (off & 0x7FFFFFFF);
  if (rd16(v, lang + 12) + rd16(v, lang + 14) == 0) return 0;
  // Takes the first language listed, whatever it is. Below, a set top bit would mean another
  // directory instead of data.
  off = rd32(v, lang + 16 + 4);
  if (off & 0x80000000u) return 0;
  uint64_t data = root + off;
  // The data entry holds a memory address, so it is rebased on the resource section: root 0x1200,
  // section 0x3000 and address 0x3450 give 0x1650.
  int64_t pos = int64_t(root) + int64_t(rd32(v, data)) - int64_t(v->res_rva);
  int64_t end = pos + int64_t(rd32(v, data + 4));
  if (pos < 0) return 0;
  if (end > int64_t(v->size)) end = int64_t(v->size);
  for (int i = 0; i < id % 16; ++i) {
    // Strings have no terminator, only a 16-bit length before them: "Hi" takes 2 + 4 bytes, and an
    // unused slot just 2.
    pos += 2 + 2 * int64_t(rd16(v, uint64_t(pos)));
    if (pos >= end) return 0;
  }
  if (pos + 2 > end) return 0;
  int64_t len = rd16(v, uint64_t(pos));
  if (pos + 2 + 2 * len > end) return 0;
  int n = int(len < size - 1 ? len : size - 1);
  for (int k = 0; k < n; ++k) {
    uint32_t unit = rd16(v, uint64_t(pos + 2 + 2 * k));
    // Units up to 0xFF keep their value as one byte; a euro sign (0x20AC) becomes '?'.
    buffer[k] = unit > 0xFF ? '?' : char(unit);
  }
  buffer[n] = 0;
  return n;
}

VxPeView* vx_os_strings_open(const char* dos_path) {
  char host[1024];
  return plat_path(dos_path, host, sizeof host) ? plat_pe_open(host) : nullptr;
}

int32_t vx_os_string(VxPeView* view, int id, char* buffer, int size) {
  return view && size > 0 ? plat_pe_string(view, id, buffer, size) : 0;
}

void vx_os_strings_close(VxPeView* view) {
  if (!view) return;
  free(view->data);
  free(view);
}

// ---- the string table --------------------------------------------------------------

static const char* s_table[VX_STR_COUNT];
// Owns the text that the entries of s_table point into.
static char* s_block;
static uint64_t s_blockSize, s_used;

int32_t VxStrResLoad(void) {
  if (s_block) return 1;  // loaded before: the table stays
  memset(s_table, 0, sizeof s_table);
  static const char kLib[] = "VXString.dll";
  // The file is opened here just for its size, used as the block size: n characters take 2n + 2
  // bytes in the file but n + 1 in the block.
  VxChkFile* f = VxChkFReadOpen(kLib);
  int64_t size = VxChkFileSize(f);
  VxChkFClose(f);
  VxPeView* view = vx_os_strings_open(kLib);
  // s_block is still null here, so a later call tries again.
  if (!view) return 0;
  s_block = static_cast<char*>(VxChkAlloc(size_t(size), "VxStrResLoad: block"));
  s_blockSize = uint64_t(size);
  s_used = 0;
  for (int id = 1; id <= VX_STR_COUNT; ++id) {
    uint64_t room = s_blockSize - s_used;
    int n = vx_os_string(view, id, s_block + s_used, room > 0x7FFFFFFF ? 0x7FFFFFFF : int(room));
    // A missing or empty string leaves its entry null and s_used unchanged, so the next one reuses
    // the space.
    if (n > 0) {
      s_table[id - 1] = s_block + s_used;
      s_used += uint64_t(n) + 1;
    }
  }
  vx_os_strings_close(view);
  return 1;
}

// Pointers obtained from the table are dead after this. Clearing s_block lets VxStrResLoad load
// again.
void VxStrResFree(void) {
  free(s_block);
  s_block = nullptr;
  s_blockSize = s_used = 0;
  memset(s_table, 0, sizeof s_table);
}

// The app's override comes first (the desktop program has none).
const char* VxStrGet(int id) {
  if (const char* text = lu_vx_string(id)) return text;
  // Ids start at 1, so id 1 is entry 0. Out-of-range ids and absent strings both give null.
  return id >= 1 && id <= VX_STR_COUNT ? s_table[id - 1] : nullptr;
}

VX_NS_END
