// Game B's track loading: a synthetic track file of 3,000,000 bytes with
// 2,000 instances over 1,000 lists of their own vertex blocks, read from the
// disc and converted to host form on each iteration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "gameb/platform/config.h"
#include "gameb/platform/fixup.h"
#include "gameb/platform/trackload.h"
#include "gameb/race/track.h"
#include "gameb/scene/scene.h"
#include "tests/fixtures/gameb_files.h"
#include "tests/gameb/platform/dev_image.h"

using namespace VX_NS;

namespace {

void put(const std::string& path, const std::vector<uint8_t>& b) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fwrite(b.data(), 1, b.size(), f);
  fclose(f);
}

void BM_TrackLoad(benchmark::State& state) {
  DevDisc disc;
  const vxfile::TrackFile t = vxfile::track_file(2000, 3000000, 1000);
  g_aVxCfgTrackDir[0] = 0;
  strcpy(g_aVxTrackFile[0], "track0.trk");
  put(disc.dir + "/track0.trk", t.file);
  g_aVxRaceDiff[0].refl_a = &g_aVxReflNames[0], g_aVxRaceDiff[0].refl_b = &g_aVxReflNames[1];
  for (int k = 0; k < 2; ++k) {
    snprintf(g_aVxReflNames[k].file[0], VX_TRK_NAME, "r%d.pal", k);
    snprintf(g_aVxReflNames[k].file[1], VX_TRK_NAME, "r%d.tex", k);
    put(disc.dir + "/" + g_aVxReflNames[k].file[0], std::vector<uint8_t>(48, uint8_t(0x10 + k)));
    put(disc.dir + "/" + g_aVxReflNames[k].file[1], std::vector<uint8_t>(2048, uint8_t(0x20 + k)));
  }
  DAT_10077524 = DAT_10077528 = 1.0f;
  DAT_100773a0 = 1.0f / 128;
  for (auto _ : state) {
    g_pVxVtxOut = g_pVxVtxOutBase;  // the pool as a new race leaves it
    g_vxVtxOutCount = 0;
    VxTrackLoad(0);
    benchmark::DoNotOptimize(g_abVxTrkImage[t.inst]);
  }
  // The shared list's two vertices and 16 for each of the others.
  if (g_vxTrkHdr.nInst != 2000 || g_vxPtrListCount != 1000 || g_vxVtxOutCount != 2 + 999 * 16)
    state.SkipWithError("the track did not convert as built");
  state.counters["instances"] = g_vxTrkHdr.nInst;
  state.counters["lists"] = g_vxPtrListCount;
  state.counters["vertices"] = g_vxVtxOutCount;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.file.size()));
}
BENCHMARK(BM_TrackLoad)->Unit(benchmark::kMillisecond);

}  // namespace
