/*
 * Sets up the menus in stages that depend on each other. The boot gate clears the old front end,
 * writes the image names into g_img and allocates a root screen that only stores its builder. The
 * loading step then turns each named entry into a surface, so it has nothing to load until the
 * gate has run. When the root is built, its builder creates the main menu and records where the
 * status text sits, and the status setter finds the control through that index.
 */
#include "gameb/frontend/root.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gameb/frontend/build.h"
#include "gameb/frontend/callbacks.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/openers.h"
#include "gameb/frontend/phase.h"
#include "gameb/frontend/surf.h"
#include "gameb/platform/chkfile.h"
#include "gameb/platform/pod.h"
#include "gameb/platform/runtime.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/strres.h"
#include "gameb/race/race.h"
#include "gameb/render/render.h"
#include "gameb/scene/bmp.h"
#include "gameb/scene/sprfont.h"

VX_NS_BEGIN

float g_aVxMenuRowOffset[VX_ROW_OFFSETS];
char g_strA[32];
uint8_t g_rec[VX_SPRITE_RECS * 12];
uint8_t g_zero[400];
int32_t g_vxStatusIndex = -1;
int32_t g_vxLoadingShown;

// Position is identity: name i goes to g_img[i], so an insertion in the middle shifts every later
// image. VX_UI_IMAGES must not exceed 145, because the gate reads that many entries.
const char* const g_aVxImageNames[145] = {
    "work1a",    "cursor",    "type_gry",  "type_wit",    "type_mid",  "bignums",   "champ",     "mp",
    "ta",        "op",        "qr",        "carmt",       "mshft",     "softshok",  "medshok",   "hardshok",
    "desrttrk",  "coasttrk",  "trakc",     "fog",         "nite",      "rain",      "snow",      "sunweth",
    "drytire",   "medtire",   "wettire",   "trakd",       "trake",     "ashft",     "carTR",     "carCE",
    "carCU",     "carES",     "carFH",     "carIP",       "carLD",     "carM3",     "carMN",     "carNS",
    "carPJ",     "carPS",     "carRS",     "carSP",       "carBB",     "arrowdd",   "arrowdu",   "arrowud",
    "arrowuu",   "joystk",    "keybd",     "steerinp",    "type_yel",  "steerarr",  "steeradj",  "spkr",
    "monitr",    "namebar",   "slidebox",  "boxtile2",    "rboxend",   "lboxend",   "trakc_",    "trakd_",
    "trake_",    "desrttr_",  "coasttr_",  "mpmodem",     "mptcpip",   "mpipx",     "mpserial",  "seasn2a",
    "seasn2b",   "seasn3a",   "seasn3b",   "seasn4a",     "seasn4b",   "seasn5a",   "bgdim",     "congrat",
    "noadv1",    "noadv2",    "but-main",  "but-maind",   "but-op",    "but-opd",   "cars1a",    "cars2a",
    "cars2b",    "cars3a",    "cars3b",    "cars4a",      "cars4b",    "cars5a",    "cars5b",    "chatbar2",
    "mousinpt",  "ffstick",   "carwnoshad2", "carwshad2", "specoff",   "specon",    "noffstik",  "listbox",
    "engsound",  "music",     "soundtik",  "soundptr",    "trrwd",     "pjrwd",     "mnrwd",     "mirrwd",
    "bbrwd",     "curwd",     "fbrwd",     "mtrwd",       "sndlevl2",  "sndlevl3",  "trakraceb", "trakracel",
    "but-sav",   "but-savd",  "z-carMT",   "z-carTR",     "z-carCE",   "z-carCU",   "z-carES",   "z-carFH",
    "z-carIP",   "z-carLD",   "z-carM3",   "z-carMN",     "z-carNS",   "z-carPJ",   "z-carPS",   "z-carRS",
    "z-carSP",   "z-carBB",   "lightr",    "lightg",      "tire2on",   "tire2off",  "listbox2",  "trakQ",
    "trakQ_",
};

// k counts from 1: k = 1 reads element 0, k = 11 reads element 10, k = 12 gives g_077674, and
// anything else gives 0.
float vx_row_offset(int32_t k) {
  if (k >= 1 && k <= VX_ROW_OFFSETS) return g_aVxMenuRowOffset[k - 1];
  return k == VX_ROW_OFFSETS + 1 ? g_077674 : 0.0f;
}

// ---- The boot gate ---------------------------------------------------------------

int32_t VxUiBootPreLoopGate(void) {
  // A gate run again over an open front end leaks nothing.
  if (VxPhase* old = g_2908) {
    old->vtbl->ReleasePages(old);
    old->vtbl->Delete(old, 1);
    // Cleared at once so that nothing called below can reach the deleted screen.
    g_2908 = nullptr;
  }
  // Zeroing the entry matters as much as freeing it: the loader skips an entry whose surf is still
  // set.
  for (VxImgEntry& e : g_img) {
    VxSurfFree(e.surf);
    free(e.name);
    e = {};
  }
  g_vxUiImgCount = 0;
  VxMenuSub1005FF30();
  for (int32_t i = 0; i < VX_UI_IMAGES; ++i) {
    // The table owns this buffer until the next gate run passes it to free, hence calloc.
    char* name = static_cast<char*>(calloc(1, 260));
    if (!name) {
      VxErrorBox(4);
      fprintf(stderr, "vx: out of memory for the menu image names\n");
      exit(1);
    }
    snprintf(name, 260, "images\\%s.bmp", g_aVxImageNames[i]);
    g_img[i].name = name;
  }
  memset(g_rec, 0xFF, sizeof g_rec);
  // Each 12-byte record ends up as eight 0xFF bytes and four zero bytes; for record 1, bytes 12 to
  // 19 are 0xFF and 20 to 23 are zero.
  for (int32_t i = 0; i < VX_SPRITE_RECS; ++i) memset(g_rec + 12 * i + 8, 0, 4);
  memset(g_zero, 0, sizeof g_zero);
  VxPhase* root = static_cast<VxPhase*>(VxOperatorNew(sizeof(VxPhase)));
  if (!root) {
    g_2908 = g_vxPAA29B8 = nullptr;
    return 0;
  }
  VxOptObjCtor(root);
  g_2908 = g_vxPAA29B8 = root;
  // Set after the constructor so that it cannot overwrite them. No page is built here.
  root->builder = VxUiRootEnter_100425E0;
  root->built = 0;
  // Kept across gate runs and created only while null. A failure here shows error box 1 but does
  // not turn the gate's result into 0.
  if (!g_obj400) {
    void* obj = VxOperatorNew(1024);
    g_obj400 = obj ? VxPodIdentity(obj) : nullptr;
    if (!g_obj400) VxErrorBox(1);
  }
  snprintf(g_szVxSeasonFile, sizeof g_szVxSeasonFile, "%s", "c:\\VarnSeason.dat");
  snprintf(g_szVxGhostFile, sizeof g_szVxGhostFile, "%s", "c:\\VarnGhost.dat");
  VxSprFontRectInit_1005F800();
  return 1;
}

// ---- The loading screen ----------------------------------------------------------

void VxLoadingScreenInit(void) {
  if (!DAT_10ac5d84) {
    DAT_10ac5d84 = VxSurfNew(VX_MENU_ART_W, VX_MENU_ART_H);
    if (!DAT_10ac5d84) {
      fprintf(stderr, "vx: no memory for the menu surface\n");
      VxFatalExit(1);
    }
  }
  // The gate does not reset this flag, so a second boot loads its images without showing the
  // picture again.
  if (!g_vxLoadingShown) {
    g_vxLoadingShown = 1;
    VxImgShowFullScreen("loading.img", 0);
  }
  // Every named image not loaded yet, colour-keyed on pure green.
  for (int32_t i = 0; i < VX_UI_IMAGES; ++i) {
    VxImgEntry& e = g_img[i];
    // Makes repeated calls cheap: only entries that have a name and no surface are read from disk.
    if (e.surf || !e.name) continue;
    e.surf = VxBmpLoadSurface(e.name);
    if (!e.surf) {
      fprintf(stderr, "vx: menu image %d (%s) is missing or damaged\n", i, e.name);
      VxFatalExit(1);
    }
    ++g_vxUiImgCount;
  }
}

// ---- Builders ------------------------------------------------------------------

namespace {
// A menu row with its idle callback and, when it has one, its picture.
VxUiCtl* row(VxUiPage* page, int32_t id, float y, VxCtlFn act, VxCtlFn idle, int32_t picture) {
  VxUiCtl* c = vx_build_row(page, id, y, act, idle);
  if (picture >= 0) {
    // The count is read before the picture is added, so it is the index the picture is about to
    // take: with 5 controls on the page, the child is number 5.
    c->children[0] = int16_t(page->count);
    c->child_count = 1;
    // 0x809 combines VX_CTL_CHILD, VX_CTL_NOHIT and VX_CTL_ON.
    vx_build_ctl(page, 0x809, 0, picture, 80.0f, 46.0f, false);
  }
  return c;
}
}  // namespace

int32_t VxUiRootEnter_100425E0(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 195.0f, 125.0f);
  const float ay = p->ay;
  vx_build_background(p);
  VxUiCtl* cursor = vx_ctl_new();
  cursor->vtbl->Init(cursor, s, 0x9, 2, 5, 0, 1, 0.0f, 0.0f);
  // Stored directly in its fixed slot rather than appended, so this line leaves the page's count
  // alone.
  p->ctls[VX_CURSOR_CTL] = cursor;
  vx_build_title(p, 1);
  row(p, 2, 125.0f, VxUiSinglePlayerOpen, VxSub10047360, 6);
  row(p, 3, ay - vx_row_offset(1), Ctl3D140_fn, VxPhaseTick_100474B0, 7);
  row(p, 4, ay - vx_row_offset(2), Ctl3E0E0_fn, VxPhaseTick_100474B0, 8);
  row(p, 5, ay - vx_row_offset(3), Ctl3E4A0_fn, VxSub10047360, 10);
  row(p, 6, ay - vx_row_offset(4), Ctl3E730_fn, VxPhaseTick_100474B0, 9);
  row(p, 7, ay - vx_row_offset(5), VxUiCreditsAction_1003AED0, VxPhaseTick_100475F0, -1);
  row(p, 8, ay - vx_row_offset(6), Ctl3F610_fn, VxPhaseTick_100474B0, -1);
  // Must stay directly before the text control is built, since the count at this moment is that
  // control's index.
  g_vxStatusIndex = p->count;
  vx_build_text(p, 0x100009, g_strA, 1, 18, 195.0f, 29.0f, false);
  return 1;
}

int32_t VxUiQuitEnter_10043050(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  vx_build_background(p);
  vx_build_title(p, 14);
  row(p, 15, 130.0f, VxOpt3710, VxSub10047360, -1);
  row(p, 12, p->ay - vx_row_offset(6), VxOpt64A0, VxSub10047360, -1);
  return 1;
}

void VxExt_100419D0(const char* t) {
  VxPhase* root = g_2908;
  VxUiPage* p = root && root->page_count ? root->pages[0] : nullptr;
  const int32_t i = g_vxStatusIndex;
  // The text is dropped, not kept for later, when there is no root, no page or no status control
  // yet. The index starts at -1 and survives a gate run, so the page check also covers a new root
  // that has no pages.
  if (!p || i < 0 || i >= p->count || !p->ctls[i]) return;
  VxUiCtl* c = p->ctls[i];
  c->vtbl->ItemInit(c, t, 1, 1, &g_aVxTextRect[18]);
}

VX_NS_END
