// Replay and sound costs: packing a car into its 24-byte replay record and
// decoding one, loading a ghost file that fills slot 1 (65,536 records),
// and one car sound step with the effects device open.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/lu_tick.h"
#include "gameb/frontend/frontend.h"
#include "gameb/net/carstate.h"
#include "gameb/platform/config.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/race/replay.h"
#include "gameb/race/sound.h"
#include "gameb/scene/camera.h"
#include "gameb/scene/scene.h"
#include "host/host.h"
#include "tests/fixtures/gameb_ghost.h"

using namespace VX_NS;

namespace {

// A disc and a save folder under a fresh temporary folder, removed at the end.
struct Folders {
  std::filesystem::path root;
  Folders() {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vxbench-XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    root = tmpl;
    std::filesystem::create_directories(root / "disc");
    std::filesystem::create_directories(root / "save");
    setenv("VX_CDROOT", (root / "disc").c_str(), 1);
    setenv("VX_SAVEDIR", (root / "save").c_str(), 1);
    host_init(0, nullptr);
  }
  ~Folders() {
    // With an error_code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  void put(const std::filesystem::path& p, const std::vector<uint8_t>& b) const {
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream is closed at the end of this statement, so the file is flushed before a
    // caller goes on to load it.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
};

// Clears the whole car first, so a caller must set its own fields, such as the camera, afterwards.
// The position goes into both the matrix translation (mat[12] to mat[14]) and the body state, so
// that the two agree.
void driving_car(VxCar& car) {
  memset(&car, 0, sizeof car);
  car.index = 0;
  car.body.state.q[0] = 1.0f;
  car.mat[0] = car.mat[5] = car.mat[10] = car.mat[15] = 1.0f;
  car.mat[12] = 812.5f, car.mat[13] = 1033.25f, car.mat[14] = 2.5f;
  car.body.state.pos[0] = 812.5f, car.body.state.pos[1] = 1033.25f, car.body.state.pos[2] = 2.5f;
  car.body.state.vel[0] = 31.0f, car.body.state.vel[1] = -4.0f;
  car.rpm = 5400.0f;
}

void BM_ReplayPack(benchmark::State& state) {
  vx_test_codec_tuning();
  static VxCar car;
  driving_car(car);
  VxReplayRec rec;
  for (auto _ : state) {
    VxCarState s;
    VxCarRecordToState(&s, &car);
    VxCarStatePack(&rec, &s);
    benchmark::DoNotOptimize(rec);
    // Moves the body a little each time so that the input changes; near 812.5 a float's step is
    // about 0.00006, so adding 0.001 is not rounded away.
    car.body.state.pos[0] += 0.001f;
  }
  state.SetLabel("ns per car: state from the car record, packed into 24 bytes");
}
BENCHMARK(BM_ReplayPack)->Unit(benchmark::kNanosecond);

void BM_ReplayDecode(benchmark::State& state) {
  vx_test_codec_tuning();
  VxGhostSpec spec;
  spec.records = 64;
  const std::vector<uint8_t> recs = vx_ghost_records(spec);
  uint32_t i = 0;
  for (auto _ : state) {
    VxCarState s;
    // The mask wraps the index over the 64 records, 63 being followed by 0; it needs spec.records
    // to stay a power of two.
    VxFixDecodeRecord_10007AA0(&s, reinterpret_cast<const VxReplayRec*>(recs.data()) + (i++ & 63));
    benchmark::DoNotOptimize(s);
  }
  state.SetLabel("ns per car: one record decoded");
}
BENCHMARK(BM_ReplayDecode)->Unit(benchmark::kNanosecond);

void BM_GhostLoadFullSlot(benchmark::State& state) {
  Folders f;
  vx_test_codec_tuning();
  s_tick_hz = 30;
  VxGhostSpec spec;
  spec.records = VX_REPLAY_RECS;
  // The file is stored under a flat lower-case name while the load asks for a drive path; the
  // check in the loop fails unless the loader resolves one to the other.
  f.put(f.root / "save" / "ghosts_track02.vxg", vx_ghost_file(spec));
  snprintf(g_szVxGhostFile, sizeof g_szVxGhostFile, "%s", "C:\\VEXMOOR\\Ghosts\\Track02.vxg");
  static VxSeasonBlock block[2];
  g_aVxRaceCar[0].season = &block[0];
  g_aVxRaceCar[1].season = &block[1];
  for (auto _ : state) {
    if (!VxGhostLoad(g_szVxGhostFile, 0) || g_VxReplayCount[1] != VX_REPLAY_RECS) {
      state.SkipWithError("the ghost file did not load");
      // SkipWithError only marks the run as failed, so the loop has to be left explicitly.
      break;
    }
  }
  // Takes the local blocks out of the global cars again, so that later benchmarks do not see them.
  g_aVxRaceCar[0].season = g_aVxRaceCar[1].season = nullptr;
  state.SetLabel("ms per ghost load of 65,536 records");
}
BENCHMARK(BM_GhostLoadFullSlot)->Unit(benchmark::kMillisecond);

void BM_SndCarStep(benchmark::State& state) {
  Folders f;
  // The final 0 keeps a driver already chosen in the environment.
  setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card needed
  DAT_100b51e4[1036 / 4] = 1;              // effects on
  VxSndG18290FC = 0;
  if (!VxSndDevOpen()) {
    state.SkipWithError("no effects device");
    return;
  }
  // Static, so the matrix starts zeroed and the pointer left in the global car stays valid after
  // this function returns.
  static VxCamView cam;
  cam.m[0] = cam.m[5] = cam.m[10] = cam.m[15] = 1.0f;
  VxCar& car = g_aVxRaceCar[0];
  driving_car(car);
  car.camCur = &cam;
  for (auto& w : car.wheel) w.contact = 1;
  car.slide[0] = 30;
  g_aVxView[0].car = 0;
  g_vxMode0AA8B4 = 1;
  g_VxX06909B4 = 0;
  g_VxCarCount = 1;
  VxSfxRaceStart();
  for (auto _ : state) {
    // The old position must be saved before the move below; the other way round the car would show
    // no movement between steps, instead of 0.5 along y.
    memcpy(car.prevPos, car.mat + 12, sizeof car.prevPos);
    car.mat[13] += 0.5f;
    // Set again before every step, so that each one starts with the same hit value, 0xA8, even if
    // the step changes it.
    car.carHitByte = 0x80 | 40;
    VxSndCarStep(&car);
    benchmark::DoNotOptimize(g_aVxSfxSource[0]);
  }
  VxSndBankFree();
  g_VxCarCount = 0;
  state.SetLabel("us per car sound step: Doppler, pan, engine, a car hit and the surface sound");
}
BENCHMARK(BM_SndCarStep)->Unit(benchmark::kMicrosecond);

}  // namespace
