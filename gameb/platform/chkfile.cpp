// Checked file I/O, the error log and the fatal messages.
#include "gameb/platform/chkfile.h"

#include "gameb/platform/files_lifted.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/timing.h"
#include "gameb/platform/window.h"
#include "gameb/race/race.h"
#include "gameb/render/render.h"
#include "gameb/scene/scene.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

// Wraps C streams, allocation and error reporting so that most callers need not test for failure.
// Messages go through VxLogFatalPrintf, which formats, writes to the debug output and leaves by
// VxFatalExit, while VxLogPrint draws its text on screen and stays in a loop. The read functions
// build on each other: VxFileReadInto opens, sizes, reads and closes through the checked calls,
// and VxChkFRead adds a fatal end of file to VxFChkFRead.
VX_NS_BEGIN

void (*g_vxFatalExit)(int status) = exit;

void VxFatalExit(int status) {
  g_vxFatalExit(status);
  abort();  // an exit routine must not return
}

enum { kMsg = 1024 };

// Formats into a zero-filled buffer of kMsg bytes (cut to fit).
static void vformat(char* msg, const char* format, va_list ap) {
  memset(msg, 0, kMsg);
  vsnprintf(msg, kMsg, format, ap);
}

void VxLogFatalPrintf(const char* format, ...) {
  char msg[kMsg];
  va_list ap;
  va_start(ap, format);
  vformat(msg, format, ap);
  va_end(ap);
  vx_os_debug(msg);
  VxFatalExit(1);
}

static void trace(const char* format, const char* name) {
  if (!VxChkVerbose) return;
  char msg[kMsg];
  memset(msg, 0, sizeof msg);
  snprintf(msg, sizeof msg, format, name);
  vx_os_debug(msg);
}

static const char kOom[] = "CHK_AllocateMemory(): Out of memory: couldn't allocate %s\n";

// The error log holds the one message of the failed open, written as data.
static void write_error_log(const char* msg) {
  // Failing to create the log is ignored: the caller is already on its way to a fatal exit and
  // still has the debug output.
  VxNewFile nf;
  FILE* log = vx_fopen_new("c:\\VarnError.txt", "w", &nf);
  if (!log) return;
  bool ok = fputs(msg, log) >= 0;
  vx_fclose_new(log, &nf, ok);
}

VxChkFile* VxChkFReadOpen(const char* path) {
  auto* f = static_cast<VxChkFile*>(calloc(1, sizeof(VxChkFile)));
  if (!f) VxLogFatalPrintf(kOom, "CHK_FReadOpen():pfil");
  // A null path becomes an empty name, so the messages that print the name have a string to work
  // with.
  f->name = strdup(path ? path : "");
  if (!f->name) VxLogFatalPrintf(kOom, "CHK_FReadOpen():szName");
  trace("CHK_FReadOpen(%s)\n", f->name);
  f->stream = vx_fopen(path, "rb");
  if (!f->stream) {
    char msg[kMsg];
    memset(msg, 0, sizeof msg);
    snprintf(msg, sizeof msg, "CHK_FReadOpen(): error opening file %s.\n", f->name);
    write_error_log(msg);
    vx_os_debug(msg);
    // Both blocks are freed before the exit call because an installed exit routine may leave by
    // longjmp and never come back here. The message already holds its own copy of the name.
    free(f->name);
    free(f);
    VxFatalExit(1);
  }
  return f;
}

int32_t VxFChkFRead(void* buffer, uint32_t size, uint32_t count, VxChkFile* file) {
  uint32_t want = size * count;  // 32 bits, as the release counts
  if (want == 0) return 1;
  // With size 4 and count 3, want is 12. Reading 3 bytes gives no whole element and returns 0 as
  // end of file; reading 10 gives 2 elements, 8 bytes, which differs from 12 and is fatal.
  size_t got = fread(buffer, 1, want, file->stream) / size;  // whole elements
  if (got == 0) return 0;
  if (got * size == want) return 1;
  VxLogFatalPrintf("FCHK_FRead(): trying to read %d bytes, but got only %d bytes.\n", int(want), int(uint32_t(got) * size));
}

void* VxChkFRead(void* buffer, uint32_t size, uint32_t count, VxChkFile* file) {
  // Here end of file is an error too, so a return means that the full request was met.
  if (!VxFChkFRead(buffer, size, count, file))
    VxLogFatalPrintf("CHK_FRead(): trying to read %u bytes, but got EOF.\n", size * count);
  return buffer;
}

int32_t VxChkFClose(VxChkFile* file) {
  trace("CHK_FClose(%s)\n", file->name);
  if (fclose(file->stream) != 0) VxLogFatalPrintf("CHK_FClose(): error closing file %s.\n", file->name);
  free(file->name);
  free(file);
  return 0;
}

int32_t VxChkFileExists(const char* path) {
  trace("CHK_FileExists(%s)\n", path);
  FILE* f = vx_fopen(path, "rb");
  if (!f) return 0;
  fclose(f);
  return 1;
}

int64_t VxChkFileSize(VxChkFile* file) {
  off_t at = ftello(file->stream);
  fseeko(file->stream, 0, SEEK_END);
  off_t size = ftello(file->stream);
  // The old position is put back, so asking for the size in the middle of reading does not move
  // the next read.
  fseeko(file->stream, at, SEEK_SET);
  return int64_t(size);
}

void* VxChkAlloc(size_t size, const char* label) {
  // Null is the answer to a zero size, not a sign of failure; running out of memory does not
  // return.
  if (size == 0) return nullptr;
  void* p = malloc(size);
  if (!p) VxLogFatalPrintf(kOom, label);
  return p;
}

void* VxChkRealloc(void* block, size_t size, const char* label) {
  // Handled here because what realloc does with size 0 differs between C libraries; the old block
  // is gone afterwards.
  if (size == 0) {
    free(block);
    return nullptr;
  }
  void* p = realloc(block, size);
  if (!p) VxLogFatalPrintf("CHK_ReAllocateMemory(): Out of memory: couldn't reallocate %s\n", label);
  return p;
}

void VxFileReadInto(void* dest, size_t capacity, const char* path, int32_t count) {
  trace("CHK_FileExists(%s)\n", path);
  FILE* probe = vx_fopen(path, "rb");
  // The probe comes before the checked open so that a missing file gets the on-screen message.
  // VxLogPrint does not return, so the open below is reached only after a successful probe.
  if (!probe) {
    static char missing[520];
    memset(missing, 0, sizeof missing);
    snprintf(missing, sizeof missing, vx_lifted_format(s_File__s_missing_100aa318, "File %s missing", "s"), path);
    VxLogPrint(missing);
  } else {
    fclose(probe);
  }
  VxChkFile* f = VxChkFReadOpen(path);
  int64_t want = count < 0 ? VxChkFileSize(f) : count;
  // Checked before the read so that dest cannot be overrun. The test for a negative value also
  // catches a size query that failed with -1.
  if (want < 0 || uint64_t(want) > capacity)
    VxLogFatalPrintf("CHK_FileReadInto(): %s holds %lld bytes, more than the %zu bytes of room.\n", path,
              (long long)want, capacity);
  if (!VxFChkFRead(dest, 1, uint32_t(want), f))
    VxLogFatalPrintf("CHK_FRead(): trying to read %u bytes, but got EOF.\n", uint32_t(want));
  VxChkFClose(f);
}

// ---- plain streams ---------------------------------------------------------------

FILE* VxFileOpenChecked(const char* path) {
  FILE* f = vx_fopen(path, "rb");
  if (!f) VxLogFatalPrintf("Error opening %s: %s", path, strerror(errno));
  return f;
}

FILE* VxFileCreateChecked(const char* path, VxNewFile* nf) {
  FILE* f = vx_fopen_new(path, "wb", nf);
  if (!f) VxLogFatalPrintf("Error opening %s: %s", path, strerror(errno));
  return f;
}

uint32_t VxFileReadChecked(FILE* f, void* buffer, uint32_t length) {
  // Any short read is fatal, end of file included, unlike VxFChkFRead, which reports an empty read
  // with 0.
  if (fread(buffer, 1, length, f) != length) VxLogFatalPrintf("File read failure");
  return length;
}

uint32_t VxFileWriteChecked(FILE* f, const void* data, uint32_t length) {
  if (fwrite(data, 1, length, f) != length) VxLogFatalPrintf("File write failure");
  return length;
}

// ---- the on-screen fatal message --------------------------------------------------

const char* g_VxLogArg;

void VxLogSet(const char* text) {
  // Only the pointer is kept for VxLogEmit, so the text has to outlive this call.
  g_VxLogArg = text;
  VxLogPrint(text);
}

void VxLogEmit(void) { VxLogPrint(g_VxLogArg); }

void VxLogPrint(const char* text) {
  static VxGbiCmd list[32768 / sizeof(VxGbiCmd)];
  memset(list, 0, sizeof list);
  // The drawing calls below append through g_VxGfxPtr, so it has to point at the cleared list
  // before the first of them.
  g_VxGfxPtr = list;
  VxClearFlag_AB504();
  VxTextFlag358Clear();
  VxSet_10019270();
  VxSetGlobal_ABB30(20);
  VxTextDraw(text, VxGbiRectG_A7514 / 2, 220);
  *g_VxGfxPtr++ = VxGbiCmd{0xB8000000u, 0};
  if (DAT_10b73530) DAT_10b73530(list);
  // This loop has no exit of its own. It polls Escape about once a millisecond, where bit 0x8000
  // means the key is down, and calls the shutdown routine; if that returns, it waits again.
  for (;;) {
    while (!(vx_os_key(27) & 0x8000)) vx_os_sleep(1);
    VxExt_10038F30(1);
  }
}

VX_NS_END
