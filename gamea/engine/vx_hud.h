// Race display helpers: the weather kind of the race and whether a view
// gets the plain background in place of the sky; the race HUD's times, laps,
// place and message line, the wrong-way warning, the scrolling race cues
// and the scene layers of the race draw.
#pragma once

#include "gamea/console/hlv_addr.h"
#include "gamea/engine/vx_romimage.h"

HLV_BEGIN

struct VxVehicle;

// Texts of the data image, each word the console address of a string.
#define D_802AA0F8 HLV_GLOBAL(HLV_NS::u32, 0x802AA0F8, 0x802AA0F8)  // lap prefix, two views
#define D_802AA0FC HLV_GLOBAL(HLV_NS::u32, 0x802AA0FC, 0x802AA0FC)  // lap prefix, one view
#define D_802AA110 HLV_GLOBAL(HLV_NS::u32, 0x802AA110, 0x802AA110)  // place format
#define D_802AA114 (&HLV_GLOBAL(HLV_NS::u32, 0x802AA114, 0x802AA114))  // suffixes of places 0..2
#define D_802AA120 HLV_GLOBAL(HLV_NS::u32, 0x802AA120, 0x802AA120)  // suffix of the other places
#define D_8028B308 HLV_GLOBAL(HLV_NS::u32, 0x8028B308, 0x8028B308)  // wrong-way text
#define D_8028B304 HLV_GLOBAL(HLV_NS::s32, 0x8028B304, 0x8028B304)  // laps of the race
#define D_802723D8 HLV_GLOBAL(HLV_NS::s32, 0x802723D8, 0x802723D8)  // 0 km/h, else miles per hour
#define D_80270194 0x80270194u  // race cue list: {s32 y, s32 size, s32 gap, u32 text}, ended by text 0
#define D_80361C30 (&HLV_GLOBAL(char, 0x80361C30, 0x80361C30))  // speed text
enum : u32 { VX_CUES_MAX = 64, VX_TEXT_MAX = 64 };

// Tachometer state per view v (0 or 1). The dial block in the cartridge:
// the day and night palettes (256 big-endian RGBA5551 entries each), the
// face, then the overlay frames (reverse, then one per gear), a palette
// index per pixel.
#define D_8028C7A8 (&HLV_GLOBAL(HLV_NS::VxRomImage, 0x8028C7A8, 0x8028C7A8))  // face of view v
#define D_8028C7D0 (&HLV_GLOBAL(HLV_NS::VxRomImage, 0x8028C7D0, 0x8028C7D0))  // overlay of view v
#define D_8028C790 (&HLV_GLOBAL(HLV_NS::s32, 0x8028C790, 0x8028C790))  // cached kind | night << 8
#define D_8028C798 (&HLV_GLOBAL(HLV_NS::s32, 0x8028C798, 0x8028C798))  // cached overlay frame
#define D_80361530 0x80361530u  // the views' palettes, 512 bytes each
#define D_80361930 0x80361930u  // work palette, 512 bytes
#define D_80361B30 0x80361B30u  // needle vertices: 64 bytes per view, 128 per frame parity
enum : u32 {
  VX_DIAL_PALETTE = 512,
  VX_DIAL_FACE = 1024,   // offset of the face in the dial block
  VX_DIAL_FRAMES = 8,    // reverse and seven gears
  VX_KIND_DIAL = 32,     // s32 cartridge offset of the dial block
  VX_KIND_FACE_W = 40,   // u8 face width, height; s8 overlay x, y; u8 overlay width, height
  VX_KIND_NEEDLE = 46,   // u8 0 needle, 1 or 2 palette bar; then hub x (or bar entries), hub y
  VX_KIND_ANGLE8000 = 52,  // f32 needle angle at 8,000 rpm, then at 0 rpm
};

// A NUL-terminated text at a console address, at most VX_TEXT_MAX bytes in
// the image; "" for anything else.
const char* VxTextAt(u32 addr);

// A time in seconds after a prefix as minutes'seconds"hundredths (out holds
// at least 96 bytes; the prefix at most VX_TEXT_MAX).
void VxHudTimeText(char* out, const char* prefix, f32 seconds);

void VxHudDraw();
void VxHudDialDraw();
void VxHudTimesDraw();
void VxHudLapDraw();
void VxHudPositionDraw();
void VxHudTimeDraw(const char* label, const char* prefix, s32 x, s32 y, f32 seconds);
void VxRaceCueLayout();
void VxRaceCueRewind();
void VxRaceCueDraw();
void VxRaceDrawLayers();
// Shows the wrong-way warning while the car drives against the track.
void VxWrongWayCheck(VxVehicle* car);
void VxStub8023870C();
// A 4-bit intensity image (texels at a console address, width x height)
// drawn upside down into (x, y)-(x + |w|, y + h), in (255, 88, 88) or, with
// the RGB form, in the given colour.
void VxTex4bFlipDraw(u32 image, s32 width, s32 height, s32 x, s32 y, s32 w, s32 h);
void VxTex4bFlipDrawRGB(u32 image, s32 width, s32 height, s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b);

// Sets the weather flags for kind 0..4 and patches the loaded lists.
void VxRaceSetKind(s32 kind);
// 1 when the view is painted in the fog colour in place of the sky model.
s32 VxRaceSplitScreen();

HLV_END
