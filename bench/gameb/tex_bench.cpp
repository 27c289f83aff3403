// Game B's texture manager: conversion throughput in texels per second for
// the commonest console formats (16-bit RGBA, 4-bit colour index, 8-bit
// intensity), and the pre-scan of a track's display list with 2,000 texture
// loads, each registering a record (past the 1,024 slots, the fallback).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "gameb/platform/datalift.h"
#include "gameb/render/render.h"

using namespace VX_NS;

namespace {

void convert(benchmark::State& state, int32_t siz, int32_t fmt, int32_t format) {
  const int32_t mask = 7;  // 128 x 128 texels
  std::vector<uint8_t> texels(128 * 128 * 2), palette(512);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 13);
  VxTex3dDesc d{};
  d.texels = texels.data(), d.texel_room = uint32_t(texels.size());
  d.palette = palette.data(), d.pal_room = uint32_t(palette.size());
  d.format = format, d.tile_end = 1, d.conv_switch = 1;
  d.tiles[0].siz = siz, d.tiles[0].fmt = fmt, d.tiles[0].mask_s = mask, d.tiles[0].mask_t = mask;
  d.tiles[0].line = 128 * (siz == 0 ? 4 : siz == 1 ? 8 : 16) / 8;
  for (auto _ : state) benchmark::DoNotOptimize(VxTex3dExpand(DAT_1186c988, int32_t(VX_TEX_CONV_BYTES), &d));
  state.SetItemsProcessed(state.iterations() * 128 * 128);
}

void BM_ConvertRgba16(benchmark::State& s) { convert(s, 2, 0, 11); }
void BM_ConvertCi4(benchmark::State& s) { convert(s, 0, 2, 11); }
void BM_ConvertI8(benchmark::State& s) { convert(s, 1, 4, 2); }
BENCHMARK(BM_ConvertRgba16);
BENCHMARK(BM_ConvertCi4);
BENCHMARK(BM_ConvertI8);

// 2,000 runs of SETTIMG, LOADSYNC, LOADBLOCK, TILESYNC, SETTILE, SETTILESIZE
// and a triangle over distinct 32 x 32 4-bit texels.
void BM_PreScanTrack(benchmark::State& state) {
  constexpr int kLoads = 2000;
  const size_t list_bytes = size_t(kLoads) * 7 * 8 + 8, tex_bytes = size_t(kLoads) * 512;
  uint8_t* block = static_cast<uint8_t*>(aligned_alloc(16, list_bytes + tex_bytes));
  memset(block, 0, list_bytes + tex_bytes);
  vx_dl_block_add(block, uint32_t(list_bytes + tex_bytes));
  std::vector<VxGbiCmd> list;
  for (int i = 0; i < kLoads; ++i) {
    const uint32_t h = vx_addr32(block + list_bytes + size_t(i) * 512);
    list.insert(list.end(), {{0xFD000000u | 2u << 21, h}, {0xE6000000u, 0}, {0xF3000000u, 0}, {0xE8000000u, 0},
                             {0xF5400000u | 2u << 9, 5u << 4 | 5u << 14}, {0xF2000000u, 124u << 12 | 124u},
                             {0xBF000000u, 0x000102}});
  }
  list.push_back({0xB8000000u, 0});
  for (auto _ : state) {
    state.PauseTiming();
    memcpy(block, list.data(), list_bytes);
    VxTexInit();
    state.ResumeTiming();
    VxGbiTexScanRun(reinterpret_cast<VxGbiCmd*>(block));
  }
  state.SetItemsProcessed(state.iterations() * kLoads);
  VxTex3dFreeAll();
  vx_dl_block_drop(block);
  free(block);
}
BENCHMARK(BM_PreScanTrack)->Unit(benchmark::kMillisecond);

}  // namespace
