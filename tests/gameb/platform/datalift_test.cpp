// Assembling and checking the data image, the start-up lift, handle
// windows, display flags and the object-dropping thunks.
#include "gameb/net/session.h"
#include "gameb/platform/datalift.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gameb/frontend/frontend.h"
#include "gameb/frontend/model.h"
#include "gameb/platform/placeholder.h"
#include "gameb/platform/pod.h"
#include "gameb/platform/trackload.h"
#include "gameb/race/race.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/timing.h"
#include "gameb/render/render.h"
#include "host/host.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/fresh.h"
#include "tests/gameb/platform/placeholder_calls.h"
#include "tests/gameb/platform/run.h"

using namespace VX_NS;

namespace {

// Follows the game's data from the library on disc into the globals: hashing, assembling the image
// from runs, lifting it into natives and running the static initialisers. Further tests cover
// 32-bit handles for native addresses, the display flags and the thunks. The image tests use a
// tiny library whose contents can be worked out by hand, while the start-up lift uses the
// development image. Tests that change process-wide state mostly run in a process of their own,
// and those that expect the program to stop go through expect_fatal.
TEST(DataImage, Fnv1a64KnownValues) {
  EXPECT_EQ(vx_fnv1a64(nullptr, 0), 0xCBF29CE484222325ull);
  const uint8_t a[] = {'a'};
  EXPECT_EQ(vx_fnv1a64(a, 1), 0xAF63DC4C8601EC8Cull);
  const uint8_t foobar[] = {'f', 'o', 'o', 'b', 'a', 'r'};
  EXPECT_EQ(vx_fnv1a64(foobar, 6), 0x85944171F73967E8ull);
}

// A small library of 64 bytes with two runs into a 40-byte image.
const VxImageRun k_runs[2] = {{0, 8, 8}, {16, 24, 24}};
// A run holds destination, source and length. File bytes 8..15 go to image bytes 0..7 and file
// bytes 24..47 to 16..39, which leaves image bytes 8..15 as the gap.
constexpr uint32_t kFile = 64, kImage = 40;

std::vector<uint8_t> small_library(uint32_t size) {
  std::vector<uint8_t> f(size);
  // Byte i holds i + 1, so a value tells its file offset, and at these sizes none is zero: a zero
  // in the image can only be the gap.
  for (uint32_t i = 0; i < size; ++i) f[i] = uint8_t(i + 1);
  return f;
}

std::vector<uint8_t> small_image() {
  std::vector<uint8_t> img(kImage, 0);
  std::vector<uint8_t> f = small_library(kFile);
  for (const VxImageRun& r : k_runs) memcpy(img.data() + r.dst, f.data() + r.src, r.len);
  return img;
}

uint64_t small_digest() {
  std::vector<uint8_t> img = small_image();
  // The digest covers the assembled image with its zero gap, not the library file.
  return vx_fnv1a64(img.data(), kImage);
}

// Runs body with a disc folder holding library (or nothing when null).
void with_disc(const std::vector<uint8_t>* library, const std::function<void()>& body) {
  std::string dir = make_temp_dir();
  if (library) write_file(dir + "/VXGlide.dll", library->data(), library->size());
  // Must be set before host_init, which takes the disc folder from it.
  setenv("VX_CDROOT", dir.c_str(), 1);
  host_init(0, nullptr);
  body();
  remove_tree(dir);
}

TEST(DataImage, IntactRunsAssembleWithTheGapZero) {
  in_fresh_process({}, [] {
  std::vector<uint8_t> lib = small_library(kFile);
  with_disc(&lib, [] {
    uint8_t* img = plat_data_image(k_runs, 2, kImage, kFile, small_digest());
    ASSERT_NE(img, nullptr);
    std::vector<uint8_t> want = small_image();
    EXPECT_EQ(memcmp(img, want.data(), kImage), 0);
    for (int i = 8; i < 16; ++i) EXPECT_EQ(img[i], 0) << i;
    // Image byte 0 comes from file offset 8, which holds 9; byte 16 comes from offset 24, which
    // holds 25.
    EXPECT_EQ(img[0], 9);
    EXPECT_EQ(img[16], 25);
    // The caller owns the image and releases it with free.
    free(img);
  });
  });
}

TEST(DataImage, AnythingButTheExpectedFileStopsWithTheMessage) {
  struct Case {
    const char* what;
    int size;  // -1: no file
    bool wrong_digest;
  };
  // The runs end at file offset 48, so a file of 63 or 65 bytes still yields the right image and
  // digest; only the check of the file size can reject it.
  for (Case c : {Case{"one byte short", int(kFile) - 1, false}, Case{"one byte long", int(kFile) + 1, false},
                 Case{"wrong digest", int(kFile), true}, Case{"missing", -1, false}}) {
    SCOPED_TRACE(c.what);
    expect_fatal(
        {},
        [c] {
          std::vector<uint8_t> lib = small_library(c.size < 0 ? 0 : uint32_t(c.size));
          with_disc(c.size < 0 ? nullptr : &lib, [c] {
            plat_data_image(k_runs, 2, kImage, kFile, small_digest() ^ (c.wrong_digest ? 1 : 0));
          });
        },
        "datalift: .*/VXGlide.dll is missing or not the VXGlide.dll this build reads\n"
        ".*The game's data \\(disc/VXGlide.dll\\) is missing or damaged. Build the game again with the release "
        "builder.");
  }
}

TEST(DataImage, DigestOfAMissingFileNeverPasses) {
  // Without a file the digest stays at the offset basis; expecting exactly
  // that value must still fail.
  expect_fatal({}, [] { with_disc(nullptr, [] { plat_data_image(k_runs, 2, kImage, kFile, 0xCBF29CE484222325ull); }); },
               "is missing");
}

TEST(DataImage, RunsOutsideTheFileOrImageFail) {
  // Reads file bytes 60..67, four past the end of the 64-byte file.
  const VxImageRun past_file[1] = {{0, 60, 8}};
  // Writes image bytes 36..43, four past the end of the 40-byte image.
  const VxImageRun past_image[1] = {{36, 0, 8}};
  for (const VxImageRun* runs : {past_file, past_image}) {
    expect_fatal(
        {},
        [runs] {
          std::vector<uint8_t> lib = small_library(kFile);
          with_disc(&lib, [runs] { plat_data_image(runs, 1, kImage, kFile, small_digest()); });
        },
        "datalift:");
  }
}

TEST(DataImage, DevelopmentImageHasTheConfiguredDigest) {
  std::vector<uint8_t> img = dev_image();
  uint64_t got = vx_fnv1a64(img.data(), uint32_t(img.size()));
  // The expected digest is fixed at build time, so changing a value that dev_image() stores makes
  // this fail until the setting follows.
  EXPECT_EQ(got, k_img_digest) << "set VX_GLIDE_DEV_DIGEST (gameb/platform/CMakeLists.txt) to 0x" << std::hex << got
                               << " when lift.manifest or the development image change";
}

TEST(DataLift, StartUpLiftFillsTheGlobalsFromTheDevelopmentImage) {
  in_fresh_process({}, [] {
    std::string dir = make_temp_dir();
    // Scatters the image's runs to their file offsets, so vx_data_lift has to gather them again
    // before it can fill the globals.
    write_dev_library(dir);
    setenv("VX_CDROOT", dir.c_str(), 1);
    host_init(0, nullptr);
    vx_data_lift();
    ASSERT_NE(k_img, nullptr);
    EXPECT_EQ(VxGbiRectG_A7514, 640);
    EXPECT_EQ(VxGbiRectG_A7518, 480);
    EXPECT_EQ(g_aVxErrorBox[8].string_id, 9);
    EXPECT_EQ(g_vxFrameClockHz, 46875000u);
    EXPECT_EQ(g_vxFlyStepDiv, 1000.0f);
    // dev_image() stores nothing for this table, so the handlers' addresses cannot come from the
    // image's bytes.
    EXPECT_EQ(s_apfnAppState[2], &VxAppStateRun);
    EXPECT_EQ(s_apfnAppState[4], &VxAppStateSetMode);
    // The race table's entries point at the name blocks of their reflection textures.
    EXPECT_EQ(g_aVxRaceDiff[0].refl_a, &g_aVxReflNames[0]);
    // Entry t takes blocks 2t and 2t + 1, so entry 15 ends at block 31.
    EXPECT_EQ(g_aVxRaceDiff[15].refl_b, &g_aVxReflNames[31]);
    EXPECT_STREQ(g_aVxRaceDiff[0].refl_b->file[1], "refl0b.tex");
    remove_tree(dir);
  });
}

TEST(DataLift, DefaultBindingsComeFromTheImage) {
  in_fresh_process({}, [] {
    // The map ends at an entry with a null native. The walk finds where the binding table lies in
    // the image, its release address less VX_IMG_BASE.
    const VxDumpMapEntry* e = g_vxDumpMap;
    while (e->native && e->native != g_VxCtrlDefaults) ++e;
    ASSERT_NE(e->native, nullptr);
    ASSERT_EQ(e->size, sizeof g_VxCtrlDefaults);
    std::vector<uint8_t> img(VX_IMG_SIZE, 0);
    uint8_t* tables = img.data() + (e->addr - VX_IMG_BASE);
    // Neighbouring bytes differ by 7, so a shifted copy would show, and a two-byte code cannot
    // come out as zero.
    for (size_t i = 0; i < sizeof g_VxCtrlDefaults; ++i) tables[i] = uint8_t(i * 7 + 1);
    // Takes the image straight from memory, so neither a library file nor a matching digest is
    // needed.
    vx_data_lift_run(img.data());
    VxCtrlCfg r;
    VxCtrlCfgInit(&r);
    EXPECT_EQ(memcmp(r.tables, tables, sizeof r.tables), 0);
    EXPECT_NE(r.tables[3][27].code, 0);
    EXPECT_EQ(r.active, r.tables[0]);
  });
}

TEST(DataLift, StaticInitialisersRunInReleaseOrder) {
  in_fresh_process({{"VX_VCLOCK", nullptr}}, [] {
    // Odd sizes that differ from the usual 640 x 480 show that the geometry is derived from these
    // two globals. The viewport halves them as integers: 801 gives 400 and 601 gives 300.
    VxGbiRectG_A7514 = 801;
    VxGbiRectG_A7518 = 601;
    vx_placeholder_reset();
    vx_data_initterm();
    EXPECT_TRUE(placeholder_calls().empty());
    EXPECT_EQ(g_aVxPeerMsg[15].data, g_aVxPeerMsg[15].buffer);  // the peers' messages were constructed
    // The screen geometry, and the allowed cars 1 and 8 and tracks 0, 1, 2, 4 and 5.
    EXPECT_EQ(VxGlClipMaxX, 801);
    EXPECT_EQ(VxGlClipMaxY, 601);
    EXPECT_EQ(std::vector<float>(g_aVxGbiViewport, g_aVxGbiViewport + 4), (std::vector<float>{400, 300, 400, 300}));
    // One bit for each allowed number: cars 1 and 8 give 2 + 256 = 258, and tracks 0, 1, 2, 4 and
    // 5 give 1 + 2 + 4 + 16 + 32 = 55.
    EXPECT_EQ(vx_season_cars(), 258);
    EXPECT_EQ(vx_season_tracks(), 55);
    EXPECT_EQ(g_vxNewSeasonCars, 258);
    EXPECT_EQ(g_vxNewSeasonTracks, 55);
    EXPECT_EQ(g_vxModelMgr.vtbl, &g_vxPodArcVtbl);  // the archive object was constructed
    EXPECT_EQ(g_VxCtrlCfg.width, 640);               // and the control configuration set up
    EXPECT_EQ(g_VxCtrlCfg.active, g_VxCtrlCfg.tables[0]);
    EXPECT_EQ(g_scrW4, 801);
    EXPECT_EQ(g_vxRaceCueBase, 601);
    EXPECT_EQ(g_vx86Probed, 1);
    // Integer division: the period is 39772.
    EXPECT_EQ(g_vxFrameTimer.period, 1193182 / 30);
  });
}

// Fake native addresses: the handle routines never read through them.
const void* at(uintptr_t a) { return reinterpret_cast<const void*>(a); }

TEST(AddressWindows, HandlesAreOffsetsIntoSixteenMegabyteWindows) {
  in_fresh_process({}, [] {
    const uintptr_t base = uintptr_t(0x7A0000000000ull);
    uint32_t h = vx_addr32(at(base + 0x123456));
    // The top byte of a handle is the window's number, starting at 32, and the low 24 bits are the
    // offset from the window's base. An address outside the known windows opens a new one.
    EXPECT_EQ(h, (32u << 24) | 0x123456u);
    EXPECT_EQ(vx_ptr32(h), at(base + 0x123456));
    EXPECT_EQ(vx_addr32(at(base + 0xFFFFFF)), (32u << 24) | 0xFFFFFFu);
    // Exactly 16 MB above the base lies outside the window.
    EXPECT_EQ(vx_addr32(at(base + 0x1000000)), 33u << 24);
    // An exact window inside another: the higher base wins.
    vx_addr32_window(at(base + 0x800000));
    EXPECT_EQ(vx_addr32(at(base + 0x800010)), (34u << 24) | 0x10u);
    EXPECT_EQ(vx_addr32(at(base + 0x7FFFFF)), (32u << 24) | 0x7FFFFFu);
    vx_addr32_window(at(base + 0x800000));  // already there
    // The window opened at base + 0x800000 ends at 0x17FFFFF, so this address falls back to window
    // 33, which starts at 0x1000000.
    EXPECT_EQ(vx_addr32(at(base + 0x1800000)), (33u << 24) | 0x800000u);
    // Gets 35, the next free number, which shows that asking for the same exact window twice used
    // up only one.
    EXPECT_EQ(vx_addr32(at(base + 0x2000000)), 35u << 24);
    EXPECT_EQ(vx_addr32(nullptr), 0u);
    EXPECT_EQ(vx_ptr32(0), nullptr);
  });
}

TEST(AddressWindows, UnallocatedOrOutOfTableWindowsGiveNull) {
  vx_addr32(at(0x7B0000000000ull));
  // The 96 windows are numbered 32 to 127. Numbers 0, 1 and 31 lie below the table and 128 and up
  // beyond it, while 100 and 127 are in range but not handed out.
  for (uint32_t window : {0u, 1u, 31u, 100u, 127u, 128u, 200u, 255u})
    EXPECT_EQ(vx_ptr32((window << 24) | 0x10), nullptr) << window;
}

TEST(AddressWindows, FullTableStopsTheProgram) {
  expect_fatal(
      {},
      [] {
        // Addresses 16 MB apart each take a window of their own, so 96 of them fill the table and
        // the next address stops the program. Exact windows, below, meet the same limit.
        for (uintptr_t i = 0; i < 96; ++i) vx_addr32(at(0x7C0000000000ull + (i << 24)));
        vx_addr32(at(0x7D0000000000ull));
      },
      "address window table is full");
  expect_fatal(
      {},
      [] {
        for (uintptr_t i = 0; i < 96; ++i) vx_addr32_window(at(0x7C0000000000ull + (i << 24)));
        vx_addr32_window(at(0x7D0000000000ull));
      },
      "address window table is full");
}

TEST(DisplayFlags, OnUnlessTheirVariableSaysZero) {
  in_fresh_process({{"VX_FLAG_ANY_ASPECT", nullptr}, {"VX_FLAG_VIEW_UNLIMITED", nullptr}}, [] {
    EXPECT_EQ(plat_flag(0), 1);
    EXPECT_EQ(plat_flag(1), 1);
    // Only flags 0 and 1 exist. Other indices read as 0, and setting one, as with 2 below, has no
    // effect.
    EXPECT_EQ(plat_flag(2), 0);
    EXPECT_EQ(plat_flag(-1), 0);
    vx_flag_set(1, 0);
    vx_flag_set(2, 1);
    EXPECT_EQ(plat_flag(1), 0);
    EXPECT_EQ(plat_flag(2), 0);
  });
  // Only "0" switches a flag off; another number such as 7 leaves it on.
  in_fresh_process({{"VX_FLAG_ANY_ASPECT", "0"}, {"VX_FLAG_VIEW_UNLIMITED", "7"}}, [] {
    EXPECT_EQ(plat_flag(0), 0);
    EXPECT_EQ(plat_flag(1), 1);
  });
}

TEST(Thunks, DropTheObjectAndForward) {
  // With no save files and no root screen: no match, nothing written, a
  // missing slot's name left, a name set without a list.
  int obj = 0;
  // A plain int serves as the object, since the thunk passes on only the arguments after it. The
  // result must equal that of the direct call, -1 when nothing matches.
  EXPECT_EQ(vx_vthunk_VxFileCountMatching(&obj, "*.nothing"), VxFileCountMatching("*.nothing"));
  EXPECT_EQ(vx_vthunk_VxFileCountMatching(&obj, "*.nothing"), -1);
  EXPECT_EQ(vx_vthunk_VxSeasonNamesWrite(&obj, 1), 0);
  EXPECT_EQ(vx_vthunk_VxSeasonNameRead(&obj, 99), 1);
  EXPECT_EQ(vx_vthunk_VxSaveSlotNameSet_10055C50(&obj, "VarnSeason3.vxf", "b"), 1);
}

}  // namespace
