#include "tests/gameb/platform/dev_image.h"

#include <cstdlib>
#include <cstring>

#include "gameb/platform/datalift.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/timing.h"
#include "host/host.h"
#include "tests/gameb/platform/pe_fixture.h"
#include "tests/gameb/platform/run.h"

using namespace VX_NS;

namespace {
// Stores value at the release address the data map gives the native.
template <typename T>
void put(std::vector<uint8_t>& img, const void* native, const T& value) {
  for (const VxDumpMapEntry* e = g_vxDumpMap; e->native; ++e) {
    if (e->native != native) continue;
    if (sizeof value > e->size || e->addr < VX_IMG_BASE || e->addr - VX_IMG_BASE + sizeof value > img.size()) abort();
    uint32_t off = e->addr - VX_IMG_BASE;
    bool covered = false;
    for (const VxImageRun& r : k_img_runs) covered |= off >= r.dst && off + sizeof value <= r.dst + r.len;
    if (!covered) abort();
    memcpy(img.data() + off, &value, sizeof value);
    return;
  }
  abort();
}
}  // namespace

std::vector<uint8_t> dev_image() {
  std::vector<uint8_t> img(VX_IMG_SIZE, 0);
  put(img, &VxGbiRectG_A7514, int32_t(640));
  put(img, &VxGbiRectG_A7518, int32_t(480));
  put(img, &g_vxAppContinue, int32_t(0));
  VxErrorBoxRow rows[9];
  for (int i = 0; i < 9; ++i) rows[i] = {1, i + 1};
  put(img, g_aVxErrorBox, rows);
  put(img, &g_vxGameClockFirst, uint32_t(1));
  const uint32_t steps[3] = {34, 33, 33};
  put(img, g_aVxGameClockStep, steps);
  put(img, &g_vxFrameClockHz, uint64_t(46875000));
  put(img, &g_vxFlyStepDiv, 1000.0f);
  put(img, &g_vxRandomSeed, uint32_t(1));
  return img;
}

std::vector<uint8_t> dev_library(const std::vector<uint8_t>& image) {
  std::vector<uint8_t> file(VX_LIB_SIZE, 0);
  for (const VxImageRun& r : k_img_runs) memcpy(file.data() + r.src, image.data() + r.dst, r.len);
  return file;
}

void write_dev_library(const std::string& dir) {
  std::vector<uint8_t> file = dev_library(dev_image());
  write_file(dir + "/VXGlide.dll", file.data(), file.size());
}

void write_dev_disc(const std::string& dir) {
  write_dev_library(dir);
  PeBuilder strings;
  strings.strings = {{12, u"#Error twelve"}, {170, u"Vexmoor"}};
  Bytes lib = strings.build();
  write_file(dir + "/VXString.dll", lib.data(), lib.size());
  Bytes pod(16, 0);
  pod[0] = 'P', pod[1] = 'O', pod[2] = 'D';
  put32(pod, 4, 500);
  put32(pod, 12, 16);  // no members; the directory is empty, right after the header
  write_file(dir + "/Vexmoor.pod", pod.data(), pod.size());
}

DevDisc::DevDisc() : dir(make_temp_dir()) {
  write_dev_disc(dir);
  std::string save = dir + "/save";
  setenv("VX_CDROOT", dir.c_str(), 1);
  setenv("VX_SAVEDIR", save.c_str(), 1);
  host_init(0, nullptr);  // takes both folders and creates the save folder
}

DevDisc::~DevDisc() { remove_tree(dir); }
