// The app's blocks of game A's data file on fuzzer bytes: the first 1,280
// are the twin car table, the next 16 the LOGO header, the rest both the
// bytes after that header (where its offsets may point) and a car model in a
// buffer of exactly their size, cut as the course icon and widened as the
// option icons are. The twins read stay within their count, records and
// terminated names; the logo load writes nothing past its area; neither
// model walk leaves its buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/frontend/lu_app.h"
#include "gamea/frontend/vx_front.h"
#include "tests/fixtures/gamea_app_blocks.h"

using namespace HLV_NS;

namespace {

constexpr size_t kTable = 1280, kHead = 16;

hlv_romdata_image& image() {
  static hlv_romdata_image img = [] {
    hlv_romdata_image i(false);
    app_blocks_room(i);
    return i;
  }();
  return img;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = (hlv_addr_init(), true);
  (void)once;
  if (size > kTable + kHead + 0x8000) return 0;
  hlv_romdata_image& img = image();
  std::vector<u8> table(kTable, 0), head(kHead, 0);
  std::memcpy(table.data(), data, size < kTable ? size : kTable);
  if (size > kTable) std::memcpy(head.data(), data + kTable, size - kTable < kHead ? size - kTable : kHead);
  const size_t tail = size > kTable + kHead ? size - kTable - kHead : 0;
  std::vector<u8> rest(data + size - tail, data + size);
  img.cart(kAppTwins, table.data(), table.size());
  img.cart(kAppLogo, head.data(), head.size());
  std::vector<u8> old(0x8000, 0);
  img.cart(kAppLogo + kHead, old.data(), old.size());
  if (tail) img.cart(kAppLogo + kHead, rest.data(), rest.size());
  img.install();
  std::memset(hlv_rdram, 0, HLV_RDRAM_SIZE);
  hlv_mq_init(&D_80319F88, D_80319FA0, HLV_DMA_SLOTS);
  D_80272D44 = 0;

  // Twins: fewer than 12, records and names in their areas, names ended.
  lu_twin_forget();
  const s32 n = lu_twin_count();
  if (n < 0 || n >= 12 || (hlv_be32(table.data()) >= 12 && n)) std::abort();
  for (s32 i = 0; i < n; ++i) {
    const u32 code = hlv_be32(table.data() + 4 + 116 * size_t(i));
    const u32 rec = lu_twin_rec(s32(code));
    if (rec < LU_TWIN_RECS || rec >= LU_TWIN_RECS + LU_TWIN_REC * LU_TWINS) std::abort();
    const char* name = static_cast<const char*>(hlv_rdram_span(LU_TWIN_NAMES + 16 * u32(i), 16));
    if (!name || !std::memchr(name, 0, 16)) std::abort();
  }
  for (s32 code = -1; code <= 16; ++code) (void)lu_car_name_vx(code);

  // The logo: loaded only with a header that passes, inside its area.
  std::vector<u8> above(HLV_RDRAM_SIZE - (LU_LOGO_END - 0x80000000u));
  std::memcpy(above.data(), hlv_ptr32(LU_LOGO_END), above.size());
  lu_title_load();
  s32 w = 0, h = 0;
  if (lu_title_logo(0, &w, &h)) {
    if (!lu_logo_ok(head.data()) || w <= 0 || w > 1024 || h <= 0 || u64(w) * u64(h) > LU_LOGO_END - LU_LOGO)
      std::abort();
  }
  if (std::memcmp(above.data(), hlv_ptr32(LU_LOGO_END), above.size()) != 0) std::abort();

  // The model walks stay in the model.
  if (tail) {
    std::vector<u8> m(rest);
    lu_model_cut(m.data(), u32(m.size()));
    std::vector<u8> wide(rest);
    lu_model_widen(wide.data(), u32(wide.size()), 1.25f);
  }
  return 0;
}
