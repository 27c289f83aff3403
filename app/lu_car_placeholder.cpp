// The app layer's car code until its twin-car records are built: kinds 3, 6
// and 9 take the other engine's codes 13, 14 and 15. Weak, so that the app
// layer's own definition takes its place.
#include "app/lu_car.h"

__attribute__((weak)) int lu_car_vx_code(int, int kind) {
  return kind == 3 || kind == 6 || kind == 9 ? kind * 171 / 512 + 12 : kind;
}
