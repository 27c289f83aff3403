// Stand-ins for the phone shell's parts still to come: the touch controls
// are not built, so the touch pad stays neutral.
#include "phone/touchpad.h"

TouchPadSample touch_pad_sample(void) { return TouchPadSample{0.0f, 0.0f, 0}; }
