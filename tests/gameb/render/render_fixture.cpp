// The renderer opened once for the suite, and its helpers.
#include "tests/gameb/render/render_fixture.h"

#include <cstdlib>
#include <unistd.h>

#include "app/vx_hooks.h"
#include "gameb/render/vxr_internal.h"

using namespace VX_NS;

namespace vxt {

namespace {

std::string s_dir;

struct RendererEnv : testing::Environment {
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/hv_vxr_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    s_dir = tmpl;
    // s_dir must be set before temp_path is used, and the log path must be in the environment
    // before the renderer opens.
    setenv("VX_GLLOG", temp_path("gl.log").c_str(), 1);
    unsetenv("VX_SIZE");
    unsetenv("VX_SHOT");
    unsetenv("VX_VCLOCK");
    g_plat_tracing = 0;
    ASSERT_EQ(vx_gfx_open(kW, kH), 1) << "the renderer found no GPU device";
  }
  void TearDown() override {
    // s_dir stays empty if the folder could not be made, and then there is nothing to delete.
    if (!s_dir.empty()) system(("rm -rf '" + s_dir + "'").c_str());
  }
};

// Registered during static initialisation, before the tests run; googletest takes ownership and
// deletes the object.
const testing::Environment* const s_env = testing::AddGlobalTestEnvironment(new RendererEnv);

}  // namespace

std::string temp_path(const char* name) { return s_dir + "/" + name; }

VxGlideVertex gv(float x, float y, float oow, Rgba c, float s, float t) {
  VxGlideVertex v{};
  v.x = x;
  v.y = float(kH) - y;
  v.oow = v.oow0 = oow;
  // Depth runs against oow: 1 gives 0 (nearest) and 0.5 gives 32767.5.
  v.ooz = 65535.0f * (1.0f - oow);
  v.r = c.r, v.g = c.g, v.b = c.b, v.a = c.a;
  // Texture coordinates are stored already multiplied by 1/w, as perspective interpolation needs.
  v.sow0 = s * oow;
  v.tow0 = t * oow;
  return v;
}

void plain_state() {
  s_view = 1;
  s_wide = 0;
  s_hud.on = 0;
  // Must come before the calls below, which override parts of the defaults it sets.
  FUN_1001dfb0();
  vx_gfx_alpha_combine(1, 0, 0, 0, 0);
  vx_gfx_blend(4, 0, 4, 0);
  vx_gfx_fog_mode(0);
  vx_gfx_depth_mode(0);
  vx_gfx_tex_bind(0, VX_TMEM_SIZE, nullptr);
}

void rect(float x0, float y0, float x1, float y1, Rgba c, float oow) {
  const VxGlideVertex a = gv(x0, y0, oow, c), b = gv(x1, y0, oow, c), d = gv(x0, y1, oow, c),
                      e = gv(x1, y1, oow, c);
  // Both triangles share the a-e diagonal and wind the same way, so culling treats the two halves
  // alike.
  vx_gfx_triangle(&a, &b, &e);
  vx_gfx_triangle(&a, &e, &d);
}

std::vector<uint8_t> frame() {
  vx_gfx_present();
  const uint8_t* p = vxr_read_back();
  int32_t w = 0, h = 0;
  vxr_target(&w, &h);
  // A failed read back gives an empty vector, for which at returns -1 in each channel.
  return p ? std::vector<uint8_t>(p, p + size_t(w) * size_t(h) * 4) : std::vector<uint8_t>();
}

Px at(const std::vector<uint8_t>& px, int x, int y, int width) {
  // Rows are tightly packed, four bytes a pixel: (10, 2) at width 64 starts at (2 * 64 + 10) * 4 =
  // 552.
  const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
  if (i + 4 > px.size()) return {-1, -1, -1, -1};
  return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

testing::AssertionResult near(Px got, int r, int g, int b, int tol) {
  // The tolerance applies to each channel separately, and alpha is not compared.
  if (abs(got.r - r) <= tol && abs(got.g - g) <= tol && abs(got.b - b) <= tol) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "R,G,B " << got.r << "," << got.g << "," << got.b << " want " << r << ","
                                     << g << "," << b;
}

}  // namespace vxt
