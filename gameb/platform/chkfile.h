// The checked file layer: a file, allocation or read that the game needs
// either succeeds or the program ends with status 1 after a one-line message
// on the debug output. Paths are DOS paths (vx_fopen).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/dospath.h"
#include "gameb/platform/vx_ns.h"

#include <cstdio>

VX_NS_BEGIN

struct VxChkFile {
  FILE* stream;
  char* name;  // the path as the caller gave it, for messages
};

VxChkFile* VxChkFReadOpen(const char* path);
void* VxChkFRead(void* buffer, uint32_t size, uint32_t count, VxChkFile* file);
int32_t VxFChkFRead(void* buffer, uint32_t size, uint32_t count, VxChkFile* file);  // 0 at end of file
int32_t VxChkFClose(VxChkFile* file);
int32_t VxChkFileExists(const char* path);
int64_t VxChkFileSize(VxChkFile* file);
void* VxChkAlloc(size_t size, const char* label);
void* VxChkRealloc(void* block, size_t size, const char* label);
// Reads the whole file (count < 0) or its first count bytes into dest, which
// has room for capacity bytes; a file or count past that room is fatal.
void VxFileReadInto(void* dest, size_t capacity, const char* path, int32_t count);

// Plain streams, used by the archive.
FILE* VxFileOpenChecked(const char* path);
// Creates the file as a temporary beside it; vx_fclose_new (nf) puts it in place.
FILE* VxFileCreateChecked(const char* path, VxNewFile* nf);
uint32_t VxFileReadChecked(FILE* f, void* buffer, uint32_t length);
uint32_t VxFileWriteChecked(FILE* f, const void* data, uint32_t length);
[[noreturn]] void VxLogFatalPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The on-screen fatal message: drawn centred, then waits for Escape and shuts down.
extern const char* g_VxLogArg;
void VxLogSet(const char* text);
void VxLogEmit(void);
void VxLogPrint(const char* text);

// How fatal errors of the layer end the program: exit by default. A fuzz
// target may install a routine that leaves by longjmp; it must not return.
extern void (*g_vxFatalExit)(int status);
[[noreturn]] void VxFatalExit(int status);

VX_NS_END
