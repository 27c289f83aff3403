// The network screens: player name, connection, session list, join by
// address, host game, the network lobby and the race lobby, and the race
// lobby rebuilt after a network race.
#include <cstring>

#include "gameb/frontend/build.h"
#include "gameb/frontend/callbacks.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/openers.h"
#include "gameb/frontend/root.h"
#include "gameb/frontend/screens.h"
#include "gameb/net/net.h"
#include "gameb/platform/config.h"
#include "gameb/platform/strres.h"
#include "gameb/race/race.h"

VX_NS_BEGIN

VxRect g_selArg, g_selArg2;

namespace {
float R(int32_t k) { return vx_row_offset(k); }
// Turns the connection index round: index 0 gives 3, index 1 gives 2. The session list tests for
// these two values.
int32_t kind(void) { return 3 - g_vxNetConnIndex; }

// A field's commit that only ends the entry.
int32_t commit_only(VxUiCtl*) { return 1; }

// The join row of the session list, which the session list's holder pointer reaches.
VxUiCtl* s_joinRow;

// An entry field with the name box sprite under it.
VxUiCtl* field(VxUiPage* p, float bx, float by, float x, float y, const VxRect& r, int32_t width, const char* text,
               VxCtlFn frame, VxCtlFn act, VxCtlFn commit, bool focus) {
  // The picture is built first and its pointer dropped; callers get the entry field.
  vx_build_picture(p, 57, bx, by);
  return vx_build_field(p, x, y, r, width, text, frame, act, commit, focus);
}

// A prompt (style 4, backdrop 52) at the anchor.
VxUiCtl* prompt(VxUiPage* p, int32_t id, bool focus) {
  return vx_build_text(p, 0x100009, VxStrGet(id), 4, 1, p->ax, p->ay, focus, 52);
}

// A name buffer of at most one character gets the default text first.
void default_name(char* buffer, size_t size, int32_t id) {
  // A single character counts as unset, so A is replaced and AB stays. strnlen keeps the scan
  // inside a buffer that has no terminator.
  if (strnlen(buffer, size) <= 1) vx_text_copy(buffer, size, VxStrGet(id));
}
}  // namespace

int32_t VxUiMultiEnter_1004F290(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 190.0f, 130.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 92);
  prompt(p, 60, false);
  char* name = g_VxCtrlCfg.player_name;
  // Has to run before the field is built, which is given this buffer as its text.
  default_name(name, sizeof g_VxCtrlCfg.player_name, 192);
  field(p, 156.0f, 172.0f, 190.0f, 174.0f, {186, 172, 316, 188}, 114, name, VxUiFn1003EEF0, VxToggleOnce_BFF0,
        VxUiFn1003EF60, true);
  // The row pointer goes into a global because the local one would be lost when this function
  // returns.
  g_vxNetContinueRow = vx_build_row(p, 30, ay - R(5), CtlD220_fn, VxSub10047360);
  vx_build_row(p, 12, ay - R(6), VxOpt3FC0, VxSub10047360);
  vx_build_picture(p, 7, 80.0f, 46.0f);
  return 1;
}

int32_t VxOptFn100558A0(VxPhase* s) {
  // The same value VxUiRaceLobbyEnter and Fn3DD20 store for a network race.
  g_vxRaceRules[3] = 6;
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 84);
  vx_build_row(p, 85, 130.0f, VxHook_10044010, VxUiHook85_10044030);
  vx_build_row(p, 86, ay - R(1), VxUiHook85_10044050, VxUiHook85_10044070);
  vx_build_row(p, 87, ay - R(2), VxUiHook85_10044090, VxUiHook85_100440B0);
  vx_build_row(p, 12, ay - R(6), VxOpt63C0, VxSub10047360);
  vx_build_picture(p, 103, 95.0f, 317.0f);
  vx_build_text(p, 0x100009, VxStrGet(89), 4, 1, 130.0f, 336.0f, false, 52);
  vx_build_label(p, 0x100009, 90, 1, 1, 130.0f, 374.0f);
  // Both fields share their action and the commit that only ends the entry. Each has its own
  // buffer and its own frame callback, so the two must not be swapped between them.
  field(p, 155.0f, 393.0f, 155.0f, 393.0f, {155, 393, 347, 409}, 176, g_VxCtrlCfg.conn_a, Vx85TextReadBack,
        VxUiHook85_10042AC0, commit_only, true);
  vx_build_label(p, 0x100009, 91, 1, 1, 130.0f, 412.0f);
  field(p, 155.0f, 431.0f, 155.0f, 431.0f, {155, 431, 347, 447}, 176, g_VxCtrlCfg.conn_b, VxUiHook85_1003F0B0,
        VxUiHook85_10042AC0, commit_only, true);
  vx_build_picture(p, 7, 80.0f, 46.0f);
  vx_build_caption(p, 69, 339.0f, 61.0f, VxMenuCap0930, 7, 160.0f, VxUiText3FC40);
  return 1;
}

int32_t VxUiSessionsEnter(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 95);
  g_vxPAA29D4 = vx_build_list(p, 195.0f, 130.0f, VxUiPoll1003EB90, 0x40001, 11, 3, 0, true);
  // Only kind 2, connection index 1, offers this row. Its place stays empty otherwise, as the rows
  // below have fixed offsets.
  if (kind() == 2) vx_build_row(p, 94, ay - R(3), Ctl3D2F0_fn, VxSub10047360);
  const bool listed = kind() == 2 || kind() == 3;
  // The join row is built for every kind, so the holder pointer below has a row to reach; kinds
  // other than 2 and 3 only get it switched off.
  VxUiCtl* join = vx_build_row_on(p, 96, ay - R(4), VxOptOpen2950A, VxSub10047360, listed);
  join->sprite = 2;
  s_joinRow = join;
  // This stores the address of s_joinRow and not the row itself, so the variable needs static
  // storage. Building the screen again updates the row behind the same address.
  g_vxPAA29D8 = &s_joinRow;
  vx_build_row(p, 97, ay - R(5), CtlD620_fn, VxSub10047360);
  vx_build_row(p, 12, ay - R(6), VxPhaseLeave_10044AE0, VxSub10047360);
  vx_build_picture(p, 7, 80.0f, 46.0f);
  return 1;
}

int32_t VxOptFn10056A10(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 190.0f, 130.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 93);
  prompt(p, 94, false);
  field(p, 156.0f, 172.0f, 190.0f, 174.0f, {155, 172, 347, 188}, 176, g_szVxNetAddr, VxCarNameCommit,
        VxUiHook85_10042AC0, VxUiFn1003F020, true);
  // Starts switched off, unlike the continue rows of the name and host screens. The pointer is
  // kept so the row can still be reached after the build.
  g_vxAddrContinueRow = vx_build_row_on(p, 30, ay - R(5), VxOpt3F50, VxSub10047360, false);
  vx_build_row(p, 12, ay - R(6), VxOpt4B40, VxSub10047360);
  vx_build_picture(p, 7, 80.0f, 46.0f);
  return 1;
}

int32_t VxOptFn100575F0(VxPhase* s) {
  VxSub100586A0();
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 98);
  prompt(p, 99, true);
  // Fills the buffer before the field takes it. The race lobby shows the same buffer as its
  // session text, so the default appears there too if it is left unchanged.
  default_name(g_szVxSessionName, sizeof g_szVxSessionName, 193);
  field(p, 156.0f, 172.0f, 195.0f, 174.0f, {197, 172, 309, 188}, 96, g_szVxSessionName, VxUiFn1003F210,
        VxToggleOnce_C050, VxUiFn1003F280, true);
  g_vxHostContinueRow = vx_build_row(p, 30, ay - R(5), Ctl3D930_fn, VxSub10047360);
  vx_build_row(p, 12, ay - R(6), VxOpt44C0, VxSub10047360);
  vx_build_picture(p, 7, 80.0f, 46.0f);
  return 1;
}

int32_t VxOptFn10057C10(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  const float ay = p->ay;
  const bool host = g_vxRaceNet == 2;
  vx_build_background(p);
  vx_build_title(p, 100);
  // The four setting rows are for the host. Without them the remaining rows keep their places,
  // because each offset is counted from ay and not from the row before.
  if (host) {
    vx_build_row(p, 27, 130.0f, VxOptCycleTrackCode, VxPhaseTick_100474B0);
    vx_build_row(p, 28, ay - R(1), VxOptCycleAA2A00, VxSub10047360);
    vx_build_row(p, 29, ay - R(2), VxOptCycleBD3E0, VxSub10047360);
    vx_build_row(p, 101, ay - R(3), VxOptCycleAA2A18, VxSub10047360);
  }
  // Host and client share place, action and post callback; only the text differs.
  vx_build_row(p, host ? 102 : 30, ay - R(5), Ctl3DC20_fn, VxSub10047360)->post = VxOpt37D0;
  // Built without an action, and its text depends on whether the lobby was launched. g_29B8 keeps
  // the row reachable after the build.
  g_29B8 = vx_build_row(p, g_vxLobbyLaunched ? 103 : 12, ay - R(6), nullptr, VxSub10047360);
  vx_build_caption(p, 22, 73.0f, 212.0f, VxMenuCap07E0, 8, 275.0f, VxItemSetModeLabel_100393C0);
  vx_build_caption(p, 17, 325.0f, 72.0f, VxMenuCap0730, 7, 152.0f, VxItemSetPickLabel_10038F40);
  vx_build_value(p, 3, 2, 106.0f, 68.0f, VxMenuText08D0, 5, g_strA);
  vx_build_label(p, 0x100001, 29, 1, 2, 106.0f, 115.0f);
  // vx_build_ctl takes no callbacks, so the frame callback is attached to the control it returns.
  vx_build_ctl(p, 0x1, 1, 86, 437.0f, 141.0f, false)->frame = VxUiHook87_1003F5E0;
  vx_build_ctl(p, 0x1, 1, -1, 476.0f, 224.0f, false)->frame = VxUiHook87_1003F680;
  return 1;
}

int32_t VxUiRaceLobbyEnter(VxPhase* s) {
  g_vxRaceRules[3] = 6;
  VxOptSave();
  VxSub1003E510();
  VxUiPage* p = vx_build_page(s, 195.0f, 111.0f);
  const float ay = p->ay;
  // The host test here is g_host, while the network lobby goes by g_vxRaceNet.
  const bool host = g_host != 0;
  vx_build_background(p);
  vx_build_picture(p, 95, 0.0f, 320.0f);
  vx_build_car_rows(p);
  // The host's extra row takes offset 6 and moves the rest down by one: its next rows sit at 7 and
  // at 7 plus 1, the client's at 6 and 7. A change to one offset needs the matching change in the
  // other two.
  if (host) vx_build_row(p, 104, ay - R(6), VxOpt37B0, VxSub10047360);
  vx_build_row(p, host ? 25 : 105, ay - (host ? R(7) : R(6)), VxOpt3A00, VxSub10047360)->post = VxOpt3810;
  vx_build_row(p, 12, ay - (host ? R(7) + R(1) : R(7)), VxSub10046400, VxSub10047360);
  g_pGame = vx_build_list_at(p, 32.0f, 330.0f, VxUiPoll1003EBC0, 0x1840001, &g_selArg, 5, 0, false, 0x3001);
  VxUiCtl* chat = vx_build_field(p, 32.0f, 330.0f, {32, 330, 415, 346}, 367, "", VxUiFn1003F110, commit_only,
                                 VxUiFn1003F170, false, 0);
  chat->box[0].reserved = 1;
  g_5C30 = 0;
  g_5BB4 = 1;
  // Host and client lists differ only in their flags, 0x2040001 against 0x3040001.
  g_vxPAA29E4 =
      vx_build_list_at(p, 484.0f, 2.0f, VxUiPoll1003EBE0, host ? 0x2040001 : 0x3040001, &g_selArg2, 4, 0, false, 0x1001);
  vx_build_car_pictures(p);
  VxUiCtl* session = vx_build_text(p, 0x100001, g_strA, 4, 0, 320.0f, 10.0f, false, 52);
  // The text is built with g_strA and then initialised again with the session name, so this call
  // has to follow the build.
  session->vtbl->ItemInit(session, g_szVxSessionName, 1, 4, &g_aVxTextRect[0]);
  return 1;
}

// Walks through the menu actions in screen order instead of opening the lobby at once. CtlD220_fn
// is the name screen's continue action; a host goes on through the session list's row 97 and the
// host screen's continue row, a client through the join row. Each is called with a null control,
// so these actions must not rely on one. Returns 0 if the lobby cannot be opened.
int32_t Fn3DD20(void) {
  g_guardA = 1;
  VxSub100586A0();
  const bool host = g_host != 0;
  // Needs both the host role and a current session, as g_pVxDPlayCur may be null.
  if (host && g_pVxDPlayCur) vx_dplay_session_joinable(1);
  Ctl3D140_fn(nullptr);
  CtlD220_fn(nullptr);
  Ctl3D3C0_fn(nullptr);
  if (host) {
    CtlD620_fn(nullptr);
    Ctl3D930_fn(nullptr);
  } else {
    VxOptOpen2950A(nullptr);
  }
  if (!vx_open_screen(&g_5CAC, VxUiRaceLobbyEnter)) return 0;
  g_vxRaceRules[3] = 6;
  if (host) {
    // The first pass as host runs VxSub1003C150 and sets g_inited; later passes run VxSub1003CDA0
    // instead. A client runs neither.
    if (!g_inited) {
      VxSub1003C150();
      g_inited = 1;
    } else {
      VxSub1003CDA0();
    }
  }
  if (g_pVxDPlayCur && g_pVxDPlayCur->player) VxExt_1003DB00(g_pVxDPlayCur->player);
  return 1;
}

VX_NS_END
