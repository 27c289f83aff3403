// Two copies of this program on the virtual clock in lockstep, the second
// started through the test rig's peer start: the first hosts a session the
// way the network screens do, the second lists it, joins, chats and readies;
// then both run the race step's network calls every frame with a synthetic
// car until the member has finished and left. Each copy writes what it saw
// into a file of the shared folder, which the test then reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/lu_tick.h"
#include "app/vx_hooks.h"
#include "gameb/frontend/callbacks.h"
#include "gameb/frontend/model.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/timing.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "tests/gameb/net/net_test.h"
#include "tests/gameb/net/race_net.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/fresh.h"
#include "tests/gameb/platform/run.h"

using namespace VX_NS;

namespace {

const uint32_t kMemberId = 0x0B0B10;  // the peer's first player on the virtual clock
const int kRaceFrames = 300;

FILE* s_out;
void note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void note(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vfprintf(s_out, format, ap);
  va_end(ap);
  fputc('\n', s_out);
  fflush(s_out);
}

// One game frame: the virtual clock and the game clock move on by a tick.
void frame() {
  plat_vclock_frame();
  host_sleep_ms(2);  // lets the other threads and the other copy run
  VxTimeUpdate();
}

template <typename F>
int frames_until(F cond, int limit) {
  for (int i = 0; i < limit; ++i) {
    if (cond()) return i;
    frame();
  }
  return -1;
}

void control_none(VxCar*) {}

void start_up(const char* name) {
  s_tick_hz = 30;
  plat_mark_main_thread();
  host_init(0, nullptr);
  dev_image_lift_once();
  g_vxOwner5BC72C = vx_os_window_open(vx_os_default_proc, 0, 0, name);
  snprintf(g_VxCtrlCfg.player_name, sizeof g_VxCtrlCfg.player_name, "%s", name);
  g_AC300 = 1;
  ASSERT_EQ(VxDPlayCreate(), 1);
  g_vxNetConnIndex = 1;
  VxNetConnectionOpen();
}

std::vector<std::string> s_lines;
void take_lines() {
  for (const std::string& l : racenet::lines()) s_lines.push_back(l);
}
bool saw_line(const std::string& l) {
  take_lines();
  for (const std::string& x : s_lines)
    if (x == l) return true;
  return false;
}

// The race: both copies step the network calls of the race step with a
// synthetic car whose x is 100 + 0.25 x its game tick; the member's car is
// further along and past the finish value from frame 120.
void race(bool host) {
  g_AC300 = 0;
  g_VxCarCount = 2;
  g_aVxRaceCar[0].control = control_none;
  g_aVxRaceCar[1].control = control_none;
  VxNetReset();
  VxNetSetF10220DD0();
  VxNetOpenAnnounce();
  VxNetSlotSetName(g_id, g_VxCtrlCfg.player_name);
  note("slot %d", g_id);
  const int other = host ? 1 : 0;
  VxNetLockSet22AAA8();
  int go_frame = -1, added = 0;  // a slot seen first in the lobby state gets a car
  uint32_t go_ms = 0;
  float worst_ahead = 0.0f, worst_x = 0.0f;
  uint32_t count = 0;
  int32_t fulls = 0, deltas = 0;
  for (int f = 0; f < kRaceFrames; ++f) {
    frame();
    if (VxNetStackPop() == other) ++added;
    if (!g_vxRaceTick) {
      VxNetCheckDeadline();
      if (g_vxRaceTick) go_frame = f, go_ms = plat_time_ms();
    }
    const uint32_t tick = uint32_t(VxTicks30FromMs());
    VxCarState s{};
    s.f[0] = 1.0f;
    s.f[4] = 100.0f + 0.25f * float(tick % 4096);
    s.f[5] = 50.0f;
    s.f[30] = host ? float(f) : (f >= 120 ? g_vxCsFinished + 1.0f : 2.0f * float(f) + 1000.0f);
    VxNetSendScheduler(&s);
    if (g_vxRaceTick) VxNetSlotBroadcastTick();
    // The other car's history once the race runs (a delta that came before
    // any full state decodes against an empty base): every state at
    // x = 100 + 0.25 x its stamp, the prediction at most 6 ticks ahead of the newest.
    if (f < 150 || f >= 290) continue;
    vx_net_lock(g_aVxNetSlot[other].mutex);
    const VxNetSlot& o = g_aVxNetSlot[other];
    int32_t newest = -1;
    for (int i = 0; i < VX_NET_HIST; ++i) {
      if (!o.h.kinds[i]) continue;
      worst_x = std::fmax(worst_x, std::fabs(o.h.states[i].f[4] - (100.0f + 0.25f * float(o.h.stamps[i] % 4096))));
      if (newest < 0 || o.h.stamps[i] > o.h.stamps[newest]) newest = i;
    }
    const float newest_x = newest >= 0 ? o.h.states[newest].f[4] : 0.0f;
    count = o.count;
    for (int i = 0; i < VX_NET_HIST; ++i) fulls += o.h.kinds[i] == VX_NET_KIND_FULL;
    for (int i = 0; i < VX_NET_HIST; ++i) deltas += o.h.kinds[i] == VX_NET_KIND_DELTA;
    VxCarState p;  // under the slot's lock still, against the same newest state
    if (VxGhostPickBlend(other, &p) && newest >= 0) worst_ahead = std::fmax(worst_ahead, p.f[4] - newest_x);
    vx_net_unlock(g_aVxNetSlot[other].mutex);
  }
  if (!host) VxDPlayMsg6SendSelf();
  for (int f = 0; f < 60; ++f) frame();
  char msg[256] = "";
  VxNetRaceMsgTake(msg, sizeof msg);
  note("added %d", added);
  note("go frame %d", go_frame);
  note("go ms %u", go_ms);
  note("states %u full %d delta %d", count, fulls > 0, deltas > 0);
  note("worst x %.5f", worst_x);
  note("worst ahead %.3f", worst_ahead);
  note("own place %d other place %d", VxNetGetA102212D0(g_id), VxNetGetA102212D0(other));
  note("message %s", msg);
  note("other state %u", VxNetSlotGetF02C(other));

}

void host_copy(const std::string& dir) {
  s_out = fopen((dir + "/host.txt").c_str(), "w");
  start_up("Hal");
  snprintf(g_szVxSessionName, sizeof g_szVxSessionName, "pair race");
  g_Vx0B380C = 3, g_226e80 = 1, g_CBE8 = 3;
  ASSERT_EQ(VxSub1003C150(), 1);  // the host action
  VxSub100586A0();
  ASSERT_EQ(plat_peer_start((dir + "/x").c_str(), "", (dir + "/shots").c_str()), 1);
  note("member listed %d",
       frames_until([] { VxNetPlayersRefresh(); return VxSlotsFindById(kMemberId) >= 0; }, 600) >= 0);
  note("chat %d", frames_until([] { return saw_line("Bea: hello\r\n"); }, 300) >= 0);
  note("ready %d", frames_until([] {
         const int32_t at = VxSlotsFindById(kMemberId);
         return at >= 0 && g_aVxAA2538[at].ready == 1;
       }, 300) >= 0);
  g_CBE8 = 5;
  VxSub1003CDA0();  // a changed setting
  frames_until([] { return false; }, 60);
  VxSub1003D9F0();  // start
  g_vxLobbyHostStarted = 1;
  vx_dplay_session_joinable(0);
  race(true);
  note("done 1");
  fclose(s_out);
}

void member_copy(const std::string& dir) {
  s_out = fopen((dir + "/member.txt").c_str(), "w");
  start_up("Bea");
  g_vxSessionListOn = 1;
  // The session list: the transport's known sessions.
  static uint8_t instance[16];
  static bool found;
  note("listed %d", frames_until([] {
         vx_net_enum_sessions(
             nullptr, nullptr, 0,
             [](const VxDpSessionDesc* d, uint32_t*, uint32_t flags, void*) {
               if (flags & 1 || !d) return 0;
               memcpy(instance, d->instance, 16);
               found = true;
               return 0;
             },
             nullptr);
         return found;
       }, 600) >= 0);
  ASSERT_TRUE(found);
  ASSERT_EQ(VxDpSessionJoin(g_pVxDPlayCur, instance), DP_OK);
  g_vxRaceNet = 1;
  VxNetMutexInit();
  VxNetSessionApply();
  note("settings %d %d %d", g_Vx0B380C, g_226e80, g_CBE8);
  frames_until([] { return false; }, 30);
  snprintf(g_szVxName4DB0, sizeof g_szVxName4DB0, "hello");
  VxDPlayChatSend(g_vxOwner5BC72C, g_pVxDPlayCur, 0);
  note("own chat %d", saw_line("Bea: hello\r\n"));
  VxSub100586A0();
  VxNetPlayersRefresh();
  VxSub10058700();  // the ready toggle of the race lobby
  VxSub1003D950(1);
  note("laps %d", frames_until([] {
         VxNetSessionApply();
         return g_CBE8 == 5;
       }, 3000) >= 0);
  // The copies are not in lockstep: a busy machine can hold the host back.
  note("started %d", frames_until([] { return g_vxLobbyHostStarted != 0; }, 3000) >= 0);
  race(false);
  note("done 1");
  fclose(s_out);
}

const int kChild = [] {
  if (getenv("NETPAIR_DIR") && getenv("VX_PEER")) {
    member_copy(getenv("NETPAIR_DIR"));
    plat_peersync_end();
    _exit(0);
  }
  return 0;
}();

std::string field(const std::string& text, const std::string& key) {
  size_t at = text.find(key + " ");
  if (at == std::string::npos) return "(missing)";
  at += key.size() + 1;
  return text.substr(at, text.find('\n', at) - at);
}

TEST(NetRacePair, TwoCopiesMeetInTheLobbyAndRaceTogether) {
  // The fresh process runs this test again from its start: it finds the
  // folder in the environment.
  const char* known = getenv("NETPAIR_DIR");
  const std::string dir = known ? known : make_temp_dir();
  setenv("NETPAIR_DIR", dir.c_str(), 1);
  const std::string port = std::to_string(30000 + getpid() % 20000);
  in_fresh_process({{"VX_VCLOCK", "1"}, {"VX_VCLOCK_IMPORTS", "1"}, {"VX_PEER", nullptr}, {"VX_NETPORT", port.c_str()},
                    {"VX_PEERSYNC", nullptr}, {"NETPAIR_DIR", dir.c_str()}, {"VX_SAVEDIR", (dir + "/save").c_str()}},
                   [&] {
                     host_copy(dir);
                     exit(::testing::Test::HasFailure() ? 1 : 0);
                   });
  const std::string h = slurp(dir + "/host.txt"), m = slurp(dir + "/member.txt");
  const std::string log = slurp(dir + "/save/peer/peer.log");
  // The lobby.
  EXPECT_EQ(field(h, "member listed"), "1") << h;
  EXPECT_EQ(field(m, "listed"), "1") << m << log;
  EXPECT_EQ(field(m, "settings"), "3 1 3") << m;
  EXPECT_EQ(field(m, "own chat"), "1") << m;
  EXPECT_EQ(field(h, "chat"), "1") << h;
  EXPECT_EQ(field(h, "ready"), "1") << h;
  EXPECT_EQ(field(m, "laps"), "1") << m;
  EXPECT_EQ(field(m, "started"), "1") << m;
  // The race.
  EXPECT_EQ(field(h, "slot"), "0") << h;
  EXPECT_EQ(field(m, "slot"), "1") << m;
  unsigned hms = 0, mms = 0;
  ASSERT_EQ(sscanf(field(h, "go ms").c_str(), "%u", &hms), 1) << h;
  ASSERT_EQ(sscanf(field(m, "go ms").c_str(), "%u", &mms), 1) << m;
  EXPECT_GT(hms, 0u) << h;
  EXPECT_GT(mms, 0u) << m;
  EXPECT_LE(hms > mms ? hms - mms : mms - hms, 100u) << h << m;
  for (const std::string* t : {&h, &m}) {
    unsigned states = 0;
    int full = 0, delta = 0;
    ASSERT_EQ(sscanf(field(*t, "states").c_str(), "%u full %d delta %d", &states, &full, &delta), 3) << *t;
    EXPECT_GE(states, 25u) << *t;
    EXPECT_EQ(full, 1) << *t;
    EXPECT_EQ(delta, 1) << *t;
    EXPECT_LE(atof(field(*t, "worst x").c_str()), 1.0 / 64) << *t;
    EXPECT_LE(atof(field(*t, "worst ahead").c_str()), 0.25 * 6 + 1e-3) << *t;
  }
  // The member's car is further: placed first; its finish reaches both; it left.
  int own = -1, other = -1;
  ASSERT_EQ(sscanf(field(h, "own place").c_str(), "%d other place %d", &own, &other), 2) << h;
  EXPECT_EQ(own, 1) << h;
  EXPECT_EQ(other, 0) << h;
  EXPECT_NE(field(m, "message").find("finished 1st"), std::string::npos) << m;
  EXPECT_EQ(field(h, "other state"), "0") << h;
  EXPECT_EQ(field(h, "done"), "1") << h;
  EXPECT_EQ(field(m, "done"), "1") << m;
  unsetenv("NETPAIR_DIR");
  remove_tree(dir);
}

}  // namespace
