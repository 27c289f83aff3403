// Cartridge files: plain blocks read through a ring of 32 outstanding DMA
// requests, packed files (chunked zlib streams) unpacked through a double
// buffer, and the byte-plane run-length coder of the controller-pak notes.
#pragma once

#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_os.h"

HLV_BEGIN

enum : u32 {
  HLV_DMA_SLOTS = 32,
  HLV_DMA_MAX = 4096,    // bytes per request
  HLV_CHUNK = 16000,     // a chunk's packed and unpacked bytes, each at most
  HLV_ZHEAP_FB = 0x801B5000,      // the first frame buffer, the one-shot arena
  HLV_ZHEAP_FB_END = 0x801DA800,
  HLV_ZHEAP_STREAM = 0x80324550,  // the stream unpack's arena, 100,000 bytes
  HLV_ZHEAP_STREAM_SIZE = 100000,
};

// A cartridge file: its first byte, the byte after its last, and where the
// loaders put it (console addresses).
struct VxRomFile {
  u32 start;
  u32 end;
  u32 addr;
};
static_assert(sizeof(VxRomFile) == 12);

// The state of a resumable unpack.
struct VxRomStream {
  u32 next;     // cartridge offset of the next chunk's length word
  u32 cursor;   // console address of the output cursor, 0 = not started
  u32 buf;      // console address of the caller's double buffer (2 x 16,000 bytes)
  u32 half;     // 0 or 16,000: the half that receives the next chunk
  u32 packed;   // packed size
  u32 size;     // unpacked size
  u32 left;     // packed bytes still to consume
  u32 waiting;  // length of the chunk waiting in the buffer
};
static_assert(sizeof(VxRomStream) == 32);

// An allocator of the loaders: a byte size to a console address.
typedef u32 (*VxRomAlloc)(u32 size);

// The DMA ring (console globals).
#define D_8031A020 (&HLV_GLOBAL(HLV_NS::hlv_io_mesg, 0x8031A020, 0x8031A020))  // 32 I/O messages
#define D_80272D40 HLV_GLOBAL(HLV_NS::s32, 0x80272D40, 0x80272D40)  // index of the last one used
#define D_80272D44 HLV_GLOBAL(HLV_NS::s32, 0x80272D44, 0x80272D44)  // requests outstanding
#define D_8031B328 HLV_GLOBAL(HLV_NS::u32, 0x8031B328, 0x8031B328)  // size word
#define D_8031B330 HLV_GLOBAL(HLV_NS::u32, 0x8031B330, 0x8031B330)  // single word
#define D_8031B348 HLV_GLOBAL(HLV_NS::u32, 0x8031B348, 0x8031B348)  // chunk length word
#define D_802F7F00 (&HLV_GLOBAL(HLV_NS::u8, 0x802F7F00, 0x802F7F00))  // one-shot double buffer
// Set to 2 when the one-shot arena overwrote the first frame buffer (read by
// the frame code).
#define D_8028A888 HLV_GLOBAL(HLV_NS::s32, 0x8028A888, 0x8028A888)

// The inflate arena: bump allocation between pos and limit, nothing freed.
struct hlv_zheap_t {
  u8* pos;
  u8* limit;
};
extern hlv_zheap_t hlv_zheap;
// An arena source other than the first frame buffer for the next inflate
// (both null when unset).
extern u8* D_80368AC0;
extern u8* D_80368AC4;

hlv_io_mesg* VxRomDmaSlot();
void VxRomWaitAll();
void VxRomRead(void* dst, u32 off, u32 len);
u32 VxRomReadWord(u32 off);
// The unpacked size of the packed file at a cartridge offset.
u32 VxRomReadSize(u32 off);
void VxRomFileLoad(VxRomFile* file, VxRomAlloc alloc);
void VxRomFileUnpack(VxRomFile* file, VxRomAlloc alloc);
void VxStreamInit(VxRomStream* stream, void* buf);
// Unpacks the packed file at off into dst (whole, or one step of a stream);
// the unpacked size. A damaged file stops with a report and 0 (a stream's
// remaining count then becomes 0); nothing is written past the unpacked size
// of the header, nor outside the console RAM image for a destination in it.
u32 VxRomUnpack(void* dst, u32 off, VxRomStream* stream);

// One inflate of a complete zlib stream into at most *len bytes; *len becomes
// the bytes produced. The zlib result (Z_OK after a whole stream).
s32 VxInflate(void* dst, u32* len, const void* src, u32 srclen);
void* zcalloc(void* arena, u32 items, u32 size);
void zcfree(void* arena, void* block);

// Run-length planes: bytes written, or -1 when the output would pass cap.
s32 VxRleEncode(u8* dst, s32 cap, const u8* src, s32 len, s32 planes);
// The span of the last plane decoded (elements x planes), or -1 when the
// source (srclen bytes) is malformed or the output would pass cap.
s32 VxRlePlanesUnpack(u8* dst, s32 cap, const u8* src, s32 planes, s32 srclen);

HLV_END
