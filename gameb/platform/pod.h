// The POD archive: member blobs followed by a directory of 76-byte entries,
// each found by a 64-byte upper-case key made from the base name of a path.
// VxPodArcObj reads an archive through its virtual table (release slot
// order); the writer keeps its state in statics, one archive at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/dospath.h"
#include "gameb/platform/vx_ns.h"

#include <cstdio>

VX_NS_BEGIN

struct VxPodEntry {
  uint32_t offset;  // from the start of the file
  uint32_t size;
  uint8_t a, b;     // caller bytes kept by the writer
  uint16_t zero;
  char key[64];  // upper-case base name, zero-filled; no terminator at 64 characters
};
static_assert(sizeof(VxPodEntry) == 76, "POD directory entry");

struct VxPodHeader {
  char magic[4];  // "POD" and a zero byte
  uint32_t version;    // 500 when written here; not checked
  uint32_t count;
  uint32_t dir_offset;
};
static_assert(sizeof(VxPodHeader) == 16, "POD header");

struct VxPodArcObj;
struct VxPodArcVtbl {
  void (*DeleteDtor)(VxPodArcObj* self, int flag);                 // 0
  void (*MakeKey)(VxPodArcObj* self, const char* name, char key[64]);  // 1
  int (*KeyCacheFind)(VxPodArcObj* self, const char* name);        // 2
  int (*Lookup)(VxPodArcObj* self, const char* name);              // 3
  uint32_t (*Size)(VxPodArcObj* self, uint32_t number);                      // 4
  uint32_t (*Read)(VxPodArcObj* self, uint32_t number, void* buffer, size_t capacity);  // 5
  void* (*LoadInto)(VxPodArcObj* self, const char* name, void* buffer, size_t capacity);  // 6
  void* (*ReadInto)(VxPodArcObj* self, int32_t number, void* buffer, size_t capacity);        // 7
  void* (*LoadNew)(VxPodArcObj* self, const char* name);           // 8
  void* (*ReadNew)(VxPodArcObj* self, int32_t number);                 // 9
  int32_t (*Open)(VxPodArcObj* self);                              // 10
  int (*WriteOpen)(VxPodArcObj* self, const char* path);           // 11
  uint32_t (*WriteAdd)(VxPodArcObj* self, const char* name, const void* data, uint32_t length, uint8_t a, uint8_t b);  // 12
  int (*WriteClose)(VxPodArcObj* self);                            // 13
  void (*KeyCacheReset)(VxPodArcObj* self);                        // 14
};

struct VxPodArcObj {
  const VxPodArcVtbl* vtbl;
  VxPodHeader header;
  VxPodEntry* dir;
  FILE* stream;
  char path[1024];
  uint32_t dir_size;  // count x 76

  // The release's member routines (the table holds them).
  static void MakeKey(VxPodArcObj* self, const char* name, char key[64]);
  static int Lookup(VxPodArcObj* self, const char* name);
  static uint32_t Size(VxPodArcObj* self, uint32_t number);
  static uint32_t Read(VxPodArcObj* self, uint32_t number, void* buffer, size_t capacity);
  static void* LoadInto(VxPodArcObj* self, const char* name, void* buffer, size_t capacity);
  static void* ReadInto(VxPodArcObj* self, int32_t number, void* buffer, size_t capacity);
  static void* LoadNew(VxPodArcObj* self, const char* name);
  static void* ReadNew(VxPodArcObj* self, int32_t number);
};

extern const VxPodArcVtbl g_vxPodArcVtbl;
extern VxPodArcObj g_vxModelMgr;

void VxObj87A0DeleteDtor(VxPodArcObj* self, int flag);
int32_t VxKeyCacheFind(VxPodArcObj* self, const char* name);
int32_t VxPodOpen(VxPodArcObj* self);  // 1; every failure is fatal
int32_t VxPodWriteOpen(VxPodArcObj* self, const char* path);
uint32_t VxPodWriteAdd(VxPodArcObj* self, const char* name, const void* data, uint32_t length, uint8_t a, uint8_t b);
int32_t VxPodWriteClose(VxPodArcObj* self);
void VxKeyCacheReset(VxPodArcObj* self);

VxPodArcObj* VxObj87Ctor(VxPodArcObj* self);
void VxObj87Dtor(VxPodArcObj* self);
void VxPodSetName(VxPodArcObj* self, const char* path);
// Copies the base name of path (the key rule's first step) into dest of cap bytes;
// returns its length (which may exceed what was copied).
size_t VxPathBasename(const char* path, char* dest, size_t cap);
void* VxPodIdentity(void* p);
void VxPodNop(void);

uint32_t VxAdler32(uint32_t adler, const void* data, uint32_t length);

VX_NS_END
