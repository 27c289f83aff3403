// Game A boots on data files made from fuzzer bytes over the data segment of
// a synthetic data file (tests/fixtures/gamea_romdata.h), in check mode for a
// few dozen retraces; each boot must either run or stop with a line beginning
// "hlv: ", never with a sanitizer report, another signal or a hang.
//
// The console side starts once per process, so every boot runs in a child.
// The children are forked by a helper process that is forked before the
// fuzzer starts any thread: a fork of a process with threads may inherit a
// lock that nobody will release.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" void hlv_fuzz_boot(const uint8_t* data, size_t size);
extern "C" void hlvp_fuzz_boot(const uint8_t* data, size_t size);
extern "C" void hlv_fuzz_boot_prepare();
extern "C" void hlvp_fuzz_boot_prepare();

namespace {

const unsigned kTimeoutS = 8;
int s_to_helper = -1, s_from_helper = -1;

// Reads and writes go on through signals (the fuzzer's timer interrupts them).
bool read_all(int fd, void* p, size_t n) {
  for (size_t at = 0; at < n;) {
    const ssize_t got = read(fd, static_cast<char*>(p) + at, n - at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += size_t(got);
  }
  return true;
}

bool write_all(int fd, const void* p, size_t n) {
  for (size_t at = 0; at < n;) {
    const ssize_t put = write(fd, static_cast<const char*>(p) + at, n - at);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    at += size_t(put);
  }
  return true;
}

[[noreturn]] void boot(const std::vector<uint8_t>& in, int out) {
  dup2(out, 1);
  dup2(out, 2);
  close(out);
  alarm(kTimeoutS);
  if (!in.empty() && (in[0] & 1)) hlvp_fuzz_boot(in.data(), in.size());
  else hlv_fuzz_boot(in.data(), in.size());
  fflush(nullptr);
  _exit(0);
}

// The helper: for each input (a length, then the bytes) a child boots it;
// the answer is the child's wait status, the length of its output and the
// output. It ends when the fuzzer closes its end.
[[noreturn]] void helper(int in, int out) {
  hlv_fuzz_boot_prepare();  // each child starts from a copy of the default files
  hlvp_fuzz_boot_prepare();
  for (;;) {
    uint32_t n;
    if (!read_all(in, &n, 4)) _exit(0);
    std::vector<uint8_t> data(n);
    if (!read_all(in, data.data(), n)) _exit(0);
    int p[2];
    if (pipe(p) != 0) _exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
      close(p[0]);
      close(in);
      close(out);
      boot(data, p[1]);
    }
    close(p[1]);
    std::string text;
    char buf[4096];
    ssize_t got;
    while ((got = read(p[0], buf, sizeof buf)) > 0 || (got < 0 && errno == EINTR))
      if (got > 0) text.append(buf, size_t(got));
    close(p[0]);
    int status = -1;
    while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const uint32_t len = uint32_t(text.size());
    if (!write_all(out, &status, 4) || !write_all(out, &len, 4) || !write_all(out, text.data(), len)) _exit(0);
  }
}

// The child's last line of output.
std::string last_line(std::string out) {
  while (!out.empty() && out.back() == '\n') out.pop_back();
  const size_t nl = out.rfind('\n');
  return nl == std::string::npos ? out : out.substr(nl + 1);
}

bool sanitizer_report(const std::string& out) {
  return out.find("Sanitizer") != std::string::npos || out.find("runtime error:") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  int to[2], from[2];
  if (pipe(to) != 0 || pipe(from) != 0) abort();
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) abort();
  if (pid == 0) {
    close(to[1]);
    close(from[0]);
    helper(to[0], from[1]);
  }
  close(to[0]);
  close(from[1]);
  s_to_helper = to[1];
  s_from_helper = from[0];
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t n = uint32_t(size);
  int status = 0;
  uint32_t len = 0;
  if (!write_all(s_to_helper, &n, 4) || !write_all(s_to_helper, data, size) || !read_all(s_from_helper, &status, 4) ||
      !read_all(s_from_helper, &len, 4)) {
    fprintf(stderr, "the boot helper is gone\n");
    abort();
  }
  std::string text(len, '\0');
  if (!read_all(s_from_helper, text.data(), len)) abort();
  if (getenv("HLV_FUZZ_SHOW")) fprintf(stderr, "status %d:\n%s", status, text.c_str());  // to see what a seed does
  const bool ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const bool stopped = WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT && last_line(text).rfind("hlv: ", 0) == 0;
  if ((ran || stopped) && !sanitizer_report(text)) return 0;
  fprintf(stderr, "boot ended with status %d:\n%s\n", status, text.c_str());
  abort();
}
