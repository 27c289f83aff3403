// Models in console memory: the four car model slots and generic models
// (unpacked, or read raw, then relocated in place with their texture
// records), the car paint, the vertex animations of generic models, the
// drawing of a generic model under a caller's matrix, the track's scene-node
// walk and the start-light gantry of the race.
//
// Model files are big-endian and stay so in memory; every field is read and
// written through the console's big-endian helpers. They are outside input:
// every count, index and address taken from them is checked against the
// model's block and the console RAM image before use.
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

struct VxVehicle;

enum : u32 {
  VX_CAR_SLOTS = 4,
  VX_CAR_SLOT0 = 0x803C8000,  // slot s at VX_CAR_SLOT0 + s x VX_CAR_SLOT
  VX_CAR_SLOT = 57224,
  VX_GENERIC_SPLIT = 0x7FFFFFFF,  // generic model words below it are offsets
  VX_MAT_REC = 36,  // material entry: a texture record
};

// Car model fields (byte offsets).
enum : u32 {
  VX_CM_MATERIALS = 16,  // u32 material count
  VX_CM_MAT_TABLE = 20,  // console address of the material table
  VX_CM_LISTS = 24,      // 3 groups x 10 display lists
  VX_CM_PTR_A = 144,
  VX_CM_PTR_B = 148,
  VX_CM_EYE_FWD = 176,   // f32
  VX_CM_REAR_FWD = 180,
  VX_CM_EYE_H = 184,
  VX_CM_OPT_LISTS = 188,  // 3 groups x 3 optional display lists
  VX_CM_PAINT = 272,     // six (full colour, shade) material index pairs
  VX_CM_TABLE12 = 284,   // console address of a table of twelve pointers
};

// Generic model: u32 part count, animation table, parts of 20 bytes.
enum : u32 {
  VX_MD_PARTS = 0,
  VX_MD_ANIM = 4,
  VX_MD_PART0 = 8,
  VX_MD_PART = 20,
  VX_PART_DL = 0,     // display list, 0 = not drawn
  VX_PART_LIGHT = 4,  // bit 2: own light colours
  VX_PART_FLAGS = 5,  // bit 3 second sweep, bit 2 double-sided, bit 7 flat, bits 0-1 ramp step
  VX_PART_OFFSET = 8, // f32 x, y, z
};

// Animation channel fields.
enum : u32 {
  VX_CH_VERTS = 0,   // u32 vertex count
  VX_CH_VTX = 4,     // console address of the first 16-byte vertex
  VX_CH_SECOND = 8,
  VX_CH_KEYS = 12,   // u32 key count
  VX_CH_FLAGS = 16,  // u16 word: low byte bit 0 repeat, 1 forward-and-back, 2 backward
  VX_CH_INDEX = 18,  // u16 key index of the search start
  VX_CH_START = 20,  // f32
  VX_CH_END = 24,
  VX_CH_TIME = 28,
  VX_CH_KEY0 = 32,   // key console addresses
};

#define D_8031B238 (&HLV_GLOBAL(HLV_NS::s32, 0x8031B238, 0x8031B238))  // kind installed per slot
#define D_80271D98 HLV_GLOBAL(HLV_NS::s32, 0x80271D98, 0x80271D98)  // next model draw without depth
#define D_80271D9C (&HLV_GLOBAL(HLV_NS::u32, 0x80271D9C, 0x80271D9C))  // four colour ramp words
#define D_8028AA48 HLV_GLOBAL(HLV_NS::s32, 0x8028AA48, 0x8028AA48)  // flat shading switch
#define D_8026FF58 HLV_GLOBAL(HLV_NS::s32, 0x8026FF58, 0x8026FF58)  // lights: -1 frozen, 1 animated, 0 none
#define D_8026FF5C HLV_GLOBAL(HLV_NS::s32, 0x8026FF5C, 0x8026FF5C)  // lights shown
#define D_8026FF60 HLV_GLOBAL(HLV_NS::f32, 0x8026FF60, 0x8026FF60)  // lift of the gantry
// Debug print cursor: x, y, background flag, colour.
#define D_8028DDD0 HLV_GLOBAL(HLV_NS::s32, 0x8028DDD0, 0x8028DDD0)
#define D_8028DDD4 HLV_GLOBAL(HLV_NS::s32, 0x8028DDD4, 0x8028DDD4)
#define D_8028DDD8 HLV_GLOBAL(HLV_NS::s32, 0x8028DDD8, 0x8028DDD8)
#define D_8028DDDC HLV_GLOBAL(HLV_NS::u16, 0x8028DDDC, 0x8028DDDC)
// Native pointer to the start-light model.
extern void* D_8026FF54[1];

// ---- loading and relocation -------------------------------------------------
// Moves the address word at p when lo <= w < hi to w + to - lo.
void VxDlRebaseWord(u8* p, u32 lo, u32 hi, u32 to);
// Walks the list at list up to its end command or the block's end, moving
// the address words of vertex and texture-image commands.
void VxDlRebase(u8* list, const u8* end, u32 lo, u32 hi, u32 to);

void VxCarModelInstall(s32 slot, s32 kind, const void* source);
void VxCarModelLoad(void* buffer, s32 kind);
s32 VxCarModelPresent(s32 kind);
void VxEntRebaseModel(void* block);
void VxCarColourFromModel(VxVehicle* car, const void* model);
void VxEntPaintTexture(void* model, s32 r, s32 g, s32 b);

// Relocates a generic model at its console address; the model may reach to
// the image's end.
void VxModelRebase(void* model);
// The same for a model whose lists and vertices lie within its first size bytes.
void VxModelRebaseIn(void* model, u32 size);
// Unpacks the packed model file at a cartridge offset to a console address
// and relocates it; its unpacked size, 0 when nothing was loaded.
u32 VxModelLoad(u32 buffer, u32 rom);
// Reads the cartridge bytes start .. end - 1 to a console address and
// relocates them; the size, 0 when nothing was read.
u32 VxModelReadRaw(u32 buffer, u32 start, u32 end);

// ---- vertex animation -------------------------------------------------------
void VxAnimUpdate(void* model);
void VxAnimSetFlags(void* model, u32 set, u32 clear);
void VxAnimSetOnce(void* model);
void VxAnimSetLoop(void* model);
void VxAnimSetPingPong(void* model);

// ---- drawing ----------------------------------------------------------------
// Draws a generic model, its matrix multiplied onto the current modelview.
void VxModelDraw(const void* model, const f32 (*mtx)[4]);
void VxScenePassRun();
void VxNodeMarkPass(u32 node);
void VxNodeClearMarkPass(u32 node);
void VxSceneAnimate();
void VxSceneModelDraw();
void VxObjViewReset();
void VxObjViewFrame();

HLV_END
