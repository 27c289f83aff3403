// The front end's 3D views: the turntable backdrop (a flat disc under the
// car), the menu geometry set-up and the menu car drawn at its kind's scale.
// The display lists themselves come from the data image.
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

struct VxVehicle;

enum : u32 { VX_DISC_VERTS = 31 };

#define D_80351A20 (&HLV_GLOBAL(HLV_NS::u8, 0x80351A20, 0x80351A20))  // disc fan: 31 vertices
#define D_803519E0 (&HLV_GLOBAL(HLV_NS::u8, 0x803519E0, 0x803519E0))  // disc matrix (s15.16)
#define D_8028C360 HLV_GLOBAL(HLV_NS::s32, 0x8028C360, 0x8028C360)  // 0: rebuild the disc on every call
#define D_8028C368 (&HLV_GLOBAL(HLV_NS::u8, 0x8028C368, 0x8028C368))  // backdrop list
#define D_8028C4F0 (&HLV_GLOBAL(HLV_NS::u8, 0x8028C4F0, 0x8028C4F0))  // menu 3D set-up list
#define D_8028C5D8 (&HLV_GLOBAL(HLV_NS::u8, 0x8028C5D8, 0x8028C5D8))  // menu car list
#define D_802A9EF0 HLV_GLOBAL(HLV_NS::f32, 0x802A9EF0, 0x802A9EF0)  // height taken off the menu car

void VxMenuBackdropBegin();
void VxMenu3DBegin();
// Draws a car record in a menu; a car whose model lies in no slot draws nothing.
void VxMenuCarDraw(const VxVehicle* car);

HLV_END
