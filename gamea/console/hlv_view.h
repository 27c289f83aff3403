// The app's run-time flags and view helpers: the wide-screen factors of race
// and menu cameras, the memo through which the display-list interpreter
// recognises a widened projection again, and screenshots scheduled from now.
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

// Race view: entered and left by the race tick around its views.
extern s32 hlv_race_view;
extern u32 hlv_race_since;  // retrace number + 1 when race view was last entered, 0 never
// The widening factors (1 when not widened).
extern f32 hlv_race_kx, hlv_race_ky, hlv_menu_kx, hlv_menu_ky;

// Wide-screen factors of the current view: both 1 unless flag 0 is set and
// the view is not 4:3.
void hlv_view_scale(f32* kx, f32* ky);
void hlv_view_race(s32 on);
// Race lens: factors from the view during race view; unless keep, the field
// of view (degrees) and aspect are widened.
void hlv_view_lens(f32* fovy, f32* aspect, s32 keep, s32 unused);
void hlv_view_wedge(f32* width, f32* height, s32 keep);
void hlv_view_menu_lens(f32* fovy, f32* aspect);
// Remembers a projection matrix (64 bytes) with its factors: race kind 1 (2
// with second set), menu kind 3; the factors through kx, ky when given.
void hlv_view_proj(const void* mtx, s32 second, f32* kx = nullptr, f32* ky = nullptr);
void hlv_view_proj_menu(const void* mtx);
// The kind of a remembered projection at this console address whose 64 bytes
// are unchanged (1 or 2 race view, 3 menu), with its factors; 0 otherwise.
s32 hlv_view_proj_kind(u32 mtx, f32* kx, f32* ky);

// Schedules the comma-separated retrace offsets of list from now: the
// options' screenshot list becomes the retraces, the frame limit the last of
// them + 2.
void hlv_shots_from_now(const char* list);

HLV_END

extern "C" {
// Flag 0 "ANY_ASPECT" (wide-screen widening), flag 1 "VX_RACES" (races handed
// to the other engine); 0 for any other n.
int HLV_ENTRY(flag)(int n);
void HLV_ENTRY(flag_set)(int n, int value);
// 1 while race frames are being drawn (race view entered within the last 7
// retraces) and the race is not paused.
int HLV_ENTRY(view_driving)(void);
}
