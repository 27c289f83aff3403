// The controller pak: 16 note slots in memory, loaded from and saved whole to
// the pak file; and the rumble pak, which only answers.
#include "gamea/console/hlv_pak.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/lu_progress.h"
#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_savefile.h"
#include "gamea/frontend/vx_saves.h"
#include "host/host.h"

// Keeps a whole controller pak in s_notes and mirrors it to one file. hlv_pak_init chooses the
// path and loads the file; after that the calls work on memory, and create, delete and write send
// the whole pak back out through saved(). In app builds fresh() lets open, free, count, find,
// create and delete pick up a file that changed on disk, by comparing its stamp with s_id. The
// calls that take a slot number, hlv_pak_io and hlv_pak_stat, do not reload, because a reload can
// renumber the slots.
HLV_BEGIN

s32 hlv_pak_inserted;
s32 hlv_rumble_inserted;

namespace {

const char kMagic[8] = {'H', 'L', 'V', 'P', 'A', 'K', '1', '\n'};
// FILE_MAX is 12 + 16 * 32 + 31488 = 32012 bytes, the longest file load_file can accept.
enum : u32 {
  NOTE_HEAD = 32,  // company, game, name, extension, size
  FILE_MAX = 12 + HLV_PAK_NOTES * NOTE_HEAD + HLV_PAK_BYTES,
  SEASON_MIN = 296,  // a player record
  OPTIONS_SIZE = 336,
};

// One slot; used == 0 means empty. In a used slot size equals data.size(), which the bounds check
// in hlv_pak_io relies on. Codes are kept in host byte order.
struct hlv_pak_note {
  s32 used;
  u16 company;
  u32 game;
  u8 name[16];
  u8 ext[4];
  std::vector<u8> data;
  s32 size;
};

hlv_pak_note s_notes[HLV_PAK_NOTES];
char s_path[1024];  // empty: no pak file

// The stamp that tells whether the pak file is still the one last loaded or saved.
struct file_id {
  u64 ino, size;
  s64 mtime;
};
file_id s_id;
bool s_id_ok;

// Any fixed value serves: the front end only compares it between opens.
const u8 kIdentity[32] = {'H', 'a', 'l', 'v', 'a', 'n', 'e', ' ', 'c', 'o', 'n', 't', 'r', 'o', 'l', 'l',
                          'e', 'r', ' ', 'p', 'a', 'k', ' ', '1', 0, 0, 0, 0, 0, 0, 0, 1};

void put_be32(std::vector<u8>& v, u32 x) {
  for (s32 i = 3; i >= 0; i--) v.push_back(u8(x >> (8 * i)));
}

void free_notes() {
  for (hlv_pak_note& n : s_notes) n = hlv_pak_note{};
}

s32 used_bytes() {
  s32 sum = 0;
  for (const hlv_pak_note& n : s_notes)
    if (n.used) sum += n.size;
  return sum;
}

// Leaves *id untouched when the file cannot be examined.
bool examine(const char* path, file_id* id) {
  struct stat st;
  if (stat(path, &st) != 0) return false;
  *id = {u64(st.st_ino), u64(st.st_size), s64(st.st_mtime)};
  return true;
}

// With no path or no file s_id_ok becomes false, so fresh() treats a file that turns up later as
// changed.
void remember_id() { s_id_ok = s_path[0] && examine(s_path, &s_id); }

enum load_result { LOAD_OK, LOAD_MISSING, LOAD_DAMAGED };

// Reads a pak file into slots 0, 1, ...; the notes read before a fault stay.
load_result load_file(const char* path, const char** why) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return LOAD_MISSING;
  // One byte more than the longest valid file, so an overlong file leaves at != n at the end.
  std::vector<u8> buf(FILE_MAX + 1);
  const size_t n = std::fread(buf.data(), 1, buf.size(), f);
  std::fclose(f);
  if (n < 12 || std::memcmp(buf.data(), kMagic, 8) != 0) {
    *why = "no pak magic";
    return LOAD_DAMAGED;
  }
  const u32 count = hlv_be32(&buf[8]);
  size_t at = 12;
  s32 total = 0;
  // at <= n holds on every pass, so the unsigned n - at below cannot wrap.
  for (u32 i = 0; i < count; i++) {
    if (i == HLV_PAK_NOTES) {
      *why = "more than 16 notes";
      return LOAD_DAMAGED;
    }
    if (n - at < NOTE_HEAD) {
      *why = "a note is cut short";
      return LOAD_DAMAGED;
    }
    const u8* h = &buf[at];
    const u32 size = hlv_be32(h + 28);
    // The upper limit also keeps the cast to s32 and the running total from overflowing.
    if (size == 0 || size > HLV_PAK_BYTES) {
      *why = "a note has a bad size";
      return LOAD_DAMAGED;
    }
    if (n - at - NOTE_HEAD < size) {
      *why = "a note is cut short";
      return LOAD_DAMAGED;
    }
    if (total + s32(size) > HLV_PAK_BYTES) {
      *why = "the notes exceed the pak";
      return LOAD_DAMAGED;
    }
    hlv_pak_note& note = s_notes[i];
    note.used = 1;
    // The company takes a full 32-bit word in the file, which makes the head 4 + 4 + 16 + 4 + 4 =
    // 32 bytes.
    note.company = u16(hlv_be32(h));
    note.game = hlv_be32(h + 4);
    std::memcpy(note.name, h + 8, 16);
    std::memcpy(note.ext, h + 24, 4);
    note.size = s32(size);
    note.data.assign(h + NOTE_HEAD, h + NOTE_HEAD + size);
    total += s32(size);
    at += NOTE_HEAD + size;
  }
  if (at != n) {
    *why = "bytes after the last note";
    return LOAD_DAMAGED;
  }
  return LOAD_OK;
}

bool codes(const hlv_pak_note& n, u16 company, u32 game) { return n.used && n.company == company && n.game == game; }

bool same_label(const hlv_pak_note& a, const hlv_pak_note& b) {
  return !std::memcmp(a.name, b.name, 16) && !std::memcmp(a.ext, b.ext, 4);
}

// Notes of the Japanese release become game A's, unless game A already has a
// note of that name and extension.
void relabel() {
  for (hlv_pak_note& n : s_notes) {
    if (!codes(n, HLV_PAK_COMPANY_JP, HLV_PAK_GAME_JP)) continue;
    bool taken = false;
    // Notes converted earlier in this loop count too: of two Japanese notes with the same label,
    // the first is converted and the second keeps its codes. Only memory changes here; the file
    // gets the new codes at the next save.
    for (const hlv_pak_note& m : s_notes) taken |= codes(m, HLV_PAK_COMPANY, HLV_PAK_GAME) && same_label(n, m);
    if (taken) continue;
    n.company = HLV_PAK_COMPANY;
    n.game = HLV_PAK_GAME;
  }
}

// The shared progress takes the seasons of the notes and the options block
// of the EEPROM file, once.
void seed_progress() {
  if (g_hlv.script || lu_progress_seeded()) return;
  for (const hlv_pak_note& n : s_notes) {
    // Both code pairs are accepted because relabel() leaves a Japanese note alone when its label
    // is taken.
    const bool ours = codes(n, HLV_PAK_COMPANY, HLV_PAK_GAME) || codes(n, HLV_PAK_COMPANY_JP, HLV_PAK_GAME_JP);
    if (ours && n.size >= s32(SEASON_MIN) && !std::memcmp(n.name, VxSeasonNoteName, 16))
      lu_progress_seed_hlv(n.data.data());
  }
  char path[1100];
  const char* dir = host_save_dir();
  if (dir && *dir && std::snprintf(path, sizeof path, "%s/eeprom.bin", dir) < int(sizeof path)) {
    u8 block[OPTIONS_SIZE];
    if (FILE* f = std::fopen(path, "rb")) {
      const size_t got = std::fread(block, 1, sizeof block, f);
      std::fclose(f);
      // The block's first word must equal the seed plus the sum of bytes 4 to 335; the data handed
      // on starts after that word.
      u32 check, sum = VxEepromOptionsSeed;
      std::memcpy(&check, block, 4);
      for (u32 i = 4; i < OPTIONS_SIZE; i++) sum += block[i];
      if (got == sizeof block && check == sum) lu_progress_seed_hlv(block + 4);
    }
  }
  // Reached even when neither a note nor an options block was found.
  lu_progress_seed_done();
}

// After a good load, app builds only.
void loaded() {
  if (!hlv_app) return;
  relabel();
  seed_progress();
}

// Loads the pak file; a damaged one is moved aside (and, if that fails, never
// saved over).
void load_path() {
  const char* why = "";
  const load_result r = load_file(s_path, &why);
  // An emptied path turns off both save() and fresh(), so the notes live in memory only. A missing
  // file keeps its path, and the first save creates it.
  if (r == LOAD_DAMAGED && !hlv_set_aside(s_path, why)) s_path[0] = 0;
  if (r == LOAD_OK) loaded();
}

// Writes the pak file; false when it could not be written (reported, the old
// file kept). Without a file there is nothing to write.
bool save() {
  if (!s_path[0]) return true;
  std::vector<u8> out(kMagic, kMagic + 8);
  u32 count = 0;
  for (const hlv_pak_note& n : s_notes) count += n.used ? 1 : 0;
  put_be32(out, count);
  // Empty slots are skipped, so notes in slots 0, 2 and 5 come back as 0, 1 and 2 after a reload.
  for (const hlv_pak_note& n : s_notes) {
    if (!n.used) continue;
    put_be32(out, n.company);
    put_be32(out, n.game);
    out.insert(out.end(), n.name, n.name + 16);
    out.insert(out.end(), n.ext, n.ext + 4);
    put_be32(out, u32(n.size));
    out.insert(out.end(), n.data.begin(), n.data.end());
  }
  if (!hlv_save_whole(s_path, out.data(), out.size())) return false;
  // Without the new stamp fresh() would take our own write for an outside change. After a failed
  // save the old stamp stays, so the unsaved change in memory is not replaced by the old file.
  remember_id();
  return true;
}

s32 saved() { return save() ? HLV_PAK_OK : HLV_PAK_NOT_SAVED; }

// App builds: the file changed on disk since it was last loaded or saved.
void fresh() {
  if (!hlv_app || !s_path[0]) return;
  file_id id;
  // If the file has vanished the notes in memory stay, and the next save writes them again.
  if (!examine(s_path, &id)) return;
  if (s_id_ok && id.ino == s_id.ino && id.size == s_id.size && id.mtime == s_id.mtime) return;
  // load_file fills slots from 0 and clears none, so old notes beyond the new count would survive
  // without this.
  free_notes();
  load_path();
  remember_id();
}

void put_u32(void* rec, u32 off, u32 v) { std::memcpy(static_cast<u8*>(rec) + off, &v, 4); }

void fill_handle(hlv_mq* q, void* handle, s32 port) {
  put_u32(handle, 0, 0);
  put_u32(handle, 4, hlv_addr32(q));
  put_u32(handle, 8, u32(port));
}

// Null for a number out of range or an empty slot; the callers answer HLV_PAK_NO_NOTE.
hlv_pak_note* note_at(s32 note) {
  return note >= 0 && note < HLV_PAK_NOTES && s_notes[note].used ? &s_notes[note] : nullptr;
}

// Returns the lowest matching slot, or -1.
s32 find(u16 company, u32 game, const u8* name, const u8* ext) {
  for (s32 i = 0; i < HLV_PAK_NOTES; i++) {
    const hlv_pak_note& n = s_notes[i];
    if (codes(n, company, game) && !std::memcmp(n.name, name, 16) && !std::memcmp(n.ext, ext, 4)) return i;
  }
  return -1;
}

}  // namespace

void hlv_pak_init() {
  free_notes();
  s_path[0] = 0;
  s_id_ok = false;
  // A script run leaves hlv_pak_inserted as it is and takes its path from the environment; with no
  // usable path the pak works in memory only.
  if (g_hlv.script) {
    const char* file = std::getenv("HLV_PAK_FILE");
    if (file && *file && std::strlen(file) < sizeof s_path) std::strcpy(s_path, file);
  } else {
    hlv_pak_inserted = 0;
    const char* dir = host_save_dir();
    if (!dir || !*dir) return;
    host_mkdir(dir);
    if (std::snprintf(s_path, sizeof s_path, "%s/controller-pak-1.bin", dir) >= int(sizeof s_path)) {
      s_path[0] = 0;
      return;
    }
    hlv_pak_inserted = 1;
    // An interrupted save: its complete temporary file wins.
    char tmp[1100];
    std::snprintf(tmp, sizeof tmp, "%s.tmp", s_path);
    const char* why;
    // The temporary file must load completely before it replaces the pak file, since a save cut
    // short can leave a partial one.
    if (load_file(tmp, &why) == LOAD_OK && host_rename(tmp, s_path)) {
      loaded();
      remember_id();
      return;
    }
    // The attempt above may have filled some slots before it failed.
    free_notes();
  }
  if (!s_path[0]) return;
  load_path();
  remember_id();
}

s32 hlv_pak_present(hlv_mq*, u8* bits) {
  *bits = hlv_pak_inserted || hlv_rumble_inserted ? 1 : 0;
  return 0;
}

s32 hlv_pak_open(hlv_mq* q, void* handle, s32 port) {
  fresh();
  // With both paks inserted, the controller pak answers.
  if (!hlv_pak_inserted) return hlv_rumble_inserted ? HLV_PAK_RUMBLE : HLV_PAK_NONE;
  fill_handle(q, handle, port);
  std::memcpy(static_cast<u8*>(handle) + 12, kIdentity, sizeof kIdentity);
  return HLV_PAK_OK;
}

s32 hlv_pak_open_new(hlv_mq* q, void* handle, s32 port) { return hlv_pak_open(q, handle, port); }

s32 hlv_pak_repair(void*) { return hlv_pak_inserted ? HLV_PAK_OK : HLV_PAK_NONE; }
s32 hlv_pak_check(void*) { return hlv_pak_inserted ? HLV_PAK_OK : HLV_PAK_NONE; }

s32 hlv_pak_free(void*, s32* bytes) {
  if (!hlv_pak_inserted) return HLV_PAK_NONE;
  fresh();
  *bytes = HLV_PAK_BYTES - used_bytes();
  return HLV_PAK_OK;
}

s32 hlv_pak_count(void*, s32* max, s32* used) {
  if (!hlv_pak_inserted) return HLV_PAK_NONE;
  fresh();
  *max = HLV_PAK_NOTES;
  *used = 0;
  for (const hlv_pak_note& n : s_notes) *used += n.used ? 1 : 0;
  return HLV_PAK_OK;
}

s32 hlv_pak_find(void*, u16 company, u32 game, const u8* name, const u8* ext, s32* note) {
  if (!hlv_pak_inserted) return HLV_PAK_NONE;
  fresh();
  const s32 i = find(company, game, name, ext);
  if (i < 0) return HLV_PAK_NO_NOTE;
  *note = i;
  return HLV_PAK_OK;
}

s32 hlv_pak_create(void*, u16 company, u32 game, const u8* name, const u8* ext, s32 size, s32* note) {
  if (!hlv_pak_inserted) return HLV_PAK_NONE;
  fresh();
  if (size <= 0 || size > HLV_PAK_BYTES) return size <= 0 ? HLV_PAK_NO_NOTE : HLV_PAK_FULL;
  // Notes take whole 256-byte pages: a size of 300 becomes 512. The limit itself is 123 pages, so
  // rounding never passes it.
  const s32 pages = (size + 255) & ~255;
  s32 slot = -1;
  // Counting down leaves the lowest free slot in slot.
  for (s32 i = HLV_PAK_NOTES - 1; i >= 0; i--)
    if (!s_notes[i].used) slot = i;
  if (slot < 0 || pages + used_bytes() > HLV_PAK_BYTES) return HLV_PAK_FULL;
  hlv_pak_note& n = s_notes[slot];
  n.used = 1;
  n.company = company;
  n.game = game;
  std::memcpy(n.name, name, 16);
  std::memcpy(n.ext, ext, 4);
  n.size = pages;
  n.data.assign(size_t(pages), 0);
  *note = slot;
  // The slot number is already stored, so the note exists in memory even when the save fails.
  return saved();
}

s32 hlv_pak_delete(void*, u16 company, u32 game, const u8* name, const u8* ext) {
  if (!hlv_pak_inserted) return HLV_PAK_NONE;
  fresh();
  const s32 i = find(company, game, name, ext);
  if (i < 0) return HLV_PAK_NO_NOTE;
  // The other notes keep their slot numbers until the file is reloaded.
  s_notes[i] = hlv_pak_note{};
  return saved();
}

s32 hlv_pak_io(void*, s32 note, s32 dir, s32 off, s32 len, u8* buf) {
  if (!hlv_pak_inserted) return HLV_PAK_NONE;
  hlv_pak_note* n = note_at(note);
  // The sum is made in 64 bits so that a large off plus len cannot wrap past the check.
  if (!n || off < 0 || len < 0 || s64(off) + len > n->size) return HLV_PAK_NO_NOTE;
  // An empty transfer succeeds without rewriting the file, even as a write.
  if (!len) return HLV_PAK_OK;
  if (dir == 1) {
    std::memcpy(n->data.data() + off, buf, size_t(len));
    return saved();
  }
  std::memcpy(buf, n->data.data() + off, size_t(len));
  return HLV_PAK_OK;
}

s32 hlv_pak_stat(void*, s32 note, void* state) {
  if (!hlv_pak_inserted) return HLV_PAK_NONE;
  const hlv_pak_note* n = note_at(note);
  if (!n) return HLV_PAK_NO_NOTE;
  u8* s = static_cast<u8*>(state);
  put_u32(s, 0, u32(n->size));
  put_u32(s, 4, n->game);
  // The company takes only two bytes, so the extension follows at 10 and the name fills 14 to 29;
  // the last two bytes of the state are left as they were.
  std::memcpy(s + 8, &n->company, 2);
  std::memcpy(s + 10, n->ext, 4);
  std::memcpy(s + 14, n->name, 16);
  return HLV_PAK_OK;
}

// Does not look at hlv_pak_inserted, so it succeeds on port 0 even when hlv_pak_open reports the
// controller pak.
s32 hlv_rumble_open(hlv_mq* q, void* handle, s32 port) {
  if (port != 0 || !hlv_rumble_inserted) return HLV_PAK_NONE;
  fill_handle(q, handle, 0);
  static_cast<u8*>(handle)[0x65] = 0xFF;
  return HLV_PAK_OK;
}

s32 hlv_rumble_on(void*) { return 0; }
s32 hlv_rumble_off(void*) { return 0; }

HLV_END
