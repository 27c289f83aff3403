// Game B's Windows paths on the host. Drive C: is the installed game folder
// (the install prefix \VEXMOOR is dropped) and D: the game disc; both read
// from the disc folder, with files of the save folder shadowing them. Files
// the game writes are kept flat in the save folder: the path below the drive
// root (below the install folder on C:) with backslashes turned into "_" and
// letters lower-cased. Disc file names are found without regard to case.
#pragma once

#include "gameb/platform/vx_ns.h"

#include <cstdint>
#include <cstdio>

VX_NS_BEGIN

enum { VX_DOS_PATH = 520 };

// The absolute form of a DOS path ("C:\VEXMOOR\a" style). False when the
// result would not fit in VX_DOS_PATH bytes (out then holds an empty text).
bool canon(const char* path, char out[VX_DOS_PATH]);

// 1 and the host path of an existing file or folder (save folder first), else 0.
int32_t plat_path(const char* dos, char* out, int size);
// The host path in the save folder where the file is written; 0 when it does not fit.
int32_t plat_path_new(const char* dos, char* out, int size);
// 1 and the host path below folder with each component's real spelling, else 0.
int32_t ci_find(const char* folder, const char* rel, char* out, int size);

// Opens a file by DOS path. Writing and update modes ("w", "a", "+") open the
// save-folder file, copying the disc's file there first for "a" and "+".
FILE* vx_fopen(const char* dos, const char* mode);

// A file rewritten whole: vx_fopen_new opens a temporary file beside the save
// path; vx_fclose_new flushes and closes it and, when ok is set and every
// write succeeded, renames it over the old file (else the old file stays).
// vx_fclose_new returns 1 when the new file took the old one's place.
struct VxNewFile {
  char path[1024];
  char temp[1040];
};
FILE* vx_fopen_new(const char* dos, const char* mode, VxNewFile* nf);
int32_t vx_fclose_new(FILE* f, VxNewFile* nf, int ok);

// Moves a save-folder file that failed its checks aside (name + ".bad", or
// ".bad2", ... when that is taken), so that the next save does not overwrite
// it, and says so on standard error with the reason; disc files are left alone.
void vx_keep_aside(const char* dos, const char* why);

// The release's find-data record.
struct VxFindData {
  uint32_t attrib;  // 0x10 folder, 0x20 file
  uint32_t zero;
  uint64_t times[3];
  uint32_t size;
  char name[260];
};
static_assert(sizeof(VxFindData) == 296, "find-data layout");

intptr_t vx_findfirst(const char* pattern, VxFindData* out);  // -1 when nothing matches
int32_t vx_findnext(intptr_t handle, VxFindData* out);             // 0, or -1 at the end
int32_t vx_findclose(intptr_t handle);

// * matches any run, ? any one character; letters compare without case.
int32_t wild(const char* pattern, const char* name);

VX_NS_END
