// Drives car 0 of game A on the tests' synthetic course and car, tick by
// tick, printing the start state as tick 0 and then one line per tick.
//
//   gamea_physics_run SCENARIO TICKS
//
// Scenarios: flat (accelerate from rest on the flat), brake:V (brake from V
// m/s), bank:DEG (parked on a bank of DEG degrees), bankdrive:DEG
// (accelerating along it), drop:H (released H m above where it rests on the
// flat). Every scenario starts from a settled car: placed (rolled onto the
// bank for the bank scenarios), its wheels probed, then standing 60 ticks
// with its motion zeroed. A run ends where the course does (x 2016).
#include "gamea/race/vx_car.h"
#include "gamea/race/vx_reset.h"
#include "gamea/race/vx_tyre.h"
#include "tests/fixtures/gamea_car_run.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace hlv_usa;

namespace {

constexpr int kSettleTicks = 60;
constexpr float kCourseEnd = 2016.0f;  // the flat and the bank span x 32..2016

void row(long tick, const VxVehicle* c) {
  const float* p = c->body.state.pos;
  const float* u = c->body.state.vel;
  const float v = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  std::printf("%ld %.4f %.4f %.4f %.4f %.4f %d %d\n", tick, v, p[0], p[1], p[2], c->height, c->body.upright,
              c->body.land_impact);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gamea_physics_run flat|brake:V|bank:DEG|bankdrive:DEG|drop:H TICKS\n");
    return 2;
  }
  const std::string sc = argv[1];
  const long ticks = std::strtol(argv[2], nullptr, 10);
  const size_t colon = sc.find(':');
  const std::string name = sc.substr(0, colon);
  const float arg = colon == std::string::npos ? 0.0f : std::strtof(sc.c_str() + colon + 1, nullptr);
  float x = 100.0f, y = 128.0f, z = 0.25f, speed = 0.0f, bank = 10.0f;
  uint32_t pad = 0;
  if (name == "flat") {
    pad = VX_ACT_ACCEL;
  } else if (name == "brake") {
    speed = arg;
    pad = VX_ACT_BRAKE;
  } else if (name == "bank" || name == "bankdrive") {
    bank = arg;
    y = 352.0f;
    z = 96.0f * std::tan(arg * 3.14159265f / 180.0f) + 0.3f;
    if (name == "bankdrive") pad = VX_ACT_ACCEL;
  } else if (name == "drop") {
    x = 500.0f;
  } else {
    std::fprintf(stderr, "gamea_physics_run: unknown scenario %s\n", sc.c_str());
    return 2;
  }
  if (ticks < 0) {
    std::fprintf(stderr, "gamea_physics_run: TICKS must not be negative\n");
    return 2;
  }
  const bool on_bank = name == "bank" || name == "bankdrive";
  gamea_car_run run;
  run.start(bank);
  run.place(x, y, z, 0.0f, 0.0f);
  VxVehicle* c = run.car;
  if (on_bank) {
    VxCarRotate(c, 0.0f, 0.0f, bank * 3.14159265f / 180.0f);
    VxCarSetPos(c, x, y, z);  // the body matrix from the rolled attitude
  }
  run.settle(kSettleTicks);
  const float* p = c->body.state.pos;
  if (name == "drop") {
    VxCarSetPos(c, p[0], p[1], p[2] + arg);
    VxTyreDepthAll(&c->body);
  }
  if (speed != 0.0f) VxCarSetVel(c, speed, 0.0f, 0.0f);
  std::printf("# %s ticks %ld placed (%g, %g, %g) heading 0 speed %g bank %g pad 0x%X, settled %d ticks\n",
              sc.c_str(), ticks, x, y, z, speed, bank, pad, kSettleTicks);
  std::printf("# tick speed_mps x y z height upright landing\n");
  row(0, c);
  double total = 0.0;
  long done = 0;
  for (long t = 0; t < ticks; ++t) {
    if (p[0] > kCourseEnd) {
      std::printf("# past the course's end (x %g) after tick %ld\n", kCourseEnd, t);
      break;
    }
    const auto t0 = std::chrono::steady_clock::now();
    run.tick(pad);
    total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    ++done;
    row(t + 1, c);
  }
  if (done > 0) std::printf("# %.2f us per tick\n", total / double(done));
  return 0;
}
