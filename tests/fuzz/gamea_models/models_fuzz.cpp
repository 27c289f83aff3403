// Model and track files from arbitrary bytes: the input is the data file,
// read as a packed car model, generic model and track, and raw as a generic
// model and a track; every loaded record is then animated, painted, walked
// and drawn. Nothing may read or write outside the console RAM image.
#include <cstdint>
#include <cstring>
#include <vector>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_menu3d.h"
#include "gamea/engine/vx_model.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_track.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"

using namespace HLV_NS;

namespace {
constexpr u32 kRaw = 0x80200000, kPacked = 0x80280000;
u32* kind_word(u32 off) { return hlv_ptr32_as<u32>(VX_KIND_TABLE + off); }
u32* track_word(u32 off) { return reinterpret_cast<u32*>(D_80270854 + off); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size > (1 << 18)) return 0;
  // Every input starts from the console memory the first one found, so what
  // one input left behind cannot make the next run long or differ alone.
  static std::vector<u8> s_start(hlv_rdram, hlv_rdram + HLV_RDRAM_SIZE);
  std::memcpy(hlv_rdram, s_start.data(), HLV_RDRAM_SIZE);
  std::vector<u8> file(data, data + size);
  hlv_romdata = file.data();
  hlv_romdata_end = file.data() + file.size();
  // The data may animate vertices over any console memory, the file reads'
  // queue and ring too (which stops or parks the program, as it would the
  // game): each load starts with the queue and ring the game set up.
  const auto fresh_queue = [] {
    hlv_mq_init(&D_80319F88, D_80319FA0, HLV_DMA_SLOTS);
    D_80272D44 = 0;
  };
  fresh_queue();
  const u32 off = HLV_CART_BASE;
  D_8028AAD8 = 0.25f;

  // Generic models, raw and packed.
  std::memset(hlv_ptr32(kRaw), 0, 0x80000 + 0x40000);
  if (VxModelReadRaw(kRaw, off, off + u32(size))) {
    VxAnimSetPingPong(hlv_ptr32(kRaw));
    for (int i = 0; i < 4; ++i) VxAnimUpdate(hlv_ptr32(kRaw));
    const f32 m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    VxModelDraw(hlv_ptr32(kRaw), m);
  }
  // As the game's callers do, the packed model's buffer holds the size its
  // header announces: here at most the room before the console's records.
  fresh_queue();
  const u32 announced = VxRomReadSize(off);
  if (announced && announced <= 0x80000 && VxModelLoad(kPacked, off)) VxAnimUpdate(hlv_ptr32(kPacked));

  // A car model in slot 1, painted.
  fresh_queue();
  *kind_word(VX_KIND_ROM) = off;
  *kind_word(VX_KIND_PRESENT) = 1;
  VxCarModelInstall(1, 0, nullptr);
  u8* slot = hlv_ptr32_as<u8>(VX_CAR_SLOT0 + VX_CAR_SLOT);
  VxEntPaintTexture(slot, 31, 15, 7);
  VxVehicle car{};
  VxCarColourFromModel(&car, slot);

  // The track, packed; then the raw bytes as its header and nodes.
  fresh_queue();
  D_8028AE04 = 1;
  *track_word(VX_TI_ROM) = off;
  *track_word(VX_TI_PRESENT) = 1;
  *track_word(VX_TI_BLOCK1) = off;
  *track_word(VX_TI_BLOCK2) = off;
  D_8028B940 = 3;
  VxTrackLoad(0);
  u8* hdr = hlv_ptr32_as<u8>(VX_TRACK_HDR);
  std::memset(hdr, 0, VX_TRACK_HEADER);
  std::memcpy(hdr, data, size < 0x10000 ? size : 0x10000);
  VxScenePassRun();
  D_8026FF54[0] = hlv_ptr32(kRaw);
  D_8026FF58 = 1;
  D_8026FF5C = 1;
  VxSceneAnimate();
  VxSceneModelDraw();
  D_8026FF54[0] = nullptr;

  // A menu car whose model word comes from the input.
  u32 w;
  std::memcpy(&w, data, 4);
  car.model = w;
  VxMenuCarDraw(&car);
  hlv_romdata = hlv_romdata_end = nullptr;
  return 0;
}
