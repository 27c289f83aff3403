// The fixed textures of a race: the font pages, the environment default,
// an alpha blank, a 32 x 64 texture, the two reflection textures and the
// two environment lookup textures.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// Lifted texel blocks: the environment default (64 x 64, 8-bit), the alpha
// blank (64 x 64), the 32 x 64 texture (4-bit), reflection B (64 x 64,
// 4-bit) and the two lookup textures (64 x 64, 8-bit, one after the other).
extern uint8_t DAT_100ba2d0[4096];
extern uint8_t DAT_100b64b0[4096];
extern uint8_t g_0B9CB0[1024];
extern uint8_t DAT_100b84a8[2048];
extern uint8_t g_VxEnvBitmapLo[4096], g_VxEnvBitmapHi[4096];

// Texture records: environment default (twice), alpha blank, 32 x 64,
// reflection B, the lookup pair.
extern int32_t DAT_1184c470, g_VxEnvTexDefault, DAT_1184c484, DAT_1184c468, g_VxDrawReflectTexB;
extern int32_t g_VxEnvTexLookup[2];

void VxFontRegisterPages(void);
void VxFontTexCreate(void);
void VxFontTexCreateAlt(void);
void VxSub10073980(void);
void VxFontTexCreateFlat(void);
void VxFontTexCreatePair(void);
void VxFontTexInitAll(void);

VX_NS_END
