// Text and texture records from game data: any glyph table, glyph edges,
// string, Japanese glyph offsets and glyphs (the PAL/Japan build, which has
// both alphabets) must measure, print and load without touching anything
// outside the console image; and any texture records with any track header
// must load and stream the same way.
//
// Input: byte 0 picks the font size, alignment and style; then the 95-byte
// glyph table, the two 220-byte edge tables, four 36-byte texture records,
// the track header's texture count and table words and a record index
// (4 + 4 + 1 bytes); the rest is split into the string and the cartridge
// bytes at the glyph offset table.
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_text.h"
#include "gamea/engine/vx_track.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace HLV_NS;

namespace {

constexpr u32 kRecords = 0x200000;  // image offset of the texture records
constexpr size_t kHead = 1 + 95 + 440 + 4 * VX_TEX_REC + 9;
constexpr size_t kRomBytes = VX_JP_ROM - HLV_CART_BASE + 0x10000;

std::vector<u8>& rom() {
  static std::vector<u8> r(kRomBytes);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHead) return 0;
  static const bool once = [] {
    hlv_romdata = rom().data();
    hlv_romdata_end = rom().data() + rom().size();
    return true;
  }();
  (void)once;
  const u8 mode = data[0];
  const u8* p = data + 1;
  memcpy(D_802A1740, p, 95), p += 95;
  memcpy(D_802A17A0, p, 220), p += 220;
  memcpy(D_802A187C, p, 220), p += 220;
  memcpy(hlv_rdram + kRecords, p, 4 * VX_TEX_REC), p += 4 * VX_TEX_REC;
  memcpy(hlv_rdram + (VX_TRACK_HDR & 0x7FFFFF) + VX_TRACK_TEX_COUNT, p, 8), p += 8;
  const s32 index = s8(*p++);

  const size_t rest = size - kHead;
  const size_t text_len = std::min(rest / 2, size_t(512));
  std::vector<char> text(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(p) + text_len);
  text.push_back(0);
  // Only the glyph bytes past the offset table change from input to input:
  // the last input's are cleared, not the whole cartridge.
  std::vector<u8>& r = rom();
  static size_t s_last = 0;
  const size_t off = VX_JP_ROM - HLV_CART_BASE;
  memset(r.data() + off, 0, s_last);
  s_last = std::min(rest - text_len, r.size() - off);
  memcpy(r.data() + off, p + text_len, s_last);

  hlv_mq_init(&D_80319F88, D_80319FA0, HLV_DMA_SLOTS);
  D_80272D40 = D_80272D44 = 0;
  D_8028A850 = mode >> 7;
  D_8028BDC4 = u8(mode >> 5 & 3);
  D_8028BDC0[0] = mode >> 4 & 1;
  D_8028BDC8 = mode >> 3 & 1;
  D_8028BDCC = 0;
  static const s32 kSizes[8] = {0, 1, 8, 12, 16, 24, 25, 40};
  VxTextSetFont(kSizes[mode & 7]);
  jpn_D_8028DF60 = 0;
  VxJpGlyphReset();

  vx_gl = vx_gl_bounds{};
  vx_gl_open(D_80272D68);
  VxTextWidth(text.data(), kSizes[mode & 7]);
  VxTextPrint(text.data(), 160, 120);
  VxTextPrintAt(text.data(), f32(s8(mode)) * 10.0f, 500.0f);
  VxJpGlyphLoad();
  VxTexLoad(index, hlv_rdram + kRecords);
  D_8028A880 = HLV_CART_BASE;
  D_8028AA88 = -1;
  // The streaming of animated textures writes where the track's records say,
  // anywhere in console memory; over the console's own records that ends in
  // the designed stop ("hlv: ... is damaged", an abort). It runs in a child:
  // that stop passes, a sanitizer report (exit status 1) or any other death
  // is a finding.
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGABRT, SIG_DFL);  // the designed stop ends the child, not the fuzzer
    VxTexAnimUpdate();
    VxRomWaitAll();
    _exit(0);
  }
  int status = 0;
  pid_t got = -1;
  while (pid > 0 && (got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (pid < 0 || got != pid) abort();
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const bool stopped = WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
  if (!ok && !stopped) abort();
  u32 addr, bytes;
  vx_gl_close(D_80272D68, &addr, &bytes);
  return 0;
}
