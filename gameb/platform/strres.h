// Game B's texts, read from the string-table resources of the release's
// string library (a Windows resource file) without a Windows loader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

enum { VX_STR_COUNT = 302 };

// A resource file held in memory.
struct VxPeView {
  uint8_t* data;
  uint64_t size;
  uint32_t res_rva;     // RVA of the resource directory
  uint64_t res_offset;  // its file offset
};

// 1 when the table was read from the string library, else 0 (all texts null).
int32_t VxStrResLoad(void);
void VxStrResFree(void);
const char* VxStrGet(int id);  // ids 1..302; null for none

VxPeView* vx_os_strings_open(const char* dos_path);
int32_t vx_os_string(VxPeView* view, int id, char* buffer, int size);
void vx_os_strings_close(VxPeView* view);

VxPeView* plat_pe_open(const char* host_path);
// The same view over bytes already in memory (copied).
VxPeView* plat_pe_from_bytes(const void* data, uint64_t size);
int32_t plat_pe_string(VxPeView* view, int id, char* buffer, int size);

VX_NS_END
