// The race's car and driver tables and the routines of the car record.
#include "gameb/race/car.h"

#include <cstring>

#include "gameb/race/carphys.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/race.h"
#include "gameb/race/rigidbody.h"
#include "gameb/scene/carpaint.h"

VX_NS_BEGIN

VxCar g_aVxRaceCar[16];
Driver_623E0 g_aVxRaceDriver[20];
int32_t g_vxRaceNDriver;
int32_t g_vxRaceNEntrant;
int32_t g_VxCarCount;
int32_t g_vxRaceWeather;

namespace {
uint8_t* at(VxCar* car, size_t off) { return reinterpret_cast<uint8_t*>(car) + off; }

void put32(uint8_t* p, int32_t v) { memcpy(p, &v, 4); }
void putf(uint8_t* p, float v) { memcpy(p, &v, 4); }
}  // namespace

void VxRacePosCopy(VxCarState* out, const VxCar* car) {
  VxQuatFromMatrix(car->mat, out->f);
  VxVec3Copy(out->f + 4, car->mat + 12);
}

void VxCarBuildMatrices(VxCar* car) {
  VxWheelSuspensionSetZ(&car->body);
  for (VxRigidBody& w : car->wheel) VxRbBuildMatrix(w.matrix, &w.state);
}

void VxCarInitTables(VxCar* car) {
  // The wheels' spray state: contact holds, held surfaces, emission phases,
  // then the emitted flags and last points; the ribbons' rows and their
  // surface codes.
  memset(at(car, 4684), 0, 16);
  for (int k = 0; k < 4; ++k) put32(at(car, 4700 + 4 * k), 2);
  static const float phase[4] = {0.0f, 0.15f, 0.3f, 0.45f};
  for (int k = 0; k < 4; ++k) putf(at(car, 4716 + 4 * k), phase[k]);
  memset(at(car, 4732), 0, 32);
  for (int r = 0; r < 144; ++r) {
    uint8_t* rec = at(car, 4800 + 32 * size_t(r));
    memset(rec, 0, 2);
    memset(rec + 4, 0, 28);
  }
  uint8_t* codes = at(car, 10272);
  for (int i = 0; i < 36; ++i) {
    const uint16_t two = 2;
    memcpy(codes + 2 * i, &two, 2);
  }
}

void VxCarClear29C8(VxCar* car) { memset(car->raceWords, 0, sizeof car->raceWords); }

void VxEntRefreshColour(VxCar* car) {
  VxCarGfxSetColour(car->index, car->rgb[0] >> 3, car->rgb[1] >> 3, car->rgb[2] >> 3);
  VxSub10062C50(car);
}

void VxEntSetRecord(VxCar* car, VxCarModel* record, int32_t) {
  car->modelSlot = record;
  VxEntRefreshColour(car);
}

VX_NS_END
