// A race frame through the whole path: three race ticks into the snapshot
// ring, the blend into slot 5, the frame draw (view, chase camera, mirror,
// opening wipe), the display-list interpreter and the renderer, captured by
// VX_SHOT at frame 1 and compared with the committed picture. The scene
// routines are still placeholders, so stand-in scene geometry (sky, road,
// verges and a car-sized block) reaches the list through the frame
// preamble's sub-list.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "gameb/platform/datalift.h"
#include "gameb/platform/timing.h"
#include "gameb/race/race.h"
#include "gameb/render/render.h"
#include "gameb/race/car.h"
#include "gameb/race/track.h"
#include "gameb/scene/scene.h"
#include "tests/fixtures/gameb_dl.h"
#include "tests/fixtures/gameb_track.h"
#include "tests/fixtures/png_read.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/fresh.h"

using namespace VX_NS;
using vxdl::DlBlock;
using vxdl::Vtx;

namespace {

constexpr int kW = 640, kH = 480;

// A perspective projection for row vectors (eye looks down -z, y up).
void perspective(float* m, float f, float aspect, float n, float far) {
  memset(m, 0, 64);
  m[0] = f / aspect, m[5] = f;
  m[10] = (far + n) / (n - far), m[11] = -1.0f;
  m[14] = 2 * far * n / (n - far);
}

// A quad of one colour as two triangles at vertex slots 0..3.
void quad(DlBlock& b, Vtx a, Vtx c, Vtx d, Vtx e) { b.vertices(0, 4, b.vtx({a, c, d, e})).tri2(0, 1, 2, 0, 2, 3); }
Vtx at(float x, float y, float z, uint32_t rgb) {
  return {x, y, z, 0, 0, float(rgb >> 16 & 255), float(rgb >> 8 & 255), float(rgb & 255)};
}

void stand_in_scene(DlBlock& b) {
  static float proj[16];
  perspective(proj, 1.7f, float(kW) / float(kH), 1.0f, 200.0f);
  b.movemem(0x80, 16, b.viewport(kW * 2, kH * 2, kW * 2, kH * 2));
  b.matrix(b.mtx(proj), 0x01 | 0x02).matrix(b.mtx(vxdl::kIdent), 0x02);
  b.geom_clear(0xFFFFFFFFu).geom_set(0x1 | 0x200);
  // Shade colour and alpha in both cycles: the one pair the renderer draws
  // as vertex colour (any pair it does not know is texture times shade,
  // black here without a texture).
  const int32_t shade[16] = {0, 0, 0, 1004, 0, 0, 0, 1004, 0, 0, 0, 1004, 0, 0, 0, 1004};
  VxGbiCmd comb;
  VxRdpSetCombineLERP(&comb, shade);
  b.cmd(comb.w0, comb.w1);
  const uint32_t sky = 0x5078B4, grass = 0x307828, road = 0x585858, car = 0xC02020, roof = 0x801818;
  // The sky reaches below the horizon, behind the grass; grass and road start
  // below the bottom edge.
  quad(b, at(-200, -20, -150, sky), at(200, -20, -150, sky), at(200, 150, -150, sky), at(-200, 150, -150, sky));
  quad(b, at(-60, -1, -1.2f, grass), at(60, -1, -1.2f, grass), at(60, -1, -120, grass), at(-60, -1, -120, grass));
  quad(b, at(-3, -0.99f, -1.2f, road), at(3, -0.99f, -1.2f, road), at(3, -0.99f, -120, road),
       at(-3, -0.99f, -120, road));
  // The car's back face, then its roof (below the eye, so seen from above).
  quad(b, at(-0.9f, -1, -8, car), at(0.9f, -1, -8, car), at(0.9f, -0.4f, -8, car), at(-0.9f, -0.4f, -8, car));
  quad(b, at(-0.9f, -0.4f, -8, roof), at(0.9f, -0.4f, -8, roof), at(0.9f, -0.4f, -11, roof),
       at(-0.9f, -0.4f, -11, roof));
  b.end();
}

const float kCam[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 100, 200, 5, 1};

// One race tick: the picked slot holds car 0 following its chase view.
void tick(float x) {
  VxSnapshot& s = g_aVxSnap[VxSnapPickSlot()];
  VxCar& c = s.cars[0];
  memset(c.mat, 0, sizeof c.mat);
  c.mat[12] = x;
  for (int k = 0; k < 6; ++k) {
    VxCamView* v = reinterpret_cast<VxCamView*>(c.cam[k]);
    memcpy(v->m, kCam, sizeof kCam);
    v->m[12] = x;
    v->fov = 1.0f;
  }
  c.camCur = c.cam[2];
  s.drivers[0].car = &c;
  s.view0 = VxScreenView{0, 0, kW, kH, 0, {}};
}

// A VX_SHOT capture of frame 1 in a temporary folder.
struct Shot {
  char dir[32] = "/tmp/hv_vx_race_shot_XXXXXX";
  std::string path;
};

// Opens the renderer for a shot and sets up a one-car race frame with the
// mirror and an opening wipe three quarters open, its right bar still drawn.
void open_frame(Shot& s) {
  ASSERT_NE(mkdtemp(s.dir), nullptr);
  s.path = std::string(s.dir) + "/shot.png";
  setenv("VX_SHOT", ("1:" + s.path).c_str(), 1);
  unsetenv("VX_SIZE");
  vx_data_lift_run(dev_image().data());
  ASSERT_EQ(vx_gfx_open(kW, kH), 1);
  VxGlFlipHook = VxGlideFlipWait;
  vx_dl_clip_reset();
  g_scrW4 = VxGbiRectG_A7514 = kW;
  g_vxRaceCueBase = VxGbiRectG_A7518 = kH;
  s_w = kW, s_h = kH, s_rw = kW, s_rh = kH, s_wide = 0;
  g_vxMode0AA8B4 = 1;
  g_vxRaceNEntrant = 1;
  g_VxCarCount = 1;
  g_vxRaceNDriver = 1;
  // No clear: the list's clear would follow the preamble's sub-list.
  g_vxClearAlways = 0, g_vxClearCount = 0;
  g_vxMirrorSetting = 2;
  g_vxRaceFlyStep = 0.0f;
  DAT_104b16bc = 1.0f, g_vxCursor575510 = 1.0f, g_vxCursor575518 = 0.75f, DAT_100a7510 = 3;
}

// Frame 1 with the preamble's sub-list calling scene; the shot read back.
void draw_frame(const Shot& s, uint32_t scene, PngImage* got) {
  VxGbiCmd* sub = reinterpret_cast<VxGbiCmd*>(g_aVxSubLists[0]);
  sub[0] = {0x06000000u, scene};
  sub[1] = {0xB8000000u, 0};
  g_vxSubListIndex = 0;
  g_vxRbInited = 0;
  VxRaceBeginResetOnce(0);
  // The stand-in scene is the whole background: the view's own fill stays off.
  g_aVxEntRecs[26] = 1;
  tick(0), tick(1), tick(2);
  ASSERT_EQ(VxSnapInterpDraw(1), 1);
  std::string why;
  ASSERT_TRUE(png_read(s.path, got, &why)) << why;
  ASSERT_EQ(got->width, uint32_t(kW));
  ASSERT_EQ(got->height, uint32_t(kH));
}

struct Spot {
  int x, y;
  uint32_t rgb;
  const char* what;
};

// The spots every driver must show, then the committed picture within a
// few channel steps; the shot is kept for a look when anything failed.
void compare(const Shot& s, const PngImage& got, const std::vector<Spot>& spots, const char* fixture) {
  for (const Spot& p : spots) {
    const PngRgb c = png_rgb(got, p.x, p.y);
    EXPECT_EQ(c.r << 16 | c.g << 8 | c.b, int(p.rgb)) << p.what << " at (" << p.x << ", " << p.y << ")";
  }
  PngImage want;
  std::string why;
  const std::string path = std::string(getenv("HV_FIXTURES")) + "/" + fixture;
  ASSERT_TRUE(png_read(path, &want, &why)) << why << " (this run's picture is " << s.path << ")";
  ASSERT_EQ(want.width, got.width);
  ASSERT_EQ(want.height, got.height);
  int worst = 0;
  const size_t off = png_channels_apart(got, want, 4, &worst);
  EXPECT_LE(off, 80u) << "channels more than 4 apart (worst " << worst << "); this run's picture is " << s.path;
  if (!::testing::Test::HasFailure()) {
    remove(s.path.c_str());
    rmdir(s.dir);
  }
}

// In its own process that leaves with _exit, as the renderer's first
// picture does (the GL driver's thread-local storage and the leak checker).
TEST(RaceFramePicture, TheShotMatchesTheCommittedPicture) {
  in_fresh_process({}, [] {
    Shot shot;
    open_frame(shot);
    DlBlock scene(0x10000, 0x4000);
    stand_in_scene(scene);
    PngImage got;
    draw_frame(shot, vx_addr32(scene.list()), &got);
    // Each stand-in surface in its own colour, the mirror's frame, and the
    // wipe's bar from x = 480.
    compare(shot, got,
            {
                {100, 100, 0x5078B4, "sky"},
                {20, 260, 0x307828, "grass"},
                {240, 420, 0x585858, "road"},
                {320, 275, 0xC02020, "car's back"},
                {320, 257, 0x801818, "car's roof"},
                {219, 50, 0, "mirror frame"},
                {320, 55, 0x5078B4, "inside the mirror"},
                {479, 240, 0x5078B4, "left of the wipe's edge"},
                {480, 240, 0, "the wipe's bar"},
            },
            "gameb_race_frame.png");
  });
}

// Shade colour and alpha in both cycles, the pair the renderer draws as
// vertex colour, with lighting off so that the vertices keep their colours.
void shade_only(DlBlock& b) {
  const int32_t shade[16] = {0, 0, 0, 1004, 0, 0, 0, 1004, 0, 0, 0, 1004, 0, 0, 0, 1004};
  VxGbiCmd comb;
  VxRdpSetCombineLERP(&comb, shade);
  b.geom_clear(0x20000u).cmd(comb.w0, comb.w1);
}

// A box of one colour per face over [x0, x1] x [y0, y1] x [z0, z1]: back
// (z1), top (y1) and the two sides, as the camera behind and above sees it.
void box(DlBlock& b, float x0, float x1, float y0, float y1, float z0, float z1, uint32_t back, uint32_t top,
         uint32_t side) {
  quad(b, at(x0, y0, z1, back), at(x1, y0, z1, back), at(x1, y1, z1, back), at(x0, y1, z1, back));
  quad(b, at(x0, y1, z1, top), at(x1, y1, z1, top), at(x1, y1, z0, top), at(x0, y1, z0, top));
  quad(b, at(x0, y0, z0, side), at(x0, y0, z1, side), at(x0, y1, z1, side), at(x0, y1, z0, side));
  quad(b, at(x1, y0, z1, side), at(x1, y0, z0, side), at(x1, y1, z0, side), at(x1, y1, z1, side));
}

// A track node and a car through the scene's own drawing: the node's list
// called by the node drawing, the car's body and wheels by the car drawing
// with its matrices in the frame's pools, all in view space (the eye at the
// origin looking down -z, y up; the car's model in 1/255 units).
TEST(RaceFramePicture, ATrackNodeAndACarMatchTheCommittedPicture) {
  in_fresh_process({}, [] {
    Shot shot;
    open_frame(shot);
    const uint32_t sky = 0x5078B4, grass = 0x307828, road = 0x585858, line = 0xE0E0E0;
    const uint32_t paint = 0xC02020, roof = 0x801818, flank = 0xA01C1C, tyre = 0x202020;

    // The node: sky, verges, road and a centre line, in one list.
    DlBlock node_dl(0x8000, 0x2000);
    shade_only(node_dl);
    quad(node_dl, at(-200, -20, -150, sky), at(200, -20, -150, sky), at(200, 150, -150, sky),
         at(-200, 150, -150, sky));
    quad(node_dl, at(-60, -1, -1.2f, grass), at(60, -1, -1.2f, grass), at(60, -1, -120, grass),
         at(-60, -1, -120, grass));
    quad(node_dl, at(-3, -0.99f, -1.2f, road), at(3, -0.99f, -1.2f, road), at(3, -0.99f, -120, road),
         at(-3, -0.99f, -120, road));
    quad(node_dl, at(-0.1f, -0.98f, -1.2f, line), at(0.1f, -0.98f, -1.2f, line), at(0.1f, -0.98f, -6, line),
         at(-0.1f, -0.98f, -6, line));
    node_dl.end();
    VxTrackFixture trk;
    trk.install();
    constexpr uint32_t kNode = 0x200000;
    g_vxTrkHdr.inst = VxTrackFixture::handle(kNode);
    g_vxTrkHdr.nInst = 1;
    memcpy(g_abVxTrkImage + kNode, vxdl::kIdent, 64);
    const uint32_t node_list = vx_addr32(node_dl.list());
    memcpy(g_abVxTrkImage + kNode + 68, &node_list, 4);

    // The car's body and one wheel, about its own origin on the ground.
    constexpr float u = 255.0f;
    DlBlock body_dl(0x8000, 0x2000), wheel_dl(0x4000, 0x1000);
    shade_only(body_dl);
    box(body_dl, -0.9f * u, 0.9f * u, 0.15f * u, 0.45f * u, -3.0f * u, 0, paint, paint, flank);
    box(body_dl, -0.7f * u, 0.7f * u, 0.45f * u, 0.75f * u, -2.2f * u, -0.8f * u, roof, roof, roof);
    body_dl.end();
    shade_only(wheel_dl);
    box(wheel_dl, -0.12f * u, 0.12f * u, 0, 0.32f * u, -0.32f * u, 0.32f * u, tyre, tyre, tyre);
    wheel_dl.end();
    static uint8_t model[33056];
    const uint32_t body = vx_addr32(body_dl.list()), wheel = vx_addr32(wheel_dl.list());
    memcpy(model + 32804, &body, 4);
    memcpy(model + 32956, &wheel, 4);
    static VxCar car;
    static VxRigidBody wheel_body;
    memcpy(car.mat, vxdl::kIdent, 64);
    car.mat[13] = -1.0f, car.mat[14] = -7.0f;
    const float wx[4] = {-0.95f, 0.95f, -0.95f, 0.95f}, wz[4] = {-7.4f, -7.4f, -9.6f, -9.6f};
    for (int k = 0; k < 4; ++k) {
      memcpy(car.wheelMat[k], vxdl::kIdent, 64);
      car.wheelMat[k][12] = wx[k], car.wheelMat[k][13] = -1.0f, car.wheelMat[k][14] = wz[k];
    }
    for (auto& c : car.body.child) c = &wheel_body;
    car.control = [](VxCar*) {};
    car.index = 3;
    car.modelSlot = reinterpret_cast<VxCarModel*>(model);
    g_VxCarVisAny[3] = 1;

    // The view: projection and an identity view, so the car's combined
    // matrix is its world matrix times the projection.
    static float proj[16], eye[16];
    perspective(proj, 1.7f, float(kW) / float(kH), 1.0f, 200.0f);
    memcpy(eye, vxdl::kIdent, 64);
    g_VxCamera = eye;
    memcpy(g_VxCurMat, proj, 64);
    DlBlock scene(0x8000, 0x2000);
    scene.movemem(0x80, 16, scene.viewport(kW * 2, kH * 2, kW * 2, kH * 2));
    scene.matrix(scene.mtx(proj), 0x01 | 0x02).matrix(scene.mtx(vxdl::kIdent), 0x02);
    scene.geom_clear(0xFFFFFFFFu).geom_set(0x1 | 0x200);

    // The node and the car into a list of their own, from the upper part of
    // the frame's pools (the frame draw takes its own from the bottom).
    static VxGbiCmd drawn[1024];
    vx_dl_block_add(drawn, sizeof drawn);
    g_vxMtxCount = VX_MTX_POOL / 2, g_vxPool16Count = g_vxPool32Count = VX_LIGHT_POOL / 2;
    g_VxMtxSlot = VxSub_10069490();
    VxGuMtxStore(proj, g_VxMtxSlot);
    VxGbiCmd* const keep = g_VxGfxPtr;
    g_VxGfxPtr = drawn;
    VxScreenView view{0, 0, kW, kH, -1, {}};
    VxObjDlBuild(&view, 0, 0, 0, nullptr);
    VxCarDrawVehicle(&car, 0);
    vx_dl_emit(0xB8000000u, 0);
    g_VxGfxPtr = keep;
    ASSERT_EQ(g_VxDrawClass[3], 0);
    scene.call(vx_addr32(drawn)).end();

    PngImage got;
    draw_frame(shot, vx_addr32(scene.list()), &got);
    // The node's surfaces and the car's back and roof; the wheels come out
    // black, their pass's modes not reaching the renderer's vertex-colour pair.
    compare(shot, got,
            {
                {100, 100, sky, "sky"},
                {20, 260, grass, "grass"},
                {100, 420, road, "road"},
                {320, 400, line, "centre line"},
                {320, 280, paint, "car's back"},
                {320, 258, roof, "car's roof"},
                {264, 290, 0, "a rear wheel"},
            },
            "gameb_car_track.png");
  });
}

}  // namespace
