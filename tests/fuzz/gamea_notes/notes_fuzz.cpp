// The front end's note readers on notes made from fuzzer bytes: byte 0 picks
// the kind (season, ghost or options), the rest is the note's contents,
// which the pak file builder (tests/fixtures/gamea_pak.h) puts under that
// kind's name. The quiet load job reads the note; afterwards the ghost length
// lies within the ghost buffer and every level, unit and car setting within
// its range, whatever the note held.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_pak.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/frontend/vx_options.h"
#include "gamea/frontend/vx_pak.h"
#include "gamea/race/vx_records.h"
#include "gamea/race/vx_reset.h"
#include "tests/fixtures/gamea_pak.h"
#include "tests/fuzz/fuzz_scratch.h"

using namespace HLV_NS;

namespace {

const std::string& s_path = fuzz_scratch_path("hlv_notes_fuzz", ".bin");

void setup() {
  setenv("HLV_PAK_FILE", s_path.c_str(), 1);
  g_hlv.script = "fuzz";
  hlv_addr_init();
  D_8028AE04 = 10;
  D_802720C4 = D_802720FC = D_8027214C = D_8027219C = 3;
}

bool settings_ok(const VxPlayerRecord& p) {
  return p.steer_setting >= 0 && p.steer_setting < 3 && p.auto_box >= 0 && p.auto_box < 3 && p.tyres >= 0 &&
         p.tyres < 3 && p.suspension >= 0 && p.suspension < 3 && p.control_layout >= 0 && p.control_layout < 5;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = (setup(), true);
  (void)once;
  if (!size) return 0;
  const s32 kind = data[0] % 3;
  static const s32 kSize[3] = {VX_SEASON_NOTE, VX_GHOST_NOTE, VX_OPTIONS_NOTE};
  gamea_pak_note note;
  std::memcpy(note.name.data(), kind == 0 ? VxSeasonNoteName : kind == 1 ? VxGhostNoteName : VxOptionsNoteName, 16);
  note.data.assign(data + 1, data + (size - 1 < size_t(kSize[kind]) ? size : size_t(kSize[kind]) + 1));
  note.data.resize(size_t(kSize[kind]), 0);
  const std::vector<u8> file = gamea_pak_file({note});
  fuzz_scratch_write(s_path, file.data(), file.size());
  hlv_pak_inserted = 1;
  hlv_pak_init();
  for (s32 i = 0; i < 2; i++) VxCarReset(&D_8031B760[i]);
  VxIfaceMemReset();
  vx_data_buf_reserve();
  D_80271FA8 = 0;
  D_80270784 = 8;
  s32 calls = 0;
  while (!VxCpakCheck(kind == 2 ? VX_CPAK_OPTIONS : kind, 1))
    if (++calls > 20) std::abort();
  if (D_80270784 < 8 || D_80270784 > VX_GHOST_CAP) std::abort();
  if (D_802723D0 < 0 || D_802723D0 > 10 || D_802723D4 < 0 || D_802723D4 > 10 || (D_802723D8 != 0 && D_802723D8 != 1))
    std::abort();
  if (!settings_ok(D_80324300[0]) || !settings_ok(D_80324300[1])) std::abort();
  if (D_80324300[0].season >= VX_SEASONS || D_80324300[0].round >= 4) std::abort();
  return 0;
}
