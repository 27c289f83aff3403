// Drives car 0 of game A on the tests' synthetic course and car, tick by
// tick, printing one line per tick.
//
//   physics_run SCENARIO TICKS
//
// Scenarios: flat (accelerate from rest on the flat), brake:V (brake from V
// m/s), bank:DEG (parked on a bank of DEG degrees), bankdrive:DEG
// (accelerating along it), drop:H (released H m above the flat).
#include "gamea/race/vx_car.h"
#include "tests/fixtures/gamea_car_run.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace hlv_usa;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: physics_run flat|brake:V|bank:DEG|bankdrive:DEG|drop:H TICKS\n");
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
    z = 0.2f + arg;
  } else {
    std::fprintf(stderr, "physics_run: unknown scenario %s\n", sc.c_str());
    return 2;
  }
  if (ticks < 0) {
    std::fprintf(stderr, "physics_run: TICKS must not be negative\n");
    return 2;
  }
  gamea_car_run run;
  run.start(bank);
  run.place(x, y, z, 0.0f, speed);
  std::printf("# %s ticks %ld start (%g, %g, %g) heading 0 speed %g bank %g pad 0x%X\n", sc.c_str(), ticks, x, y,
              z, speed, bank, pad);
  std::printf("# tick speed_mps x y z height upright landing\n");
  double total = 0.0;
  for (long t = 0; t < ticks; ++t) {
    const auto t0 = std::chrono::steady_clock::now();
    run.tick(pad);
    total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    const VxVehicle* c = run.car;
    const float* p = c->body.state.pos;
    const float v = std::sqrt(c->body.state.vel[0] * c->body.state.vel[0] + c->body.state.vel[1] * c->body.state.vel[1] +
                              c->body.state.vel[2] * c->body.state.vel[2]);
    std::printf("%ld %.4f %.4f %.4f %.4f %.4f %d %d\n", t + 1, v, p[0], p[1], p[2], c->height, c->body.upright,
                c->body.land_impact);
  }
  if (ticks > 0) std::printf("# %.2f us per tick\n", total / double(ticks));
  return 0;
}
