// POSIX host services: time, locks and conditions, directories, UDP, processes.
#include "host/host.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

// When the test binary is started by host_spawn_self it acts as the child
// named by HOST_TEST_CHILD instead of running the suite.
static int child_main(const char* mode) {
  if (!strcmp(mode, "env")) {
    printf("X=%s XY=%s\n", getenv("X") ? getenv("X") : "(none)", getenv("XY") ? getenv("XY") : "(none)");
    fprintf(stderr, "to-stderr\n");
    // The caller leaves through _exit, which does not flush stdio, so without this the line would
    // be lost whenever stdout is a file. stderr is unbuffered and needs no flush.
    fflush(stdout);
    return 0;
  }
  if (!strcmp(mode, "exit120")) { host_sleep_ms(120); return 0; }
  if (!strcmp(mode, "stubborn")) {
    // With SIGTERM ignored, a polite request no longer ends the process, so the parent test sees
    // whether host_kill still gets rid of it.
    signal(SIGTERM, SIG_IGN);
    for (;;) host_sleep_ms(1000);
  }
  for (;;) host_sleep_ms(1000);  // "wait": waits to be stopped
}
// Runs while static objects are initialised, before main, so a child never reaches the test
// runner. _exit also skips exit handlers and static destructors. In a normal run the variable is
// unset and only the 0 is stored.
static const int kChildHook = [] {
  if (const char* m = getenv("HOST_TEST_CHILD")) _exit(child_main(m));
  return 0;
}();

// mkdtemp writes the final name over the X's, so the template must be a writable array. A failure
// comes back as an empty string.
static std::string temp_dir() {
  char tmpl[] = "/tmp/hosttest.XXXXXX";
  const char* d = mkdtemp(tmpl);
  return d ? d : "";
}

// Converts a tick difference to milliseconds: 30,000,000 ns gives 30.0.
static double ms_since(uint64_t t0) { return double(host_ticks_ns() - t0) / 1e6; }

TEST(HostTime, SleepAndMonotonic) {
  uint64_t t0 = host_ticks_ns();
  host_sleep_ms(30);
  double ms = ms_since(t0);
  // The floor sits 1 ms under the requested 30 to allow for rounding. The ceiling is loose because
  // a busy machine may wake the sleeper late.
  EXPECT_GE(ms, 29.0);
  EXPECT_LT(ms, 1000.0);
}

TEST(HostMutex, RecursiveAndNullSafe) {
  host_mutex m = host_mutex_new();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(host_mutex_lock(m), 0);
  // The second lock by the same thread would deadlock or fail on a mutex that is not recursive.
  EXPECT_EQ(host_mutex_lock(m), 0);
  EXPECT_EQ(host_mutex_unlock(m), 0);
  EXPECT_EQ(host_mutex_unlock(m), 0);
  // Free again after as many unlocks as locks: another thread can take it.
  std::atomic<int> got{-1};
  struct A { host_mutex m; std::atomic<int>* got; } a{m, &got};
  host_thread t = host_thread_start([](void* p) -> void* {
    auto* a = static_cast<A*>(p);
    a->got->store(host_mutex_lock(a->m));
    host_mutex_unlock(a->m);
    return nullptr;
  }, &a);
  ASSERT_NE(t, nullptr);
  // Polls for at most about 200 x 5 ms = 1 s. got starts at -1, so a stored 0 ends the loop, while
  // a thread that never gets the mutex leaves -1 for the check below.
  for (int i = 0; i < 200 && got.load() < 0; ++i) host_sleep_ms(5);
  EXPECT_EQ(got.load(), 0);
  host_mutex_free(m);
  host_mutex_free(nullptr);
  host_cond_free(nullptr);
  EXPECT_NE(host_mutex_lock(nullptr), 0);
  EXPECT_EQ(host_thread_start(nullptr, nullptr), nullptr);
}

TEST(HostCond, TimeoutsAndBroadcast) {
  host_mutex m = host_mutex_new();
  host_cond c = host_cond_new();
  host_mutex_lock(m);
  uint64_t t0 = host_ticks_ns();
  // The result 1 means timed out. A limit of 0 must report it at once, even though nobody signals.
  EXPECT_EQ(host_cond_wait(c, m, 0), 1);
  EXPECT_LT(ms_since(t0), 100.0);

  // A time-out that crosses a second boundary whatever the clock reads now.
  t0 = host_ticks_ns();
  EXPECT_EQ(host_cond_wait(c, m, 1050), 1);
  double ms = ms_since(t0);
  EXPECT_GE(ms, 1049.0);
  EXPECT_LT(ms, 3000.0);

  // Without limit: returns 0, and only once the flag is set by the broadcaster.
  struct S { host_mutex m; host_cond c; bool flag; } s{m, c, false};
  // The broadcaster needs this mutex to set the flag, so it is given up before the thread starts.
  host_mutex_unlock(m);
  host_thread_start([](void* p) -> void* {
    auto* s = static_cast<S*>(p);
    host_sleep_ms(50);
    host_mutex_lock(s->m);
    s->flag = true;
    host_cond_broadcast(s->c);
    host_mutex_unlock(s->m);
    return nullptr;
  }, &s);
  // The flag is read under the mutex, so no wake-up can be missed: if the broadcaster ran first
  // the loop is skipped, otherwise the wait releases the mutex and lets it in. Looping also
  // absorbs spurious wake-ups.
  host_mutex_lock(m);
  while (!s.flag) EXPECT_EQ(host_cond_wait(c, m, HOST_WAIT_FOREVER), 0);
  host_mutex_unlock(m);
  EXPECT_TRUE(s.flag);
  EXPECT_EQ(host_cond_wait(nullptr, m, 0), 1);
  host_cond_free(c);
  host_mutex_free(m);
}

TEST(HostDir, ListingWithDotsAndDanglingLink) {
  std::string d = temp_dir();
  ASSERT_FALSE(d.empty());
  ASSERT_EQ(host_mkdir((d + "/sub").c_str()), 1);
  EXPECT_EQ(host_mkdir((d + "/sub").c_str()), 1);          // exists already
  EXPECT_EQ(host_mkdir((d + "/no/such").c_str()), 0);      // parent missing
  { std::ofstream(d + "/file.bin") << "12345"; }
  // The target "gone" is never created, so following this link fails although the link itself
  // exists.
  ASSERT_EQ(symlink((d + "/gone").c_str(), (d + "/dangling").c_str()), 0);

  host_dir h = host_dir_open(d.c_str());
  ASSERT_NE(h, nullptr);
  // The first pass gives null for both outputs, which must be accepted. It stores {-1, 0} for each
  // name, and the second pass overwrites that with real values.
  std::map<std::string, std::pair<int, uint64_t>> seen;
  while (const char* n = host_dir_next(h, nullptr, nullptr)) seen[n] = {-1, 0};
  host_dir_close(h);
  EXPECT_EQ(seen.size(), 4u);  // ".", "..", "sub", "file.bin"; the dangling link is skipped
  EXPECT_EQ(seen.count("dangling"), 0u);

  h = host_dir_open(d.c_str());
  // 7 is none of the values expected below, so an output that was never written would show.
  int is_dir = 7;
  uint64_t size = 7;
  while (const char* n = host_dir_next(h, &is_dir, &size)) seen[n] = {is_dir, size};
  host_dir_close(h);
  EXPECT_EQ(seen["."].first, 1);
  EXPECT_EQ(seen[".."].first, 1);
  EXPECT_EQ(seen["sub"].first, 1);
  EXPECT_EQ(seen["file.bin"].first, 0);
  EXPECT_EQ(seen["file.bin"].second, 5u);

  EXPECT_EQ(host_rename((d + "/file.bin").c_str(), (d + "/sub/moved.bin").c_str()), 1);
  // The line above has already moved file.bin away, so this rename has no source and must return
  // 0.
  EXPECT_EQ(host_rename((d + "/file.bin").c_str(), (d + "/x").c_str()), 0);
  EXPECT_EQ(host_dir_open((d + "/missing").c_str()), nullptr);
  EXPECT_EQ(host_dir_open(nullptr), nullptr);
  EXPECT_EQ(host_dir_next(nullptr, &is_dir, &size), nullptr);
  host_dir_close(nullptr);
  EXPECT_EQ(host_mkdir(nullptr), 0);
  EXPECT_EQ(host_rename(nullptr, "x"), 0);
  std::filesystem::remove_all(d);
}

TEST(HostDir, LongPathIsKeptTerminated) {
  // A listed path longer than the record's buffer is cut, not overrun.
  std::string p = "/";
  while (p.size() < 1500) p += "./";
  // The path starts at 1 character and grows by 2 until it reaches 1501. Each "./" stays in the
  // same folder, so the whole path, or one cut anywhere, still names the root.
  host_dir h = host_dir_open(p.c_str());
  ASSERT_NE(h, nullptr);
  int n = 0;
  while (host_dir_next(h, nullptr, nullptr)) ++n;
  // More than "." and ".." must come back, so entries were still found through the long path.
  EXPECT_GT(n, 2);
  host_dir_close(h);
}

// The first octet is the top byte, so 0x7F000001 is 127.0.0.1.
static const host_addr kLoop(uint16_t port) { return host_addr{0x7F000001u, port}; }

TEST(HostUdp, LoopbackCutAndTimeout) {
  // Port 0 lets the system pick a free port, which host_udp_port then reads back. Fixed numbers
  // could clash with other programs.
  host_udp a = host_udp_open(0, 0);
  host_udp b = host_udp_open(0, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  uint16_t pa = host_udp_port(a), pb = host_udp_port(b);
  ASSERT_NE(pa, 0);
  ASSERT_NE(pb, 0);

  char buf[16];
  uint64_t t0 = host_ticks_ns();
  // A limit of 0 returns at once and the next call waits its 60 ms, so the time measured over both
  // must be near 60.
  EXPECT_EQ(host_udp_recv(b, nullptr, buf, sizeof buf, 0), -1);
  EXPECT_EQ(host_udp_recv(b, nullptr, buf, sizeof buf, 60), -1);
  double ms = ms_since(t0);
  EXPECT_GE(ms, 55.0);
  EXPECT_LT(ms, 1000.0);

  host_addr to = kLoop(pb);
  EXPECT_EQ(host_udp_send(a, &to, "hello, world", 12), 12);
  host_addr from{};
  // The receive below writes 5 bytes and no terminator. The zeros put one at buf[5], so the string
  // ends after "hello".
  memset(buf, 0, sizeof buf);
  EXPECT_EQ(host_udp_recv(b, &from, buf, 5, 1000), 5);  // cut to the capacity
  EXPECT_EQ(std::string(buf), "hello");
  EXPECT_EQ(from.ip, 0x7F000001u);
  EXPECT_EQ(from.port, pa);
  EXPECT_EQ(host_udp_recv(b, nullptr, buf, sizeof buf, 0), -1);  // the rest is lost

  // Without a group a second socket on the same port cannot bind.
  EXPECT_EQ(host_udp_open(pb, 0), nullptr);
  host_udp_close(a);
  host_udp_close(b);
}

TEST(HostUdp, LoopbackBoundSocketTakesOnly127001) {
  host_udp lo = host_udp_open_loopback(0);
  host_udp a = host_udp_open(0, 0);
  ASSERT_NE(lo, nullptr);
  ASSERT_NE(a, nullptr);
  uint16_t port = host_udp_port(lo);
  ASSERT_NE(port, 0);
  host_addr other{0x7F000002u, port};  // another address of this machine
  // Sent ahead of the wanted datagram on purpose: a socket bound to all addresses would hand out
  // "no" first, and the receive below would return 2 instead of 3.
  EXPECT_EQ(host_udp_send(a, &other, "no", 2), 2);
  host_addr to = kLoop(port);
  EXPECT_EQ(host_udp_send(a, &to, "yes", 3), 3);
  char buf[8] = {};
  EXPECT_EQ(host_udp_recv(lo, nullptr, buf, sizeof buf, 1000), 3);
  EXPECT_EQ(std::string(buf), "yes");
  EXPECT_EQ(host_udp_recv(lo, nullptr, buf, sizeof buf, 50), -1);
  EXPECT_EQ(host_udp_open_loopback(port), nullptr);  // the port is taken
  host_udp_close(lo);
  host_udp_close(a);
}

TEST(HostUdp, BadArguments) {
  char buf[4];
  host_addr to = kLoop(9);
  EXPECT_EQ(host_udp_send(nullptr, &to, "x", 1), -1);
  EXPECT_EQ(host_udp_recv(nullptr, nullptr, buf, 4, 0), -1);
  EXPECT_EQ(host_udp_port(nullptr), 0);
  host_udp s = host_udp_open(0, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(host_udp_send(s, nullptr, "x", 1), -1);
  EXPECT_EQ(host_udp_recv(s, nullptr, nullptr, 4, 0), -1);
  // A port nothing listens on: the datagram goes nowhere, never a crash.
  host_udp gone = host_udp_open(0, 0);
  ASSERT_NE(gone, nullptr);
  // The port was in use a moment ago and its socket is now closed, which makes it a valid number
  // with no listener.
  host_addr nowhere = kLoop(host_udp_port(gone));
  host_udp_close(gone);
  int r = host_udp_send(s, &nowhere, "x", 1);
  // Whether a missing receiver shows up as a send error depends on the system, so both results
  // pass.
  EXPECT_TRUE(r == 1 || r == -1);
  host_udp_close(s);
  host_udp_close(nullptr);
}

TEST(HostUdpDeathTest, SendOffThisMachineStopsTheTest) {
  // This style starts the test binary again for each death check instead of only forking, so the
  // child does not inherit a half-copied set of threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  host_udp s = host_udp_open(0, 0);
  ASSERT_NE(s, nullptr);
  const host_addr away[] = {{0x0A0000FFu, 9}, {0xFFFFFFFFu, 9}, {0xC0A80001u, 9}, {0x80000001u, 9}};
  for (const host_addr& to : away) EXPECT_DEATH(host_udp_send(s, &to, "x", 1), "would leave this machine");
  host_udp_close(s);
}

TEST(HostUdp, MulticastSharedPort) {
  const uint32_t group = 0xEFFF4252u;  // 239.255.66.82
  host_udp a = host_udp_open(0, group);
  ASSERT_NE(a, nullptr);
  uint16_t port = host_udp_port(a);
  // The second member asks for the exact port the system gave the first, which works only if group
  // sockets share it.
  host_udp b = host_udp_open(port, group);
  ASSERT_NE(b, nullptr) << "two members of one group share the port";
  host_addr to{group, port};
  if (host_udp_send(a, &to, "ping", 4) != 4) {
    host_udp_close(a);
    host_udp_close(b);
    GTEST_SKIP() << "this kernel has no multicast route";
  }
  char buf[8] = {};
  int n = host_udp_recv(b, nullptr, buf, sizeof buf, 1000);
  // Both sockets are closed before the result is judged, because GTEST_SKIP returns from the test.
  host_udp_close(a);
  host_udp_close(b);
  if (n < 0) GTEST_SKIP() << "multicast loop-back is not delivered here";
  EXPECT_EQ(n, 4);
  EXPECT_EQ(std::string(buf), "ping");
}

// A file that cannot be opened gives an empty string, so the searches in its callers fail instead
// of crashing.
static std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(HostProcess, SpawnWithOverridesAndLog) {
  std::string dir = temp_dir();
  std::string log = dir + "/child.log";
  // One name is a prefix of the other, so matching overrides by prefix instead of by whole name
  // would change the wrong variable. X is replaced and XY must come through as "keep".
  setenv("X", "0", 1);
  setenv("XY", "keep", 1);
  const char* ov[] = {"HOST_TEST_CHILD=env", "X=1", nullptr};
  int pid = host_spawn_self(ov, log.c_str());
  ASSERT_GT(pid, 0);
  int st = 0;
  // Waiting for the exit first means the log is complete when it is read.
  ASSERT_EQ(waitpid(pid, &st, 0), pid);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  std::string out = slurp(log);
  EXPECT_NE(out.find("X=1 XY=keep"), std::string::npos) << out;
  EXPECT_NE(out.find("to-stderr"), std::string::npos) << out;

  // An override XY=... leaves an existing X alone.
  const char* ov2[] = {"HOST_TEST_CHILD=env", "XY=2", nullptr};
  pid = host_spawn_self(ov2, log.c_str());
  ASSERT_GT(pid, 0);
  waitpid(pid, &st, 0);
  EXPECT_NE(slurp(log).find("X=0 XY=2"), std::string::npos) << slurp(log);
  // Removed again so that later tests and their children do not inherit them.
  unsetenv("X");
  unsetenv("XY");
  std::filesystem::remove_all(dir);
}

TEST(HostProcess, KillWaitsForExitBeforeSignalling) {
  const char* ov[] = {"HOST_TEST_CHILD=exit120", nullptr};
  int pid = host_spawn_self(ov, "/dev/null");
  ASSERT_GT(pid, 0);
  uint64_t t0 = host_ticks_ns();
  // The child ends by itself after about 120 ms. Returning before 100 ms would mean it was
  // signalled too early, and taking much longer would mean its exit went unnoticed until the 30 s
  // limit.
  host_kill(pid, 30000);
  double ms = ms_since(t0);
  EXPECT_GE(ms, 100.0);
  EXPECT_LT(ms, 5000.0);
  // Signal 0 only asks whether the process exists. A zombie still counts as existing, so -1 shows
  // that it was also reaped.
  EXPECT_EQ(kill(pid, 0), -1);  // reaped: no such process any more
}

TEST(HostProcess, KillStopsWaitingAndStubbornChildren) {
  for (const char* mode : {"HOST_TEST_CHILD=wait", "HOST_TEST_CHILD=stubborn"}) {
    const char* ov[] = {mode, nullptr};
    int pid = host_spawn_self(ov, "/dev/null");
    ASSERT_GT(pid, 0);
    host_sleep_ms(100);  // let the stubborn child install its handler
    uint64_t t0 = host_ticks_ns();
    // Neither child ends by itself, so the 100 ms of patience always runs out and host_kill has to
    // force the exit.
    host_kill(pid, 100);
    EXPECT_LT(ms_since(t0), 10000.0) << mode;
    EXPECT_EQ(kill(pid, 0), -1) << mode;
  }
  // Handed to kill unchanged, 0 would signal this process's own group and -5 the group 5. The
  // calls must return without doing either.
  host_kill(0, 0);
  host_kill(-5, 10);
}
