// Desktop host: folders, window, message box, input translation, the SDL
// event pump, pads, audio output and audio-file streams.
#include "host/desktop.h"
#include "tests/host/fake_pad.h"
#include "host/host.h"
#include "platform/gpu/gl_internal.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// ---- helpers ----------------------------------------------------------------

static std::string temp_dir() {
  char tmpl[] = "/tmp/desktest.XXXXXX";
  const char* d = mkdtemp(tmpl);
  return d ? d : "";
}

static std::string exe_dir() {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  exe[n > 0 ? n : 0] = 0;
  std::string s(exe);
  return s.substr(0, s.rfind('/'));
}

static bool is_dir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

static std::vector<host_event> drain() {
  std::vector<host_event> out;
  host_event ev;
  while (desk_ring_pop(&ev)) out.push_back(ev);
  return out;
}

static host_event key(int vk, int scan, int down) {
  host_event e{};
  e.type = HOST_EV_KEY;
  e.vk = vk;
  e.scan = scan;
  e.down = down;
  return e;
}
static host_event chr(int c) {
  host_event e{};
  e.type = HOST_EV_CHAR;
  e.ch = c;
  return e;
}
static host_event focus(int gained) {
  host_event e{};
  e.type = HOST_EV_FOCUS;
  e.down = gained;
  return e;
}

static std::string show(const std::vector<host_event>& v) {
  std::string s;
  char b[96];
  for (const host_event& e : v) {
    snprintf(b, sizeof b, "{%d vk%02X sc%02X d%d ch%d x%d y%d b%d} ", e.type, e.vk, e.scan, e.down,
             e.ch, e.x, e.y, e.buttons);
    s += b;
  }
  return s;
}

static void expect_events(const std::vector<host_event>& want) {
  std::vector<host_event> got = drain();
  EXPECT_EQ(show(got), show(want));
}

static void type_char(char c) {
  uint16_t u = uint16_t(c);
  desk_key_chars(&u, 1, 0);
}

// ---- the window test as a child program -------------------------------------

// The window as the X server shows it (Xvfb runs): what the user sees, not
// what GL holds.
struct XView {
  Display* dpy = nullptr;
  Window win = 0;
  XView(SDL_Window* w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return;
    dpy = XOpenDisplay(nullptr);
    win = info.info.x11.window;
  }
  ~XView() {
    if (dpy) XCloseDisplay(dpy);
  }
  // Pixels (0xRRGGBB) of the whole window, row by row from the top.
  std::vector<uint32_t> pixels(int* w, int* h) const {
    std::vector<uint32_t> out;
    *w = *h = 0;
    XWindowAttributes a;
    if (!dpy || !XGetWindowAttributes(dpy, win, &a) || a.map_state != IsViewable) return out;
    XImage* img = XGetImage(dpy, win, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!img) return out;
    *w = a.width;
    *h = a.height;
    out.resize(size_t(a.width) * size_t(a.height));
    const bool direct = img->bits_per_pixel == 32 && img->byte_order == LSBFirst;
    for (int y = 0; y < a.height; y++) {
      const auto* row = reinterpret_cast<const uint32_t*>(img->data + size_t(y) * size_t(img->bytes_per_line));
      for (int x = 0; x < a.width; x++)
        out[size_t(y) * size_t(a.width) + size_t(x)] = (direct ? row[x] : uint32_t(XGetPixel(img, x, y))) & 0xFFFFFF;
    }
    XDestroyImage(img);
    return out;
  }
  // Pumps the host's events until every pixel passes `ok` (x, y, w, h,
  // pixel), at most about three seconds; the last failing pixel in *why.
  template <class Ok>
  bool settles(Ok ok, std::string* why) const {
    for (int round = 0; round < 300; round++) {
      host_event ev;
      while (host_poll_event(&ev, 0)) {
      }
      XSync(dpy, False);
      int w = 0, h = 0;
      std::vector<uint32_t> px = pixels(&w, &h);
      bool all = !px.empty();
      for (int i = 0; all && i < w * h; i++)
        if (!ok(i % w, i / w, w, h, px[size_t(i)])) {
          char b[96];
          snprintf(b, sizeof b, "pixel %d,%d of %dx%d is %06X", i % w, i / w, w, h, px[size_t(i)]);
          *why = b;
          all = false;
        }
      if (all) return true;
      SDL_Delay(10);
    }
    return false;
  }
};

// Opens a window under the video driver the parent chose and checks what a
// game sees of it; the exit status tells the parent the result. The mode
// names "visible" when a real display (Xvfb) runs, and "device-first" when
// the GPU device is made after SDL's video starts and before the window opens.
static int window_child(const char* mode) {
  const bool visible = strstr(mode, "visible") != nullptr;
  int fails = 0;
  auto check = [&](bool ok, const char* what) {
    if (!ok) {
      fprintf(stderr, "window child: %s failed\n", what);
      fails++;
    }
  };
  host_init(0, nullptr);
  if (strstr(mode, "device-first")) check(gpu_device_default() != nullptr, "device before the window");
  check(host_window_open(320, 240, "first") == 1, "open");
  check(host_window_open(800, 600, "second") == 1, "second open");
  SDL_Window* w = desk_window();
  check(w != nullptr, "window");
  if (!w) return 1;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w, &ww, &wh);
  check(ww == 640 && wh == 480, "twice the first logical size");
  check(strcmp(SDL_GetWindowTitle(w), "first") == 0, "first title kept");
  uint32_t lw, lh;
  desk_logical_size(&lw, &lh);
  check(lw == 320 && lh == 240, "logical size");
  // The GPU layer is bound to the window whichever came first; its drawable
  // is the window's size in pixels.
  void* layer = host_macos_metal_layer();
  check(layer != nullptr && host_window_handle() == layer, "the window's layer");
  uint32_t pw = 7, ph = 7;
  host_window_pixels(&pw, &ph);
  check(pw == 640 && ph == 480, "drawable of the window's pixels");

  if (visible) {
    for (int i = 0; i < 50 && !host_window_visible(); i++) {
      host_event ev;
      host_poll_event(&ev, 20);
    }
  }
  check(host_window_visible() == (visible ? 1 : 0), "visibility");

  // Nothing presented yet: the window is black when it opens, after a resize
  // and after full screen on and off (the X server's root is white, so an
  // area nobody painted shows).
  auto black = [](int, int, int, int, uint32_t p) { return p == 0; };
  XView x(w);
  auto shows = [&](auto ok, const char* what) {
    std::string why;
    bool good = x.settles(ok, &why);
    check(good, (std::string(what) + ": " + why).c_str());
  };
  // A drag of the window's edges by the user: under X the server resizes it
  // and SDL reports the change; the host then corrects the size.
  auto drag = [&](int dw, int dh) {
    if (visible) {
      XResizeWindow(x.dpy, x.win, unsigned(dw), unsigned(dh));
      XFlush(x.dpy);
      return;
    }
    SDL_SetWindowSize(w, dw, dh);
    SDL_Event se{};
    se.type = SDL_WINDOWEVENT;
    se.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    desk_window_event(&se);
  };
  auto size_is = [&](int want_w, int want_h) {
    int sw = 0, sh = 0;
    for (int round = 0; round < 300; round++) {
      host_event ev;
      while (host_poll_event(&ev, 0)) {
      }
      SDL_GetWindowSize(w, &sw, &sh);
      if (sw == want_w && sh == want_h) return true;
      SDL_Delay(10);
    }
    fprintf(stderr, "window child: size %dx%d, not %dx%d\n", sw, sh, want_w, want_h);
    return false;
  };
  if (visible) {
    check(x.dpy != nullptr, "X connection");
    shows(black, "black when opened");
    drag(800, 600);
    check(size_is(800, 600), "resized");
    shows(black, "black after a resize");
    host_window_fullscreen(1);
    shows(black, "black in full screen");
    host_window_fullscreen(0);
    shows(black, "black after full screen");
    drag(640, 480);
    check(size_is(640, 480), "back to the first size");
  }

  // A 2 x 1 picture: blue, then red; it fills the window. The window's own
  // framebuffer counts rows from the bottom.
  const uint8_t pic[8] = {0xFF, 0, 0, 0, 0, 0, 0xFF, 0};
  host_present(nullptr, 2, 1);
  host_present(pic, 2, 1);
  {
    uint8_t left[4] = {}, right[4] = {};
    check(layer_window_read(static_cast<gpu_layer*>(layer), 10, 470, 1, 1, left), "read left");
    check(layer_window_read(static_cast<gpu_layer*>(layer), 630, 470, 1, 1, right), "read right");
    check(left[2] == 0xFF && left[1] == 0 && left[0] == 0, "left pixel blue");
    check(right[0] == 0xFF && right[1] == 0 && right[2] == 0, "right pixel red");
  }
  // A resize while the game presents nothing shows the last picture again,
  // at the new size.
  auto halves = [](int px, int, int width, int, uint32_t p) { return p == (2 * px < width ? 0x0000FFu : 0xFF0000u); };
  if (visible) {
    drag(1000, 750);
    check(size_is(1000, 750), "resized again");
    shows(halves, "last picture again after a resize");
    drag(640, 480);
    check(size_is(640, 480), "back to the first size");
  }

  // The aspect lock makes the other edge follow the one the user dragged.
  struct {
    int w, h, want_w, want_h;
  } drags[] = {{800, 480, 800, 600}, {800, 300, 400, 300}, {1000, 300, 1000, 750}};
  for (const auto& d : drags) {
    drag(d.w, d.h);
    char what[64];
    snprintf(what, sizeof what, "aspect lock: a drag to %dx%d", d.w, d.h);
    check(size_is(d.want_w, d.want_h), what);
  }
  host_window_lock_aspect(0);
  drag(800, 300);
  check(size_is(800, 300), "free resizing");

  // Ctrl+Alt+F toggles full screen and reaches the game as no key.
  host_event ev;
  SDL_Event f{};
  f.type = SDL_KEYDOWN;
  f.key.keysym.scancode = SDL_SCANCODE_F;
  f.key.keysym.mod = KMOD_LCTRL | KMOD_LALT;
  for (int want : {1, 0}) {
    SDL_PushEvent(&f);
    while (host_poll_event(&ev, 0)) check(ev.type != HOST_EV_KEY, "no key for the shortcut");
    check(host_window_fullscreen_now() == want, "full-screen shortcut");
  }
  host_window_fullscreen(1);
  check(host_window_fullscreen_now() == 1, "full screen");
  host_window_fullscreen(0);
  check(host_window_fullscreen_now() == 0, "windowed");

  check(gpu_gl_error_count() == 0, "no GL errors");
  host_window_close();
  check(desk_window() == nullptr && host_window_visible() == 0, "closed");
  check(host_window_open(100, 50, nullptr) == 1, "reopen");
  SDL_GetWindowSize(desk_window(), &ww, &wh);
  check(ww == 200 && wh == 100 && strcmp(SDL_GetWindowTitle(desk_window()), "Vexmoor") == 0,
        "reopened with the new size and the application title");
  host_shutdown();
  check(desk_window() == nullptr, "shutdown closes the window");
  return fails ? 1 : 0;
}

// The device made off-screen before SDL's video starts cannot reach a window
// opened later: the window gets no layer, shows pictures through SDL's
// renderer, and the reason is given once.
static int late_window_child() {
  int fails = 0;
  auto check = [&](bool ok, const char* what) {
    if (!ok) {
      fprintf(stderr, "window child: %s failed\n", what);
      fails++;
    }
  };
  check(gpu_device_default() != nullptr, "device");
  host_init(0, nullptr);
  check(host_window_open(320, 240, "late") == 1, "open");
  check(host_macos_metal_layer() == nullptr, "no layer");
  const uint8_t pic[8] = {0xFF, 0, 0, 0, 0, 0, 0xFF, 0};
  host_present(pic, 2, 1);
  host_window_close();
  check(host_window_open(320, 240, "late") == 1, "reopen");
  host_present(pic, 2, 1);
  host_shutdown();
  return fails ? 1 : 0;
}

// Starts SDL's video with no display and no driver chosen, as a headless
// run does; the parent reads what it printed.
static int no_display_child() {
  sdl_start(SDL_INIT_VIDEO);
  return 0;
}

// Runs once main has started, when every library's statics are ready.
struct WindowChildHook : testing::Environment {
  void SetUp() override {
    if (const char* m = getenv("HOST_DESK_CHILD")) {
      if (strcmp(m, "no-display") == 0) _exit(no_display_child());
      _exit(strcmp(m, "late") == 0 ? late_window_child() : window_child(m));
    }
  }
};
static testing::Environment* const kChildHook = testing::AddGlobalTestEnvironment(new WindowChildHook);

static int run_window_child(const char* const* overrides, std::string* log) {
  std::string dir = temp_dir();
  std::string path = dir + "/child.log";
  int pid = host_spawn_self(overrides, path.c_str());
  if (pid <= 0) return -1;
  int st = 0;
  waitpid(pid, &st, 0);
  *log = slurp(path);
  unlink(path.c_str());
  rmdir(dir.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// ---- folders ----------------------------------------------------------------

class HostFolders : public testing::Test {
 protected:
  std::string root, old_cwd;
  void SetUp() override {
    root = temp_dir();
    char cwd[4096];
    old_cwd = getcwd(cwd, sizeof cwd) ? cwd : ".";
    ASSERT_EQ(chdir(root.c_str()), 0);
    for (const char* v : {"VX_CDROOT", "VX_GAMEDIR", "VX_SAVEDIR", "VX_MUSICDIR", "VX_RESDIR"}) unsetenv(v);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  }
  void TearDown() override {
    host_set_app_name("Vexmoor 64", "Vexmoor");
    unsetenv("XDG_DATA_HOME");
    if (chdir(old_cwd.c_str()) != 0) ADD_FAILURE() << "cwd";
    std::string cmd = "rm -rf '" + root + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cleanup";
  }
};

TEST_F(HostFolders, DefaultsBesideTheProgramAndInTheDataHome) {
  host_init(0, nullptr);
  std::string bin = exe_dir();
  EXPECT_EQ(std::string(host_cd_dir()), bin + "/disc");
  EXPECT_EQ(std::string(host_game_dir()), bin + "/disc");
  EXPECT_EQ(std::string(host_resource_dir()), bin);
  EXPECT_EQ(std::string(host_save_dir()), root + "/data/Vexmoor 64");
  EXPECT_TRUE(is_dir(root + "/data/Vexmoor 64")) << "the save folder is created";
  EXPECT_EQ(host_music_dir(), nullptr) << "no music folder beside the test program";

  // Game A's programs name their folder and title before host_init.
  host_set_app_name("Halvane", "Halvane");
  host_set_app_name(nullptr, nullptr);
  host_init(0, nullptr);
  EXPECT_EQ(std::string(host_save_dir()), root + "/data/Halvane");

  // Without XDG_DATA_HOME the data home is ~/.local/share, made when missing.
  unsetenv("XDG_DATA_HOME");
  std::string old_home = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", (root + "/home").c_str(), 1);
  mkdir((root + "/home").c_str(), 0755);
  host_init(0, nullptr);
  EXPECT_EQ(std::string(host_save_dir()), root + "/home/.local/share/Halvane");
  EXPECT_TRUE(is_dir(root + "/home/.local/share/Halvane"));
  setenv("HOME", old_home.c_str(), 1);
}

TEST_F(HostFolders, RelativeFoldersOfTheWorkingFolder) {
  ASSERT_EQ(system("mkdir -p reference/vexmoor/data/disc build/vexmoor/macos-metal/extract/music/cd"), 0);
  host_init(0, nullptr);
  EXPECT_STREQ(host_cd_dir(), "reference/vexmoor/data/disc");
  EXPECT_STREQ(host_game_dir(), "reference/vexmoor/data/disc");
  ASSERT_NE(host_music_dir(), nullptr);
  EXPECT_STREQ(host_music_dir(), "build/vexmoor/macos-metal/extract/music/cd");
}

TEST_F(HostFolders, VariablesMoveEachFolder) {
  std::string music = root + "/tracks";
  setenv("VX_CDROOT", (root + "/cd").c_str(), 1);
  setenv("VX_SAVEDIR", (root + "/saves").c_str(), 1);
  setenv("VX_MUSICDIR", music.c_str(), 1);
  host_init(0, nullptr);
  EXPECT_EQ(std::string(host_cd_dir()), root + "/cd");
  EXPECT_EQ(std::string(host_game_dir()), root + "/cd") << "the game folder follows VX_CDROOT";
  EXPECT_EQ(std::string(host_save_dir()), root + "/saves");
  EXPECT_TRUE(is_dir(root + "/saves"));

  setenv("VX_GAMEDIR", (root + "/game").c_str(), 1);
  host_init(0, nullptr);
  EXPECT_EQ(std::string(host_game_dir()), root + "/game");
  EXPECT_EQ(std::string(host_cd_dir()), root + "/cd");

  // The music folder is looked at on every call.
  EXPECT_EQ(host_music_dir(), nullptr);
  mkdir(music.c_str(), 0755);
  ASSERT_NE(host_music_dir(), nullptr);
  EXPECT_EQ(std::string(host_music_dir()), music);
  rmdir(music.c_str());
  EXPECT_EQ(host_music_dir(), nullptr);

  // VX_RESDIR is read on every call.
  setenv("VX_RESDIR", "/res/one", 1);
  EXPECT_STREQ(host_resource_dir(), "/res/one");
  unsetenv("VX_RESDIR");
  EXPECT_EQ(std::string(host_resource_dir()), exe_dir());
}

TEST_F(HostFolders, LongValuesAreCutAtTheBuffer) {
  std::string long_path(2000, 'x');
  setenv("VX_CDROOT", long_path.c_str(), 1);
  host_init(0, nullptr);
  EXPECT_EQ(strlen(host_cd_dir()), 1023u);
}

// ---- window and message box without a display --------------------------------

TEST(HostWindow, NoDisplayReportsNoWindow) {
  uint32_t w = 9, h = 9;
  host_window_pixels(&w, &h);
  EXPECT_EQ(w, 0u);
  EXPECT_EQ(h, 0u);
  // SDL's dummy driver makes no GL window: the open fails and says so.
  EXPECT_EQ(host_window_open(640, 480, "t"), 0);
  EXPECT_EQ(host_window_visible(), 0);
  EXPECT_EQ(host_macos_metal_layer(), nullptr);
  EXPECT_EQ(host_window_handle(), nullptr);
  EXPECT_EQ(host_window_fullscreen_now(), 0);
  host_macos_layer_fit(&w, &h);
  EXPECT_EQ(w + h, 0u);
  const uint32_t px[4] = {};
  host_present(px, 2, 2);
  host_window_lock_aspect(1);
  host_window_fullscreen(1);
  host_window_close();
  host_shutdown();
}

TEST(HostWindow, MessageBoxGoesToStandardErrorWithoutADisplay) {
  testing::internal::CaptureStderr();
  host_message_box("The data file is missing.", "Halvane");
  host_message_box(nullptr, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Halvane: The data file is missing.\nVexmoor: \n");
}

TEST(HostWindow, NoDisplayStartsWithoutALibraryMessage) {
  // No display, no runtime folder, no driver named (empty counts as unset).
  const char* ov[] = {"HOST_DESK_CHILD=no-display", "SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY=",
                      "XDG_RUNTIME_DIR=", nullptr};
  std::string log;
  EXPECT_EQ(run_window_child(ov, &log), 0) << log;
  EXPECT_EQ(log.find("XDG_RUNTIME_DIR"), std::string::npos) << log;
}

TEST(HostWindow, OpensUnderTheOffscreenDriver) {
  for (const char* mode : {"HOST_DESK_CHILD=offscreen", "HOST_DESK_CHILD=offscreen,device-first"}) {
    const char* ov[] = {mode, "SDL_VIDEODRIVER=offscreen", "SDL_RENDER_DRIVER=software", nullptr};
    std::string log;
    EXPECT_EQ(run_window_child(ov, &log), 0) << mode << "\n" << log;
  }
}

TEST(HostWindow, DeviceMadeOffscreenFirstIsReportedOnce) {
  const char* ov[] = {"HOST_DESK_CHILD=late", "SDL_VIDEODRIVER=offscreen", "SDL_RENDER_DRIVER=software", nullptr};
  std::string log;
  EXPECT_EQ(run_window_child(ov, &log), 0) << log;
  const std::string said = "no layer for the window: the device was made off-screen before the window opened";
  size_t first = log.find(said);
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(said, first + 1), std::string::npos) << "told twice:\n" << log;
}

// An Xvfb server on a display it picks itself; the pipe that carries the
// display number stays open until the server is stopped (Xvfb quits when
// it cannot write the number's newline).
struct Xvfb {
  pid_t pid = -1;
  int fd = -1;
  std::string display;  // ":N"
  std::string start() {
    int fds[2];
    if (pipe(fds) != 0) return "pipe";
    pid = fork();
    if (pid < 0) return "fork";
    if (pid == 0) {
      close(fds[0]);
      std::string f = std::to_string(fds[1]);
      // A white root: an area of the window nobody painted is not black.
      execlp("Xvfb", "Xvfb", "-displayfd", f.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
             "-wr", (char*)nullptr);
      _exit(127);
    }
    close(fds[1]);
    fd = fds[0];
    std::string num;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20000) != 1) return "no display number within 20 s";
      char c;
      if (read(fd, &c, 1) != 1) return "Xvfb ended before giving its display number";
      if (c == '\n') break;
      if (c < '0' || c > '9' || num.size() > 8) return "a display number that is not a number";
      num += c;
    }
    if (num.empty()) return "an empty display number";
    display = ":" + num;
    return "";
  }
  ~Xvfb() {
    if (pid > 0) host_kill(pid, 0);
    if (fd >= 0) close(fd);
  }
};

TEST(HostWindow, OpensUnderXvfb) {
  if (system("command -v Xvfb >/dev/null 2>&1") != 0) {
    if (getenv("HV_REQUIRE_XVFB")) FAIL() << "Xvfb is not installed (scripts/deps.sh with HV_WITH_XVFB=1)";
    GTEST_SKIP() << "Xvfb is not installed";
  }
  Xvfb x;
  std::string err = x.start();
  ASSERT_EQ(err, "");
  std::string display = "DISPLAY=" + x.display;
  for (const char* mode : {"HOST_DESK_CHILD=visible", "HOST_DESK_CHILD=visible,device-first"}) {
    const char* ov[] = {mode, "SDL_VIDEODRIVER=x11", display.c_str(), "SDL_RENDER_DRIVER=software", nullptr};
    std::string log;
    EXPECT_EQ(run_window_child(ov, &log), 0) << mode << "\n" << log;
  }
}

// ---- input translation --------------------------------------------------------

class HostInput : public testing::Test {
 protected:
  void SetUp() override { desk_input_reset(); }
  void TearDown() override { desk_input_reset(); }
};

TEST_F(HostInput, KeyTableRows) {
  struct { int mac, scan, vk; } rows[] = {
      {53, 0x01, 0x1B}, {76, 0x9C, 0x0D}, {51, 0x0E, 0x08}, {62, 0x9D, 0x11}, {61, 0xB8, 0x12},
      {0, 0x1E, 0x41},  {6, 0x2C, 0x5A},  {29, 0x0B, 0x30}, {103, 0x57, 0x7A}, {111, 0x58, 0x7B},
      {50, 0x29, 0xC0}, {114, 0xD2, 0x2D}, {117, 0xD3, 0x2E}, {92, 0x49, 0x69}, {75, 0xB5, 0x6F},
  };
  for (const auto& r : rows) {
    const desk_key_row* k = desk_key_find(r.mac);
    ASSERT_NE(k, nullptr) << r.mac;
    EXPECT_EQ(k->scan, r.scan) << r.mac;
    EXPECT_EQ(k->vk, r.vk) << r.mac;
  }
  // Command, Caps Lock, Fn, F13 and codes past the table make no key events.
  for (int mac : {55, 57, 63, 105, 128, 200, -1}) EXPECT_EQ(desk_key_find(mac), nullptr) << mac;
  desk_key_down(57, 0);
  desk_key_up(57);
  EXPECT_EQ(desk_ring_count(), 0);
}

// Every key of the table has exactly one SDL scancode, and no two scancodes
// share a key.
TEST_F(HostInput, EveryKeyHasOneScancode) {
  std::set<int> macs;
  int mapped = 0;
  for (int sc = 0; sc < SDL_NUM_SCANCODES; sc++) {
    int mac = desk_mac_key(sc);
    if (mac < 0) continue;
    mapped++;
    EXPECT_NE(desk_key_find(mac), nullptr) << "scancode " << sc;
    EXPECT_TRUE(macs.insert(mac).second) << "mac key " << mac << " mapped twice";
  }
  EXPECT_EQ(mapped, DESK_KEY_ROWS);
  EXPECT_EQ(desk_mac_key(SDL_SCANCODE_W), 13);
  EXPECT_EQ(desk_mac_key(SDL_SCANCODE_CAPSLOCK), -1);
  EXPECT_EQ(desk_mac_key(SDL_SCANCODE_LGUI), -1);
}

TEST_F(HostInput, HeldKeyPressesOnceAndRepeatsMakeNothing) {
  desk_key_down(13, 0);  // W
  type_char('w');
  for (int i = 0; i < 3; i++) {
    desk_key_down(13, 1);
    type_char('w');
  }
  desk_key_up(13);
  expect_events({key(0x57, 0x11, 1), chr('w'), key(0x57, 0x11, 0)});

  // A key-up without a key-down (pressed before the window had focus).
  desk_key_up(0);
  EXPECT_EQ(desk_ring_count(), 0);

  // With the command key no characters; the key events stay.
  desk_key_down(0, 0);
  uint16_t a = 'a';
  desk_key_chars(&a, 1, 1);
  desk_key_up(0);
  expect_events({key(0x41, 0x1E, 1), key(0x41, 0x1E, 0)});
}

TEST_F(HostInput, CharactersThatCount) {
  // Delete types 127 (none); Return types 13.
  desk_key_down(51, 0);
  uint16_t del = 127;
  desk_key_chars(&del, 1, 0);
  desk_key_down(36, 0);
  type_char(13);
  expect_events({key(0x08, 0x0E, 1), key(0x0D, 0x1C, 1), chr(13)});

  struct { std::vector<uint16_t> units; bool queued; } cases[] = {
      {{32}, true}, {{126}, true}, {{8}, true}, {{27}, true}, {{9}, false}, {{31}, false},
      {{127}, false}, {{0xE9}, false}, {{'a', 'b'}, false}, {{}, false}, {{0xD83D, 0xDE00}, false},
  };
  for (const auto& c : cases) {
    desk_key_down(200, 0);  // a key without a table row still types
    desk_key_chars(c.units.data(), int(c.units.size()), 0);
    EXPECT_EQ(desk_ring_count(), c.queued ? 1 : 0) << (c.units.empty() ? -1 : c.units[0]);
    drain();
  }
}

TEST_F(HostInput, ModifierPairsShareOneBit) {
  uint32_t shift = DESK_FLAG_SHIFT;
  desk_key_flags(56, shift);  // Shift down
  desk_key_flags(60, shift);  // right Shift down
  desk_key_flags(56, shift);  // Shift up: the bit stays while right Shift is held
  expect_events({key(0x10, 0x2A, 1), key(0x10, 0x36, 1)});
  desk_key_flags(60, 0);  // right Shift up: both are up now
  expect_events({key(0x10, 0x36, 0), key(0x10, 0x2A, 0)});
  EXPECT_FALSE(desk_key_held(56));
  desk_key_flags(56, 0);
  EXPECT_EQ(desk_ring_count(), 0);

  desk_key_flags(59, DESK_FLAG_CONTROL);
  desk_key_flags(61, DESK_FLAG_OPTION | DESK_FLAG_CONTROL);
  desk_key_flags(57, ~0u);  // Caps Lock is not a modifier here
  desk_key_flags(63, ~0u);
  desk_key_flags(59, DESK_FLAG_OPTION);
  desk_key_flags(61, 0);
  expect_events({key(0x11, 0x1D, 1), key(0x12, 0xB8, 1), key(0x11, 0x1D, 0), key(0x12, 0xB8, 0)});
  // A press the flags do not show is no press.
  desk_key_flags(62, DESK_FLAG_SHIFT);
  EXPECT_EQ(desk_ring_count(), 0);
}

TEST_F(HostInput, FocusLossReleasesHeldKeysInKeyCodeOrder) {
  desk_key_down(126, 0);  // Up arrow first
  desk_key_down(13, 0);   // then W
  desk_key_down(57, 0);   // Caps Lock: held but without a release to report
  desk_key_flags(60, DESK_FLAG_SHIFT);
  drain();
  desk_focus(0);
  expect_events({key(0x57, 0x11, 0), key(0x10, 0x36, 0), key(0x26, 0xC8, 0), focus(0)});
  for (int k = 0; k < 128; k++) EXPECT_FALSE(desk_key_held(k)) << k;
  desk_key_up(13);  // the late key-up finds nothing held
  desk_focus(1);
  desk_close_request();
  host_event close{};
  close.type = HOST_EV_CLOSE;
  expect_events({focus(1), close});
}

TEST_F(HostInput, MouseInLogicalUnits) {
  // A 640 x 480 game in a view of 1280 x 960 points (twice the logical size,
  // as on a backing scale of 2): the point 640, 240 from the bottom.
  desk_mouse(640, 960 - 240, 1280, 960, 640, 480, 1);
  desk_mouse(1279.9, 0, 1280, 960, 640, 480, 0);
  desk_mouse(-3, 970, 1280, 960, 640, 480, 0);  // outside: not clamped
  desk_mouse(5, 5, 0, 960, 640, 480, 1);        // a view without width: nothing
  std::vector<host_event> got = drain();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].type, HOST_EV_MOUSE);
  EXPECT_EQ(got[0].x, 320);
  EXPECT_EQ(got[0].y, 360);
  EXPECT_EQ(got[0].buttons, 1);
  EXPECT_EQ(got[1].x, 639);
  EXPECT_EQ(got[1].y, 0);
  EXPECT_EQ(got[2].x, -1);
  EXPECT_EQ(got[2].y, 485);
  EXPECT_EQ(got[2].vk + got[2].scan + got[2].down + got[2].ch, 0);
}

TEST_F(HostInput, FullRingKeepsRoomForReleases) {
  // Nothing held: 255 events fit, the 256th is lost, one pop makes room.
  for (int i = 0; i < 256; i++) desk_mouse(i, 0, 640, 480, 640, 480, 0);
  EXPECT_EQ(desk_ring_count(), 255);
  host_event ev;
  ASSERT_TRUE(desk_ring_pop(&ev));
  EXPECT_EQ(ev.x, 0);
  desk_mouse(300, 0, 640, 480, 640, 480, 0);
  desk_mouse(301, 0, 640, 480, 640, 480, 0);
  EXPECT_EQ(desk_ring_count(), 255);
  std::vector<host_event> got = drain();
  EXPECT_EQ(got.back().x, 300);
  EXPECT_EQ(got[253].x, 254);

  // Three keys held: other events stop three slots early, and every release
  // still finds a place.
  desk_key_down(0, 0);
  desk_key_down(1, 0);
  desk_key_flags(56, DESK_FLAG_SHIFT);
  for (int i = 0; i < 300; i++) desk_mouse(1, 1, 640, 480, 640, 480, 0);
  EXPECT_EQ(desk_ring_count(), 255 - 3);
  desk_key_down(2, 0);  // no room for a press whose release is owed
  EXPECT_FALSE(desk_key_held(2));
  type_char('x');
  desk_focus(1);
  EXPECT_EQ(desk_ring_count(), 255 - 3);
  desk_key_up(2);  // the lost press owes no release
  desk_key_up(1);
  desk_key_flags(56, 0);
  desk_focus(0);  // releases key 0; the focus event itself finds no room
  EXPECT_EQ(desk_ring_count(), 255);
  got = drain();
  std::vector<host_event> tail(got.end() - 3, got.end());
  EXPECT_EQ(show(tail), show({key(0x53, 0x1F, 0), key(0x10, 0x2A, 0), key(0x41, 0x1E, 0)}));
  for (int k = 0; k < 128; k++) EXPECT_FALSE(desk_key_held(k)) << k;
}

// ---- the SDL event pump ----------------------------------------------------------

class HostPump : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sdl_start(SDL_INIT_EVENTS));
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    desk_input_reset();
  }
  void TearDown() override { desk_input_reset(); }
  static void push_key(SDL_Scancode sc, bool down, uint16_t mod = 0, int repeat = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = uint8_t(repeat);
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  static void push_text(const char* s) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    snprintf(e.text.text, sizeof e.text.text, "%s", s);
    SDL_PushEvent(&e);
  }
  static void push_window(uint8_t what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    SDL_PushEvent(&e);
  }
  static std::vector<host_event> poll_all() {
    std::vector<host_event> out;
    host_event ev;
    while (host_poll_event(&ev, 0)) out.push_back(ev);
    return out;
  }
};

TEST_F(HostPump, WaitsAsAsked) {
  host_event ev;
  EXPECT_EQ(host_poll_event(&ev, 0), 0);
  uint64_t t0 = host_ticks_ns();
  EXPECT_EQ(host_poll_event(&ev, 50), 0);
  EXPECT_GE(double(host_ticks_ns() - t0) / 1e6, 45.0);
  push_window(SDL_WINDOWEVENT_FOCUS_GAINED);
  push_window(SDL_WINDOWEVENT_FOCUS_LOST);
  ASSERT_EQ(host_poll_event(&ev, -1), 1);
  EXPECT_EQ(show({ev}), show({focus(1)}));
  ASSERT_EQ(host_poll_event(&ev, 0), 1);
  EXPECT_EQ(show({ev}), show({focus(0)}));
}

TEST_F(HostPump, KeysTextAndShortcuts) {
  push_key(SDL_SCANCODE_W, true);
  push_text("w");
  push_key(SDL_SCANCODE_W, true, 0, 1);  // the system's repeat
  push_text("w");
  push_key(SDL_SCANCODE_W, false);
  push_key(SDL_SCANCODE_RETURN, true);
  push_key(SDL_SCANCODE_ESCAPE, true, KMOD_LCTRL);
  push_key(SDL_SCANCODE_LSHIFT, true, KMOD_LSHIFT);
  push_key(SDL_SCANCODE_RSHIFT, true, KMOD_LSHIFT | KMOD_RSHIFT);
  push_key(SDL_SCANCODE_LSHIFT, false, KMOD_RSHIFT);
  push_key(SDL_SCANCODE_RSHIFT, false, 0);
  push_key(SDL_SCANCODE_Q, true, KMOD_LCTRL);  // quit: a close request, no Q
  push_key(SDL_SCANCODE_Q, false, KMOD_LCTRL);
  push_text("\xC3\xA9");  // é types nothing
  push_key(SDL_SCANCODE_CAPSLOCK, true, KMOD_CAPS);
  push_window(SDL_WINDOWEVENT_CLOSE);
  host_event close{};
  close.type = HOST_EV_CLOSE;
  EXPECT_EQ(show(poll_all()), show({key(0x57, 0x11, 1), chr('w'), key(0x57, 0x11, 0), key(0x0D, 0x1C, 1),
                                    chr(13), key(0x1B, 0x01, 1), key(0x10, 0x2A, 1),
                                    key(0x10, 0x36, 1), key(0x10, 0x36, 0), key(0x10, 0x2A, 0), close,
                                    close}));
}

// SDL reports the releases of held keys just before the focus loss, in its
// own order; the host releases them in key-code order.
TEST_F(HostPump, FocusLossAfterSdlReleases) {
  push_key(SDL_SCANCODE_UP, true);
  push_key(SDL_SCANCODE_W, true);
  EXPECT_EQ(poll_all().size(), 2u);
  push_key(SDL_SCANCODE_UP, false);
  push_key(SDL_SCANCODE_W, false);
  push_window(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_EQ(show(poll_all()), show({key(0x57, 0x11, 0), key(0x26, 0xC8, 0), focus(0)}));
}

TEST_F(HostPump, MouseNeedsAWindow) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  SDL_PushEvent(&e);
  EXPECT_TRUE(poll_all().empty());
}

// ---- pads -------------------------------------------------------------------------

class HostPads : public testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_TRUE(sdl_start(SDL_INIT_GAMECONTROLLER));
    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
  }
  void TearDown() override {
    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
    SDL_GameControllerUpdate();
  }
  // Pad 0 through host_pad_read, n >= 1 through the numbered read. The first
  // read opens the controller; SDL fills its state at the update.
  static host_pad read(int n, int* ok) {
    auto read_n = [n](host_pad* p) { return n == 0 ? host_pad_read(p) : host_pad_read_n(n, p); };
    read_n(nullptr);
    SDL_GameControllerUpdate();
    host_pad p;
    memset(&p, 0x55, sizeof p);
    *ok = read_n(&p);
    return p;
  }
};

TEST_F(HostPads, NoPadGivesTheNeutralRecord) {
  host_pad p;
  memset(&p, 0x55, sizeof p);
  EXPECT_EQ(host_pad_read(&p), 0);
  EXPECT_EQ(p.lx + p.ly + p.trig + p.rx + p.ry, 0.0f);
  EXPECT_EQ(p.buttons, 0u);
  EXPECT_EQ(p.pov, -1);
  char name[8] = "keep";
  EXPECT_EQ(host_pad_name_n(0, name, 8), 0);
  EXPECT_STREQ(name, "keep");
  EXPECT_EQ(host_pad_can_rumble(1), 0);
  EXPECT_EQ(host_pad_rumble(1, 1), 0);
}

TEST_F(HostPads, SticksTriggersAndButtons) {
  FakePad pad;
  pad.attach("Fake Pad", true, false);
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // up
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, -16384);
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, 32767);  // down
  pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -2);  // 16382: just under half way
  pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 2);  // 16384: just over
  for (auto b : {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_BACK,
                 SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_RIGHTSTICK,
                 SDL_CONTROLLER_BUTTON_LEFTSHOULDER})
    pad.button(b, true);
  int ok;
  host_pad p = read(0, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_FLOAT_EQ(p.lx, 1.0f);
  EXPECT_FLOAT_EQ(p.ly, -1.0f);
  EXPECT_NEAR(p.rx, -0.5f, 1e-4);
  EXPECT_FLOAT_EQ(p.ry, 1.0f);
  EXPECT_NEAR(p.trig, 2.0f / 32767, 1e-6);
  EXPECT_EQ(p.buttons, uint32_t(HOST_PAD_A | HOST_PAD_Y | HOST_PAD_OPTIONS | HOST_PAD_MENU |
                                HOST_PAD_RSTICK | HOST_PAD_LSHOULDER | HOST_PAD_RTRIGGER));
  EXPECT_EQ(p.pov, -1);

  // Both triggers pressed alike: no difference, both bits.
  pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 6552);  // 0.6
  pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 6552);
  p = read(0, &ok);
  EXPECT_EQ(p.trig, 0.0f);
  EXPECT_EQ(p.buttons & (HOST_PAD_LTRIGGER | HOST_PAD_RTRIGGER), uint32_t(HOST_PAD_LTRIGGER | HOST_PAD_RTRIGGER));

  host_pad q;
  memset(&q, 0x55, sizeof q);
  EXPECT_EQ(host_pad_read_n(0, &q), 0) << "numbered pad 0 is the touch pad, which the desktop lacks";
  EXPECT_EQ(q.lx + q.ly + q.trig + q.rx + q.ry, 0.0f);
  EXPECT_EQ(q.buttons, 0u);
  EXPECT_EQ(q.pov, -1);
  host_pad r;
  EXPECT_EQ(host_pad_read_n(1, &r), 1);
  EXPECT_EQ(memcmp(&p, &r, sizeof p), 0) << "the only pad is numbered pad 1";
  pad.detach();
}

TEST_F(HostPads, DpadAngles) {
  FakePad pad;
  pad.attach("Fake Pad", true, false);
  struct { int up, right, down, left, pov; } cases[] = {
      {1, 0, 0, 0, 0},     {1, 1, 0, 0, 4500},  {0, 1, 0, 0, 9000},  {0, 1, 1, 0, 13500},
      {0, 0, 1, 0, 18000}, {0, 0, 1, 1, 22500}, {0, 0, 0, 1, 27000}, {1, 0, 0, 1, 31500},
      {1, 0, 1, 0, -1},    {1, 1, 1, 0, 9000},  {0, 0, 0, 0, -1},    {1, 1, 1, 1, -1},
  };
  for (const auto& c : cases) {
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, c.up);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, c.right);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, c.down);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, c.left);
    int ok;
    host_pad p = read(0, &ok);
    uint32_t bits = (c.up ? HOST_PAD_UP : 0) | (c.right ? HOST_PAD_RIGHT : 0) |
                    (c.down ? HOST_PAD_DOWN : 0) | (c.left ? HOST_PAD_LEFT : 0);
    EXPECT_EQ(p.pov, c.pov) << c.up << c.right << c.down << c.left;
    EXPECT_EQ(p.buttons, bits) << c.up << c.right << c.down << c.left;
  }
  pad.detach();
}

TEST_F(HostPads, NumbersNamesAndRumble) {
  FakePad first, small, second;
  first.attach("Controller One", true, true);
  small.attach("Small Pad", false, true);  // not the extended layout: skipped
  second.attach("", true, false);
  second.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  int ok;
  EXPECT_EQ(read(1, &ok).lx, 0.0f);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(read(2, &ok).lx, -1.0f);
  EXPECT_EQ(ok, 1);
  host_pad p = read(3, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(p.pov, -1);
  EXPECT_EQ(p.buttons, 0u);
  read(-1, &ok);
  EXPECT_EQ(ok, 0);

  char name[32];
  ASSERT_EQ(host_pad_name_n(1, name, sizeof name), 1);
  EXPECT_STREQ(name, "Controller One");
  ASSERT_EQ(host_pad_name_n(0, name, 4), 1);
  EXPECT_STREQ(name, "Con");
  ASSERT_EQ(host_pad_name_n(2, name, sizeof name), 1);
  EXPECT_STREQ(name, "Controller") << "a pad without a name";
  EXPECT_EQ(host_pad_name_n(3, name, sizeof name), 0);
  EXPECT_EQ(host_pad_name_n(1, name, 0), 0);

  EXPECT_EQ(host_pad_can_rumble(1), 1);
  EXPECT_EQ(host_pad_can_rumble(2), 0);
  EXPECT_EQ(host_pad_can_rumble(3), 0);
  EXPECT_EQ(host_pad_rumble(1, 0), 1) << "off before any on";
  EXPECT_EQ(first.low, -1) << "nothing to stop";
  EXPECT_EQ(host_pad_rumble(1, 1), 1);
  EXPECT_EQ(first.low, 0xFFFF);
  EXPECT_EQ(first.high, 0xFFFF);
  EXPECT_EQ(host_pad_rumble(1, 0), 1);
  EXPECT_EQ(first.low, 0);
  EXPECT_EQ(host_pad_rumble(2, 1), 0);
  EXPECT_EQ(small.low, -1) << "the skipped pad is never driven";

  // The pad used last is the player's pad.
  SDL_Event e{};
  e.type = SDL_CONTROLLERBUTTONDOWN;
  e.cbutton.which = SDL_JoystickInstanceID(second.joy);
  desk_pad_event(&e);
  EXPECT_EQ(read(0, &ok).lx, -1.0f);
  e.cbutton.which = SDL_JoystickInstanceID(small.joy);  // not extended: the first pad again
  desk_pad_event(&e);
  EXPECT_EQ(read(0, &ok).lx, 0.0f);
  EXPECT_EQ(ok, 1);

  second.detach();
  EXPECT_EQ(read(2, &ok).lx, 0.0f);
  EXPECT_EQ(ok, 0) << "a removed pad is gone";
  first.detach();
  small.detach();
}

// ---- audio output -------------------------------------------------------------------

struct Pull {
  std::atomic<int> calls{0};
  std::atomic<int> frames{0};
  static void fn(float* out, int frames, void* user) {
    auto* p = static_cast<Pull*>(user);
    for (int i = 0; i < 2 * frames; i++) out[i] = 0.25f;
    p->frames += frames;
    p->calls++;
  }
};

static bool wait_calls(const Pull& p, int n) {
  for (int i = 0; i < 400 && p.calls < n; i++) host_sleep_ms(5);
  return p.calls >= n;
}

TEST(HostAudio, PullsTheFirstCallbackUntilClosed) {
  Pull a, b, c;
  ASSERT_EQ(host_audio_open(44100, Pull::fn, &a), 1);
  EXPECT_TRUE(wait_calls(a, 3));
  EXPECT_GT(a.frames, 0);
  EXPECT_EQ(host_audio_open(22050, Pull::fn, &b), 1) << "already open";
  int before = a.calls;
  EXPECT_TRUE(wait_calls(a, before + 2));
  EXPECT_EQ(b.calls, 0) << "the first callback stays";
  host_audio_close();
  host_audio_close();
  int after = a.calls;
  host_sleep_ms(30);
  EXPECT_EQ(a.calls, after) << "no pulls once closed";

  ASSERT_EQ(host_audio_open(48000, Pull::fn, &c), 1);
  EXPECT_TRUE(wait_calls(c, 2)) << "a new device uses the new callback";
  EXPECT_EQ(host_audio_open(0, Pull::fn, &a), 1);
  host_shutdown();
  EXPECT_EQ(host_audio_open(0, Pull::fn, &a), 0) << "no device at rate 0";
}

// ---- audio-file streams ----------------------------------------------------------

// A WAV of `frames` frames with a sine of freq[c] Hz in channel c.
static std::string write_wav(const std::string& dir, int rate, int channels, int frames, const double* freq) {
  std::string path = dir + "/tone.wav";
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return "";
  std::vector<float> buf(size_t(frames) * channels);
  for (int i = 0; i < frames; i++)
    for (int c = 0; c < channels; c++) buf[size_t(i) * channels + c] = float(0.5 * sin(2 * M_PI * freq[c] * i / rate));
  sf_writef_float(f, buf.data(), frames);
  sf_close(f);
  return path;
}

// Frequency from rising zero crossings of one channel, over whole periods.
static double frequency(const std::vector<float>& st, int ch, int rate) {
  int first = -1, last = -1, n = 0;
  for (size_t i = 1; i < st.size() / 2; i++) {
    if (st[2 * (i - 1) + ch] < 0 && st[2 * i + ch] >= 0) {
      if (first < 0) first = int(i);
      else n++;
      last = int(i);
    }
  }
  return n > 0 ? double(n) * rate / (last - first) : 0;
}

TEST(HostStream, DecodesToFloatStereoAtTheRateAsked) {
  struct { int rate, channels; double freq[2]; } cases[] = {
      {22050, 1, {1000, 1000}},
      {48000, 2, {500, 1500}},
      {44100, 2, {440, 880}},
  };
  std::string dir = temp_dir();
  for (const auto& c : cases) {
    int frames = c.rate / 2;  // half a second
    std::string path = write_wav(dir, c.rate, c.channels, frames, c.freq);
    ASSERT_FALSE(path.empty());
    host_stream s = host_stream_open(path.c_str(), 44100);
    ASSERT_NE(s, nullptr);
    std::vector<float> all;
    float buf[2 * 1000];
    for (uint32_t got; (got = host_stream_read(s, buf, 1000)) > 0;) all.insert(all.end(), buf, buf + 2 * got);
    EXPECT_EQ(host_stream_read(s, buf, 1000), 0u) << "still at the end";
    host_stream_close(s);

    double want = 22050;  // half a second at 44,100 Hz
    EXPECT_NEAR(double(all.size() / 2), want, want * 0.005) << c.rate;
    EXPECT_NEAR(frequency(all, 0, 44100), c.freq[0], c.freq[0] * 0.01) << c.rate;
    EXPECT_NEAR(frequency(all, 1, 44100), c.freq[1], c.freq[1] * 0.01) << c.rate;
    float peak = 0;
    for (float v : all) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.5f, 0.05f) << c.rate;
    if (c.channels == 1) {
      bool same = true;
      for (size_t i = 0; i + 1 < all.size(); i += 2) same = same && all[i] == all[i + 1];
      EXPECT_TRUE(same) << "mono goes to both channels";
    }
  }
  unlink((dir + "/tone.wav").c_str());
  rmdir(dir.c_str());
}

TEST(HostStream, ReadsInAnyPieceSize) {
  std::string dir = temp_dir();
  const double f[1] = {1000};
  std::string path = write_wav(dir, 22050, 1, 5000, f);
  std::vector<float> whole(2 * 20000), pieces;
  host_stream s = host_stream_open(path.c_str(), 44100);
  ASSERT_NE(s, nullptr);
  uint32_t n = host_stream_read(s, whole.data(), 20000);
  host_stream_close(s);
  s = host_stream_open(path.c_str(), 44100);
  ASSERT_NE(s, nullptr);
  float buf[2 * 7];
  for (uint32_t got; (got = host_stream_read(s, buf, 7)) > 0;) pieces.insert(pieces.end(), buf, buf + 2 * got);
  host_stream_close(s);
  ASSERT_EQ(pieces.size(), 2 * size_t(n));
  EXPECT_TRUE(std::equal(pieces.begin(), pieces.end(), whole.begin()));
  unlink(path.c_str());
  rmdir(dir.c_str());
}

TEST(HostStream, BadFilesGiveNoStream) {
  std::string dir = temp_dir();
  std::string junk = dir + "/junk.wav";
  FILE* f = fopen(junk.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("RIFF\x10\0\0\0WAVEfmt this is not audio", f);
  fclose(f);
  std::string locked = dir + "/locked.wav";
  const double freq[1] = {440};
  std::string tone = write_wav(dir, 22050, 1, 100, freq);
  ASSERT_EQ(rename(tone.c_str(), locked.c_str()), 0);
  chmod(locked.c_str(), 0);
  bool root = access(locked.c_str(), R_OK) == 0;  // root reads it anyway

  EXPECT_EQ(host_stream_open((dir + "/missing.flac").c_str(), 44100), nullptr);
  EXPECT_EQ(host_stream_open(junk.c_str(), 44100), nullptr);
  EXPECT_EQ(host_stream_open(dir.c_str(), 44100), nullptr);
  EXPECT_EQ(host_stream_open(nullptr, 44100), nullptr);
  if (!root) {
    EXPECT_EQ(host_stream_open(locked.c_str(), 44100), nullptr) << "unreadable";
  }
  chmod(locked.c_str(), 0644);
  EXPECT_EQ(host_stream_open(locked.c_str(), 0), nullptr) << "no output rate";
  float buf[4];
  EXPECT_EQ(host_stream_read(nullptr, buf, 2), 0u);
  host_stream_close(nullptr);
  unlink(junk.c_str());
  unlink(locked.c_str());
  rmdir(dir.c_str());
}
