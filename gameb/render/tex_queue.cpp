// Services around the texture records: the locked ring of deferred
// re-uploads, the per-frame step of animated track textures, the
// registration mode, the notes buffer, the reflection and track colour
// textures and the byte-plane run-length codec.
#include <cstdio>
#include <cstring>

#include "gameb/platform/files_lifted.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/timing.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/render/render.h"
#include "gameb/render/tex.h"

// Holds the ring of texture uploads, the per-frame choice of animation frames, a few colour and
// reflection textures, the notes text and a run-length encoder with its decoder. VxTexQueuePush
// and VxTexQueuePop share two ring indices under one lock, which VxTexQueueOpen creates on first
// use. VxTexAnimStep depends on the frame words that VxTexInstallRecords has already rewritten as
// record pairs.
VX_NS_BEGIN

VxTexQueueEntry g_aVxTexQueue[VX_TEX_QUEUE];
int32_t g_vx18A9878, g_vx18AA098;
uint32_t g_vx18AA0A0;
int32_t g_vxTexQueueDropped;
uint32_t DAT_106ec768;
uint8_t g_0B94A8[2048];
uint8_t DAT_118ed210[2048], DAT_118eda10[2048];
uint8_t vx_blockdata_118ED1F0[32], DAT_118ee210[32];
int32_t g_VxDrawReflectTexA, g_VxDrawRefColors, g_0A64A0, g_0A649C;

namespace {
void lock(void) {
  // A zero handle means no lock exists yet and the wait is skipped, so VxTexQueueOpen has to run
  // before two threads share the ring.
  if (g_vx18AA0A0) vx_os_wait(g_vx18AA0A0, VX_INFINITE);
}
void unlock(void) {
  if (g_vx18AA0A0) vx_os_release(g_vx18AA0A0);
}
}  // namespace

// ---- re-upload queue -----------------------------------------------------------------------
void VxTexQueueOpen(void) {
  if (!g_vx18AA0A0) VxMutexCreateAA0A0();
  g_vx18A9878 = g_vx18AA098 = 0;
}

// The lock outlives the queue: kernel objects are never reused, so one made
// per race would in time fill their table.
void VxTexQueueClose(void) {
  lock();
  g_vx18A9878 = g_vx18AA098 = 0;
  unlock();
}

void VxTexQueuePush(int32_t id, void* texels) {
  lock();
  // The masks need VX_TEX_QUEUE to be a power of two. One slot stays free, because equal indices
  // mean an empty ring: with 8 slots, 7 requests fit.
  const int32_t w = g_vx18A9878 & (VX_TEX_QUEUE - 1), next = (w + 1) & (VX_TEX_QUEUE - 1);
  if (next == (g_vx18AA098 & (VX_TEX_QUEUE - 1))) {
    // A full ring keeps its pending requests: the new one is dropped.
    ++g_vxTexQueueDropped;
    fprintf(stderr, "vx: texture re-upload queue full: request for texture %d dropped\n", id);
  } else {
    // Just the texel pointer is stored, so the texels must stay valid until the request is popped.
    g_aVxTexQueue[w] = {uint32_t(id), texels};
    g_vx18A9878 = next;
  }
  unlock();
}

void VxTexQueuePop(void) {
  lock();
  const int32_t r = g_vx18AA098 & (VX_TEX_QUEUE - 1);
  if (r != (g_vx18A9878 & (VX_TEX_QUEUE - 1))) {
    const VxTexQueueEntry e = g_aVxTexQueue[r];
    // Handles at most one request per call and does so with the lock held, so a push from another
    // thread waits for the upload. The read index moves on after the upload.
    if (DAT_118ed1d0)
      DAT_118ed1d0(int32_t(e.id), e.texels);
    else
      VxTex3dReDownload(int32_t(e.id), e.texels);
    g_vx18AA098 = (r + 1) & (VX_TEX_QUEUE - 1);
  }
  unlock();
}

// ---- texture animation -----------------------------------------------------------------------
void VxTexAnimStep(void) {
  const int32_t n = g_vxTrkHdr.nTex;
  if (n <= 0) return;
  const uint8_t* table = static_cast<const uint8_t*>(vx_trk_span(g_vxTrkHdr.tex, uint64_t(n) * 36, 4));
  if (!table) return;
  for (int32_t e = 0; e < n; ++e) {
    uint32_t w[9];
    memcpy(w, table + size_t(e) * 36, sizeof w);
    if (w[0] == 0 || !(w[8] & 0x100000u)) continue;
    const uint8_t* head = static_cast<const uint8_t*>(vx_trk_span(w[2], 8, 4));
    if (!head) continue;
    uint16_t count;
    memcpy(&count, head + 2, 2);
    uint8_t* frames = static_cast<uint8_t*>(const_cast<void*>(vx_trk_span(w[2] + 8, uint64_t(count) * 12, 4)));
    if (!frames || count == 0) continue;
    auto frame = [&](int32_t j, int32_t k) {
      int32_t v;
      memcpy(&v, frames + size_t(j) * 12 + size_t(k) * 4, 4);
      return v;
    };
    // The two-frame table starting with -1 is the one VxTexInstallRecords leaves unconverted, so
    // its words are no record pairs and must not be unpacked below.
    if ((count == 2 && frame(0, 0) == -1) || g_vxRaceCtl[8] == 2 || g_VxX06909B4 != 0) continue;
    int32_t shown = 0;
    const uint32_t kind = w[8] >> 24 & 15;
    if ((g_aVxEntRecs[32] == 0 || g_Vx0B380C == 2 || g_Vx0B380C == 8 || kind != 0xB) && count >= 2) {
      // Frame times 0, 10, 20, 30 give a period of 30. A clock of 45 becomes 15, and the last
      // frame whose time is not above it is frame 1. The final entry marks the end of the cycle
      // here, since t stays below 30. A zero period uses the clock undivided, avoiding a division
      // by zero.
      const uint32_t period = uint32_t(frame(count - 1, 0) - frame(0, 0));
      const uint32_t t = period ? DAT_106ec768 % period : DAT_106ec768;
      for (int32_t j = 1; j < count; ++j)
        if (uint32_t(frame(j, 0)) <= t) shown = j;
    }
    const uint32_t word = uint32_t(frame(shown, 1));
    if ((w[8] & 0x3FFFF) && word != 0xFFFFFFFFu) VxTex3dRecCopyHead(int32_t(word >> 16), int32_t(word & 0xFFFF));
  }
}

// ---- registration mode, notes ------------------------------------------------------------------
void VxFontSetRenderDst(uint32_t mode) { vx_blockdata_118ED1A0 = mode; }

char* FUN_1006ff50(const char* text) {
  if (!text || !*text) return g_aVxNoteText;
  // Text already present anywhere in the notes, even inside a longer note, is not added again. The
  // caller then gets a pointer to that place, not to the start of the buffer.
  if (char* at = strstr(g_aVxNoteText, text)) return at;
  const char* sep = vx_lifted_text(g_aVxNoteSep, "\n");
  const size_t have = strnlen(g_aVxNoteText, sizeof g_aVxNoteText - 1);
  snprintf(g_aVxNoteText + have, sizeof g_aVxNoteText - have, "%s%s", text, sep);
  return g_aVxNoteText;
}

// ---- reflection and track colour textures ----------------------------------------------------------
void VxSub100739B0(void) { g_VxDrawReflectTexA = VxGbiBlit(g_0B94A8, nullptr, 64, 64, 0, 4, 0, 0, 0, 0, 0, 0); }

void VxSub10073AC0(void) {
  g_VxDrawRefColors = VxGbiBlit(DAT_118eda10, vx_blockdata_118ED1F0, 32, 128, 0, 2, 0, 0, 0, 0, 0, 0);
}

void VxSub10073B00(void) {
  g_0A64A0 = g_0A649C = VxGbiBlit(DAT_118ed210, DAT_118ee210, 32, 128, 0, 2, 0, 0, 0, 0, 0, 0);
}

// ---- byte-plane run-length codec -------------------------------------------------------------------
int32_t FUN_1002e5b9(uint8_t* dst, uint32_t dst_size, const uint8_t* src, uint32_t src_len, int32_t planes) {
  // Decodes planes one after another; plane p fills dst[p], dst[p + planes] and so on. The result
  // is the number of bytes written for the last plane, not the total.
  if (!dst || !src || planes < 1) return -1;
  uint64_t in = 0;
  int32_t last = 0;
  for (int32_t p = 0; p < planes; ++p) {
    if (in + 4 > src_len) return -1;
    uint32_t len;
    memcpy(&len, src + in, 4);
    in += 4;
    // The plane's end is fixed up front, so the next plane starts at its own header even when the
    // output fills before this one is used up.
    const uint64_t end = in + len > src_len ? src_len : in + len;
    uint64_t out = uint64_t(p);
    int32_t wrote = 0;
    auto put = [&](uint8_t b) {
      if (out >= dst_size) return false;
      dst[out] = b;
      out += uint64_t(planes);
      ++wrote;
      return true;
    };
    bool full = false;
    while (in < end && !full) {
      const int8_t c = int8_t(src[in++]);
      // A negative control byte copies that many literals; otherwise the next byte is repeated c +
      // 3 times. So 02 07 gives five 7s, and FE 01 02 gives 1 2.
      if (c < 0) {
        for (int32_t k = 0; k < -c && in < end && !full; ++k) full = !put(src[in++]);
      } else {
        if (in >= end) break;
        const uint8_t b = src[in++];
        for (int32_t k = 0; k < c + 3 && !full; ++k) full = !put(b);
      }
    }
    in = end;
    last = wrote;
  }
  return last;
}

int32_t VxRleEncode(uint8_t* dst, int32_t dst_size, const uint8_t* src, int32_t src_size, int32_t planes) {
  if (!dst || !src || dst_size < 0 || src_size < 0) return -1;
  if (planes < 2) planes = 1;
  int64_t out = 0;
  auto emit = [&](uint8_t b) {
    if (out >= dst_size) return false;
    dst[out++] = b;
    return true;
  };
  for (int32_t p = 0; p < planes; ++p) {
    if (out + 4 > dst_size) return -1;
    const int64_t len_at = out;
    out += 4;
    // Counts the plane's bytes, rounding up: 10 bytes in 4 planes give 3, 3, 2 and 2.
    const int32_t n = p < src_size ? (src_size - p + planes - 1) / planes : 0;
    auto at = [&](int32_t i) { return src[size_t(p) + size_t(i) * size_t(planes)]; };
    int32_t i = 0;
    while (i < n) {
      int32_t run = 1;
      while (i + run < n && run < 130 && at(i + run) == at(i)) ++run;
      // Shorter runs gain nothing over literals. The cap of 130 gives control byte 127, the
      // largest positive one.
      if (run >= 3) {
        if (!emit(uint8_t(run - 3)) || !emit(at(i))) return -1;
        i += run;
        continue;
      }
      int32_t lit = 0;
      // Literals stop before three equal bytes, which the next round codes as a run, and at 128,
      // the most a signed byte can negate. The run test above failed, so at least one byte is
      // taken and the loop advances.
      while (i + lit < n && lit < 128) {
        if (i + lit + 2 < n && at(i + lit) == at(i + lit + 1) && at(i + lit) == at(i + lit + 2)) break;
        ++lit;
      }
      if (!emit(uint8_t(-lit))) return -1;
      for (int32_t k = 0; k < lit; ++k)
        if (!emit(at(i + k))) return -1;
      i += lit;
    }
    // The length is known once the plane is written, so it goes back into the four bytes reserved
    // before it and does not count them.
    const uint32_t len = uint32_t(out - len_at - 4);
    memcpy(dst + len_at, &len, 4);
  }
  return int32_t(out);
}

VX_NS_END
