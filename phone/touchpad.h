// The touch pad: the on-screen wheel and pedals as pad 0.
#pragma once

#include <cstdint>

struct TouchPadSample {
  float x, y;  // steering, and 1.0 for game A's reverse
  uint32_t buttons;
};
// The pad's current values, read under its lock.
TouchPadSample touch_pad_sample(void);
