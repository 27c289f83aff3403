// The lift of the renderer library's data image into game B's globals, the
// maps between release addresses and native ones, and the 32-bit handles
// that let game data keep 32-bit pointer fields.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// Release address of the image's first byte.
enum : uint32_t { VX_IMG_BASE = 0x10077000u, VX_IMG_SIZE = 0x45E00u, VX_LIB_SIZE = 0xD7000u };

struct VxImageRun {
  uint32_t dst;  // offset in the image
  uint32_t src;  // offset in the library file
  uint32_t len;
};

struct VxDumpMapEntry {
  uint32_t addr;  // release address
  void* native;
  uint32_t size;  // release size in bytes
};
struct VxPtrMapEntry {
  uint32_t addr;  // release address of a pointer-holding variable
  void* native;   // the native variable
};
typedef void (*VxFnAddr)(void);
struct VxFnMapEntry {
  uint32_t addr;  // release code address
  VxFnAddr fn;
};

extern const VxImageRun k_img_runs[2];
extern const uint8_t* k_img;
// The digest this build expects (build setting VX_GLIDE_DIGEST).
extern const uint64_t k_img_digest;

// Generated from lift.manifest: each map ends with an all-zero entry.
extern const VxDumpMapEntry g_vxDumpMap[];
extern const VxPtrMapEntry g_vxPtrMap[];
extern const VxFnMapEntry g_vxFnMap[];
// Generated from lift.manifest: fills every lifted global from the image.
void vx_data_lift_run(const uint8_t* img);

uint64_t vx_fnv1a64(const uint8_t* data, uint32_t len);
// The image, or no return: a missing or different file shows a message and
// ends the program with status 1.
uint8_t* plat_data_image(const VxImageRun* runs, int32_t nruns, uint32_t image_size, uint32_t file_size,
                         uint64_t expected);
void vx_data_lift(void);
void vx_data_initterm(void);

// Handles: bits 31..24 window number (32..127), bits 23..0 offset. A full
// window table stops the program with a message.
uint32_t vx_addr32(const void* p);
void* vx_ptr32(uint32_t h);
void vx_addr32_window(const void* base);

int32_t plat_flag(int32_t index);  // 0 ANY_ASPECT, 1 VIEW_UNLIMITED
// Sets a run-time flag (an entry of the build, for the app).
extern "C" void vx_flag_set(int32_t index, int32_t value);

// Entries of lifted virtual tables whose release method took the object
// while the native routine does not: they drop it and forward the rest.
int32_t vx_vthunk_VxUiDrawIndex_100479D0(void* self, int32_t n, int32_t x, int32_t y);
int32_t vx_vthunk_VxPhaseShutdown_10048B20(void* self, int32_t value);
int32_t vx_vthunk_VxRet0Std3_10054600(void* self, int32_t a, int32_t b, int32_t c);
int32_t vx_vthunk_VxSprFontGlyphB_1005B7A0(void* self, int32_t glyph, int32_t x, int32_t y);
int32_t vx_vthunk_VxUiSprDrawAt(void* self, int32_t n, int32_t x, int32_t y);
int32_t vx_vthunk_VxFileCountMatching(void* self, const char* pattern);
int32_t vx_vthunk_VxSeasonNamesWrite(void* self, int32_t value);
int32_t vx_vthunk_VxSeasonNameRead(void* self, int32_t index);
int32_t vx_vthunk_VxSaveSlotNameSet_10055C50(void* self, const char* file_name, const char* text);

VX_NS_END
