// The race's car and driver tables.
#include "gameb/race/car.h"
#include "gameb/race/race.h"

VX_NS_BEGIN

VxCar g_aVxRaceCar[16];
Driver_623E0 g_aVxRaceDriver[20];
int32_t g_vxRaceNDriver;
int32_t g_vxRaceNEntrant;
int32_t g_VxCarCount;
int32_t g_vxRaceWeather;

VX_NS_END
