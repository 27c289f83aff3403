// The entries of the three game builds as the app calls them: game A for USA
// data (hlv_), game A for PAL/Japan data (hlvp_) and game B (vx_). Every
// other name of a build stays inside the build.
#pragma once

#include <cstdint>

#include "gamea/race/race_records.h"

extern "C" {
int hlv_main(int argc, char** argv);
int hlv_flag(int n);
void hlv_flag_set(int n, int value);
void hlv_music_mute(int on);
void hlv_audio_lowpass(int hz);
int hlv_view_driving(void);
void hlv_touch_tap(float x, float y);
void hlv_touch_swipe(float dx, float dy);
void hlv_touch_press(int buttons);
void hlv_pointer(int buttons, float x, float y);
int hlv_pointer_wanted(void);
// Game A's bitmap font 0 or 1: texels, stride, height, gap, glyph starts,
// character map, shade table; null for another font.
const void* hlv_font_get(int size, const void** pixels, int* stride, int* height, int* gap, const void** starts,
                         const void** charmap, const void** shade);

int hlvp_main(int argc, char** argv);
int hlvp_flag(int n);
void hlvp_flag_set(int n, int value);
void hlvp_music_mute(int on);
void hlvp_audio_lowpass(int hz);
int hlvp_view_driving(void);
void hlvp_touch_tap(float x, float y);
void hlvp_touch_swipe(float dx, float dy);
void hlvp_touch_press(int buttons);
void hlvp_pointer(int buttons, float x, float y);
int hlvp_pointer_wanted(void);

int vx_main(int argc, char** argv);
void vx_music_gain(float gain);
void vx_effects_gain(float gain);
void vx_effects_quiet(int32_t quiet);
float vx_music_volume(void);
void vx_flag_set(int32_t index, int32_t value);
}
