// gameb_physics_run SCENARIO TICKS [HZ]: drives car 0 of the race tests'
// synthetic flat track and test car for TICKS ticks at 30 or 60 Hz (30 by
// default) and prints the start state as tick 0, then one line per tick:
// tick, speed (m/s), position x y z, height above the plane, respawn signal
// (1 once the upside-down counter is negative).
// Then the time per tick for 1 and for 16 cars. Scenarios:
//   flat      set down at rest, full throttle from the first tick
//   coast:V   settled for 3 s, then released at V m/s with no throttle
//   drop:H    let go at rest with the body centre H above the plane
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/lu_tick.h"
#include "gameb/race/engine.h"
#include "gameb/race/rigidbody.h"
#include "tests/fixtures/gameb_car_run.h"

using namespace VX_NS;

namespace {
struct Scenario {
  std::string name;
  float value = 0.0f;
};

bool parse(const char* arg, Scenario* s) {
  std::string a = arg;
  const size_t colon = a.find(':');
  s->name = a.substr(0, colon);
  if (s->name == "flat") return colon == std::string::npos;
  if ((s->name != "coast" && s->name != "drop") || colon == std::string::npos) return false;
  char* end = nullptr;
  s->value = strtof(a.c_str() + colon + 1, &end);
  return end != a.c_str() + colon + 1 && *end == 0;
}

void start(VxCarRun& run, const Scenario& s, uint32_t hz, int cars) {
  const float z = s.name == "drop" ? s.value : 1.2f;
  run.setup(hz, cars, 200, 200, z);
  if (s.name == "coast") {
    for (uint32_t i = 0; i < 3 * hz; ++i) run.tick();
    for (int i = 0; i < cars; ++i) VxEntSetVel(&run.car(i), s.value, 0, 0);
  }
  for (int i = 0; i < cars; ++i) run.ctl[i].flags = s.name == "flat" ? uint32_t(VX_CTL_THROTTLE) : 0u;
}

double micros_per_tick(const Scenario& s, uint32_t hz, int cars, int ticks) {
  VxCarRun run;
  start(run, s, hz, cars);
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < ticks; ++i) run.tick();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(t1 - t0).count() / (ticks > 0 ? ticks : 1);
}
}  // namespace

int main(int argc, char** argv) {
  Scenario s;
  const int ticks = argc >= 3 ? atoi(argv[2]) : -1;
  const uint32_t hz = argc >= 4 ? uint32_t(atoi(argv[3])) : 30;
  if (argc < 3 || argc > 4 || !parse(argv[1], &s) || ticks < 0 || (hz != 30 && hz != 60)) {
    fprintf(stderr, "usage: gameb_physics_run flat|coast:V|drop:H TICKS [30|60]\n");
    return 2;
  }
  printf("# scenario %s", s.name.c_str());
  if (s.name == "coast") printf(" release %.3f m/s after 3 s", double(s.value));
  if (s.name == "drop") printf(" height %.3f", double(s.value));
  printf(", %d ticks at %u Hz\n", ticks, hz);
  printf("# tick speed x y z height respawn\n");
  VxCarRun run;
  start(run, s, hz, 1);
  for (int t = 0; t <= ticks; ++t) {
    if (t > 0) run.tick();
    const float* p = run.car().body.state.pos;
    printf("%d %.4f %.4f %.4f %.4f %.4f %d\n", t, double(run.speed()), double(p[0]), double(p[1]), double(p[2]),
           double(p[2]), run.car().body.upsideDown < 0 ? 1 : 0);
  }
  printf("# time per tick: 1 car %.2f us, 16 cars %.2f us\n", micros_per_tick(s, hz, 1, ticks),
         micros_per_tick(s, hz, 16, ticks));
  return 0;
}
