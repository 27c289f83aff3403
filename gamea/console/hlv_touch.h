// Touch targets and the pointer of the app builds: button prompts and tagged
// menu rows become boxes in the 320 x 240 game screen while the game prints;
// a tap, swipe or press from the app becomes a short pad press; the paint
// screen gets a pointer in 640 x 480 space. One touch lock guards it all; it
// may be taken with the OS lock held, never the other way round.
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

enum : s32 {
  HLV_TOUCH_MAX = 64,  // targets of one frame
  // Actions of a target.
  HLV_TOUCH_A = 0,
  HLV_TOUCH_B = 1,
  HLV_TOUCH_START = 2,
  HLV_TOUCH_LEFT = 3,
  HLV_TOUCH_RIGHT = 4,
  HLV_TOUCH_ROW = 5,
};

struct hlv_touch_target {
  f32 left, top, right, bottom;
  s32 action;
  s32 row;
};

// The next printed string is a menu row with this tag.
void hlv_touch_row(s32 tag, s32 cur_row);
void hlv_touch_value_row();
// 1 when the text printer should register the string.
s32 hlv_touch_wants(const char* text);
// A printed string: left edge x, baseline y, width and font size in game pixels.
void hlv_touch_text(const char* text, f32 x, f32 y, f32 width, f32 size);
void hlv_touch_carousel();
// At a graphics task load, OS lock held: the build list becomes the ready list.
void hlv_touch_built();
// When the frame is shown: the ready list becomes the shown list.
void hlv_touch_shown(s32 race, f32 width, f32 height, f32 kx, f32 ky);
// Once per retrace from the input frame: adds the press player's buttons and
// stick push.
void hlv_touch_input(u16* buttons, s32* x, s32* y);
// The paint screen's pointer: x, y, moved, buttons, newly pressed, released
// after a drag.
void hlv_pointer_frame(s32* report);

HLV_END

extern "C" {
// The app layer's entry points: a tap at fractions of the view, a swipe, a
// press of console buttons.
void HLV_ENTRY(touch_tap)(float x, float y);
void HLV_ENTRY(touch_swipe)(float dx, float dy);
void HLV_ENTRY(touch_press)(int buttons);
// Pointer input: button bits, x and y as fractions of the view.
void HLV_ENTRY(pointer)(int buttons, float x, float y);
// 1 when the paint screen asked for the pointer within the last 10 retraces.
int HLV_ENTRY(pointer_wanted)(void);
}
