// The start of the menus (the boot gate), the main menu and the quit
// confirmation, and the root's status line.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxPhase;

enum : int32_t {
  VX_ROW_OFFSETS = 11,  // R1..R11 lifted; R12 is the word after them
  VX_SPRITE_RECS = 60,  // entries of g_rec
};

// The menu row offsets R1..R11 (lifted floats); R12 is the same word as the
// sprite fonts' space step (g_077674), which follows them.
extern float g_aVxMenuRowOffset[VX_ROW_OFFSETS];
float vx_row_offset(int32_t k);

// The lifted text buffer the status line and captions start with.
extern char g_strA[32];
// The sprite rectangle table (60 entries of 12 bytes) and the menu block the
// gate clears.
extern uint8_t g_rec[VX_SPRITE_RECS * 12];
extern uint8_t g_zero[400];
// The index of the root's status control.
extern int32_t g_vxStatusIndex;

// The 145 image names, index 0 first ("images\<name>.bmp").
extern const char* const g_aVxImageNames[145];

// Set once the loading picture has been shown (VxLoadingScreenInit shows
// it the first time only).
extern int32_t g_vxLoadingShown;

// 1 when the root screen exists (not built yet), 0 when it cannot be allocated.
int32_t VxUiBootPreLoopGate(void);
// The builders of the main menu (the desktop layout) and the quit confirmation.
int32_t VxUiRootEnter_100425E0(VxPhase* screen);
int32_t VxUiQuitEnter_10043050(VxPhase* screen);
// Sets the root's status line.
void VxExt_100419D0(const char* text);

VX_NS_END
