// Assembling and checking the data image, and the start-up lift.
#include "gameb/platform/datalift.h"

#include "gameb/frontend/frontend.h"
#include "gameb/net/net.h"
#include "gameb/platform/config.h"
#include "gameb/platform/pod.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/timing.h"
#include "gameb/render/render.h"
#include "gameb/scene/scene.h"
#include "host/host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Builds the data image from pieces of the library file, checks its digest and hands it to the
// generated lift that fills the globals. vx_data_lift drives this through plat_data_image, which
// returns only with a matching image and otherwise ends the program. vx_data_initterm then runs
// the start-up initialisers in a fixed order.
VX_NS_BEGIN

const VxImageRun k_img_runs[2] = {{0, 0x75C00, 0x3E00}, {0x4000, 0x79A00, 0x41E00}};
const uint8_t* k_img;
const uint64_t k_img_digest = VX_GLIDE_DIGEST;

namespace {
constexpr uint64_t kFnvBasis = 0xCBF29CE484222325ull;

// The whole file, or null when it is missing, of another size or unreadable.
uint8_t* read_exact(const char* path, uint32_t file_size) {
  FILE* f = fopen(path, "rb");
  if (!f) return nullptr;
  uint8_t* buf = nullptr;
  // The size is compared before anything is allocated, so a file of another length is turned away
  // without being read.
  if (fseek(f, 0, SEEK_END) == 0 && ftell(f) == long(file_size) && fseek(f, 0, SEEK_SET) == 0) {
    buf = static_cast<uint8_t*>(malloc(file_size ? file_size : 1));
    if (buf && fread(buf, 1, file_size, f) != file_size) {
      free(buf);
      buf = nullptr;
    }
  }
  fclose(f);
  return buf;
}

bool copy_runs(uint8_t* img, uint32_t image_size, const uint8_t* file, uint32_t file_size, const VxImageRun* runs,
               int32_t nruns) {
  for (int32_t i = 0; i < nruns; ++i) {
    const VxImageRun& r = runs[i];
    // Each length is compared with the room left after its offset, not added to the offset,
    // because a 32-bit sum could wrap and pass. The offset tests come first so that the
    // subtractions cannot go below zero.
    if (r.dst > image_size || r.len > image_size - r.dst || r.src > file_size || r.len > file_size - r.src)
      return false;
    memcpy(img + r.dst, file + r.src, r.len);
  }
  return true;
}
}  // namespace

uint64_t vx_fnv1a64(const uint8_t* data, uint32_t len) {
  uint64_t h = kFnvBasis;
  for (uint32_t i = 0; i < len; ++i) {
    h ^= data[i];
    h *= 0x100000001B3ull;
  }
  return h;
}

uint8_t* plat_data_image(const VxImageRun* runs, int32_t nruns, uint32_t image_size, uint32_t file_size,
                         uint64_t expected) {
  // Zero-filled because the runs leave a gap: the first ends at 0x3E00 and the second starts at
  // 0x4000. Those 512 zero bytes count towards the digest.
  auto* img = static_cast<uint8_t*>(calloc(1, image_size ? image_size : 1));
  char path[1100];
  const char* dir = host_cd_dir();
  snprintf(path, sizeof path, "%s/%s", dir ? dir : ".", "VXGlide.dll");
  uint8_t* file = read_exact(path, file_size);
  uint64_t digest = kFnvBasis;
  bool whole = img && file && copy_runs(img, image_size, file, file_size, runs, nruns);
  if (whole) digest = vx_fnv1a64(img, image_size);
  // The runs have been copied out by now, and free accepts the null of a failed read.
  free(file);
  if (whole && digest == expected) return img;
  free(img);
  fprintf(stderr, "datalift: %s is missing or not the VXGlide.dll this build reads\n", path);
  host_message_box(
      "The game's data (disc/VXGlide.dll) is missing or damaged. Build the game again with the release builder.",
      "Vexmoor");
  exit(1);
}

void vx_data_lift(void) {
  uint8_t* img = plat_data_image(k_img_runs, 2, VX_IMG_SIZE, VX_LIB_SIZE, k_img_digest);
  // The image is not freed after the lift; k_img keeps it reachable for later readers.
  k_img = img;
  vx_data_lift_run(img);
}

namespace {
void empty_stub() {}
}  // namespace

void vx_data_initterm(void) {
  empty_stub();
  VxFadeLatch();
  VxS17Init();
  THUNK_1001E1E0();
  THUNK_1001E200();
  THUNK_1001E220();
  THUNK_1001E250();
  THUNK_1001E280();
  THUNK_1001E2B0();
  VxScreenSizeInit();
  VxSub10032500();
  VxAtexit_10038EA0();
  VxUiFn1003E010();
  VxUiFn1003E040();
  empty_stub();
  // Initialises g_VxCtrlCfg, the record that the ini and cfg readers fill, so it belongs before
  // them.
  VxCtrlCfgInitGlobal();
  VxAtexit_10069A70();
  VxWrap_100715E0();
  VxAtexit_10071600();
  empty_stub();
}

VX_NS_END
