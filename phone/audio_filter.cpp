// The sound filter setting: "audioLowpassHz" in the save folder's
// defaults.cfg, one "name=value" line per user default.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/host.h"
#include "phone/touch.h"

namespace {

const char key[] = "audioLowpassHz";
// The order audio_filter_step cycles through, wrapping at the end; 0 is off.
const int settings[] = {0, 8000, 7000, 6000, 5000};

std::string path(void) { return std::string(host_save_dir()) + "/defaults.cfg"; }

std::string read_all(void) {
  std::string out;
  FILE* f = fopen(path().c_str(), "rb");
  // A file that cannot be opened reads as empty, which makes audio_filter_current give 5000.
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0 && out.size() < (1u << 20)) out.append(buf, n);
  fclose(f);
  return out;
}

// The value of the key's line, when it is a whole integer.
bool lookup(const std::string& all, int* value) {
  size_t at = 0;
  while (at < all.size()) {
    size_t nl = all.find('\n', at);
    if (nl == std::string::npos) nl = all.size();
    const std::string line = all.substr(at, nl - at);
    at = nl + 1;
    // sizeof key counts the terminator, so it equals the name's length plus the '='. The name
    // fills offsets 0 to 13, '=' is at 14 and the value starts at 15.
    if (line.compare(0, sizeof key - 1, key) != 0 || line.size() < sizeof key || line[sizeof key - 1] != '=') continue;
    const char* v = line.c_str() + sizeof key;
    char* stop;
    errno = 0;
    const long n = strtol(v, &stop, 10);
    // The first line with the key decides. An empty value, trailing text or a number outside int
    // gives false, and later lines are not tried.
    if (stop == v || *stop || errno || n < INT_MIN || n > INT_MAX) return false;
    *value = int(n);
    return true;
  }
  return false;
}

}  // namespace

int audio_filter_current(void) {
  int v;
  return lookup(read_all(), &v) ? v : 5000;
}

std::string audio_filter_step(void) {
  const int cur = audio_filter_current();
  // Used when the current value is not in the list: 6500 steps to 8000. From 5000, index 4, (4 +
  // 1) % 5 leads back to 0.
  int next = 8000;
  for (size_t i = 0; i < sizeof settings / sizeof *settings; i++)
    if (settings[i] == cur) next = settings[(i + 1) % (sizeof settings / sizeof *settings)];
  // Keep the other defaults; the key's line is replaced.
  const std::string all = read_all();
  std::string out;
  size_t at = 0;
  while (at < all.size()) {
    size_t nl = all.find('\n', at);
    if (nl == std::string::npos) nl = all.size();
    const std::string line = all.substr(at, nl - at);
    at = nl + 1;
    // Drops every line of the key, so duplicates shrink to the single one appended below; empty
    // lines go too.
    if (line.empty() || (line.compare(0, sizeof key - 1, key) == 0 && line.size() >= sizeof key && line[sizeof key - 1] == '='))
      continue;
    out += line + "\n";
  }
  out += std::string(key) + "=" + std::to_string(next) + "\n";
  host_save_whole(path().c_str(), out.data(), out.size(), "sound filter");
  touch_lowpass(next);
  if (next == 0) return "Sound filter: off";
  return "Sound filter: " + std::to_string(next / 1000) + " kHz";
}
