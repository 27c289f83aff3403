// The input devices: joystick axes and pads, the mouse's latched clicks,
// the keyboard table, enumeration, acquisition and the keyboard start-up.
#include "gameb/platform/input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "gameb/platform/window.h"
#include "gameb/race/race.h"

using namespace VX_NS;

namespace {

// These checks drive the input devices through their create, acquire, read and property calls and
// compare the raw records that come back. Joystick values are taken from the VX_PADFAKE
// environment variable, which read_joy sets around one read, while mouse and keyboard values are
// fed in through the plat_mouse calls and g_plat_dik. That state belongs to the process, so tests
// clear it or compare differences. Records are filled with a byte pattern before a read, so that a
// byte left alone can be told from one that was cleared.
VxInDevice* joystick() {
  VxInDevice* d = nullptr;
  EXPECT_EQ(vx_in_create(k_joy_guid, &d), VX_DI_OK);
  EXPECT_EQ(d->kind, VX_IN_JOYSTICK);
  vx_in_acquire(d);
  return d;
}

VxJoyState read_joy(VxInDevice* d, const char* fake, uint32_t size = sizeof(VxJoyState)) {
  setenv("VX_PADFAKE", fake, 1);
  VxJoyState s;
  memset(&s, 0xA5, sizeof s);
  EXPECT_EQ(vx_in_state(d, size, &s), VX_DI_OK);
  unsetenv("VX_PADFAKE");
  return s;
}

void set_range(VxInDevice* d, uint32_t object, int32_t lo, int32_t hi) {
  // The object is the byte offset of the axis in the joystick record, so 0 picks x and 4 picks y.
  // A range holds for that axis alone.
  VxInPropRange r{{sizeof r, sizeof(VxInPropHeader), object, 1}, lo, hi};
  EXPECT_EQ(vx_in_set_property(d, VX_PROP_RANGE, &r.header), VX_DI_OK);
}

TEST(Input, AxisMappingOverTheRange) {
  VxInDevice* d = joystick();
  struct Case {
    const char* fake;
    int32_t x, y, z;
  };
  // The fake text is x, y, z and a hexadecimal button mask. Each axis is cut to -1..1 and spread
  // over 0..65535: 0.5 gives 1.5 / 2 * 65535 = 49151.25, stored as 49151.
  const Case cases[] = {
      {"-1,1,0,0", 0, 65535, 32768},       // 32767.5 rounds up
      {"-7,9,0.5,0", 0, 65535, 49151},     // beyond the ends
      {"0.5,-1,0,3", 49151, 0, 32768},
  };
  for (const Case& c : cases) {
    VxJoyState s = read_joy(d, c.fake);
    EXPECT_EQ(s.x, c.x) << c.fake;
    EXPECT_EQ(s.y, c.y) << c.fake;
    EXPECT_EQ(s.z, c.z) << c.fake;
  }
  set_range(d, 0, -128, 128);
  set_range(d, 4, -128, 128);
  VxJoyState s = read_joy(d, "-1,0.25,1,0");
  EXPECT_EQ(s.x, -128);
  // The new range is 256 wide, so 0.25 gives -128 + 256 * 1.25 / 2 = 32.
  EXPECT_EQ(s.y, 32);
  EXPECT_EQ(s.z, 65535) << "Z keeps its own range";
}

TEST(Input, PadFakeButtonsAndHats) {
  VxInDevice* d = joystick();
  VxJoyState s = read_joy(d, "0.5,-1,0,3");
  // The fake text has no field for the hats, so they keep the value for no direction. Its last
  // field, 3, sets bits 0 and 1 and so presses the first two buttons.
  for (uint32_t p : s.pov) EXPECT_EQ(p, 0xFFFFFFFFu);
  EXPECT_EQ(s.buttons[0], 0x80);
  EXPECT_EQ(s.buttons[1], 0x80);
  for (int i = 2; i < 32; ++i) EXPECT_EQ(s.buttons[i], 0) << i;
  EXPECT_EQ(s.rx, 0);
  EXPECT_EQ(s.slider[1], 0);
  s = read_joy(d, "0,0,0,ffff");
  for (int i = 0; i < 16; ++i) EXPECT_EQ(s.buttons[i], 0x80) << i;
  for (int i = 16; i < 32; ++i) EXPECT_EQ(s.buttons[i], 0) << "buttons 16..31 stay 0";
}

TEST(Input, ReadOfSixteenBytesWritesOnlyTheAxes) {
  VxInDevice* d = joystick();
  VxJoyState s = read_joy(d, "1,1,1,ffff", 16);
  EXPECT_EQ(s.x, 65535);
  EXPECT_EQ(s.y, 65535);
  EXPECT_EQ(s.z, 65535);
  // The four 32-bit fields x, y, z and rx make up the 16 bytes, so rx is still inside the
  // requested size and must not keep the fill.
  EXPECT_EQ(s.rx, 0) << "the rest of the 16 bytes is cleared";
  const auto* raw = reinterpret_cast<const uint8_t*>(&s);
  for (size_t i = 16; i < sizeof s; ++i) ASSERT_EQ(raw[i], 0xA5) << "byte " << i << " lies past the size";
  // The extended layout's size: everything past the 16 buttons is cleared.
  std::vector<uint8_t> big(272, 0xA5);
  setenv("VX_PADFAKE", "0,0,0,1", 1);
  EXPECT_EQ(vx_in_state(d, uint32_t(big.size()), big.data()), VX_DI_OK);
  unsetenv("VX_PADFAKE");
  // Button 0 is byte 48 of the record, so the 16 pad buttons end at byte 63 and the check for
  // cleared bytes starts at 64.
  EXPECT_EQ(big[48], 0x80);
  for (size_t i = 64; i < big.size(); ++i) ASSERT_EQ(big[i], 0) << i;
}

TEST(Input, UnacquiredJoystickLeavesTheRecord) {
  VxInDevice* d = joystick();
  EXPECT_EQ(vx_in_acquire(d), VX_S_FALSE) << "already acquired";
  EXPECT_EQ(vx_in_unacquire(d), VX_DI_OK);
  EXPECT_EQ(vx_in_unacquire(d), VX_S_FALSE);
  VxJoyState s;
  memset(&s, 0x5A, sizeof s);
  // A refused read must not write even a cleared record, so the whole fill has to survive.
  EXPECT_EQ(vx_in_state(d, sizeof s, &s), VX_DIERR_NOTACQUIRED);
  const auto* raw = reinterpret_cast<const uint8_t*>(&s);
  for (size_t i = 0; i < sizeof s; ++i) ASSERT_EQ(raw[i], 0x5A);
  EXPECT_EQ(vx_in_acquire(d), VX_DI_OK);
  EXPECT_EQ(vx_in_poll(d), VX_DI_OK);
}

TEST(Input, GuidsChooseTheKind) {
  // The other twelve bytes are zero in both arrays, so the first four alone tell the mouse from
  // the unknown guid. Anything else, null included, becomes a keyboard.
  uint8_t mouse[16] = {0x60, 0x2B, 0x1D, 0x6F};
  uint8_t other[16] = {1, 2, 3, 4};
  VxInDevice* d = nullptr;
  const struct {
    const uint8_t* guid;
    int32_t kind;
  } cases[] = {{mouse, VX_IN_MOUSE}, {other, VX_IN_KEYBOARD}, {nullptr, VX_IN_KEYBOARD}};
  for (const auto& c : cases) {
    EXPECT_EQ(vx_in_create(c.guid, &d), VX_DI_OK);
    EXPECT_EQ(d->kind, c.kind);
    EXPECT_EQ(vx_in_poll(d), VX_S_FALSE);
    // A range applies to the joystick only.
    set_range(d, 0, -5, 5);
    // set_range has already checked that the call answers VX_DI_OK, so a range on another kind is
    // accepted but changes nothing.
    EXPECT_EQ(d->axis_min[0], 0);
  }
  EXPECT_EQ(vx_in_open(), vx_in_open());
}

int g_enumerated;
VxInDevInstance g_seen;
int32_t count_pad(const VxInDevInstance* dev, void* ref) {
  ++g_enumerated;
  // The record is copied so that the test can look at it after the enumeration has returned.
  g_seen = *dev;
  EXPECT_EQ(ref, &g_enumerated);
  return 1;
}

TEST(Input, EnumerationAnswersJoysticksOnly) {
  const struct {
    uint32_t type, flags;
    // Types 0 and 4 reach the pad, and other types do not. Flag 0x100 suppresses the call even for
    // a matching type, and the enumeration still answers VX_DI_OK.
    int calls;
  } cases[] = {{0, 0, 1}, {4, 1, 1}, {2, 0, 0}, {5, 0, 0}, {4, 0x100, 0}, {0, 0x101, 0}};
  for (const auto& c : cases) {
    g_enumerated = 0;
    EXPECT_EQ(vx_in_pads(c.type, count_pad, &g_enumerated, c.flags), VX_DI_OK);
    EXPECT_EQ(g_enumerated, c.calls) << "type " << c.type << " flags " << c.flags;
  }
  // g_seen still holds the record of the second case, the last one that made a call. The type 260
  // is 0x104, whose low byte is the 4 that the filter matches.
  EXPECT_EQ(g_seen.size, 580u);
  EXPECT_EQ(g_seen.type, 260u);
  EXPECT_EQ(memcmp(g_seen.instance, k_joy_guid, 16), 0);
  EXPECT_EQ(memcmp(g_seen.product, k_joy_guid, 16), 0);
  EXPECT_STREQ(g_seen.instance_name, "Game Controller");
  EXPECT_STREQ(g_seen.product_name, "Game Controller");
}

VxMouseState read_mouse(VxInDevice* d, uint32_t size = sizeof(VxMouseState)) {
  VxMouseState m;
  memset(&m, 0xA5, sizeof m);
  EXPECT_EQ(vx_in_state(d, size, &m), VX_DI_OK);
  return m;
}

TEST(Input, ClickBetweenReadsIsLatchedOnce) {
  uint8_t guid[16] = {0x60, 0x2B, 0x1D, 0x6F};
  VxInDevice* d = nullptr;
  vx_in_create(guid, &d);
  plat_mouse_button(1);
  plat_mouse_button(0);
  // The button is already up again here, so only the latch can report the press. Without it a
  // click shorter than the time between two reads would be lost.
  EXPECT_EQ(read_mouse(d).buttons[0], 0x80);
  EXPECT_EQ(read_mouse(d).buttons[0], 0) << "reported once";
  plat_mouse_button(1);
  EXPECT_EQ(read_mouse(d).buttons[0], 0x80);
  EXPECT_EQ(read_mouse(d).buttons[0], 0x80) << "still held";
  plat_mouse_button(0);
  plat_mouse_move(3, -4);
  plat_mouse_move(10, 1);
  VxMouseState m = read_mouse(d);
  // Movement adds up between reads: 3 + 10 = 13 and -4 + 1 = -3.
  EXPECT_EQ(m.dx, 13);
  EXPECT_EQ(m.dy, -3);
  EXPECT_EQ(m.dz, 0);
  EXPECT_EQ(m.buttons[0], 0);
  EXPECT_EQ(read_mouse(d).dx, 0) << "movement is taken by the read";
  plat_mouse_move(5, 5);
  plat_mouse_park();
  EXPECT_EQ(read_mouse(d).dx, 0) << "parking drops pending movement";
  // A 12-byte read leaves the button bytes alone.
  plat_mouse_button(1);
  m = read_mouse(d, 12);
  EXPECT_EQ(m.buttons[0], 0xA5);
}

TEST(Input, PointerSequenceCountsMovesAndPresses) {
  // The counter runs for the whole process, so only its growth is compared.
  int32_t s0 = plat_pointer_seq;
  plat_mouse_abs(10, 20);
  plat_mouse_move(1, 1);
  plat_mouse_button(1);
  plat_mouse_button(0);  // a release is no change of the pointer
  EXPECT_EQ(plat_pointer_seq - s0, 3);
}

TEST(Input, KeyboardCopiesTheKeyTable) {
  VxInDevice* d = nullptr;
  vx_in_create(nullptr, &d);
  memset(g_plat_dik, 0, sizeof g_plat_dik);
  g_plat_dik[0x1E] = 0x80;
  g_plat_dik[0xFF] = 0x80;
  std::vector<uint8_t> out(300, 0xA5);
  // The keyboard is read without having been acquired, unlike the joystick, which answers
  // VX_DIERR_NOTACQUIRED.
  EXPECT_EQ(vx_in_state(d, uint32_t(out.size()), out.data()), VX_DI_OK);
  EXPECT_EQ(out[0x1E], 0x80);
  EXPECT_EQ(out[0xFF], 0x80);
  EXPECT_EQ(out[0x1F], 0);
  EXPECT_EQ(out[256], 0xA5) << "only 256 key bytes";
}

TEST(Input, EffectsAreRefused) {
  VxInDevice* d = joystick();
  // Starting from a non-null value proves that the refused call itself clears the pointer.
  void* effect = &effect;
  EXPECT_EQ(vx_in_effect_new(d, k_joy_guid, nullptr, &effect), VX_E_FAIL);
  EXPECT_EQ(effect, nullptr);
  EXPECT_EQ(vx_in_effect_start(nullptr, 1, 0), VX_E_FAIL);
  EXPECT_EQ(vx_in_effect_stop(nullptr), VX_E_FAIL);
  EXPECT_EQ(vx_in_effect_params(nullptr, nullptr, 0x100), VX_E_FAIL);
}

TEST(Input, KeyboardStartUpRunsOnce) {
  // This must be the first FUN_100703d0 call in the process, since a later one does nothing and
  // the fills would stay. The checks on the last byte of the second table and record show that
  // both halves were cleared.
  memset(g_aVxKeyTable, 0x80, sizeof g_aVxKeyTable);
  memset(g_aVxJoyRec, 0x80, sizeof g_aVxJoyRec);
  g_vxKeyPrev = 1;
  EXPECT_EQ(FUN_100703d0(), 1);
  ASSERT_NE(g_pVxDik18ABDD0, nullptr);
  EXPECT_EQ(g_pVxDik18ABDD0->kind, VX_IN_KEYBOARD);
  EXPECT_EQ(g_pVxDik18ABDD0->acquired, 1);
  EXPECT_EQ(g_vxKeyCur, 1);
  EXPECT_EQ(g_vxKeyPrev, 0);
  EXPECT_EQ(g_vxJoyCur, 1);
  EXPECT_EQ(g_aVxKeyTable[1][255], 0);
  EXPECT_EQ(g_aVxJoyRec[1][271], 0);
  VxInDevice* first = g_pVxDik18ABDD0;
  g_aVxKeyTable[0][0] = 0x80;
  EXPECT_EQ(FUN_100703d0(), 1);
  EXPECT_EQ(g_pVxDik18ABDD0, first);
  EXPECT_EQ(g_aVxKeyTable[0][0], 0x80) << "later calls do nothing";
}

}  // namespace
