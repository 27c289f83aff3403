// The race's fixed textures, created once per race at the set-up.
#include "gameb/scene/fonttex.h"

#include "gameb/render/tex.h"
#include "gameb/scene/text.h"

// Turns the fixed texel blocks into texture records at race set-up, through VxFontTexInitAll. The
// records stay in globals for the drawing code, and each block's size must match the dimensions
// and depth passed with it.
VX_NS_BEGIN

uint8_t DAT_100ba2d0[4096];
uint8_t DAT_100b64b0[4096];
// Two texels share a byte in a 4-bit texture: 32 x 64 / 2 = 1024 bytes here, and 64 x 64 / 2 =
// 2048 for DAT_100b84a8.
uint8_t g_0B9CB0[1024];
uint8_t DAT_100b84a8[2048];
uint8_t g_VxEnvBitmapLo[4096], g_VxEnvBitmapHi[4096];
int32_t DAT_1184c470, g_VxEnvTexDefault, DAT_1184c484, DAT_1184c468, g_VxDrawReflectTexB;
int32_t g_VxEnvTexLookup[2];

namespace {
enum : int32_t { SIZ_4 = 0, SIZ_8 = 1, FMT_I = 4 };
}

void VxFontRegisterPages(void) {
  DAT_1184c47c = VxTex3dCreateBlank(g_aVxFontBlockLarge, 64, 64, 4);
  DAT_1184c46c = VxTex3dCreateBlank(g_aVxFontBlockSmall, 32, 32, 4);
}

void VxFontTexCreate(void) {
  // One texture under two names, so both globals hold the same record.
  DAT_1184c470 = g_VxEnvTexDefault = VxGbiBlit(DAT_100ba2d0, nullptr, 64, 64, SIZ_8, FMT_I, 0, 0, 1, 1, 15, 15);
}

void VxFontTexCreateAlt(void) { DAT_1184c484 = VxTex3dCreateBlank(DAT_100b64b0, 64, 64, 2); }

void VxSub10073980(void) { DAT_1184c468 = VxGbiBlit(g_0B9CB0, nullptr, 32, 64, SIZ_4, FMT_I, 0, 0, 0, 0, 0, 0); }

void VxFontTexCreateFlat(void) {
  g_VxDrawReflectTexB = VxGbiBlit(DAT_100b84a8, nullptr, 64, 64, SIZ_4, FMT_I, 0, 0, 0, 0, 0, 0);
}

void VxFontTexCreatePair(void) {
  const uint8_t* half[2] = {g_VxEnvBitmapLo, g_VxEnvBitmapHi};
  // The record index follows the block order: 0 is the Lo block, 1 the Hi block.
  for (int i = 0; i < 2; ++i) g_VxEnvTexLookup[i] = VxGbiBlit(half[i], nullptr, 64, 64, SIZ_8, FMT_I, 0, 0, 1, 1, 0, 0);
}

void VxFontTexInitAll(void) {
  VxFontTexCreate();
  VxFontRegisterPages();
  VxFontTexCreateAlt();
  VxSub10073980();
  VxSub100739B0();
  VxFontTexCreateFlat();
  VxFontTexCreatePair();
}

VX_NS_END
