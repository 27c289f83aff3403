// Peer sync against a raw socket, and two copies of this program in lockstep
// on the virtual clock, the second started through the test rig's peer start.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "app/vx_hooks.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/shell.h"
#include "tests/fixtures/gameb_net.h"
#include "tests/gameb/net/net_test.h"
#include "tests/gameb/platform/fresh.h"
#include "tests/gameb/platform/run.h"

using namespace VX_NS;
using vxnet::Bytes;
using vxnet::RawSock;

namespace {

const uint32_t kStranger = 0x7F000002u;

// The reports that reached the raw socket within ms, as (kind, time).
std::vector<std::pair<uint8_t, uint64_t>> heard(const RawSock& s, int ms = 50, host_addr* from = nullptr) {
  std::vector<std::pair<uint8_t, uint64_t>> out;
  Bytes b;
  while (s.recv(&b, ms, from)) {
    uint64_t t = 0;
    for (int i = 0; i < 8 && b.size() == 9; ++i) t |= uint64_t(b[1 + i]) << (8 * i);
    out.emplace_back(b.empty() ? 0 : b[0], t);
  }
  return out;
}

// Calls plat_peersync(now) while another thread answers after a pause with
// reply: true when the call returned only after the answer (it waited).
bool waits_for_answer(const RawSock& s, uint16_t to, int64_t now, const Bytes& reply) {
  std::atomic<bool> answered{false};
  std::thread t([&] {
    host_sleep_ms(100);
    answered = true;
    s.send(reply, to);
  });
  plat_peersync(now);
  const bool waited = answered;
  t.join();
  return waited;
}

TEST(PeerSync, ReportsAndWaitsOnlyMoreThan20msAhead) {
  in_fresh_process({{"VX_VCLOCK", "1"}}, [] {
    RawSock peer, other, stranger(kStranger);
    setenv("VX_PEERSYNC", std::to_string(peer.port()).c_str(), 1);
    plat_peersync(500);
    EXPECT_TRUE(heard(peer).empty());  // reports only after 1000 µs
    host_addr sync{};
    plat_peersync(20000);  // exactly 20 ms ahead: on without waiting
    auto h = heard(peer, 50, &sync);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0], std::make_pair(uint8_t('T'), uint64_t(20000)));
    EXPECT_EQ(sync.ip, 0x7F000001u);

    EXPECT_TRUE(waits_for_answer(peer, sync.port, 20001, vxnet::peer_report('T', 1)));
    heard(peer);
    plat_peersync(15000);  // back in time: reported at once
    h = heard(peer);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].second, 15000u);
    plat_peersync(15999);
    EXPECT_TRUE(heard(peer).empty());
    plat_peersync(16000);
    EXPECT_EQ(heard(peer).size(), 1u);

    // Other lengths, kinds and senders change nothing: 60 ms still waits.
    Bytes eight = vxnet::peer_report('T', 1000000), ten = eight;
    eight.pop_back();
    ten.push_back(0);
    peer.send(eight, sync.port);
    peer.send(ten, sync.port);
    peer.send(vxnet::peer_report('Q', 1000000), sync.port);
    other.send(vxnet::peer_report('T', 1000000), sync.port);
    other.send(vxnet::peer_report('X', 0), sync.port);
    stranger.send(vxnet::peer_report('T', 1000000), sync.port);
    stranger.send(vxnet::peer_report('X', 0), sync.port);
    host_sleep_ms(20);
    EXPECT_TRUE(waits_for_answer(peer, sync.port, 60000, vxnet::peer_report('T', 50000)));

    // A time near the top of the range: nothing overflows into a wait.
    heard(peer);
    peer.send(vxnet::peer_report('T', UINT64_MAX - 5), sync.port);
    host_sleep_ms(20);
    plat_peersync(200000);
    EXPECT_EQ(heard(peer).size(), 1u);  // the report, and no waiting
  });
}

TEST(PeerSync, ListeningCopyTakesItsPeerFromTheFirstReport) {
  in_fresh_process({{"VX_VCLOCK", nullptr}}, [] { EXPECT_EQ(plat_peersync_listen(), 0); });
  in_fresh_process({{"VX_VCLOCK", "1"}, {"VX_PEERSYNC", nullptr}}, [] {
    const std::string dir = make_temp_dir();
    StderrFile err(dir + "/err");
    g_plat_log = 1;
    const uint16_t port = plat_peersync_listen();
    ASSERT_NE(port, 0);
    EXPECT_EQ(plat_peersync_listen(), port);
    RawSock peer, other, stranger(kStranger);
    stranger.send(vxnet::peer_report('T', 5000), port);  // only 127.0.0.1 is heard
    host_sleep_ms(20);
    peer.send(vxnet::peer_report('T', 5000), port);
    host_sleep_ms(20);
    plat_peersync(900);
    plat_peersync(2000);
    auto h = heard(peer);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].second, 2000u);
    other.send(vxnet::peer_report('X', 0), port);  // not the peer's port
    host_sleep_ms(20);
    EXPECT_TRUE(waits_for_answer(peer, port, 40000, vxnet::peer_report('X', 0)));
    heard(peer);
    plat_peersync(1000000000);  // after the peer's end: never waits again
    EXPECT_EQ(heard(peer).size(), 1u);
    plat_peersync_end();
    h = heard(peer);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0], std::make_pair(uint8_t('X'), uint64_t(0)));
    EXPECT_NE(err.text().find("peersync: listening on " + std::to_string(port) + "\n"), std::string::npos);
    remove_tree(dir);
  });
}

TEST(PeerSync, SilentPeerIsGivenUpAfterTenSeconds) {
  in_fresh_process({{"VX_VCLOCK", "1"}}, [] {
    const std::string dir = make_temp_dir();
    StderrFile err(dir + "/err");
    g_plat_log = 1;
    RawSock peer;
    setenv("VX_PEERSYNC", std::to_string(peer.port()).c_str(), 1);
    const uint64_t t0 = host_ticks_ns();
    plat_peersync(30000);
    EXPECT_GE(host_ticks_ns() - t0, 10000000000ull);
    plat_peersync(900000);
    const std::string text = err.text();
    EXPECT_NE(text.find("peersync: reporting to " + std::to_string(peer.port()) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("peersync: the other copy is silent; running on alone\n"), std::string::npos) << text;
    remove_tree(dir);
  });
}

// ---- lockstep pair ------------------------------------------------------------------------

const int kFrames = 60;
const int kChildSleepMs = 10;

// Runs the frames as a scripted game B frame does, reading the clock in
// between; the FNV-1a hash of every frame's virtual time.
uint64_t run_frames(int sleep_ms, uint64_t* after_first_ns = nullptr) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (int i = 0; i < kFrames; ++i) {
    plat_vclock_frame();
    if (after_first_ns && i == 0) *after_first_ns = host_ticks_ns();
    vx_os_ms();
    int64_t t = 0;
    vx_os_perf(&t);
    for (int k = 0; k < 8; ++k) h = (h ^ uint8_t(uint64_t(t) >> (8 * k))) * 0x100000001B3ull;
    if (sleep_ms) host_sleep_ms(uint32_t(sleep_ms));
  }
  return h;
}

// The second copy: logs its overridden variables, runs the frames slowly,
// then jumps far ahead, which waits unless the first copy said farewell.
int lockstep_child() {
  g_plat_log = getenv("VX_LOG") != nullptr;
  for (const char* v : {"VX_SCRIPT", "VX_SAVEDIR", "VX_SHOTS", "VX_NETPORT", "VX_PEER", "VX_VCLOCK_IMPORTS", "VX_RRLOG",
                        "VX_AUDIOLOG", "VX_DUMP_EVERY", "VX_PEERSYNC"}) {
    const char* value = getenv(v);
    fprintf(stderr, "env %s=%s\n", v, value ? value : "(unset)");
  }
  plat_mark_main_thread();
  fprintf(stderr, "hash %016" PRIx64 "\n", run_frames(kChildSleepMs));
  plat_vclock_advance(5000000);
  fprintf(stderr, "done at %" PRIu64 "\n", host_ticks_ns());
  exit(0);
}
const int kLockstepChild = [] {
  if (getenv("LOCKSTEP_CHILD") && getenv("VX_PEER")) lockstep_child();
  return 0;
}();

std::string first_copy_dir;
void note_exit() {
  FILE* f = fopen((first_copy_dir + "/exit").c_str(), "w");
  if (f) {
    fprintf(f, "%" PRIu64 "\n", host_ticks_ns());
    fclose(f);
  }
}

std::string field(const std::string& text, const std::string& key) {
  size_t at = text.find(key);
  if (at == std::string::npos) return "(missing)";
  at += key.size();
  return text.substr(at, text.find('\n', at) - at);
}

TEST(Lockstep, TwoCopiesRunTheSameVirtualTimes) {
  // The fresh processes run this test again from its start: they find the
  // folder in the environment.
  const char* known = getenv("LOCKSTEP_DIR");
  const std::string dir = known ? known : make_temp_dir();
  setenv("LOCKSTEP_DIR", dir.c_str(), 1);
  in_fresh_process({{"VX_VCLOCK", "1"}, {"VX_VCLOCK_IMPORTS", "1"}}, [&] {
    plat_mark_main_thread();
    const std::string h = std::to_string(run_frames(0));
    write_file(dir + "/solo", h.data(), h.size());
  });
  in_fresh_process({{"VX_VCLOCK", "1"}, {"VX_VCLOCK_IMPORTS", nullptr}, {"VX_LOG", "1"}, {"VX_PEER", nullptr},
                    {"VX_NETPORT", nullptr}, {"VX_PEERSYNC", nullptr}, {"VX_SAVEDIR", (dir + "/save").c_str()}},
                   [&] {
                     int fd = open((dir + "/first.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                     dup2(fd, 2);
                     close(fd);
                     g_plat_log = 1;
                     host_init(0, nullptr);
                     plat_mark_main_thread();
                     first_copy_dir = dir;
                     atexit(note_exit);  // runs after the peer is stopped
                     setenv("LOCKSTEP_CHILD", "1", 1);
                     ASSERT_EQ(plat_peer_start((dir + "/scripts/pair.vxs").c_str(), "peer.vxs",
                                               (dir + "/shots").c_str()),
                               1);
                     uint64_t t1 = 0;
                     const uint64_t h = run_frames(0, &t1);
                     const std::string out = std::to_string(h) + " " + std::to_string(host_ticks_ns() - t1) + " " +
                                             getenv("VX_NETPORT") + "\n";
                     write_file(dir + "/first", out.data(), out.size());
                     exit(::testing::Test::HasFailure() ? 1 : 0);
                   });
  const std::string first = slurp(dir + "/first"), log = slurp(dir + "/save/peer/peer.log");
  const std::string err = slurp(dir + "/first.err");
  unsigned long long hash = 0, wall_ns = 0;
  unsigned port = 0;
  ASSERT_EQ(sscanf(first.c_str(), "%llu %llu %u", &hash, &wall_ns, &port), 3) << first;
  EXPECT_EQ(std::to_string(hash), slurp(dir + "/solo"));
  char child_hash[32];
  snprintf(child_hash, sizeof child_hash, "%016llx", hash);
  EXPECT_EQ(field(log, "hash "), child_hash) << log;

  // The child's environment.
  EXPECT_EQ(field(log, "env VX_SCRIPT="), dir + "/scripts/peer.vxs");
  EXPECT_EQ(field(log, "env VX_SAVEDIR="), dir + "/save/peer");
  EXPECT_EQ(field(log, "env VX_SHOTS="), dir + "/shots/peer");
  EXPECT_EQ(field(log, "env VX_NETPORT="), std::to_string(port));
  EXPECT_GE(port, 40000u);
  EXPECT_LT(port, 60000u);
  EXPECT_EQ(field(log, "env VX_PEER="), "1");
  EXPECT_EQ(field(log, "env VX_VCLOCK_IMPORTS="), "1");
  for (const char* v : {"VX_RRLOG", "VX_AUDIOLOG", "VX_DUMP_EVERY"})
    EXPECT_EQ(field(log, std::string("env ") + v + "="), "") << v;
  const std::string listen = field(err, "peersync: listening on ");
  EXPECT_EQ(field(log, "env VX_PEERSYNC="), listen);
  EXPECT_EQ(field(log, "peersync: reporting to "), listen);
  EXPECT_NE(err.find("script: peer peer.vxs started\n"), std::string::npos) << err;

  // The first copy waited for the slow one, told it that it ended, and
  // exited only after the child had.
  EXPECT_GT(double(wall_ns), 0.5 * (kFrames - 1) * kChildSleepMs * 1e6);
  EXPECT_EQ(log.find("silent"), std::string::npos) << log;
  unsigned long long child_end = 0, first_exit = 0;
  ASSERT_EQ(sscanf(field(log, "done at ").c_str(), "%llu", &child_end), 1) << log;
  ASSERT_EQ(sscanf(slurp(dir + "/exit").c_str(), "%llu", &first_exit), 1);
  EXPECT_LT(child_end, first_exit);
  unsetenv("LOCKSTEP_DIR");
  remove_tree(dir);
}

}  // namespace
