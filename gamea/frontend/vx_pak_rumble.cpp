// The rumble paks: the prompt to put one back after a pak job, the probe of
// the human players' ports before a race, and the all-ports test.
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_pak.h"
#include "gamea/engine/vx_text.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/frontend/vx_pak.h"
#include "gamea/race/vx_records.h"

// Covers three rumble jobs: a prompt to swap the paks back, a probe that notes which human ports
// rumble, and a strict test of those ports. Both port loops hold D_802A4BE8 at 0 during their
// accesses and put it back to 1 at the end. The probe skips a port that fails, while the test
// stops at the first one.
HLV_BEGIN

s32 VxRumbleInsertPrompt(s32 any_pad) {
  VxTextAlignLeft();
  VxTextHighlightOff();
  VxTextSetColours(255, 255, 255, 255, 245, 0);
  vx_pak_panel(115, 180, 410, 152);
  VxTextSetFont(12);
  if (!HLV_BY_BUILD(0, 1) || !hlv_app) {
    static const char* const kLines[5] = {"IF THE RUMBLE PAK IS TO BE USED,", "REMOVE THE CONTROLLER PAK AND",
                                          "INSERT THE RUMBLE PAK INTO THE", nullptr, "TO CONTINUE."};
    static const s32 kY[5] = {106, 119, 132, 145, 158};
    vx_pak_lines(65, kY, kLines, 5);
    if (hlv_app) VxTextPrint(lu_ptext("CONTROLLER.  PRESS {A}"), 65, 145);
    else VxTextPrint("CONTROLLER.  PRESS THE A BUTTON", 65, 145);
  }
  const s32 asking = D_80271FA8;
  for (s32 port = 0; port < 2; port++) {
    // With any_pad zero, only the port stored in D_80271FA8 can dismiss the prompt.
    if (!(hlv_pad_rec(port)->pressed & 0x8030) || !(any_pad || asking == port)) continue;
    vx_pak_take(port, 0x8030);
    return 1;
  }
  return 0;
}

void VxRumbleProbe() {
  D_802A4BE8 = 0;
  const s32 humans = VxRaceHumans();
  for (s32 i = 0; i < humans; i++) {
    u8* handle = vx_rumble_handle(i);
    // A port that fails to open keeps its old D_8031B1E8 entry.
    if (hlv_rumble_open(&D_80272D48, handle, i) != 0) continue;
    hlv_rumble_off(handle);
    D_8031B1E8[i] = 1;
  }
  D_802A4BE8 = 1;
}

s32 VxRumbleInitAll() {
  D_802A4BE8 = 0;
  s32 r = 0;
  const s32 humans = VxRaceHumans();
  for (s32 i = 0; i < humans && !r; i++) {
    u8 bits = 0;
    hlv_pak_present(&D_80272D48, &bits);
    u8* rumble = vx_rumble_handle(i);
    if (!(bits >> i & 1)) {
      r = 1;
    } else {
      D_802724F0 = hlv_pak_open_new(&D_80272D48, vx_pak_handle(i), i);
      // NOT_PAK is the wanted answer here: a controller pak that opens counts as a failure, just
      // like an empty port.
      if (D_802724F0 != VX_PAK_ERR_NOT_PAK || hlv_rumble_open(&D_80272D48, rumble, i) != 0) r = 1;
      else hlv_rumble_off(rumble);
    }
  }
  D_802A4BE8 = 1;
  return r;
}

HLV_END
