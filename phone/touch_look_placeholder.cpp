// Least body of the touch controls' look until it is built: nothing drawn.
#include "phone/touch_look.h"

void touch_look_draw(uint8_t*, int32_t, int32_t, float, const TouchViews&, double) {}
