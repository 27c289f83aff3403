// Liveries: the per-car livery pictures with their damage variants, the
// shared damage masks and the tint of colour-keyed pixels, and the RGBA
// image operations they use. RGBA images carry their size (vx_img_*).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxImgTintState {
  int32_t red;
  int32_t car;  // the car whose model is being scanned
  int32_t green;
  uint8_t* damage[3];  // masks 1..3, 64 x 64 RGBA, null when missing
  int32_t blue;
  int32_t entry;  // advanced by each livery substitution
  int32_t width, height;  // of the last RGBA image loaded
};
extern VxImgTintState g_VxImgTint;

enum : int32_t { VX_LIVERY_CARS = 16, VX_LIVERY_ENTRIES = 30, VX_LIVERY_VARIANTS = 4, VX_DAMAGE_SIDE = 64 };

struct VxLivery {
  uint8_t* variant[VX_LIVERY_VARIANTS];  // 0 plain, 1..3 damage levels
  int32_t handle;                        // negative: no damage variants
  int32_t x0, x1, y0, y1;                // in texels of the doubled texture; all 0: the whole texture
  const char* name;                      // null: empty entry
};
extern VxLivery g_aVxLivery[VX_LIVERY_CARS][VX_LIVERY_ENTRIES];
extern int32_t g_vxLiveryHandle;  // handle of the last entry fetched

// Lifted: the livery path format (a "%s" for the name), the damage-mask
// path format (a "%d" for 1..3), the damage switch, the light-byte constants.
extern char g_aVxLiveryPathFmt[64];
extern char g_aVxDamagePathFmt[64];
extern int32_t g_vxLiveryDamageOn;
extern float g_vxLightK0, g_vxLightK1;

// RGBA images with their size in front.
uint8_t* vx_img_new(int32_t width, int32_t height);
uint8_t* vx_img_copy(const uint8_t* image);
void vx_img_free(uint8_t* image);
int32_t vx_img_width(const uint8_t* image);
int32_t vx_img_height(const uint8_t* image);

void FUN_1005a080(int32_t car, int32_t with_damage);
void VxLiveryLoadDamage(void);
void VxLiveryLoadDamageBmps(void);
uint8_t* FUN_10059fe0(int32_t car, int32_t entry, int32_t variant);
int32_t VxBmpGetHandle(void);
int32_t VxBmpRect4Get(int32_t car, int32_t entry, int32_t* x0, int32_t* x1, int32_t* y0, int32_t* y1);
void FUN_1005a420(void);
void FUN_1005a6b0(void);
void FUN_1005a6a0(void);

void VxImgTintSetScale(int32_t red, int32_t green, int32_t blue);
// 1 when copied; 0 (nothing written) when the picture is smaller than its
// rectangle or the rectangle leaves the destination.
int32_t FUN_1005a500(const uint8_t* image, int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint8_t* dst, int32_t dst_w,
                     int32_t dst_h);
int32_t VxImgRegionHasKey(const uint8_t* image, int32_t x0, int32_t x1, int32_t y0, int32_t y1);
void VxImgMulByMask(uint8_t* image, int32_t width, int32_t height, const uint8_t* mask);
void VxImgMulByTexture(int32_t damage, uint8_t* image, int32_t width, int32_t height);

// Light-record bytes from a look-at matrix.
int8_t FUN_1002a490(float v);

VX_NS_END
