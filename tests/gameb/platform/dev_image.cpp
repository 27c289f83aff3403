#include "tests/gameb/platform/dev_image.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "gameb/frontend/callbacks.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/openers.h"
#include "gameb/frontend/root.h"
#include "gameb/frontend/saves.h"
#include "gameb/frontend/surf.h"
#include "gameb/frontend/textlist.h"
#include "gameb/platform/datalift.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/season.h"
#include "gameb/platform/fixup.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/timing.h"
#include "gameb/platform/trackload.h"
#include "gameb/race/input.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"
#include "gameb/race/tuning.h"
#include "gameb/render/gbi.h"
#include "gameb/render/tex.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/scenedl.h"
#include "gameb/scene/sprfont.h"
#include "gameb/scene/text.h"
#include "gameb/net/carstate.h"
#include "gameb/net/dplay.h"
#include "gameb/net/packet.h"
#include "host/host.h"
#include "tests/fixtures/gameb_bmp.h"
#include "tests/fixtures/gameb_tuning.h"
#include "tests/gameb/platform/pe_fixture.h"
#include "tests/gameb/platform/run.h"

using namespace VX_NS;

namespace {
// Stores value at the release address the data map gives the native.
template <typename T>
void put(std::vector<uint8_t>& img, const void* native, const T& value) {
  for (const VxDumpMapEntry* e = g_vxDumpMap; e->native; ++e) {
    if (e->native != native) continue;
    if (sizeof value > e->size || e->addr < VX_IMG_BASE || e->addr - VX_IMG_BASE + sizeof value > img.size()) abort();
    uint32_t off = e->addr - VX_IMG_BASE;
    bool covered = false;
    for (const VxImageRun& r : k_img_runs) covered |= off >= r.dst && off + sizeof value <= r.dst + r.len;
    if (!covered) abort();
    memcpy(img.data() + off, &value, sizeof value);
    return;
  }
  abort();
}

// The menus: sprite n shows image n (sprite 0 the whole 640 x 480 backdrop,
// the others a 64 x 64 corner, colour keyed); letters, digits and a few
// signs in both fonts, typed as themselves; rows centred on x 195 (rect 1) and titles on the
// screen; rows 30 pixels apart; option codes with string ids 200 and up;
// the save files' names; times in hundredths.
void menus(std::vector<uint8_t>& img) {
  VxUiSprite sprites[VX_UI_SPRITES];
  for (int32_t n = 0; n < VX_UI_SPRITES; ++n) sprites[n] = {int16_t(n % VX_UI_IMAGES), 0, {0, 0, 64, 64}, 1};
  sprites[0] = {0, 0, {0, 0, 640, 480}, 0};
  sprites[1] = {1, 0, {0, 0, 16, 16}, 1};
  put(img, g_aVxUiSprite, sprites);
  VxSprGlyph a[VX_SPR_GLYPHS] = {}, b[VX_SPR_GLYPHS] = {};
  for (int32_t c = 0; c < VX_SPR_GLYPHS; ++c) {
    const bool glyph = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == ':' || c == '-';
    a[c] = {int16_t(glyph ? 12 : 0), int16_t(glyph ? 16 : 0), int16_t(glyph ? c % 64 : -1), {}};
    b[c] = {int16_t(glyph ? 26 : 0), int16_t(glyph ? 44 : 0), int16_t(glyph ? c % 20 : -1), {}};
  }
  put(img, g_aVxSprGlyphA, a);
  put(img, g_aVxSprGlyphB, b);
  // Typed letters, digits and space stand for themselves.
  VxCharMapEntry chars[VX_CHARMAP] = {};
  int32_t nc = 0;
  for (int32_t c = 0; c < 128; ++c)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ') chars[nc++] = {c, c};
  put(img, g_aVxCharMap, chars);
  put(img, &g_077674, -6.0f);
  VxRect rects[VX_TEXT_RECTS];
  for (VxRect& r : rects) r = {95, 0, 295, 18};
  rects[13] = {0, 0, 390, 30};
  rects[VX_HOT1] = rects[VX_HOT2] = {-1, -1, -1, -1};
  put(img, g_aVxTextRect, rects);
  char empty[32] = "EMPTY", suffix[8] = "...";
  put(img, g_aVxEmptySlotText, empty);
  put(img, g_aVxShortSuffix, suffix);
  float rows[VX_ROW_OFFSETS];
  for (int32_t k = 0; k < VX_ROW_OFFSETS; ++k) rows[k] = -30.0f * float(k + 1);
  put(img, g_aVxMenuRowOffset, rows);
  int32_t codes[VX_OPT_CODES];
  for (int32_t i = 0; i < VX_OPT_CODES; ++i) codes[i] = 200 + i % 100;
  for (int32_t i = 0; i < 32; ++i) codes[VX_OPT_CAR_CODE + i] = i % 16;
  for (int32_t i = 0; i < 3; ++i) codes[VX_OPT_TYRE_CODE + i] = i, codes[VX_OPT_SUSP_CODE + i] = i;
  for (int32_t i = 0; i < 5; ++i) codes[VX_OPT_WEATHER_CODE + i] = i;
  for (int32_t i = 0; i < 15; ++i) codes[VX_OPT_TRACK_CODE + i] = i < 12 ? i : 0;
  codes[VX_OPT_TRANS_CODE] = 0, codes[VX_OPT_TRANS_CODE + 1] = 1;
  for (int32_t k = 0; k < 4; ++k) codes[VX_OPT_PROFILE + k] = k;
  for (int32_t s = 0; s < 4; ++s) codes[VX_OPT_SWITCH_VALUE + 2 * s] = 1, codes[VX_OPT_SWITCH_VALUE + 2 * s + 1] = 0;
  put(img, g_vxOptCodes, codes);
  int32_t names[16];
  for (int32_t i = 0; i < 16; ++i) names[i] = 250 + i;
  put(img, g_vxTblABAA8, names);
  uint32_t volume[VX_VOLUME_STEPS];
  for (int32_t i = 0; i < VX_VOLUME_STEPS; ++i) volume[i] = uint32_t(i * 28);
  put(img, g_aVxMusicVolume, volume);
  put(img, g_aVxSfxVolume, volume);
  const VxVidSize modes[VX_VID_CANDIDATES] = {{512, 384}, {640, 480},   {800, 600},  {960, 720},
                                              {1024, 768}, {1280, 1024}, {1600, 1200}};
  put(img, g_aVxVidCandidates, modes);
  char fmt3[32] = "%d x %d x %d", fmt4[32] = "%d x %d x %d %d";
  put(img, g_szVxVidFmt3, fmt3);
  put(img, g_szVxVidFmt4, fmt4);
  put(img, &g_vxTrackChoice, int32_t(1));
  const VxRaceSel sel = {{40, 41}, 2, 1, 1, 1, 3, 1};
  put(img, &g_vxRaceSel, sel);
  put(img, &g_vxFreeCars, uint16_t(0x0102));
  put(img, &g_vxFreeTracks, uint16_t(0x0037));
  // Seasons: 4 races each, stages on tracks s, s + 1, ..., name strings 240 + s.
  uint8_t seasons[16 + 6 * 24] = {};
  for (int32_t s = 0; s < 6; ++s) {
    uint8_t* e = seasons + 24 * s;
    e[8] = 4;
    e[VX_SEASON_NAME_ID] = uint8_t(240 + s);
    for (int32_t k = 0; k < 4; ++k) e[16 + 2 * k] = uint8_t((s + k) % 12), e[17 + 2 * k] = uint8_t(k % 5);
  }
  put(img, g_aVx0B3820, seasons);
  char season_prefix[16] = "VarnSeason", ta_prefix[16] = "TimeAttack", season_ext[8] = ".vxf", ta_ext[8] = ".grf";
  char season_pattern[32] = "VarnSeason*.vxf", ta_pattern[32] = "TimeAttack*.grf", autosave[16] = "AutoSave.vxf";
  char names_file[32] = "VarnNames.dat", default_name[32] = "NEW SAVE", number[8] = "%d";
  put(img, g_szVxSeasonPrefix, season_prefix);
  put(img, g_szVxTaPrefix, ta_prefix);
  put(img, g_szVxSeasonExt, season_ext);
  put(img, g_szVxTaExt, ta_ext);
  put(img, g_szVxSeasonPattern, season_pattern);
  put(img, g_szVxTaPattern, ta_pattern);
  put(img, g_szVxAutoSave, autosave);
  put(img, g_szVxNamesFile, names_file);
  put(img, g_szVxDefaultName, default_name);
  put(img, g_szVxNumberFmt, number);
  uint16_t points[VX_CLASSES][4];
  uint8_t start[VX_CLASSES][4];
  for (int32_t c = 0; c < VX_CLASSES; ++c)
    for (int32_t i = 0; i < 4; ++i) points[c][i] = uint16_t(10 * (i + 1)), start[c][i] = uint8_t(c);
  put(img, g_aVxClassPoints, points);
  put(img, g_aVxClassStart, start);
  put(img, &g_vxNoTime, 0.0f);
  const float time_k[4] = {100.0f, 0.01f, 60.0f, 100.0f};
  put(img, g_aVxTimeK, time_k);
  put(img, &g_vxCaretGlyph, int32_t('-' % 64));
  const float dy[2] = {-20.0f, 20.0f};
  put(img, g_aVxTaLoadDy, dy);
  char time_fmt[16] = "%d:%02d.%02d", dash[16] = "-:--.--", deflt[16] = "-", two[8] = "%s %s";
  put(img, g_szVxTimeFmt, time_fmt);
  put(img, g_szVxTimeDash, dash);
  put(img, g_szVxDefaultText, deflt);
  put(img, g_szVxTwoFmt, two);
  const int8_t ffb[2] = {99, 98};
  put(img, g_aVxFfbPic, ffb);
  int16_t track_pic[16], track_pic2[16], weather_pic[8], setup_pic[20], opt_pic[20], car_pic[32];
  for (int32_t i = 0; i < 16; ++i) track_pic[i] = int16_t(16 + i % 3), track_pic2[i] = int16_t(62 + i % 3);
  for (int32_t i = 0; i < 8; ++i) weather_pic[i] = int16_t(19 + i % 5);
  for (int32_t i = 0; i < 20; ++i) setup_pic[i] = int16_t(12 + i % 4), opt_pic[i] = int16_t(49 + i % 2);
  for (int32_t i = 0; i < 32; ++i) car_pic[i] = int16_t(30 + i % 15);
  put(img, g_aVxTrackPic, track_pic);
  put(img, g_aVxTrackPic2, track_pic2);
  put(img, g_aVxWeatherPic, weather_pic);
  put(img, g_aVxSetupPic, setup_pic);
  put(img, g_aVxOptPic, opt_pic);
  put(img, g_aVxCarPic, car_pic);
}
// Network play: the transport's four providers in connection-index order
// (their GUIDs as the machine keeps them), an application GUID, the default
// address, listing on, the finished race progress and the texts.
void network(std::vector<uint8_t>& img) {
  struct Guid {
    uint32_t d1;
    uint16_t d2, d3;
    uint8_t d4[8];
  };
  const Guid providers[4] = {{0x685BC400u, 0x9D2C, 0x11CF, {0xA9, 0xCD, 0x00, 0xAA, 0x00, 0x68, 0x86, 0xE3}},
                             {0x36E95EE0u, 0x8577, 0x11CF, {0x96, 0x0C, 0x00, 0x80, 0xC7, 0x53, 0x4E, 0x82}},
                             {0x44EAA760u, 0xCB68, 0x11CF, {0x9C, 0x4E, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x5E}},
                             {0x0F1D6860u, 0x88D9, 0x11CF, {0x9C, 0x4E, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x5E}}};
  put(img, g_aVxNetProviders, providers);
  const uint8_t app[16] = {'V', 'X', 'A', 'P', 'P', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  put(img, g_aVxNetAppGuid, app);
  char addr[64] = "127.0.0.1";
  put(img, g_szVxNetDefaultAddr, addr);
  put(img, &g_vxSessionListOn, int32_t(1));
  put(img, &g_vxCsFinished, 4188888.0f);
  char sep[16] = ": ";
  put(img, g_szVxNetChatSep, sep);
  const struct {
    char* at;
    const char* text;
  } texts[] = {{g_szVxNetBooted, " booted you."},
               {g_szVxNetLeftRace, " left the race."},
               {g_szVxNetBackLobby, " returned to the race lobby."},
               {g_szVxNetFinishedFmt, "%s finished %s."},
               {g_szVxNetUnknownCmd, "unknown race command %d from %d\n"},
               {g_szVxNetDbgReady, "ready message\n"},
               {g_szVxNetDbgStart, "start message\n"},
               {g_szVxNetDbgBoot, "boot message\n"},
               {g_szVxNetDbgIfaces, "%d interfaces left\n"},
               {g_szVxNetHostFail, "Could not host: %s"},
               {g_szVxNetJoinFail, "Could not join: %s"},
               {g_szVxNetFinishedText, " finished %s."}};
  for (const auto& t : texts) {
    char text[64] = {};
    snprintf(text, sizeof text, "%s", t.text);
    put(img, t.at, text);
  }
  char places[8][16] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th"};
  put(img, g_aVxNetPlaceName, places);
}
// The race's tuning: the stand-in values the race tests use, so a car held
// on its start keeps to the floor. They are set in the natives (the lift
// overwrites them) and stored at the natives' release addresses.
void race_tuning(std::vector<uint8_t>& img) {
  vx_test_tuning();
  vx_test_car_tuning();
  vx_test_control_tuning();
  // Sliding axles lose more of their sideways motion than in the physics
  // tests, so a car holds the race disc's ring at speed.
  g_vxGripScale = 0.3f;
  auto keep = [&](const auto&... g) { (put(img, &g, g), ...); };
  keep(g_vxQuatZero, g_vxQuatUnitNeg, g_vxQuatUnitPos, g_vxMat3SolveUnit, g_vxRbUnit, g_vxCarStateZero,
       g_vxCarStateDistTol, VxCrK_Zero, VxCrK_Half, VxCrK_Flat, VxCrK_Pushout, g_vxCrImpactDampX, g_vxCrTangentX,
       g_vxCrImpulseBase, g_vxCrTipLimit, g_vxCrTipFactor, g_vxCarPairDist, g_vxCarPairContact, g_vxCarHitA,
       g_vxCarHitB, g_vxCarHitMax, g_vxCrUnitNeg, g_vxHitZero, g_vxHitUnit, g_vxPathKeepDist, g_vxPathSearchRadius,
       g_vxPathBehindMin, g_vxPathWindow, g_vxPathStepMin, g_vxPathStepMax, g_vxPathSideMin, g_vxCarDriveZero,
       g_vxCarRearShare, g_vxCar4wdRear, g_vxCar4wdFront, g_vxCarBrakeDriveMax, g_vxCarUnitLen, g_vxCarDroopLimit,
       g_vxCarWheelDrop, g_vxCarFlyScale, g_vxCarSpeedUnit, g_vxCarRadToDeg, g_vxCarSignZero, g_vxCarSpringK,
       g_vxCarSpringLow, g_vxCarSpringRest, g_vxGripBrakeK, g_vxGripUnit, g_vxGripBrakeCap, g_vxGripBrakeMin,
       g_vxGripBrakeP, g_vxGripRearLow, g_vxGripFront, g_vxGripScale, g_vxGripStraight, g_vxGripLowSpeed,
       g_vxGripLowSlope, g_vxGripRearBrakeMin, g_vxGripSlideScale, g_vxGripSlideStep, g_vxGripSlideDown,
       g_vxGripSlideUp, g_aVxCarPhysGripA, g_aVxCarPhysGripB, g_aVxCarPhysDrvT1A, g_aVxCarPhysDrvT1B,
       g_aVxCarPhysDrvT2A, g_aVxCarPhysDrvT2B, g_aVxCarPhysDrvT3, g_vxSteerSpeed, g_vxSteerSlope, g_vxSteerBase,
       g_vxSteerUnit, g_vxSteerQ1, g_aVxSteerRange, g_vxSteerDead, g_vxSteerFwd, g_aVxSteerTarget, g_aVxSteerSpeedG,
       g_vxSteerLockGain, g_vxSteerThresh, g_vxSteerLo, g_vxSteerHi, g_vxSteerU, g_vxEngRpmFloor, g_vxGearDown,
       g_vxGearThrMin, g_vxGearSlope, g_vxGearGap, g_vxCatchNet, g_vxCatchGain, g_vxCatchOffset, g_vxCatchMax,
       g_vxEngManual, g_vxEngThrottle, g_vxEngRpmK, g_vxEngRevRate, g_vxEngRpmMin, g_vxEngRpmMax, g_vxEngSlew,
       g_vxPadScale, g_vxFlyYawLo, g_vxFlySpeedLo, g_vxFlyYawHi, g_vxFlySpeedHi, g_vxFlyYawGain, g_vxFlySpeedGain,
       g_vxCamSideHeight, g_vxCamSideRange, g_vxAutoMark, g_vxAutoMark2, g_vxAutoMark3, g_vxAutoEnd, g_vxAutoGain,
       g_vxAutoSteer, g_vxAutoPull, g_vxScanHalf);
}
// The keyboard's default bindings: the arrows steer, drive and brake,
// RETURN starts a race; the other actions and tables stay unbound.
void key_defaults(std::vector<uint8_t>& img) {
  VxCtrlBind binds[4][VX_CTRL_ACTIONS] = {};
  binds[0][0].code = 203, binds[0][1].code = 205, binds[0][2].code = 200, binds[0][4].code = 208;
  binds[0][16].code = 28;
  put(img, g_VxCtrlDefaults, binds);
}
}  // namespace

std::vector<uint8_t> dev_image() {
  std::vector<uint8_t> img(VX_IMG_SIZE, 0);
  put(img, &VxGbiRectG_A7514, int32_t(640));
  put(img, &VxGbiRectG_A7518, int32_t(480));
  put(img, &g_vxAppContinue, int32_t(1));
  VxErrorBoxRow rows[9];
  for (int i = 0; i < 9; ++i) rows[i] = {1, i + 1};
  put(img, g_aVxErrorBox, rows);
  put(img, &g_vxGameClockFirst, uint32_t(1));
  const uint32_t steps[3] = {34, 33, 33};
  put(img, g_aVxGameClockStep, steps);
  put(img, &g_vxFrameClockHz, uint64_t(46875000));
  put(img, &g_vxFlyStepDiv, 1000.0f);
  put(img, &g_vxRandomSeed, uint32_t(1));
  put(img, &g_vxCarSubstep, 1.0f / 120.0f);
  put(img, &g_vxCarSubstepEnd, 1.0f / 240.0f);
  put(img, &g_vxCarRollWrap, 360.0f);
  // Display lists: the FPS ring's size and refill mark, and the constants of
  // the vertex pipeline and texture rectangles.
  put(img, &g_VxFpsCountB, int32_t(16));
  put(img, &g_VxFpsGateB, int32_t(-1));
  const struct {
    float* at;
    float value;
  } dl[] = {{&g_vxDlOne, 1.0f},     {&g_vxDlSubPx, 4.0f},   {&g_vxDlSubPxInv, 0.25f},      {&g_vxDlClipMin, 0.0f},
            {&g_vxDlLightDiv, 128.0f}, {&g_vxDlGenO, 0.0f}, {&g_vxDlGenB, 0.25f},        {&g_vxDlAsinDiv, 3.14159265f},
            {&g_vxDlLitMin, 0.0f},   {&g_vxDlLitMax, 255.0f}, {&g_vxDlRectK, 4.0f},       {&g_vxDlRectD, 2.0f}};
  for (const auto& c : dl) put(img, c.at, c.value);
  // Texture manager: resampling constants, bias scale, note texts, reflection texels.
  const struct {
    float* at;
    float value;
  } tex[] = {{&g_vxTexK0, 0.5f}, {&g_vxTexK1, -0.5f}, {&g_vxTexK2, 0.0f},       {&g_vxTexK3, 255.0f},
             {&g_vxTexK4, 31.0f}, {&g_vxTexK5, 1.0f},  {&g_vxTexK6, 15.0f},     {&g_vxTexBiasScale, 1.0f}};
  for (const auto& c : tex) put(img, c.at, c.value);
  char oom[64] = "Out of texture memory";
  put(img, g_aVxTexNoteOom, oom);
  char sep[8] = "\n";
  put(img, g_aVxNoteSep, sep);
  uint8_t refl[2048];
  for (int i = 0; i < 2048; ++i) refl[i] = uint8_t(i * 7);
  put(img, g_0B94A8, refl);
  // Race frame: cameras, the list's scale and base matrix, a sub-list that
  // only ends, fog, fades and the switches.
  float cam[38] = {};
  put(img, g_aVxCamK, cam);
  put(img, &g_VxK08F514, 2.0f);
  put(img, &g_VxK08F518, 57.29578f);
  put(img, &g_VxK08F51C, 1.0f);
  put(img, &g_VxCamScale, 1.0f);
  put(img, &g_vxClipSquareK, 1024.0f);
  put(img, &g_vxDlScale, 4.0f);
  const struct {
    float* at;
    float value;
  } frame[] = {{&g_vxFlashK1, 200.0f}, {&g_vxFlashK2, 1.0f}, {&g_vxFogK3, 255.0f}, {&g_vxFogK4, 1024.0f}, {&g_vxFogK5, 0.0005f},
               {&g_vxFogK6, 0.001f}, {&g_vxFogK7, 255.0f}, {&g_vxFadeK0, 0.0f}, {&g_vxFadeK1, 1.0f},
               {&g_vxFadeK2, 0.0f}, {&g_vxFadeK3, -1.0f}};
  for (const auto& c : frame) put(img, c.at, c.value);
  const float flash[3] = {255.0f, 255.0f, 255.0f};
  put(img, g_aVxFlashRgb, flash);
  put(img, &g_vxMirrorSetting, int32_t(1));
  put(img, &g_vxHudOn, int32_t(1));
  const float ident[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  put(img, g_aVxBaseMtx, ident);
  const uint32_t end[2] = {0xB8000000u, 0};
  put(img, g_aVxSubLists[0], end);
  // Loaders: the normal scale, the car folder, names, extension, magic and message.
  put(img, &DAT_100773a0, 1.0f / 128.0f);
  char car_dir[32] = "cars\\";
  put(img, s_VxCarDir, car_dir);
  char names[VX_CAR_MODELS][16] = {"car0", "car1", "car2", "car3", "car4", "car5"};
  put(img, g_aVxCarModelName, names);
  char ext[8] = ".bin";
  put(img, s_VxCarExt, ext);
  put(img, &g_vxCarMagic, uint32_t(0x43415231));
  char bad[64] = "%s is not a car model file";
  put(img, s_VxBadCarFile, bad);
  // Tracks: track files, reflection files, format, extension, messages, scale constants.
  char tracks[VX_TRACKS][VX_TRK_NAME] = {"track0.trk", "track1.trk", "track2.trk"};
  put(img, g_aVxTrackFile, tracks);
  // The reflection name blocks; the race table stays zero (the lift points
  // entry t at blocks 2t and 2t + 1 whatever its pointer words hold).
  VxReflNames reflnames[2 * VX_TRACKS] = {{{"refl0a.pal", "refl0a.tex"}}, {{"refl0b.pal", "refl0b.tex"}},
                                          {{"refl1a.pal", "refl1a.tex"}}, {{"refl1b.pal", "refl1b.tex"}},
                                          {{"refl2a.pal", "refl2a.tex"}}, {{"refl2b.pal", "refl2b.tex"}}};
  put(img, g_aVxReflNames, reflnames);
  char ss[8] = "%s%s", txl[8] = ".txl";
  put(img, g_szVxFmtSS, ss);
  put(img, s_VxTrackTexExt, txl);
  char large[64] = "track %d is %d bytes, more than %d", many[64] = "%d track objects, more than %d",
       header[64] = "track header size %d, not %d";
  put(img, s_VxTrackTooLarge, large);
  put(img, s_VxTrackTooMany, many);
  put(img, s_VxTrackBadHeader, header);
  put(img, &DAT_10077524, 1.0f);
  put(img, &DAT_10077528, 1.0f);
  // Liveries: pictures in C:\CARS, the ninth character the shading mask's "d".
  char fmt[64] = "C:\\CARS\\%s";
  put(img, g_aVxLiveryPathFmt, fmt);
  char damage[64] = "C:\\CARS\\damage%d.bmp";
  put(img, g_aVxDamagePathFmt, damage);
  put(img, &g_vxLiveryDamageOn, int32_t(1));
  put(img, &g_vxLightK0, 0.0f);
  put(img, &g_vxLightK1, -127.0f);
  // Ground shadows: the square's map, full strength, texture 1, quad shadows off.
  put(img, &g_vxShadowK1, 512.0f);
  put(img, &g_vxShadowK2, 512.0f);
  put(img, &g_vxShadowK3, 0.5f);
  put(img, &g_vxShadowK4, 1.0f);
  put(img, &g_vxShadowStrengthK, 255.0f);
  put(img, &g_vxShadowTex, uint32_t(1));
  char vtxmsg[64] = "Too many vertices in one load";
  put(img, s_VxShadowVtxMsg, vtxmsg);
  // Scene list: smooth shading on; scaled instances kept within +-32000.
  put(img, &g_vxSmoothShadeOn, int32_t(1));
  put(img, &g_vxSceneK1, 32000.0f);
  put(img, &g_vxSceneK2, -32000.0f);
  put(img, &g_vxSceneK3, 32000.0f);
  put(img, &g_vxSceneK4, -32000.0f);
  put(img, &g_vxShadowLift, 0.05f);
  put(img, &g_vxMarkHalfW, 0.15f);
  put(img, &g_vxMarkDrop, 0.02f);
  put(img, &g_vxMarkMergeSq, 0.25f);
  put(img, &g_vxMarkTex, uint32_t(2));
  const int32_t mark_wheel[4] = {0, 2, 1, 3};  // the slots' wheel records
  put(img, g_aVxMarkWheel, mark_wheel);
  // Animations: the fixed-point scale, the B scale and the ping-pong share;
  // the recolour tables stay zero (nothing matches).
  put(img, &g_VxK08F52C, 4096.0f);
  put(img, &g_VxK08F530, 1.0f);
  put(img, &g_VxK08F534, 0.5f);
  // Visibility: cells of 32 units, bands of 64 units, cars from 1 unit ahead.
  put(img, &g_VxVisCellRecip, 1.0f / 32.0f);
  put(img, &g_VxVisRangeRecip, 1.0f / 64.0f);
  put(img, &g_VxVisAheadMin, 1.0f);
  put(img, &g_VxVisEyeScale, 100.0f);
  put(img, &g_VxVisVelScale, 10.0f);
  const float light[3] = {0.0f, 0.6f, 0.8f};
  put(img, g_VxVisLightDefault, light);
  uint8_t tmpl[24] = {0x60, 0x60, 0x60, 0, 0x60, 0x60, 0x60, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 1, 2, 3, 4};
  put(img, g_VxVisLightTemplate, tmpl);
  // Race text: codes from '!' take cells 0..53 in turn; glyphs are 20 texels
  // wide in the large face and 10 in the small one; ramps are distinct bytes.
  uint8_t cls[96] = {};
  for (int i = 0; i < 95; ++i) cls[i] = uint8_t(i % 54);
  put(img, g_aVxFontClass, cls);
  int32_t offl[56], offs[56];
  for (int n = 0; n < 56; ++n) offl[n] = n * 20, offs[n] = n * 10;
  put(img, g_aVxFontOffLarge, offl);
  put(img, g_aVxFontOffSmall, offs);
  uint8_t ramp[640];
  uint8_t* ramps[4] = {g_aVxFontRampLargeA, g_aVxFontRampLargeB, g_aVxFontRampSmallA, g_aVxFontRampSmallB};
  for (int k = 0; k < 4; ++k) {
    memset(ramp, 0x10 * (k + 1), sizeof ramp);
    put(img, ramps[k], ramp);
  }
  // The weather box is drawn mirrored through the eye (an offset p shows at
  // eye - p), so rain's +z push and a negative snow fall both fall on screen.
  const float pfx[11] = {1.0f / 65025.0f, 0.01f, -3.0f, 0.5f, 40.0f, 1.0f, -1.5f, 1.0f, 2.0f, 1.0f, 256.0f};
  float* pfx_at[11] = {&g_vxPfxRecip, &g_vxPfxCell, &g_vxLightRate, &g_vxLightEnd, &g_vxWxLimit, &g_vxWxLimitK,
                       &g_vxSnowFall, &g_vxSnowJitter, &g_vxSnowJK, &g_vxSnowJK2, &g_vxWxScale};
  for (int k = 0; k < 11; ++k) put(img, pfx_at[k], pfx[k]);
  // Props: the special object 1 unit down, four grey ambient levels, lit
  // from above and behind.
  put(img, &g_vxSpecialLiftK, 1.0f);
  const uint32_t ambient[4] = {0x20202000u, 0x40404000u, 0x60606000u, 0x80808000u};
  put(img, g_aVxPropAmbient, ambient);
  const float eye[3] = {0.0f, -1.0f, 1.0f}, at[3] = {0.0f, 0.0f, 0.0f};
  put(img, g_aVxPropLookEye, eye);
  put(img, g_aVxPropLookAt, at);
  // Spray ribbons: 4096 drift steps a second, gravity 9.81, 1/127 units.
  const float trail[7] = {4096.0f, 9.81f, 127.0f, 1.0f / 127.0f, 0.5f, 255.0f, 0.75f};
  float* trail_at[7] = {&g_VxTrailScaleK, &g_VxTrailStepK, &g_VxTrailFixK, &g_VxTrailUnfixK,
                        &g_VxTrailDimK, &g_VxTrailNightBaseK, &g_VxTrailNightMulK};
  for (int k = 0; k < 7; ++k) put(img, trail_at[k], trail[k]);
  put(img, &g_vxSprayTex, uint32_t(21));
  put(img, &g_vxDamageCap, int16_t(200));
  put(img, &kF300, 0.0f);
  // Sprites: drawn beyond depth 0.5, z' in (-1, 1), size scale 1, a
  // one-unit margin, across 0.75 of the size down.
  const float sprite[7] = {0.5f, -1.0e9f, 1.0f, -1.0f, 1.0f, -1.0f, 0.75f};
  put(img, g_aVxSpriteK, sprite);
  put(img, &g_vxWxNear, 0.1f);
  put(img, &g_vxWxQ, 1.0f);
  const float range[2] = {-1.2f, 1.2f}, start[2] = {32.0f, 32.0f};
  put(img, g_aVxWxScreen, range);
  put(img, g_aVxStreakStart, start);
  put(img, &g_vxStreakStep, 1.5f);
  put(img, &g_vxPfxTexDust, int32_t(40));
  put(img, &g_vxPfxTexSmoke, int32_t(41));
  put(img, &g_vxWxTexFlake, int32_t(42));
  const int32_t streak[2] = {43, 44};
  put(img, g_aVxWxTexStreak, streak);
  put(img, &g_vxPfxSmokeTile, uint32_t(0x0007C07C));
  menus(img);
  network(img);
  race_tuning(img);
  key_defaults(img);
  put(img, &g_vxRaceLimitMovie, 8.0f);  // the movies play 8 s
  return img;
}

void dev_image_lift_once() {
  static const bool lifted = [] {
    vx_data_lift_run(dev_image().data());
    return true;
  }();
  (void)lifted;
}

std::vector<uint8_t> dev_library(const std::vector<uint8_t>& image) {
  std::vector<uint8_t> file(VX_LIB_SIZE, 0);
  for (const VxImageRun& r : k_img_runs) memcpy(file.data() + r.src, image.data() + r.dst, r.len);
  return file;
}

void write_dev_library(const std::string& dir) {
  std::vector<uint8_t> file = dev_library(dev_image());
  write_file(dir + "/VXGlide.dll", file.data(), file.size());
}

void write_dev_disc(const std::string& dir) {
  write_dev_library(dir);
  PeBuilder strings;
  strings.strings = {{12, u"#Error twelve"}, {170, u"Vexmoor"}};
  Bytes lib = strings.build();
  write_file(dir + "/VXString.dll", lib.data(), lib.size());
  Bytes pod(16, 0);
  pod[0] = 'P', pod[1] = 'O', pod[2] = 'D';
  put32(pod, 4, 500);
  put32(pod, 12, 16);  // no members; the directory is empty, right after the header
  write_file(dir + "/Vexmoor.pod", pod.data(), pod.size());
  // The start-up and loading images: 256 x 256 black pixels.
  Bytes img(12 + 256 * 256 * 2, 0);
  put32(img, 0, 256);
  put32(img, 4, 256);
  write_file(dir + "/splash.img", img.data(), img.size());
  write_file(dir + "/loading.img", img.data(), img.size());
  // The menu art: image 0, the backdrop, 640 x 480; the others 64 x 64, so
  // that every sprite and glyph cell of the image lies inside its image.
  mkdir((dir + "/images").c_str(), 0755);
  for (int32_t n = 0; n < VX_UI_IMAGES; ++n) {
    const uint32_t c = dev_menu_colour(n);
    const int32_t side = n == 0 ? 0 : 64;
    const auto pic = vxbmp::solid(side ? side : 640, side ? side : 480, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
    vxbmp::write(dir + "/images/" + VX_NS::g_aVxImageNames[n] + ".bmp", vxbmp::file(pic));
  }
}

uint32_t dev_menu_colour(int32_t n) {
  // Distinct, neither black nor the colour key's pure green.
  const uint32_t r = 40 + uint32_t(n * 37) % 200, g = 40 + uint32_t(n * 91) % 200, b = 40 + uint32_t(n * 53) % 200;
  return r << 16 | g << 8 | b;
}

DevDisc::DevDisc() : dir(make_temp_dir()) {
  write_dev_disc(dir);
  std::string save = dir + "/save";
  setenv("VX_CDROOT", dir.c_str(), 1);
  setenv("VX_SAVEDIR", save.c_str(), 1);
  host_init(0, nullptr);  // takes both folders and creates the save folder
}

DevDisc::~DevDisc() { remove_tree(dir); }
