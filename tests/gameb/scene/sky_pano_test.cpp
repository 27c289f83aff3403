// The sky panorama from synthetic sky lists laid out as the track loader
// leaves them: host-order commands in the track image, expanded vertices in
// the loaders' vertex pool, textures as records over slots of texture memory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gameb/platform/datalift.h"
#include "gameb/platform/fixup.h"
#include "gameb/race/track.h"
#include "gameb/render/gbi.h"
#include "gameb/render/glide_draw.h"
#include "gameb/render/tex.h"
#include "gameb/scene/sky_pano.h"

using namespace VX_NS;
using namespace VX_NS::lusky;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Byte offset of the list in the track image. SetUp clears 0x100000 bytes from here, which is room
// for the longest list in these tests, 65,537 commands of 8 bytes.
constexpr uint32_t kListAt = 0x10000;
constexpr int32_t kTexels = 8;  // 8 x 8 intensity textures

// The vertex pool seen as expanded vertices. install() fills it and a build rewrites it in place,
// so the tests read their results back through this pointer.
VxExpVertex* pool() { return reinterpret_cast<VxExpVertex*>(g_afVxVtxOut); }

// A sky list: vertices loaded into slots 0.. in blocks of 63, then textures
// and triangles by slot number.
struct SkyList {
  // Stays as written when the pool copy is changed by a build, so tests can compare the pool
  // against it.
  std::vector<VxExpVertex> verts;
  std::vector<VxGbiCmd> cmds;

  // Places a vertex at an angle in degrees about the z axis and returns its slot number for tri().
  // The last three fields start at zero, so a mark found in nz later must come from a build.
  int vert(double deg, float z, float s, float t, float r = 1000.0f) {
    const double a = deg * kPi / 180.0;
    verts.push_back({float(r * std::cos(a)), float(r * std::sin(a)), z, s, t, 0.0f, 0.0f, 0.0f});
    return int(verts.size() - 1);
  }
  // The key sits in the low bits of the command and holds for the triangles after it. The zero
  // second word means that no commands are skipped.
  void tex(uint32_t key) { cmds.push_back({0xDC000000u | key, 0}); }
  // Each slot number takes one byte, so a list can address slots 0 to 255 only. Slots 0, 1 and 2
  // pack to 0x000102.
  void tri(int a, int b, int c) { cmds.push_back({0xBF000000u, uint32_t(a) << 16 | uint32_t(b) << 8 | uint32_t(c)}); }
  // A wall quad from angle a0 to a1, height 0..400, s and t 0..256.
  void quad(double a0, double a1, uint32_t key) {
    // Each quad pushes four vertices of its own in the order bottom a0, bottom a1, top a1, top a0.
    // Neighbouring quads therefore share no slot, and quad k of a ring owns vertices 4k to 4k + 3.
    const int p = vert(a0, 0, 0, 0), q = vert(a1, 0, 256, 0), r = vert(a1, 400, 256, 256), s = vert(a0, 400, 0, 256);
    tex(key);
    tri(p, q, r);
    tri(p, r, s);
  }
  // A fan closing the ring at height z over n segments; skip leaves one out.
  void cap(float z, int n, uint32_t key, int skip = -1) {
    const int c = vert(0, z, 128, 128, 0.0f);
    // n segments need n + 1 rim vertices, so n may be at most 63.
    int ring[64];
    // The last rim vertex lies where the first does but has s = 256 instead of 0, so the final
    // segment does not run its texture backwards.
    for (int k = 0; k <= n; ++k) ring[k] = vert(360.0 * k / n, z, 256.0f * k / n, 0);
    tex(key);
    for (int k = 0; k < n; ++k)
      if (k != skip) tri(c, ring[k], ring[k + 1]);
  }
  // N panels of their own vertices, each leaving gap degrees to the next,
  // textures alternating between keys 1 and 2.
  static SkyList ring(int n, double gap, bool caps) {
    SkyList l;
    // With 8 panels and a gap of 5, panel k covers 45k to 45k + 40 degrees.
    for (int k = 0; k < n; ++k) l.quad(360.0 * k / n, 360.0 * (k + 1) / n - gap, 1 + k % 2);
    if (caps) l.cap(0, n, 3), l.cap(400, n, 3);
    return l;
  }

  // Writes the vertices to the pool and the list (loads first, end last) to the image.
  void install() const {
    memcpy(g_afVxVtxOut, verts.data(), verts.size() * sizeof(VxExpVertex));
    std::vector<VxGbiCmd> all;
    // The vertex count starts at bit 10 and the first slot at bit 16. 63 still fits the six bits
    // between them, while 64 would carry into the slot number.
    for (size_t f = 0; f < verts.size(); f += 63) {
      const uint32_t n = uint32_t(std::min<size_t>(63, verts.size() - f));
      all.push_back({0x04000000u | uint32_t(f) << 16 | n << 10, vx_addr32(pool() + f)});
    }
    all.insert(all.end(), cmds.begin(), cmds.end());
    all.push_back({0xB8000000u, 0});
    memcpy(g_abVxTrkImage + kListAt, all.data(), all.size() * sizeof(VxGbiCmd));
    // The build finds the list through this header field, so install() has to come before build().
    g_vxTrkHdr.sky = vx_addr32(g_abVxTrkImage + kListAt);
  }
};

// A dump read back from disk. A missing or too short file leaves w at 0. A file whose length does
// not match its size fields keeps w and h but has empty planes.
struct Dump {
  int32_t w = 0, h = 0;
  std::vector<float> plane[3];
  // Number of the panel that painted the pixel, or -1 where none did.
  std::vector<int32_t> owner;
  std::vector<uint8_t> rgba;
  std::vector<uint8_t> bytes;
};

Dump read_dump(const std::string& path) {
  Dump d;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return d;
  uint8_t buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) d.bytes.insert(d.bytes.end(), buf, buf + n);
  fclose(f);
  if (d.bytes.size() < 8) return d;
  memcpy(&d.w, d.bytes.data(), 4);
  memcpy(&d.h, d.bytes.data() + 4, 4);
  const size_t n = size_t(d.w) * d.h;
  // Each pixel takes three floats, one owner and four colour bytes, 20 bytes in all. A 256 x 8
  // image is thus 8 + 2048 * 20 = 40968 bytes.
  if (d.bytes.size() != 8 + n * (12 + 4 + 4)) return d;
  const uint8_t* p = d.bytes.data() + 8;
  for (auto& pl : d.plane) pl.assign(reinterpret_cast<const float*>(p), reinterpret_cast<const float*>(p) + n), p += n * 4;
  d.owner.assign(reinterpret_cast<const int32_t*>(p), reinterpret_cast<const int32_t*>(p) + n), p += n * 4;
  d.rgba.assign(p, p + n * 4);
  return d;
}

// Countdown for failing_alloc: a value of 8 lets eight allocations through and makes the ninth and
// later ones return null.
int s_allocs_left;
void* failing_alloc(size_t n) { return s_allocs_left-- > 0 ? malloc(n) : nullptr; }

// The suite opens no renderer, so the panorama is taken as installed; the
// renderer's own installer then cannot make its texture.
int32_t accepted(uint8_t* px, int32_t, int32_t) { return free(px), 1; }

// Swaps in a small texture record table and three texture slots of known content, and puts the
// previous ones back afterwards. The allocation and install hooks are reset too, so a test that
// stops half way does not affect the next.
class SkyPano : public testing::Test {
 protected:
  VxTex3dRec recs_[4]{};
  VxTexSlot slots_[4]{};
  VxTex3dRec* saved_recs_ = nullptr;
  int32_t saved_count_ = 0;

  void SetUp() override {
    saved_recs_ = DAT_106b7aa0;
    saved_count_ = DAT_10697a58;
    DAT_106b7aa0 = recs_;
    // Keys 0 to 3 are valid; a list naming key 9 points past the table.
    DAT_10697a58 = 4;
    for (int k = 1; k <= 3; ++k) {
      slots_[k] = g_aVxTexSlot[k];
      VxTexSlot& s = g_aVxTexSlot[k];
      s = VxTexSlot{};
      s.in_use = 1;
      s.clamp_t = 1;
      // The textures lie 0x100000 bytes apart, so their 64 texels cannot overlap.
      s.address = 0x100000u * k;
      s.info = VxTexInfo{5, 5, 3, 3, nullptr};  // 8 x 8, one byte of intensity
      for (int i = 0; i < kTexels * kTexels; ++i) {
        const int x = i % kTexels;
        // Texture 1 rises from 40 to 110 across a row, texture 2 falls from 200 to 130 and texture
        // 3 is flat at 120. Wall panels thus differ from each other and from the caps.
        s_tmem[s.address + i] = uint8_t(k == 1 ? 40 + 10 * x : k == 2 ? 200 - 10 * x : 120);
      }
      recs_[k].slot = k;
      recs_[k].s_scale = recs_[k].t_scale = 1.0f;  // 1/32 texel per unit on 8 texels
    }
    recs_[0].slot = VX_TEX_SLOTS;  // past the slots
    g_luSkyOn = 1;
    unsetenv("LU_SKY_LOG");
    VxSegSetBases(0x80025C00u, g_abVxTrkImage, VX_TRK_IMAGE_SIZE);
    // Clears what an earlier, longer list left behind, since some lists here have no end command
    // and the walk runs on into this memory.
    memset(g_abVxTrkImage + kListAt, 0, 0x100000);
    memset(g_afVxVtxOut, 0, 0x10000);
    s_install = accepted;
  }
  void TearDown() override {
    vx_gfx_sky(nullptr, 0, 0);
    // Runs even after a failed ASSERT, which may have left failing_alloc or another installer in
    // place.
    s_alloc = malloc;
    s_install = vx_gfx_sky;
    unsetenv("LU_SKY_LOG");
    for (int k = 1; k <= 3; ++k) g_aVxTexSlot[k] = slots_[k];
    DAT_106b7aa0 = saved_recs_;
    DAT_10697a58 = saved_count_;
  }

  // Builds with LU_SKY_LOG set to log; the standard-error text.
  static std::string build(const char* log) {
    // A null log removes the variable, which is not the same as an empty value: an empty one still
    // prints the line.
    if (log)
      setenv("LU_SKY_LOG", log, 1);
    else
      unsetenv("LU_SKY_LOG");
    testing::internal::CaptureStderr();
    lu_sky_track();
    return testing::internal::GetCapturedStderr();
  }
  static std::string temp(const char* name) { return testing::TempDir() + name; }
};

TEST_F(SkyPano, RingBuiltTwiceGivesTheSameImageAndCoordinates) {
  const SkyList l = SkyList::ring(8, 5.0, true);
  l.install();
  const std::string a = temp("sky_a.bin"), b = temp("sky_b.bin");
  const std::string line = build(a.c_str());
  // 8 quads of 2 triangles and 2 caps of 8 make 32. A panel spreads 8 texels over 40 degrees, so
  // the full circle comes to 72 texels, below the smallest image width of 256.
  EXPECT_EQ(line.rfind("lu_sky: 32 triangles, 8 panels placed, 256x8 (72 x 8 texels), covered ", 0), 0u) << line;
  EXPECT_NE(line.find("caps 1 1, z 0..400\n"), std::string::npos) << line;
  std::vector<VxExpVertex> first(pool(), pool() + l.verts.size());
  build(b.c_str());
  const Dump da = read_dump(a), db = read_dump(b);
  ASSERT_EQ(da.w, 256);
  ASSERT_EQ(da.h, 8);
  EXPECT_EQ(da.bytes, db.bytes);
  // The first build replaced s and t in the pool, so the second can only match if it starts from
  // the list coordinates kept in nx and ny.
  EXPECT_EQ(memcmp(first.data(), pool(), first.size() * sizeof(VxExpVertex)), 0);

  // Wall vertices are marked with their list s and t kept; caps are untouched.
  for (size_t i = 0; i < 32; ++i) {
    const VxExpVertex& v = pool()[i];
    EXPECT_EQ(v.nz, kMark) << i;
    EXPECT_EQ(v.nx, l.verts[i].s) << i;
    EXPECT_EQ(v.ny, l.verts[i].t) << i;
    // Height maps linearly onto 0..4096: z = 0 gives 0 and z = 400 gives 4096.
    EXPECT_FLOAT_EQ(v.t, v.z / 400.0f * 4096.0f) << i;
  }
  EXPECT_FLOAT_EQ(pool()[1].s, 40.0f / 360.0f * 4096.0f) << "panel 0 ends at 40 degrees";
  for (size_t i = 32; i < l.verts.size(); ++i) EXPECT_EQ(memcmp(&pool()[i], &l.verts[i], sizeof(VxExpVertex)), 0) << i;
  // Panels own their pixels, the gaps between them are filled; alpha is opaque.
  int owned = 0;
  for (int32_t o : da.owner) owned += o >= 0;
  // Panels cover 40 of every 45 degrees, about 1820 of 2048 pixels. The tolerance allows one pixel
  // at each of the two edges of 8 panels in 8 rows.
  EXPECT_NEAR(owned, 256 * 8 * 40 / 45, 8 * 8 * 2);
  EXPECT_EQ(da.owner[size_t(2) * 256 + 10], 0);
  EXPECT_EQ(da.owner[size_t(2) * 256 + 29], -1) << "42 degrees: a gap";
  EXPECT_EQ(da.owner[size_t(2) * 256 + 35], 1);
  for (size_t p = 0; p < size_t(256) * 8; ++p) ASSERT_EQ(da.rgba[p * 4 + 3], 255);
  // Triangles keep list order, two per panel, and a wall triangle's class is its panel number.
  for (int k = 0; k < 8; ++k) EXPECT_EQ(s_tri[2 * k].cls, k);
  for (int k = 16; k < 32; ++k) EXPECT_EQ(s_tri[k].cls, kCap);
}

TEST_F(SkyPano, OnePanelRoundTheAxisHasItsSeamAtTheLargestGap) {
  // Columns every 30 degrees from 200 round to 140 (through 0), shared between
  // neighbouring quads: one panel, whose widest gap is 140..200.
  SkyList l;
  // Eleven columns bound ten quads; the last is at 200 + 300 = 500, which is 140 degrees.
  int bottom[11], top[11];
  for (int k = 0; k < 11; ++k) {
    bottom[k] = l.vert(200 + 30 * k, 0, 64.0f * k, 0);
    top[k] = l.vert(200 + 30 * k, 400, 64.0f * k, 256);
  }
  l.tex(1);
  for (int k = 0; k < 10; ++k) l.tri(bottom[k], bottom[k + 1], top[k + 1]), l.tri(bottom[k], top[k + 1], top[k]);
  l.install();
  build(nullptr);
  ASSERT_EQ(s_ntri, 20);
  const float start = 200.0f / 360.0f;
  for (int i = 0; i < s_ntri; ++i) {
    const Tri& t = s_tri[i];
    EXPECT_EQ(t.cls, 0);
    for (float u : t.u) {
      // Angles are in turns, unwrapped to begin at the seam, so they may pass 1 but stay within
      // one turn of the start.
      EXPECT_GE(u, start - 1e-6f);
      EXPECT_LT(u, start + 1.0f);
    }
    // One column step is 30 / 360 = 0.083. A triangle torn across the seam would spread over about
    // 0.917 instead.
    EXPECT_LT(std::max({t.u[0], t.u[1], t.u[2]}) - std::min({t.u[0], t.u[1], t.u[2]}), 0.1f) << i;
  }
  EXPECT_FLOAT_EQ(pool()[bottom[6]].s, (20.0f / 360.0f + 1.0f) * 4096.0f) << "20 degrees lies past the seam";
}

TEST_F(SkyPano, WithoutUsableCapsTheFillKeepsThePaintedMean) {
  struct Case {
    const char* name;
    bool caps;
    int skip;  // a top-cap segment left out: that row misses columns
  } cases[] = {{"no caps", false, -1}, {"top cap with a missing column", true, 3}};
  for (const Case& c : cases) {
    SkyList l = SkyList::ring(8, 10.0, false);
    // Leaving out segment 3 opens the top cap from 135 to 180 degrees. The expected line reads 0
    // 0, so the whole bottom cap is not used alone.
    if (c.caps) l.cap(0, 8, 3), l.cap(400, 8, 3, c.skip);
    l.install();
    const std::string path = temp("sky_mean.bin");
    const std::string line = build(path.c_str());
    EXPECT_NE(line.find("caps 0 0"), std::string::npos) << c.name << ": " << line;
    const Dump d = read_dump(path);
    ASSERT_EQ(d.w, 256) << c.name;
    double painted = 0, made = 0, lo = 255, hi = 0;
    int owned = 0;
    for (size_t p = 0; p < d.owner.size(); ++p) {
      if (d.owner[p] < 0) continue;
      ++owned;
      painted += d.plane[0][p];
      made += d.rgba[p * 4];
      lo = std::min<double>(lo, d.plane[0][p]), hi = std::max<double>(hi, d.plane[0][p]);
    }
    ASSERT_GT(owned, 0) << c.name;
    // The image holds whole numbers while the planes hold floats, so rounding alone can move the
    // mean by up to 0.5.
    EXPECT_NEAR(made / owned, painted / owned, 0.6) << c.name;
    for (size_t p = 0; p < d.owner.size(); ++p) {
      // Filled pixels are checked as well: the fill may not go more than one step beyond the
      // painted range.
      EXPECT_GE(d.rgba[p * 4], lo - 1) << c.name << " pixel " << p;
      EXPECT_LE(d.rgba[p * 4], hi + 1) << c.name << " pixel " << p;
    }
  }
}

TEST_F(SkyPano, ImageSizeFollowsTheTexelDensities) {
  // Width goes up to a power of two within 256..4096, so 256.5 gives 512. Height is rounded up
  // within 8..1024, so 8.2 gives 9. NaN must still give a size within these limits.
  struct Case {
    double du, dv;
    int32_t w, h;
  } cases[] = {{0, 0, 256, 8},           {256, 0.5, 256, 8},       {256.5, 8, 512, 8},    {1024, 8.2, 1024, 9},
               {2048.01, 1024, 4096, 1024}, {1e9, 3000, 4096, 1024}, {NAN, NAN, 4096, 8}};
  for (const Case& c : cases) {
    int32_t w = 0, h = 0;
    image_size(c.du, c.dv, &w, &h);
    EXPECT_EQ(w, c.w) << c.du;
    EXPECT_EQ(h, c.h) << c.dv;
  }
}

TEST_F(SkyPano, FftMatchesADirectTransform) {
  const int n = 8;
  double re[n], im[n];
  for (int i = 0; i < n; ++i) re[i] = std::sin(1.3 * i) + i, im[i] = std::cos(0.7 * i * i);
  for (int inverse = 0; inverse < 2; ++inverse) {
    double r[n], m[n];
    memcpy(r, re, sizeof r);
    memcpy(m, im, sizeof m);
    fft(r, m, n, inverse);
    for (int k = 0; k < n; ++k) {
      std::complex<double> want = 0;
      // The forward transform uses the negative exponent, and the inverse is not divided by n, so
      // a round trip scales the data by n.
      for (int j = 0; j < n; ++j) want += std::complex<double>(re[j], im[j]) * std::polar(1.0, (inverse ? 2 : -2) * kPi * j * k / n);
      EXPECT_NEAR(r[k], want.real(), 1e-9) << inverse << " " << k;
      EXPECT_NEAR(m[k], want.imag(), 1e-9) << inverse << " " << k;
    }
  }
  double one_re = 3, one_im = 4;
  fft(&one_re, &one_im, 1, 0);
  EXPECT_EQ(one_re, 3);
  EXPECT_EQ(one_im, 4);
}

TEST_F(SkyPano, SampleMixesTexelsWrappingOrClamping) {
  // Red changes only along s and green only along t, so each axis can be checked by itself.
  const uint8_t px[2 * 2 * 4] = {0, 0, 0, 255, 100, 0, 0, 255, 0, 200, 0, 255, 100, 200, 0, 255};
  Tex x{1, const_cast<uint8_t*>(px), 2, 2, 0, 1, 1.0f, 1.0f};
  Tri t{};
  t.tex = &x;
  float c[3];
  sample(&t, c, 1.0f, 1.0f);  // the centre of all four texels
  EXPECT_FLOAT_EQ(c[0], 50.0f);
  EXPECT_FLOAT_EQ(c[1], 100.0f);
  // Texel centres lie at halves. s = 2.0 is midway between texel 1 and texel 2, which wraps to 0,
  // giving (100 + 0) / 2 = 50. Wrapping t = 2.5 would give row 0 and green 0, not 200.
  sample(&t, c, 2.0f, 2.5f);  // s wraps back to texel 0; t clamps to the last row
  EXPECT_FLOAT_EQ(c[0], 50.0f);
  EXPECT_FLOAT_EQ(c[1], 200.0f);
  sample(&t, c, NAN, 1e30f);
  EXPECT_EQ(c[0], 0.0f);
}

TEST_F(SkyPano, LogSettingsChooseTheLineAndTheDump) {
  SkyList::ring(8, 5.0, true).install();
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string dir = temp("sky_log");
  mkdir(dir.c_str(), 0700);
  // A value wrongly taken as a file name would create a file called 1 in the working directory, so
  // the test moves to its own directory and first removes any such file.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  unlink("1");
  for (const char* value : {"1", ""}) {
    const std::string line = build(value);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_EQ(line.rfind("lu_sky: 32 triangles", 0), 0u) << line;
  }
  struct stat st;
  EXPECT_NE(stat("1", &st), 0) << "no dump file";
  EXPECT_EQ(chdir(cwd), 0);
  EXPECT_EQ(build(nullptr), "");
  g_vxTrkHdr.sky = 0;
  EXPECT_EQ(build("1"), "lu_sky: no sky list\n");
}

TEST_F(SkyPano, FailedBuildLeavesTheListCoordinates) {
  const SkyList l = SkyList::ring(8, 5.0, true);
  struct Case {
    const char* name;
    bool built_before;
    int allocs;     // allocations that succeed; -1 all
    bool no_slot;   // the wall textures' slots freed: no ring
    bool no_texture;  // the panorama's texture cannot be made
    const char* line;
  } cases[] = {{"allocation fails at once", false, 0, false, false, "no memory"},
               {"allocation fails after a build", true, 0, false, false, "no memory"},
               {"last allocation fails after a build", true, 8, false, false, "no memory"},
               {"no ring after a build", true, -1, true, false, "lu_sky: 16 triangles, no ring\n"},
               {"no texture after a build", true, -1, false, true, "lu_sky: no panorama texture\n"}};
  for (const Case& c : cases) {
    l.install();
    if (c.built_before) {
      build(nullptr);
      // Without marks from a good first build, the checks below would not show that a failed build
      // takes them back.
      ASSERT_EQ(pool()[0].nz, kMark) << c.name;
    }
    if (c.allocs >= 0) s_allocs_left = c.allocs, s_alloc = failing_alloc;
    // Only the wall textures go. The caps use texture 3, so their 16 triangles remain but form no
    // ring.
    if (c.no_slot) g_aVxTexSlot[1].in_use = g_aVxTexSlot[2].in_use = 0;
    if (c.no_texture) s_install = vx_gfx_sky;
    const std::string line = build("1");
    // The hooks go back before the next case, whose first build has to succeed.
    s_alloc = malloc;
    s_install = accepted;
    g_aVxTexSlot[1].in_use = g_aVxTexSlot[2].in_use = 1;
    EXPECT_NE(line.find(c.line), std::string::npos) << c.name << ": " << line;
    for (size_t i = 0; i < l.verts.size(); ++i) {
      // After a failure the vertices must carry the list's own coordinates again, whether or not
      // an earlier build had replaced them.
      EXPECT_EQ(pool()[i].s, l.verts[i].s) << c.name << " vertex " << i;
      EXPECT_EQ(pool()[i].t, l.verts[i].t) << c.name << " vertex " << i;
      EXPECT_NE(pool()[i].nz, kMark) << c.name << " vertex " << i;
    }
  }
}

TEST_F(SkyPano, HostileListsAreCheckedBeforeUse) {
  // Writes raw commands only, leaving the pool alone, so all cases share the four vertices copied
  // below.
  auto put = [](std::vector<VxGbiCmd> cmds) {
    memcpy(g_abVxTrkImage + kListAt, cmds.data(), cmds.size() * sizeof(VxGbiCmd));
    g_vxTrkHdr.sky = vx_addr32(g_abVxTrkImage + kListAt);
  };
  const SkyList l = SkyList::ring(1, 300.0, false);  // 4 vertices, 2 triangles
  memcpy(g_afVxVtxOut, l.verts.data(), l.verts.size() * sizeof(VxExpVertex));
  const uint32_t vtx = vx_addr32(pool());
  // Loads four vertices into slots 0 to 3.
  const uint32_t load4 = 0x04000000u | 4u << 10;
  static uint8_t outside[256];
  struct Case {
    const char* name;
    std::vector<VxGbiCmd> cmds;
    // Triangles the walk should accept. Command 0xB1 carries two. A load of four at slot 254 would
    // end past slot 255 and is refused whole. A skip of 2 counts from the texture command itself,
    // so it passes over one triangle and keeps the other.
    int32_t triangles;
  } cases[] = {
      {"well formed", {{load4, vtx}, {0xDC000001u, 0}, {0xB1000102u, 0x00000203u}, {0xB8000000u, 0}}, 2},
      {"vertices outside list memory", {{load4, vx_addr32(outside)}, {0xDC000001u, 0}, {0xBF000000u, 0x000102u}}, 0},
      {"misaligned vertices", {{load4, vtx + 2}, {0xDC000001u, 0}, {0xBF000000u, 0x000102u}}, 0},
      {"load past the last slot", {{0x04FE0000u | 4u << 10, vtx}, {0xDC000001u, 0}, {0xBF000000u, 0xFEFF00u}}, 0},
      {"record past the table", {{load4, vtx}, {0xDC000009u, 0}, {0xBF000000u, 0x000102u}}, 0},
      {"record without a slot", {{load4, vtx}, {0xDC000000u, 0}, {0xBF000000u, 0x000102u}}, 0},
      {"texture skip past the list's memory", {{load4, vtx}, {0xDC000001u, 0xFFFFFFFFu}, {0xBF000000u, 0x000102u}}, 0},
      {"texture skip over its commands", {{load4, vtx}, {0xDC000001u, 2}, {0xBF000000u, 0x000102u}, {0xBF000000u, 0x000203u}}, 1},
  };
  for (const Case& c : cases) {
    memset(g_abVxTrkImage + kListAt, 0, 4096);
    put(c.cmds);
    build(nullptr);
    EXPECT_EQ(s_ntri, c.triangles) << c.name;
  }
  // The walk stops after 65,536 commands, with or without an end.
  for (int extra = 0; extra < 2; ++extra) {
    // The three real commands follow 65,533 empty ones, so the triangle is command 65,536 and
    // still counts. One more empty command puts it past the limit.
    std::vector<VxGbiCmd> cmds(65536 - 3 + extra, VxGbiCmd{0, 0});
    cmds.insert(cmds.end(), {{load4, vtx}, {0xDC000001u, 0}, {0xBF000000u, 0x000102u}});
    put(cmds);
    build(nullptr);
    EXPECT_EQ(s_ntri, extra ? 0 : 1) << extra;
  }
  // Non-finite coordinates make no ring.
  pool()[0].x = NAN;
  // Both triangles use slots 0 and 2, so each has a bad coordinate; they are still counted but
  // cannot be placed.
  pool()[2].z = INFINITY;
  put({{load4, vtx}, {0xDC000001u, 0}, {0xB1000102u, 0x00000203u}, {0xB8000000u, 0}});
  EXPECT_EQ(build("1"), "lu_sky: 2 triangles, no ring\n");
}

TEST_F(SkyPano, DesktopProgramBuildsNothing) {
  SkyList::ring(8, 5.0, true).install();
  g_luSkyOn = 0;
  // With the flag clear the build returns without a line even though logging is on, and the pool
  // stays unmarked.
  EXPECT_EQ(build("1"), "");
  EXPECT_NE(pool()[0].nz, kMark);
  // TearDown does not touch this flag, so the test sets it back itself.
  g_luSkyOn = 1;
}

}  // namespace
