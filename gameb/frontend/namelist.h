// The display names of the 100 numbered save files of one kind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

enum : int32_t { VX_NAMES = 100, VX_NAME_LEN = 260 };

struct VxNameList;
// g_vxNameListVtbl is filled by position, so a new or moved entry here must be matched there.
struct VxNameListVtbl {
  void (*DeleteDtor)(VxNameList* self, int32_t flag);                            // 0
  int32_t (*ScanTrailers)(VxNameList* self, const char* pattern);                // 1
  int32_t (*CountMatching)(void* self, const char* pattern);                     // 2
  int32_t (*NextName)(VxNameList* self, char* pattern, char* out);               // 3
  int32_t (*NamesWrite)(void* self, int32_t value);                              // 4
  int32_t (*NameRead)(void* self, int32_t index);                                // 5
  int32_t (*NameSet)(void* self, const char* file_name, const char* text);       // 6
};
static_assert(offsetof(VxNameListVtbl, NameSet) == 6 * sizeof(void*), "name list slots");

// The table pointer comes first, then fixed 260-byte names: name i starts at 8 + 260 * i, so name
// 2 is at byte 528.
struct VxNameList {
  const VxNameListVtbl* vtbl;
  char names[VX_NAMES][VX_NAME_LEN];
};
// An offset of 8 assumes 8-byte pointers; a build with smaller ones stops here.
static_assert(offsetof(VxNameList, names) == 8 && sizeof(VxNameList) == 8 + 26000, "VxNameList layout");

extern const VxNameListVtbl g_vxNameListVtbl;

void VxNameListInit(VxNameList* list);
void VxVtInit55A30(VxNameList* list);
void VxVt55A10DeleteDtor(VxNameList* list, int32_t flag);

VX_NS_END
