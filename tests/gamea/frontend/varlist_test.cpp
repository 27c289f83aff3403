// The saved-variable lists on lists written into the console image: where
// and when a human car's last-lap block is taken, its restore, the
// overflow message and the refused lists, the small snapshot, and (PAL/Japan)
// the demo's marked snapshots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_fatal.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_varlist.h"
#include "gamea/race/vx_cam.h"
#include "gamea/race/vx_collresp.h"
#include "gamea/race/vx_racetick.h"
#include "gamea/race/vx_records.h"
#include "gamea/race/vx_reset.h"
#include "tests/gamea/frontend/front_harness.h"

namespace HLV_NS {
namespace {

// Drives the saved-variable routines on small lists and known byte patterns, and checks what is
// saved and what comes back. Each test runs its body in a child through front_run and compares the
// child's printed notes with the exact expected text. The bodies share a pattern: write a list,
// set up a race where one is needed, fill the variables, save, fill them with other values, load,
// and look at which values are there. Console RAM and globals carry over between the cases of one
// body, so fills and resets must keep an earlier case from passing for a later one.
constexpr u32 kVars = 0x80600000;  // the listed variables, in free console RAM

// A list at a console address: {address, length} pairs, then the end.
void list_at(u32 list, const std::vector<VxVarListEntry>& entries, bool end = true) {
  // Overwrites whatever list stood at the address. With end false no {0, 0} pair is written, so
  // the entries are followed by what memory already held.
  auto* e = static_cast<VxVarListEntry*>(hlv_ptr32(list));
  for (size_t i = 0; i < entries.size(); i++) e[i] = entries[i];
  if (end) e[entries.size()] = {0, 0};
}
u8* vars() { return static_cast<u8*>(hlv_ptr32(kVars)); }
// Byte i becomes from + i, wrapping at 256, so a value tells both its offset and the fill it came
// from: after vars_fill(1), byte 15 is 16.
void vars_fill(u8 from) {
  for (s32 i = 0; i < 64; i++) vars()[i] = u8(from + i);
}

// Two human cars of a race of a kind and laps, their pads bound, no replay.
void race(s32 kind, s32 laps) {
  // All four cars are reset, not just the two human ones, because a case below also passes car 2
  // to the save.
  for (s32 i = 0; i < 4; i++) VxCarReset(&D_8031B760[i]);
  for (s32 i = 0; i < 2; i++) {
    VxPadState* p = hlv_pad_rec(i);
    // Clears both pads' slots for both cars' blocks. A case in which no block is taken therefore
    // prints 00000000 and end 0 instead of the previous case's values.
    for (s32 k = 0; k < 2; k++) p->rec_buf[k] = 0, p->rec_pos[k] = 0, p->rec_end[k] = 0;
  }
  D_8026FF18 = kind;
  D_8026FF08 = 2;
  D_8028B304 = laps;
  D_80270788 = 0;
}

// The blocks lie in reverse car order: car 0 uses index 3, car 1 index 2.
u32 block(s32 car) { return VX_LAP_BLOCKS + u32(3 - car) * VX_LAP_BLOCK; }

TEST(VxLastLapSave, TakesTheBlockAsTheCarBeginsItsLastLapWithBothPlayersInputs) {
  child_run r = front_run(front_image(), "", [] {
    // Two separate ranges of 6 and 3 bytes, the first not a multiple of four, so that any padding
    // between entries in the snapshot would show.
    list_at(VX_VARS_RACE, {{kVars, 6}, {kVars + 32, 3}});
    const struct {
      s32 kind, laps, car, done;
    } cases[] = {{1, 3, 0, 0}, {1, 3, 0, 1}, {1, 3, 0, 2}, {0, 1, 1, 0}, {2, 1, 0, 0}, {4, 1, 0, 0}, {1, 1, 2, 0}};
    for (const auto& c : cases) {
      race(c.kind, c.laps);
      // The start value depends on laps done and car, so an older snapshot in the same block can't
      // match. The kind 2 case fills from 100 while block 0 still holds the bytes from 120 of the
      // third case.
      vars_fill(u8(100 + 10 * c.done + c.car));
      VxVehicle* car = &D_8031B760[c.car];
      // The last lap begins when the laps done are one short of the race's: 2 of 3 takes the
      // block, 0 and 1 don't.
      car->laps = c.done;
      VxLastLapSave(car);
      // Car 2 is past the two human cars and has no slot of its own, so its case looks at car 0's
      // slots, which must stay empty.
      const s32 k = c.car < 2 ? c.car : 0;
      const VxPadState *p0 = hlv_pad_rec(0), *p1 = hlv_pad_rec(1);
      const u8* snap = static_cast<const u8*>(hlv_ptr32(block(k) + VX_LAP_VARS));
      // Entries are packed back to back: the first fills snapshot bytes 0 to 5, so byte 6 must
      // equal variable byte 32 and byte 8 variable byte 34.
      front_note("kind %d laps %d car %d done %d: slots %08X %08X end %d %d pos %d snapshot %d %d", c.kind, c.laps,
                 c.car, c.done, p0->rec_buf[k], p1->rec_buf[k], p0->rec_end[k], p1->rec_end[k], p1->rec_pos[k],
                 snap[0] == vars()[0] && snap[5] == vars()[5], snap[6] == vars()[32] && snap[8] == vars()[34]);
    }
    // A second call in the same race keeps the block and its snapshot.
    race(1, 1);
    vars_fill(1);
    VxLastLapSave(&D_8031B760[0]);
    // Stands for a recording under way. The second save must leave this position alone, and the
    // snapshot must still begin with 1, not 50.
    hlv_pad_rec(0)->rec_pos[0] = 77;
    vars_fill(50);
    VxLastLapSave(&D_8031B760[0]);
    front_note("again: pos %d snapshot %d", hlv_pad_rec(0)->rec_pos[0],
               static_cast<const u8*>(hlv_ptr32(block(0) + VX_LAP_VARS))[0]);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  // The slot addresses show the layout: player 2's inputs start 0x3840 = 14400 bytes after player
  // 1's, and the two cars' blocks are 0xDF88 = 57224 bytes apart, which is twice 14400 plus the
  // 28424 bytes available for variables.
  EXPECT_EQ(r.out,
            "kind 1 laps 3 car 0 done 0: slots 00000000 00000000 end 0 0 pos 0 snapshot 0 0\n"
            "kind 1 laps 3 car 0 done 1: slots 00000000 00000000 end 0 0 pos 0 snapshot 0 0\n"
            "kind 1 laps 3 car 0 done 2: slots 803F1E98 803F56D8 end 14400 14400 pos 0 snapshot 1 1\n"
            "kind 0 laps 1 car 1 done 0: slots 803E3F10 803E7750 end 14400 14400 pos 0 snapshot 1 1\n"
            "kind 2 laps 1 car 0 done 0: slots 00000000 00000000 end 0 0 pos 0 snapshot 0 0\n"
            "kind 4 laps 1 car 0 done 0: slots 00000000 00000000 end 0 0 pos 0 snapshot 0 0\n"
            "kind 1 laps 1 car 2 done 0: slots 00000000 00000000 end 0 0 pos 0 snapshot 0 0\n"
            "again: pos 77 snapshot 1\n");
}

TEST(VxVarLoadAll, RestoresOnlyASnapshotTakenInThisRace) {
  child_run r = front_run(front_image(), "", [] {
    list_at(VX_VARS_RACE, {{kVars, 16}});
    race(1, 2);
    vars_fill(1);
    D_8031B760[0].laps = 1;
    VxLastLapSave(&D_8031B760[0]);
    vars_fill(100);
    // A load that restores returns 0, and byte 15 is back to 16 from the 115 of the second fill.
    front_note("restored %d", VxVarLoadAll(static_cast<u8*>(hlv_ptr32(block(0)))) == 0 && vars()[15] == 16);
    // The next race: car 0 never begins its last lap; the old snapshot stays.
    race(1, 2);
    D_8031B760[0].laps = 0;
    VxLastLapSave(&D_8031B760[0]);
    vars_fill(100);
    VxVarLoadAll(static_cast<u8*>(hlv_ptr32(block(0))));
    front_note("stale restored %d", vars()[0] != 100);
    // Car 1's block, never taken; and an address that is no block.
    VxVarLoadAll(static_cast<u8*>(hlv_ptr32(block(1))));
    // Eight bytes into car 1's block: an address within a block but not its start must restore
    // nothing either.
    VxVarLoadAll(static_cast<u8*>(hlv_ptr32(block(1) + 8)));
    front_note("untaken restored %d", vars()[0] != 100);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out, "restored 1\nstale restored 0\nuntaken restored 0\n");
}

TEST(VxVarListSave, AListTooLargeOrDamagedIsNotTaken) {
  child_run r = front_run(front_image(), "", [] {
    const struct {
      const char* what;
      std::vector<VxVarListEntry> list;
      bool end;
    } cases[] = {
        {"one byte over", {{kVars, 28000}, {kVars, 425}}, true},
        {"a negative length", {{kVars, 8}, {kVars + 8, -4}}, true},
        {"a variable past the image", {{kVars, 8}, {0x807FFFF0, 32}}, true},
        {"no end within the room", std::vector<VxVarListEntry>(23, {kVars, 4}), false},
    };
    for (const auto& c : cases) {
      list_at(VX_VARS_RACE, c.list, c.end);
      // Puts a known text in the message slot, so "none" in the output means the save raised no
      // message and an earlier case's text can't linger.
      VxFatal("none");
      race(1, 1);
      vars_fill(1);
      u8* b = static_cast<u8*>(hlv_ptr32(block(0)));
      // Marks the snapshot's start. The first entry of the oversized list would fit by itself
      // (28000 of 28424), so an intact mark shows that the total is checked before a byte is
      // copied.
      std::memset(b + VX_LAP_VARS, 0xEE, 16);
      VxLastLapSave(&D_8031B760[0]);
      vars_fill(100);
      VxVarLoadAll(b);
      front_note("%s: fatal \"%s\" untouched %d restored %d", c.what, static_cast<const char*>(D_8028A88C[0]),
                 b[VX_LAP_VARS] == 0xEE || c.end == false, vars()[0] == 1);
    }
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out,
            "one byte over: fatal \"VAR SAVE OVERFLOW (28424 avail, 28425 used)\" untouched 1 restored 0\n"
            "a negative length: fatal \"none\" untouched 1 restored 0\n"
            "a variable past the image: fatal \"none\" untouched 1 restored 0\n"
            "no end within the room: fatal \"none\" untouched 1 restored 1\n");
}

TEST(VxVarSaveSmall, TheSmallSnapshotComesBackAndAnOversizedOneIsNeverRestored) {
  child_run r = front_run(front_image(), "", [] {
    // 48 bytes in all, within the room of 64. Bytes 40 to 47 are left out of the list, so byte 40
    // must keep its 140 from the second fill.
    list_at(VX_VARS_SMALL, {{kVars, 40}, {kVars + 48, 8}});
    vars_fill(1);
    VxVarSaveSmall();
    vars_fill(100);
    VxVarLoadSmall();
    front_note("back %d %d kept %d", vars()[39], vars()[55], vars()[40]);
    // 40 + 25 = 65, one byte more than the room.
    list_at(VX_VARS_SMALL, {{kVars, 40}, {kVars + 40, 25}});
    VxVarSaveSmall();
    // Both the refused save and the earlier good snapshot would put 1 in byte 0, so a 7 that stays
    // rules out either being restored.
    vars_fill(7);
    VxVarLoadSmall();
    front_note("oversized restored %d fatal \"%s\"", vars()[0] != 7, static_cast<const char*>(D_8028A88C[0]));
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out, "back 40 56 kept 140\noversized restored 0 fatal \"VAR SAVE OVERFLOW (64 avail, 65 used)\"\n");
}

#if HLV_JPN
TEST(VxDemoVarsLoad, AMarkedSnapshotIsRestoredInHostOrderAndTheCameraCut) {
  child_run r = front_run(front_image(), "", [] {
    // Three lists of a word, a word and three bytes: 11 bytes a snapshot.
    list_at(VX_VARS_DEMO_A, {{kVars, 4}});
    list_at(VX_VARS_DEMO_B, {{kVars + 8, 4}});
    list_at(VX_VARS_DEMO_C, {{kVars + 16, 3}});
    const struct {
      const char* what;
      std::vector<u8> rec;
      s32 pos, end, variant;
    } cases[] = {
        {"marked", {0xFF, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 7, 8, 9}, 0, 13, 0},
        {"no marker", {0xFF, 0xFE, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 7, 8, 9}, 0, 13, 0},
        {"cut short", {0xFF, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 7, 8}, 0, 12, 0},
        {"another demo", {0xFF, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 7, 8, 9}, 0, 13, 1},
    };
    for (const auto& c : cases) {
      race(4, 1);
      D_8026FF1C = c.variant;
      std::memset(vars(), 0, 24);
      // The record sits 0x100 past the variables, clear of the listed ranges and of the memset
      // before it.
      u8* rec = static_cast<u8*>(hlv_ptr32(kVars + 0x100));
      std::memcpy(rec, c.rec.data(), c.rec.size());
      VxPadState* p = hlv_pad_rec(0);
      p->play_buf = kVars + 0x100;
      p->play_pos = c.pos;
      p->play_end = c.end;
      D_8031B760[0].cam_cut = 0;
      // The counter runs on across cases, so only its difference is printed. It rises by one per
      // call even when the snapshot is refused.
      const s32 calls = jpn_D_8028D8F0;
      VxDemoVarsLoad();
      u32 w, h;
      std::memcpy(&w, vars(), 4);
      std::memcpy(&h, vars() + 8, 4);
      front_note("%s: words %08X %08X bytes %d %d %d pos %d cut %d counted %d", c.what, w, h, vars()[16],
                 vars()[17], vars()[18], p->play_pos, D_8031B760[0].cam_cut, jpn_D_8028D8F0 - calls);
    }
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  // The marker's 2 bytes and the 11 of data make 13, yet the position moves to 14, the next even
  // offset. With the end at 12 the record is one byte short, and nothing is restored, not even the
  // words that are complete.
  EXPECT_EQ(r.out,
            "marked: words 11223344 55667788 bytes 7 8 9 pos 14 cut 1 counted 1\n"
            "no marker: words 00000000 00000000 bytes 0 0 0 pos 0 cut 0 counted 1\n"
            "cut short: words 00000000 00000000 bytes 0 0 0 pos 0 cut 0 counted 1\n"
            "another demo: words 00000000 00000000 bytes 0 0 0 pos 0 cut 0 counted 1\n");
}
#endif

}  // namespace
}  // namespace HLV_NS
