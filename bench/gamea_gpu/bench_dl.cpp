// Interpreter throughput on a list shaped like a race frame: a depth clear,
// 48 textured track sections and 8 lit cars of 60 triangles each, and a HUD
// of textured rectangles. The back end accepts and drops the work.
#include "gamea/gpu/gpu.h"
#include "tests/fixtures/gamea_dl.h"

#include <benchmark/benchmark.h>

using namespace HLV_NS;

namespace {

const u32 kMain = 0x100000, kCar = 0x180000, kData = 0x200000;
const u32 kProj = kData, kView = kData + 0x40, kVp = kData + 0x80, kLights = kData + 0xC0;
const u32 kStrip = kData + 0x200, kSections = kData + 0x1000, kTex = kData + 0x10000;
const s32 kNumSections = 48, kNumCars = 8, kNumHud = 24, kNumTex = 8;

// 32 vertices as a strip of 15 quads, and the 15 TRI2 that draw it.
void strip(dlist& d, u32 addr) {
  d.vtx(addr, 32, 0);
  for (u32 i = 0; i < 15; ++i) d.tri2(2 * i, 2 * i + 2, 2 * i + 1, 2 * i + 1, 2 * i + 2, 2 * i + 3);
}

struct frame_list {
  u32 commands, triangles;
};

frame_list build() {
  f32 proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, -10, 0};
  put_mtx(kProj, proj);
  put_mtx(kView, kIdent);
  put_viewport(kVp, 160, 120, 511, 160, 120, 511);
  for (u32 k = 0; k < 32; ++k)
    put_vtx(kStrip + 16 * k, s16(-90 + 12 * (k / 2)), s16(k % 2 ? 20 : -20), 0, s16(32 * 2 * k), s16(32 * 16 * (k % 2)),
            u8(40 + k * 6), 90, 200, 255);
  put8(kLights, 255), put8(kLights + 1, 240), put8(kLights + 2, 200), put8(kLights + 9, 127);
  put8(kLights + 16, 40), put8(kLights + 17, 40), put8(kLights + 18, 50);
  for (u32 i = 0; i < 32 * 32 * kNumTex; ++i) put16(kTex + 2 * i, u16(i * 2654435761u >> 16));

  const cc_words tex_shade = cc_encode({1, 8, 4, 7, 1, 7, 4, 7}, {1, 8, 4, 7, 1, 7, 4, 7});
  const cc_words shade = cc_encode({15, 15, 31, 4, 7, 7, 7, 4}, {15, 15, 31, 4, 7, 7, 7, 4});
  dlist d(kMain);
  u32 triangles = 0, texrects = 0;
  d.cimg(320, 0x400000).zimg(0x500000).othermode(CYC_FILL, 0).cimg(320, 0x500000).fillrect(0, 0, 319, 239);
  d.cimg(320, 0x400000).fill(0x00010001).fillrect(0, 0, 319, 239).scissor(0, 0, 320, 240);
  d.mtx(kProj, 3).mtx(kView, 2).movemem(0x80, kVp);
  d.geom_set(G_ZBUFFER | G_SHADING_SMOOTH | G_CULL_BACK).othermode(CYC_1 | 2u << 12, Z_CMP | Z_UPD);
  d.combine(tex_shade.w0, tex_shade.w1).texture(0x8000, 0x8000, 0);
  for (s32 s = 0; s < kNumSections; ++s) {
    f32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, f32(s % 6 * 10 - 25), f32(s / 6 * 4 - 16), f32(150 + s * 8), 1};
    u32 addr = kSections + 64 * u32(s);
    put_mtx(addr, m);
    d.mtx(addr, 2 | 4);
    d.timg(2, 1, kTex + 2048 * u32(s % kNumTex)).tile(7, 0, 2, 0, 0).loadblock(7, 0, 0, 1023, 256);
    d.tile(0, 0, 2, 8, 0, 5 << 4 | 5 << 14).tilesize(0, 0, 0, 31 << 2, 31 << 2);
    strip(d, kStrip);
    strip(d, kStrip);
    d.cmd(0xBD000000u, 0);
    triangles += 60;
  }
  dlist car(kCar);
  car.geom_set(G_LIGHTING).movemem(0x86, kLights).movemem(0x88, kLights + 16).moveword(2, 0, 0x80000000u + 64);
  car.combine(shade.w0, shade.w1);
  strip(car, kStrip);
  strip(car, kStrip);
  car.geom_clear(G_LIGHTING).combine(tex_shade.w0, tex_shade.w1).end();
  for (s32 c = 0; c < kNumCars; ++c) {
    u32 addr = kSections + 64 * u32(kNumSections + c);
    f32 m[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, f32(c * 8 - 30), 10, f32(120 + c * 20), 1};
    put_mtx(addr, m);
    d.mtx(addr, 2 | 4).call(kCar).cmd(0xBD000000u, 0);
    triangles += 60;
  }
  d.othermode(CYC_COPY, 0).tile(0, 0, 2, 8, 0).tilesize(0, 0, 0, 31 << 2, 15 << 2);
  for (s32 h = 0; h < kNumHud; ++h, ++texrects) {
    u32 x = 8 + 12 * u32(h);
    d.texrect(0xE4, 0, x * 4, 8 * 4, (x + 10) * 4, 24 * 4, 0, 0, 4 << 10, 1 << 10);
  }
  d.end();
  u32 main_cmds = (d.at - d.start) / 8 - 2 * texrects;
  u32 car_cmds = (car.at - car.start) / 8;
  return {main_cmds + kNumCars * car_cmds, triangles};
}

void BM_RaceFrame(benchmark::State& state) {
  frame_list f = build();
  u32 before = hlv_rcp_tri;
  run(kMain);
  if (hlv_rcp_tri - before != f.triangles) state.SkipWithError("triangles were rejected or culled");
  for (auto _ : state) run(kMain);
  state.counters["commands/s"] = benchmark::Counter(f.commands, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["triangles/s"] = benchmark::Counter(f.triangles, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["commands"] = f.commands;
  state.counters["triangles"] = f.triangles;
}
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
