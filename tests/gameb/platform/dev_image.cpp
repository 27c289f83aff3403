#include "tests/gameb/platform/dev_image.h"

#include <cstdlib>
#include <cstring>

#include "gameb/platform/datalift.h"
#include "gameb/platform/fixup.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/timing.h"
#include "gameb/platform/trackload.h"
#include "gameb/race/tuning.h"
#include "gameb/render/gbi.h"
#include "gameb/render/tex.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/scenedl.h"
#include "gameb/scene/text.h"
#include "host/host.h"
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
}  // namespace

std::vector<uint8_t> dev_image() {
  std::vector<uint8_t> img(VX_IMG_SIZE, 0);
  put(img, &VxGbiRectG_A7514, int32_t(640));
  put(img, &VxGbiRectG_A7518, int32_t(480));
  put(img, &g_vxAppContinue, int32_t(0));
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
  char names[VX_CAR_MODELS][16] = {"car0", "car1", "car2", "car3"};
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
  VxReflNames reflnames[2 * VX_TRACKS] = {{{"refl0a.pal", "refl0a.tex"}}, {{"refl0b.pal", "refl0b.tex"}}};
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
}

DevDisc::DevDisc() : dir(make_temp_dir()) {
  write_dev_disc(dir);
  std::string save = dir + "/save";
  setenv("VX_CDROOT", dir.c_str(), 1);
  setenv("VX_SAVEDIR", save.c_str(), 1);
  host_init(0, nullptr);  // takes both folders and creates the save folder
}

DevDisc::~DevDisc() { remove_tree(dir); }
