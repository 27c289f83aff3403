// The release run-time library's routines that game B calls by name, with the
// release's results: case-insensitive compare, upper-casing, number to text,
// the random generator, the sort, exit routines, allocation and the line
// reader for checked files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxChkFile;

int32_t vx_stricmp(const char* a, const char* b);
char* vx_strupr(char* text);
// Radix 10 writes a sign for negative values; every other radix converts the
// value as an unsigned 32-bit number. The buffer needs 33 bytes for radix 2.
char* vx_itoa(int value, char* buffer, int radix);

void vx_srand(uint32_t seed);
int32_t vx_rand(void);  // 0 .. 32767

// The release's quicksort: selection below 9 elements, middle pivot, the
// larger part stacked; equal keys end up where the release put them.
void vx_qsort(void* base, size_t count, size_t width, int (*compare)(const void*, const void*));

typedef int (*VxOnExitFn)(void);
// Registers a routine for process exit (run last to first); null when 64 are registered.
VxOnExitFn vx_onexit(VxOnExitFn fn);
VxOnExitFn vx_dllonexit(VxOnExitFn fn);

void* VxOperatorNew(size_t size);
void VxOperatorDelete(void* p);

// One line of a checked file, ending in a single line feed; a line longer
// than size - 2 characters comes in pieces. Null at the end of the file.
char* VxChkFReadLine(char* buffer, int size, VxChkFile* file);

VX_NS_END
