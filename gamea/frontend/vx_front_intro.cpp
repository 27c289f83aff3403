// The title sequence: credits with their logos and sounds, the title, the
// legal lines, and the way out to the main menu or the attract demo.
#include "gamea/frontend/vx_front.h"

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_model.h"
#include "gamea/engine/vx_perf.h"
#include "gamea/engine/vx_romimage.h"
#include "gamea/engine/vx_sfx.h"
#include "gamea/engine/vx_text.h"
#include "gamea/engine/vx_view.h"
#include "gamea/frontend/lu_app.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/race/vx_race.h"
#include "platform/sdk/sdk.h"

#define D_802722A0 HLV_GLOBAL(HLV_NS::u32, 0x802722A0, 0x802722A0)  // the title picture record (console address)
#define D_80315E8C HLV_GLOBAL(HLV_NS::u32, 0x80315E8C, 0x80315E8C)  // its palette (console address)
#define D_80315E88 HLV_GLOBAL(HLV_NS::u32, 0x80315E88, 0x80315E88)  // "Developed by" logo (console address)
#define D_80315E84 HLV_GLOBAL(HLV_NS::u32, 0x80315E84, 0x80315E84)  // "Produced by" logo
#define D_802ABBE0 (&HLV_GLOBAL(char, 0x802ABBE0, 0x802ABBE0))  // the data image's hidden line

HLV_BEGIN

namespace {

// The timeline of each build: logo segments 4 s apart, the title, the texts,
// the automatic end.
#if HLV_JPN
constexpr s32 kSegments = 2;
// Segment 1 starts at 4 s and its logo starts to leave at 7.5 s, so at kTitle, 8.5 s, it has moved
// 1.0 * 1.0 * 256 = 256 units aside and leaves the middle to the title.
constexpr f32 kTitle = 8.5f, kTexts = 10.5f, kAuto = 16.8f, kScale = 0.028125f;
constexpr s32 kLegalY[] = {195, 202, 214};
// Equal to kLegalY[0] in both builds: the sign shares the row of the first legal line, so change
// the two together.
constexpr s32 kSignY = 195;
// Cartridge offsets of the two sounds and the title's palette.
constexpr u32 kSndA = 0x1CBDC0, kSndB = 0x1CFD40, kPalette = 0x1F5EA0;
constexpr u32 kLogoProduced = 0x1EEAF0, kLogoDeveloped = 0x1EFB20;
const char* const kCaption[kSegments] = {"Produced by", "Developed by"};
#else
constexpr s32 kSegments = 3;
constexpr f32 kTitle = 12.0f, kTexts = 17.2f, kAuto = 24.2f, kScale = 0.03125f;
constexpr s32 kLegalY[] = {190, 197, 204, 211, 224};
constexpr s32 kSignY = 190;
// The USA data's offsets of these files are not known: nothing is loaded.
constexpr u32 kSndA = 0, kSndB = 0, kPalette = 0;
constexpr u32 kLogoProduced = 0, kLogoDeveloped = 0;
// Segment 0 has no text here. caption() returns on the null, but its 4 s still pass, because start
// times come from the index alone.
const char* const kCaption[kSegments] = {nullptr, "Produced by", "Developed by"};
#endif
// The drawing loop is bounded by kLegalY, not by this table: the Japanese build has three heights
// and shows the first three lines. kLegalY must not become longer than this table.
const char* const kLegal[] = {"%wwHALVANE", "%wwAll rights reserved.", "%wwSee the licence files for details.",
                              "%wwMade for current machines.", "%wwThank you for playing."};
constexpr f32 kPi = 3.1415927f;

VxRomImage* title_image() { return static_cast<VxRomImage*>(hlv_rdram_span(D_802722A0, sizeof(VxRomImage))); }

u32 s_snd[2], s_len[2];
s32 s_started[kSegments][3];  // per segment: A in, B in, A leaving
s32 s_voice[kSegments];       // the leaving sound's voice, -1 none

// Gives the voice, or -1 when the sound was not loaded or no voice is free. The volume goes into
// both 16-bit halves: 32 becomes 0x00200020.
s32 start_sound(s32 which, u32 volume) {
  if (!s_snd[which]) return -1;
  const s32 v = VxSfxFreeVoice();
  if (v < 0) return -1;
  VxSfxVoiceStart(v, s_snd[which], s_len[which], 0);
  VxSfxVoiceVolume(v, volume << 16 | volume);
  return v;
}

// Grey level from the time: at 1020 per second the text appears about 0.2 s before in + 2, holds
// 200 until in + 3.5 and is gone about 0.2 s later. Levels of 0 or less draw nothing.
void caption(const char* text, f32 t, f32 in) {
  f32 g;
  if (t < in) return;
  if (t < in + 2) g = 200 - (in + 2 - t) * 1020;
  else if (t <= in + 3.5f) g = 200;
  else g = 200 - (t - in - 3.5f) * 1020;
  if (g <= 0 || !text) return;
  const s32 c = s32(g);
  VxTextSetColours(c, c, c, c, c, c);
  VxTextPrint(text, 160, s32(in) == 0 ? 70 : 60);
}

// The logo of a segment: PAL/Japan "Produced by" then "Developed by"; the
// USA build's logos are not known and not drawn.
u32 logo_model([[maybe_unused]] s32 k) { return HLV_BY_BUILD(0u, k == 0 ? D_80315E84 : D_80315E88); }

// Gives 0 for an offset of 0, a size beyond the interface arena, a full arena or a failed load;
// logo() skips a model of 0.
u32 load_logo(u32 rom) {
  const u32 size = rom ? VxRomReadSize(rom) : 0;
  const u32 buf = size && size <= VX_IFACE_LIMIT - VX_IFACE_BASE ? VxIfaceMemAlloc(size) : 0;
  return buf && VxModelLoad(buf, rom) ? buf : 0;
}

// Flies in over 2 s from x -64, z -1550. The turn ends at 16 * (pi / 2) / 16 - pi = -pi / 2, the
// resting angle, so there is no jump at in + 2. From in + 3.5 it slides aside with the square of
// the time.
void logo(f32 t, f32 in, u32 model) {
  if (t < in || t >= in + 6.5f || !model) return;
  if (t < in + 2) {
    const f32 d = in + 2 - t, u = t - in;
    VxMenuIconDrawScaled(model, -32 * d, 0, -750 * d - 50, u * u * u * u * (kPi / 2) / 16 - kPi, kScale);
  } else {
    const f32 out = t > in + 3.5f ? (t - in - 3.5f) * (t - in - 3.5f) * 256 : 0;
    VxMenuIconDrawScaled(model, out, 0, -50, -kPi / 2, kScale);
  }
}

void sounds(f32 t, s32 k) {
  const f32 in = 4.0f * f32(k);
  if (!s_started[k][0] && t > in + 0.35f) s_started[k][0] = 1, start_sound(0, 32);
  if (!s_started[k][1] && t > in + 0.5f) s_started[k][1] = 1, start_sound(1, 32);
  if (!s_started[k][2] && t > in + 3.5f) s_started[k][2] = 1, s_voice[k] = start_sound(0, 20);
  if (s_voice[k] >= 0 && t > in + 3.5f) {
    s32 drop = s32((t - in - 3.5f) * 32);
    if (drop > 20) drop = 20;
    VxSfxVoiceVolume(s_voice[k], u32(20 - drop) << 16 | u32(20 - drop));
  }
}

// The flag set here is not cleared by init(), so in later runs of the intro the first button press
// leaves at once instead of skipping to the texts.
void fade_out() {
  D_8027081C = 1;
  hlv_print("start fade out\n");
  VxFadeTo(0, 0.2f);
  VxSfxFadeTo(0, 0.2f);
}

void init() {
  D_8028A884 = 1;
  VxScreenBlank();
  VxFrameBeginLayout0();
  VxFrameEnd();
  VxFadeTo(1, 0.2f);
  VxMusicFadeTo(1, 0.2f);
  VxSfxFadeTo(1, 0.2f);
  // Must come before the loads below: logos, picture, palette and sounds all take their memory
  // from this arena.
  VxIfaceMemReset();
  D_80315E84 = load_logo(kLogoProduced);
  D_80315E88 = load_logo(kLogoDeveloped);
  vx_image_load(title_image());
  D_80315E8C = 0;
  if (kPalette) {
    const u32 size = VxRomReadSize(kPalette);
    const u32 pal = size && size <= 512 ? VxIfaceMemAlloc(512) : 0;
    // The palette's address is stored only after a complete unpack; otherwise it stays 0.
    if (pal && VxRomUnpack(hlv_ptr32(pal), kPalette, nullptr) == size) D_80315E8C = pal;
  }
  const u32 offs[2] = {kSndA, kSndB};
  for (s32 i = 0; i < 2; i++) s_snd[i] = offs[i] ? vx_menu_sound_load(offs[i], &s_len[i], 1) : 0;
  for (s32 k = 0; k < kSegments; k++) {
    s_started[k][0] = s_started[k][1] = s_started[k][2] = 0;
    s_voice[k] = -1;
  }
#if !HLV_JPN
  if (hlv_app) lu_title_load();
#endif
  D_80270810 = 1;
  D_8028A884 = 0;
  D_80315E9C = 0;
  D_80315ED4 = 0;
}

}  // namespace

void VxCreditsDrawCars() {
  if (HLV_BY_BUILD(0, 1) && D_80315E88) VxAnimUpdate(hlv_ptr32(D_80315E88));
}

void VxIntroScreen() {
  // The flag is cleared when the fade-out ends, so each new visit loads its data and starts its
  // clock again.
  if (!D_80270810) init();
  VxClockTick();
  VxFadeStep();
  VxFrameBeginLayout1();
  VxScreenClear(0, 0, 0);
  VxZBufferClear();
  VxPerfMark(0, 0, 0, 200, 255);
  if (!VxFadeIsIn() || VxFadeAtTarget()) D_80315E9C += D_8028AAD8;  // not while the fade-in runs
  // Read once for the whole frame. A button press further down changes the clock, but the picture
  // follows on the next call.
  const f32 t = D_80315E9C;
  const s32 W = D_8028AAB0, H = D_8028AAB4;
  D_8028A868 = 1;
  D_8028A86C = 10.0f;
  D_8028A870 = 5000.0f;
  VxScreenCameraSet(W, H);
  VxViewportSet(0, 0, W, H, 1);
  VxEmit(0xBC000002u, 0x80000040u);
  const u32 ratio[2] = {6, 1};
  for (u32 r : ratio) {
    VxEmit(0xBC000404u, r);
    VxEmit(0xBC000C04u, r);
    // The negative limit as a 16-bit value: for 6 this is 0xFFFA, the number the menu writes out.
    VxEmit(0xBC001404u, 0x10000 - r);
    VxEmit(0xBC001C04u, 0x10000 - r);
  }
  if (u8* m = static_cast<u8*>(VxMtxAlloc())) {
    f32 tr[4][4];
    // Moves the origin to the middle of the view, which is why logo() rests at x 0, y 0.
    sdk::guTranslateF(tr, f32(W / 2), f32(H / 2), 100);
    sdk::guMtxF2L(tr, reinterpret_cast<sdk::mtx*>(m));
    VxEmit(0x01040040u, hlv_addr32(m) & 0x1FFFFFFFu);
  }

  VxTextSetFont(10);
  VxTextAlignCentre();
  for (s32 k = 0; k < kSegments; k++) {
    const f32 in = 4.0f * f32(k);
    caption(kCaption[k], t, in);
    logo(t, in, logo_model(k));
    sounds(t, k);
  }
  if (t > kTitle) {
#if HLV_JPN
    if (VxRomImage* img = title_image()) VxRomImageDraw(img, 60, 36, 200, 150, 0, 0, 0, 255, 255, 255, 255, 255, 0);
#else
    // The title's models are not known in the USA data: the app's group
    // around them is drawn empty, with the two logos beside it.
    if (hlv_app) {
      lu_title_group_begin();
      lu_title_group_end();
      lu_title_logos(t > 16.2f);
    }
#endif
    if (t < kTitle + 1) VxScreenDim(t - kTitle);
  }
  if (t > kTexts) {
    // Full grey after 200 / 1020, about 0.2 s.
    s32 g = s32((t - kTexts) * 1020);
    if (g > 200) g = 200;
    VxTextSetColours(g, g, g, g, g, g);
    VxTextSetFont(10);
    VxTextAlignCentre();
    if ((hlv_pad_rec(0)->pressed & 0x0F00) == 0x0F00) {
      char line[64] = "";
      // Copies at most 63 characters and ends the text after each one, so a source without a
      // terminator cannot overrun the line.
      for (u32 i = 0; i + 1 < sizeof line && D_802ABBE0[i]; i++) line[i] = D_802ABBE0[i], line[i + 1] = 0;
      VxTextPrint(line, 160, 40);
    }
    VxTextSetFont(7);
    for (u32 i = 0; i < sizeof kLegalY / sizeof kLegalY[0]; i++) VxTextPrint(kLegal[i], 160, kLegalY[i]);
    VxTextSetFont(3);
    VxTextPrint("c", 78, kSignY);
  }
  VxEmit(0xBD000000u, 0);
  VxFadeBarsDraw();
  if (D_8028AA98 > 1) {
    VxViewportSet(0, 0, W, H, 1);
    VxPerfMeterDraw();
  }
  VxFrameSetHook(VxCreditsDrawCars);
  VxFrameEnd();

  // Once the fade-out runs, the buttons below are no longer read. The mode changes only when the
  // fade is complete: to the main menu after a press, else to the demo race.
  if (VxFadeIsOut()) {
    if (VxFadeAtTarget()) {
      D_80270810 = 0;
      // Stops the six voices before the next mode, since their samples lie in the arena that a
      // later reset hands out again.
      for (s32 v = 0; v < 6; v++) D_802A4920[v].step = 0, D_802A4920[v].eff = 0;
      if (D_80315ED4) {
        VxScreenFlush3Layout1();
        VxModeSet(VxMainMenu);
      } else {
#if HLV_JPN
        VxScreenBlank();
        D_8028A884 = 1;
        VxScreenFlush2Layout0();
        D_8028A884 = 0;
#endif
        VxDemoRaceStartA();
      }
    }
    return;
  }
  for (s32 i = 0; i < 2; i++) {
    VxPadState* pad = hlv_pad_rec(i);
    if (!(pad->pressed & 0xC010)) continue;
    VxPadConsume(pad, 0xC010);
    D_80315ED4 = 1;
    if (D_8027081C) {
      fade_out();
      return;
    }
    // On the first run in the Japanese build, a press at 3 s jumps to 10.5 s, one at 11 s is only
    // remembered, and one at 13 s leaves at once.
    if (D_80315E9C < kTexts) D_80315E9C = kTexts;
    else if (D_80315E9C > kTexts + 2) {
      fade_out();
      return;
    }
  }
  // A remembered press leaves by itself once the texts have stood for 2 s; with no press the
  // sequence runs to kAuto.
  if ((D_80315ED4 && D_80315E9C > kTexts + 2) || (!D_80315ED4 && D_80315E9C >= kAuto)) fade_out();
}

HLV_END
