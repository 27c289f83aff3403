// The records of a race handed from a game A build to another engine, the
// hooks that take it, and both builds' entries that register them (hlv_ for
// the USA build, hlvp_ for the PAL/Japan build). Free of any build's
// namespace: the app includes it beside both builds.
#pragma once

#include <cstdint>

// The race handed to the other engine, 16 little-endian i32.
struct race_request {
  int32_t mode;  // race kind 0-5
  int32_t track;
  int32_t mirrored;
  int32_t weather;
  int32_t laps;
  int32_t car;
  int32_t handling;
  int32_t auto_box;
  int32_t tires;
  int32_t susp;
  int32_t piece;  // demo variant
  int32_t players;
  int32_t car2;  // -1 with one player
  int32_t car2_auto;
  int32_t car2_tires;
  int32_t car2_susp;
};
static_assert(sizeof(race_request) == 64, "race_request is 64 bytes");

// One player's result.
struct race_result {
  int32_t left;  // 1 when the player left before the end
  int32_t place;
  int32_t laps;
  float total;
  float best;
  int32_t best_lap;
  float lap[12];
};
static_assert(sizeof(race_result) == 72, "race_result is 72 bytes");

typedef int32_t (*hlv_race_engine_fn)(race_request* req, race_result* res);
typedef void (*hlv_menus_engine_fn)();
typedef void (*hlv_other_engine_fn)(int32_t menus);

extern "C" {
hlv_race_engine_fn hlv_race_engine(hlv_race_engine_fn fn);
hlv_menus_engine_fn hlv_menus_engine(hlv_menus_engine_fn fn);
hlv_other_engine_fn hlv_other_engine(hlv_other_engine_fn fn);
void hlv_boot_to_menu(int32_t flag);
float hlv_race_speed(void);

hlv_race_engine_fn hlvp_race_engine(hlv_race_engine_fn fn);
hlv_menus_engine_fn hlvp_menus_engine(hlv_menus_engine_fn fn);
hlv_other_engine_fn hlvp_other_engine(hlv_other_engine_fn fn);
void hlvp_boot_to_menu(int32_t flag);
float hlvp_race_speed(void);
}
