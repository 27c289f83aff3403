#include "engine_fixture.h"

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/engine/vx_fatal.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_view.h"

#include <cstring>
#include <ostream>

namespace HLV_NS {

namespace {
// The completion queues' message arrays, in console memory as the services
// require: 96 bytes just below the image's last kilobyte, which no test uses.
constexpr u32 kQueueArrays = 0x807FF800;
u32* queue_array(u32 i) { return static_cast<u32*>(hlv_rdram_span(kQueueArrays + 32 * i, 32)); }
}  // namespace

std::ostream& operator<<(std::ostream& os, const cmd& c) {
  char buf[24];
  snprintf(buf, sizeof buf, "%08X %08X", c.w0, c.w1);
  return os << buf;
}

cmds words(const u8* from, const u8* to) {
  cmds out;
  for (const u8* p = from; p + 8 <= to; p += 8) out.push_back({hlv_be32(p), hlv_be32(p + 4)});
  return out;
}

cmds since(const u8* mark) { return words(mark, static_cast<const u8*>(D_8028A858[0])); }

cmds task_list(s32 f) {
  const u32* task = D_8031A9A8 + 16 * f;
  const u8* list = static_cast<const u8*>(hlv_ptr32(task[12]));
  return words(list, list + task[13]);
}

std::string last_fatal() { return D_8028A88C[0] ? static_cast<const char*>(D_8028A88C[0]) : ""; }

void retraces(s32 n) {
  for (s32 i = 0; i < n; ++i) hlv_mq_send(&D_8031A390, 0, 0);
}

void cartridge(std::vector<u8>& file) {
  hlv_romdata = file.data();
  hlv_romdata_end = file.data() + file.size();
  hlv_mq_init(&D_80319F88, D_80319FA0, HLV_DMA_SLOTS);
  D_80272D40 = D_80272D44 = 0;
}

void interpret(u32 addr) {
  s_frame_open = s_rec = 0;
  rdr_record_reset();
  run(addr);
}

void Engine::SetUp() {
  gpu_reset();
  hlv_app = 0;
  D_8028AAB0 = 320;
  D_8028AAB4 = 240;
  D_8028A848[0] = D_80272D68;
  D_8031AA28[0] = HLV_FB0;
  D_8031AA28[1] = HLV_FB1;
  D_8028B744 = 320;
  D_8028B74C = 240;
  D_8028A858[0] = nullptr;
  D_8028A88C[0] = nullptr;
  vx_gl = vx_gl_bounds{};
  for (u32 i = 0; i < 6; ++i) dlist(0x28A900 + 40 * i).end();  // the data image's initial display lists
  // The completion queues, fed by the task load as the forwarders would.
  hlv_mq_init(&D_8031A320, queue_array(0), 8);
  hlv_mq_init(&D_8031A358, queue_array(1), 8);
  hlv_mq_init(&D_8031A390, queue_array(2), 8);
  hlv_event_mq(HLV_EV_SP, &D_8031A320, 0);
  hlv_event_mq(HLV_EV_DP, &D_8031A358, 0);
}

}  // namespace HLV_NS
