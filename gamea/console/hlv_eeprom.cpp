// The 4 Kbit EEPROM: a 512-byte image in memory, loaded on first use and
// written whole after every write; every 8-byte block costs 12 ms of
// console time, as on the console.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_pak.h"
#include "gamea/console/hlv_savefile.h"
#include "host/host.h"

HLV_BEGIN

namespace {

u8 s_image[HLV_EEPROM_SIZE];
char s_path[1024];  // empty: memory only
bool s_init;
hlv_mq s_wait_q;
u32 s_wait_msg[1];

void eeprom_init() {
  if (s_init) return;
  s_init = true;
  std::memset(s_image, 0xFF, sizeof s_image);
  s_path[0] = 0;
  if (g_hlv.script) {
    const char* file = std::getenv("HLV_EEPROM_FILE");
    if (file && *file && std::strlen(file) < sizeof s_path) std::strcpy(s_path, file);
  } else if (const char* dir = host_save_dir(); dir && *dir) {
    host_mkdir(dir);
    if (std::snprintf(s_path, sizeof s_path, "%s/eeprom.bin", dir) >= int(sizeof s_path)) s_path[0] = 0;
  }
  hlv_mq_init(&s_wait_q, s_wait_msg, 1);
  if (!s_path[0]) return;
  FILE* f = std::fopen(s_path, "rb");
  if (!f) return;
  u8 buf[HLV_EEPROM_SIZE];
  const size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  if (n == sizeof buf) std::memcpy(s_image, buf, sizeof buf);
  else if (!hlv_set_aside(s_path, "shorter than 512 bytes")) s_path[0] = 0;
}

// 12 ms of console time: a one-shot timer on a private queue.
void block_wait() {
  static u8 timer_rec[32];
  hlv_timer(timer_rec, hlv_clock_rate * 12000 / 1000000, 0, &s_wait_q, 0);
  hlv_mq_recv(&s_wait_q, nullptr, 1);
}

// Copies block by block between the image and buf (to the image when
// write); blocks past the last one copy nothing but still wait.
s32 blocks(s32 block, u8* buf, s32 n, bool write) {
  eeprom_init();
  if (block > HLV_EEPROM_BLOCKS) return -1;
  for (s32 done = 0; done < n; done += 8, block++) {
    const s32 k = n - done < 8 ? n - done : 8;
    if (block >= 0 && block < HLV_EEPROM_BLOCKS) {
      u8* img = s_image + block * 8;
      if (write) std::memcpy(img, buf + done, size_t(k));
      else std::memcpy(buf + done, img, size_t(k));
    }
    block_wait();
  }
  return 0;
}

}  // namespace

s32 hlv_eeprom_probe(hlv_mq*) {
  eeprom_init();
  return 1;
}

s32 hlv_eeprom_long_read(hlv_mq*, s32 block, u8* dst, s32 n) { return blocks(block, dst, n, false); }

s32 hlv_eeprom_long_write(hlv_mq*, s32 block, const u8* src, s32 n) {
  const s32 r = blocks(block, const_cast<u8*>(src), n, true);
  if (r == 0 && s_path[0] && !hlv_save_whole(s_path, s_image, sizeof s_image)) return -1;
  return r;
}

HLV_END
