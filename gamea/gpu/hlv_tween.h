// Frame interpolation: the matrices, rectangles and scissors of the newest two
// console frames, and the replay that blends between them.
#pragma once

#include "gamea/console/hlv.h"

#include <atomic>
#include <vector>

HLV_BEGIN

struct hlv_m4 {
  f32 m[16];
};

struct hlv_tween_slot {
  std::vector<hlv_m4> mtx;
  std::vector<f32> rect;  // 4 floats per rectangle
  std::vector<f32> scis;  // 4 floats per scissor
  u32 dl;
  u64 time;
  s32 complete;
};

extern hlv_tween_slot s_tw[2];
extern s32 s_tw_new;  // newest complete slot; the other one records
extern s32 s_tw_imtx, s_tw_irect, s_tw_iscis;
extern f32 s_tw_k;    // blend factor of the running replay, else 1
extern s32 s_replay;
extern s32 s_tween_on;  // -1 until first read
extern thread_local s32 hlv_render_thread;  // this thread runs the graphics tasks
extern std::atomic<u32> hlv_tween_presents;  // presents made here
extern u64 s_last_present;  // time of the last present made here (ns)
extern s32 s_hold_presents;  // the pause hold presents the overlay itself

// 1 on the thread that runs graphics tasks while interpolation is on.
s32 hlv_tween_render_thread();
// Presents one interpolated frame (graphics lock held); 1 when it did.
s32 hlv_tween_present();
// 1 when frame interpolation is on.
s32 tween_on();
// Records or blends one rectangle (kind 0) or scissor (kind 1) in place.
void tw_quad(s32 kind, f32* a, f32* b, f32* c, f32* d);
// Every game frame end (app builds): while the pause menu is open, steps it
// and presents the overlay once per retrace.
void hlv_pause_hold();

HLV_END
