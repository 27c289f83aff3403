// Snapshots of race state by lists of (console address, length) pairs in
// the game data: the last-lap block a human car keeps for the replay of its
// last lap, the small snapshot around the pause flag, and the PAL/Japan
// demo's snapshots recorded in its input.
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

struct VxVarListEntry {
  u32 addr;  // 0 ends the list
  s32 len;
};
static_assert(sizeof(VxVarListEntry) == 8, "VxVarListEntry keeps the console layout");

// The lists (host order after the lift) and the entries each has room for.
enum : u32 {
  VX_VARS_RACE = 0x8028BB0C, VX_VARS_RACE_ROOM = 23,
  VX_VARS_SMALL = 0x8028BBC4, VX_VARS_SMALL_ROOM = 8,
#if HLV_JPN
  VX_VARS_DEMO_A = 0x8028DCFC, VX_VARS_DEMO_A_ROOM = 4,
  VX_VARS_DEMO_B = 0x8028DC5C, VX_VARS_DEMO_B_ROOM = 20,
  VX_VARS_DEMO_C = 0x8028D8F4, VX_VARS_DEMO_C_ROOM = 109,
#endif
};
enum : s32 {
  VX_LAP_INPUT = 14400,   // one player's recorded input in a last-lap block
  VX_LAP_VARS = 28800,    // the race-state snapshot's place in the block
  VX_LAP_VARS_ROOM = 28424,
  VX_SMALL_ROOM = 64,
};
#define D_8034E570 (&HLV_GLOBAL(HLV_NS::u8, 0x8034E570, 0x8034E570))  // the small snapshot
#if HLV_JPN
#define jpn_D_8028D8F0 HLV_GLOBAL(HLV_NS::s32, 0x8028D8F0, 0x8028D8F0)  // calls of the demo restore
#endif

// Copies the variables of the list at a console address (at most room
// entries, up to an address 0), each at its address + offset, into dst in
// list order; the bytes written. Nothing is copied, and 0 returned, when a
// length is negative or a variable lies outside the console RAM image, or
// when the total exceeds avail ("VAR SAVE OVERFLOW (%d avail, %d used)" is
// then kept as the fatal message).
s32 VxVarListSave(u32 list, u32 room, u8* dst, s32 avail, u32 offset);
// The reverse, from src holding have bytes: nothing is restored, and 0
// returned, unless the whole snapshot is there.
s32 VxVarListLoad(u32 list, u32 room, const u8* src, s32 have, u32 offset);
// The race-state list into a last-lap block (at byte 28,800, 28,424 bytes
// available) and back; a block whose snapshot was not taken in this race is
// not restored. VxVarLoadAll's result is 0.
void VxVarSaveAll(u8* block);
s32 VxVarLoadAll(u8* block);
void VxVarSaveSmall();
void VxVarLoadSmall();
// Every race tick for each human car while racing: the last-lap block of
// the car taken as it begins its last lap.
void VxLastLapSave(void* car);
#if HLV_JPN
// Every race tick: a demo's marked snapshot restored from its input.
void VxDemoVarsLoad();
#endif

HLV_END
