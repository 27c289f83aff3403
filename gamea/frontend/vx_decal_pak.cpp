// The decal pak transfer: the ten decals of a car and their shared palette
// loaded from or saved to one controller-pak note, a state a call, with its
// question, progress, new-pak and rumble-pak panels.
#include "gamea/frontend/vx_paint.h"

#include <cstring>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_pak.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_image.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_text.h"
#include "gamea/frontend/vx_front.h"

HLV_BEGIN

// "HALVANE DECALS" in the pak character code (letters from 26, the space 15).
const u8 VxDecalNoteName[VX_NOTE_NAME] = {33, 26, 37, 47, 26, 39, 30, 15, 29, 30, 28, 26, 37, 44, 0, 0};

namespace {

constexpr bool kUsa = HLV_BY_BUILD(true, false);

// The state kept in D_80369E60 between calls. A load from the paint shop goes through question,
// fade, fade wait, open, find, move, palette, done and end. The car select starts at the fade, and
// a save that finds an existing note asks at ST_OVERWRITE before it moves.
enum : u8 {
  ST_FADE, ST_FADE_WAIT, ST_QUESTION, ST_OPEN, ST_REPAIR, ST_OVERWRITE, ST_FIND, ST_MOVE, ST_PALETTE, ST_NEW_PAK,
  ST_RUMBLE, ST_DONE, ST_END,
};

// Rebuilt from the arguments on each call. Progress lives in the D_ words alone, so the caller has
// to pass the same arguments until the transfer ends.
struct call {
  u32 desc;
  s32 port;
  bool save;
  bool cars;  // from the car select
  u8* finished;
};

void log(const char* line) {
  if (kUsa) hlv_print("%s", line);
}

u8* handle(s32 port) { return vx_pak_handle(port); }

u32 take(s32 port, u32 mask) { return vx_pak_take(port, mask); }

// The previous tool of the paint shop back.
void tool_back(const call& c) {
  if (!c.cars) D_8028DB60 = D_8028DB64;
}

void style(s32 size, bool cars) {
  VxTextSetFont(size);
  VxTextAlignLeft();
  VxTextHighlightOff();
  VxTextSetColours(255, 255, 255, 255, cars ? 245 : 202, 0);
}

void question(bool save) {
  vx_pak_panel(220, 200, 200, 80);
  style(14, false);
  VxTextPrint(save ? "SAVE DECALS?" : "LOAD DECALS?", 119, 116);
  // Label positions are halved while image positions are not. With an OK image 16 wide drawn at
  // 236, its label goes to (16 + 242) / 2 = 129, which is 258 in image units, 6 past the image's
  // right edge.
  const s32 w_ok = s32(D_8028D0B0.width), w_cancel = s32(D_8028D0E0.width);
  VxTextSetFont(10);
  VxTextPrint("%wwOK", (w_ok + 242) / 2, (290 - w_ok) / 2);
  VxTextPrint("%wwCANCEL", (w_cancel + 310) / 2, (290 - w_ok) / 2);
  VxImageDrawAt(&D_8028D0B0, 236, 272 - w_ok);
  VxImageDrawAt(&D_8028D0E0, 304, 272 - w_ok);
}

void overwrite_question() {
  vx_pak_panel(214, 187, 212, 106);
  style(13, false);
  VxTextPrint("OK TO OVERWRITE", 114, 108);
  VxTextPrint("SAVED DECALS?", 114, 122);
  const s32 w_ok = s32(D_8028D0B0.width), h_cancel = s32(D_8028D0E0.height);
  VxTextSetFont(10);
  VxTextPrint("%wwOK", (w_ok + 238) / 2, (303 - w_ok) / 2);
  VxTextPrint("%wwCANCEL", (h_cancel + 314) / 2, (303 - w_ok) / 2);
  VxImageDrawAt(&D_8028D0B0, 232, 285 - w_ok);
  VxImageDrawAt(&D_8028D0E0, 308, 285 - w_ok);
}

void progress(const call& c) {
  const s32 y = c.cars ? 219 : 197;
  vx_pak_panel(212, y, 216, 86);
  style(13, c.cars);
  VxTextPrint(c.save ? "SAVING DECALS..." : "LOADING DECALS...", c.save ? 115 : 114, c.cars ? 124 : 113);
  VxBevelPanel(230, c.cars ? 271 : 249, 180, 20, 1, 1, 1, 0, 0);
  // The bar is 178 pixels wide at VX_DECAL_FULL bytes, so half of them give 89. The product is
  // taken in 64 bits to avoid overflow, the result is clamped to the bar, and an empty bar is not
  // drawn.
  s32 done = s32(s64(D_8028DCC4) * 178 / VX_DECAL_FULL);
  done = done < 0 ? 0 : done > 178 ? 178 : done;
  if (done) VxFillRect(231, c.cars ? 272 : 250, done, 18, 0, 0, 192);
}

void new_pak_panel(const call& c) {
  vx_pak_panel(153, c.cars ? 211 : 171, 334, 137);
  style(14, c.cars);
  static const char* const kLines[4] = {"A NEW CONTROLLER PAK", "WAS INSERTED.", "THIS CONTROLLER PAK",
                                        "WILL BE USED."};
  const s32 cars[4] = {121, 134, 153, 166}, paint[4] = {101, 114, 133, 146};
  vx_pak_lines(95, c.cars ? cars : paint, kLines, 4);
}

void rumble_panel(const call& c) {
  const s32 y = c.cars ? 200 : 160;
  vx_pak_panel(122, y, 396, 160);
  style(14, c.cars);
  const s32 y0 = (y + 32) / 2;
  VxTextPrint("PLEASE REMOVE THE RUMBLE PAK", 69, y0);
  VxTextPrint("AND INSERT THE CONTROLLER PAK", 69, y0 + 13);
  if (hlv_app) {
    VxTextPrint(lu_ptext("INTO CONTROLLER.  PRESS {A}"), 69, y0 + 26);
    VxTextPrint("WHEN READY.", 69, y0 + 39);
  } else {
    VxTextPrint("INTO CONTROLLER.  PRESS THE A", 69, y0 + 26);
    VxTextPrint("BUTTON WHEN READY.", 69, y0 + 39);
  }
  const s32 w_ok = s32(D_8028D0B0.width), w_cancel = s32(D_8028D0E0.width), b = y - w_ok;
  VxTextSetFont(10);
  VxTextPrint("%wwOK", (w_ok + 222) / 2, (b + 170) / 2);
  VxTextPrint("%wwCANCEL", (w_cancel + 330) / 2, (b + 170) / 2);
  VxImageDrawAt(&D_8028D0B0, 216, b + 152);
  VxImageDrawAt(&D_8028D0E0, 324, b + 152);
}

void rumble_back_panel() {
  vx_pak_panel(115, 204, 410, 152);
  style(12, true);
  VxTextPrint("IF THE RUMBLE PAK IS TO BE USED,", 65, 118);
  VxTextPrint("REMOVE THE CONTROLLER PAK AND", 65, 131);
  VxTextPrint("INSERT THE RUMBLE PAK INTO THE", 65, 144);
  if (hlv_app) VxTextPrint(lu_ptext("CONTROLLER.  PRESS {A}"), 65, 157);
  else VxTextPrint("CONTROLLER.  PRESS THE A BUTTON", 65, 157);
  VxTextPrint("TO CONTINUE.", 65, 170);
}

// The open step.
u8 open(const call& c) {
  u8 bits = 0;
  hlv_pak_present(&D_80272D48, &bits);
  // Each port has one bit in the presence mask. An empty port ends the transfer with its own code
  // before the pak is touched.
  if (!(bits >> c.port & 1)) {
    D_80369E54 = VX_PAK_ERR_NONE;
    return ST_END;
  }
  u8* h = handle(c.port);
  const s32 r = hlv_pak_open_new(&D_80272D48, h, c.port);
  // Something other than a pak answered. If it opens as a rumble pak, the motor is turned off and
  // D_80369E50 remembers it, so that ST_DONE can ask the car select's player to swap it back.
  // Otherwise a repair is tried.
  if (r == VX_PAK_ERR_NOT_PAK) {
    u8* rumble = vx_rumble_handle(c.port);
    if (hlv_rumble_open(&D_80272D48, rumble, c.port) == 0) {
      hlv_rumble_off(rumble);
      D_80369E54 = VX_PAK_ERR_RUMBLE;
      D_80369E50 = 1;
      return ST_RUMBLE;
    }
    D_8031B1E8[c.port] = 0;
    D_80369E54 = 0;
    return ST_REPAIR;
  }
  D_8031B1E8[c.port] = 0;
  if (r) {
    D_80369E54 = r;
    return ST_END;
  }
  u8* seen = &D_80316420 + c.port;
  u8* id = D_803163E0 + VX_PAK_ID * c.port;
  // Compared before the stored id is overwritten below. The first pak met on a port is not
  // reported as new, and a changed one is reported once, because its id is already stored when the
  // port is opened again.
  const bool known = *seen != 0, same = known && !std::memcmp(id, h + 12, VX_PAK_ID);
  *seen = 1;
  std::memcpy(id, h + 12, VX_PAK_ID);
  return known && !same ? ST_NEW_PAK : ST_FIND;
}

u8 find(const call& c) {
  // Slot, wait counter and byte offset start over here. Since ST_MOVE is first reached through
  // this step, a transfer broken off by a pak change begins again with the first decal.
  D_80369E61 = 0;
  D_80369E62 = 0;
  D_8028DCC4 = 0;
  s32 at = 0;
  const s32 r = hlv_pak_find(handle(c.port), VX_NOTE_COMPANY, VX_NOTE_GAME, VxDecalNoteName, VxNoteExt, &at);
  if (r == 0) {
    D_80369E58 = u32(at);
    if (!c.save && !c.cars) D_8028DBDC = 0;  // the load passes through the undo copy
    return c.save ? ST_OVERWRITE : ST_MOVE;
  }
  if (r == VX_PAK_ERR_NEW) {
    D_80369E54 = 0;
    return ST_OPEN;
  }
  if (r == VX_PAK_ERR_REPAIR) {
    // A check that returns 0 lets the search run again on the next call; another result becomes
    // the transfer's error.
    const s32 k = hlv_pak_check(handle(c.port));
    D_80369E54 = k;
    return k ? ST_END : ST_FIND;
  }
  if (r != VX_PAK_ERR_NO_NOTE) {
    D_80369E54 = r;
    return ST_END;
  }
  // A missing note is an error for a load only. A save goes on to make sure the note fits before
  // anything is created.
  if (!c.save) {
    D_80369E54 = VX_PAK_ERR_NO_NOTE;
    return ST_END;
  }
  s32 free_bytes = 0;
  if (hlv_pak_free(handle(c.port), &free_bytes)) {
    D_80369E54 = VX_PAK_ERR_CONTROLLER;
    return ST_END;
  }
  if (free_bytes < VX_DECAL_NOTE) {
    D_80369E54 = VX_PAK_ERR_NO_PAGES;
    return ST_END;
  }
  // The note is not created here but in the move step, once the progress panel has been drawn.
  D_8028DCC0 = 1;
  return ST_MOVE;
}

// A check of the pak after code 3: 1, 3 or 4 end the transfer with that
// code; anything else tries the same step again on the next call.
bool check_ends(const call& c) {
  const s32 k = hlv_pak_check(handle(c.port));
  if (k == 1 || k == 3 || k == 4) {
    D_80369E54 = k;
    return true;
  }
  D_80369E54 = 0;
  return false;
}

u8 move(const call& c) {
  progress(c);
  // The first two calls only draw the panel: the counter goes from 0 to 1 to 2, and the pak work
  // starts on the third, when the panel has already been drawn.
  if (D_80369E62 < 2) {
    D_80369E62 = u8(D_80369E62 + 1);
    return ST_MOVE;
  }
  if (D_8028DCC0) {
    s32 at = 0;
    const s32 r = hlv_pak_create(handle(c.port), VX_NOTE_COMPANY, VX_NOTE_GAME, VxDecalNoteName, VxNoteExt,
                                 VX_DECAL_NOTE, &at);
    if (r == VX_PAK_ERR_NEW) {
      D_80369E54 = 0;
      return ST_OPEN;
    }
    if (r == VX_PAK_ERR_NO_NOTE || r == 9) {
      D_80369E54 = 3;
      return ST_END;
    }
    // After a good check the transfer goes back to the open step, so the search decides afresh
    // what the pak holds.
    if (r == VX_PAK_ERR_REPAIR) {
      const s32 k = hlv_pak_check(handle(c.port));
      D_80369E54 = k;
      return k ? ST_END : ST_OPEN;
    }
    if (r) {
      D_80369E54 = r;
      return ST_END;
    }
    // Cleared so that the following calls, one a decal, do not create the note again. D_80369E58
    // is the note number they all use.
    D_8028DCC0 = 0;
    D_80369E58 = u32(at);
  }
  const s32 slot = D_80369E61;
  if (slot >= VX_DECALS) {
    VxFillRect(231, c.cars ? 272 : 250, 178, 18, 0, 0, 192);
    return ST_PALETTE;
  }
  vx_decal d{};
  u8* buf = static_cast<u8*>(D_8028DB80[0]);
  // A load needs the work buffer as well as the decal; a save writes from the texels directly and
  // does without it.
  if (!vx_decal_get(c.desc, slot, &d) || (!c.save && !buf)) {
    D_80369E54 = VX_DECAL_ERR_IO;
    return ST_END;
  }
  const u32 rows = vx_decal_rows(slot, d.h);
  const s32 size = s32(vx_decal_note_size(slot, d.w, d.h));
  D_80369E5C = size;
  if (c.save) hlv_print("Saving decal %d...\n", slot);
  else if (kUsa) hlv_print("Loading decal %d...\n", slot);
  const s32 r = hlv_pak_io(handle(c.port), s32(D_80369E58), c.save ? 1 : 0, D_8028DCC4, size, c.save ? d.texels : buf);
  if (r == VX_PAK_ERR_NO_NOTE) {
    D_80369E54 = VX_DECAL_ERR_IO;
    return ST_END;
  }
  // Neither the slot nor the offset has moved, so a retry repeats the same decal at the same place
  // in the note.
  if (r == VX_PAK_ERR_REPAIR) {
    if (check_ends(c)) {
      D_80369E61 = 0;
      D_80369E62 = 0;
      D_8028DCC4 = 0;
      return ST_END;
    }
    return ST_MOVE;
  }
  if (r == VX_PAK_ERR_NEW) {
    D_80369E54 = 0;
    // Tells ST_NEW_PAK that the pak changed in mid-transfer, so it must go back to ST_OPEN.
    // Without the flag it would continue to ST_FIND with a handle opened for the earlier pak.
    D_80369E51 = 1;
    *c.finished = 0;
    return ST_NEW_PAK;
  }
  if (r) {
    D_80369E54 = r;
    return ST_END;
  }
  // Loaded data reaches the texels only after a successful read, by way of the work buffer and the
  // decal's mask, so a failed read leaves this decal as it was.
  if (!c.save) vx_decal_merge(d.texels, buf, d.mask, d.w, rows);
  // Offset and slot advance together and only on success. The decals therefore lie back to back in
  // the note, each starting where the sizes before it add up to.
  D_8028DCC4 += size;
  D_80369E61 = u8(slot + 1);
  return ST_MOVE;
}

u8 palette(const call& c) {
  vx_decal d{};
  if (!vx_decal_get(c.desc, 2, &d)) {
    D_80369E54 = VX_DECAL_ERR_IO;
    return ST_END;
  }
  log(c.save ? "Saving color palette...\n" : "Loading color palette...\n");
  // D_8028DCC4 now stands just past the last decal, which is where the palette is stored. The
  // palette is shared, so the descriptor of slot 2 serves for all of them.
  const s32 r = hlv_pak_io(handle(c.port), s32(D_80369E58), c.save ? 1 : 0, D_8028DCC4, VX_DECAL_PALETTE, d.palette);
  if (r == 0) {
    if (!c.save) {
      // The first four bytes, two 16-bit colours, are also copied to the car's body palettes; one
      // that is absent is skipped.
      for (s32 k = 0; k < 2; ++k)
        if (u8* body = vx_decal_body_palette(c.desc, k)) std::memcpy(body, d.palette, 4);
      if (!c.cars) {
        VxPaintPaletteLoad();
        VxPaintDecalCommit();
      }
    }
    log(c.save ? "Color palette saved successfully!\n\n" : "Color palette loaded successfully!\n\n");
    D_8028DBB4 = 0;
    return ST_DONE;
  }
  if (r == VX_PAK_ERR_REPAIR) return check_ends(c) ? ST_END : ST_PALETTE;
  if (r == VX_PAK_ERR_NEW) {
    D_80369E54 = 0;
    D_80369E51 = 1;
    return ST_NEW_PAK;
  }
  D_80369E54 = r;
  return ST_END;
}

// Does the work of one state and returns the state for the next call. A state that is still
// waiting returns itself.
u8 step(const call& c) {
  switch (D_80369E60) {
    case ST_FADE:
      VxSfxFadeTo(0, 0.2f);
      VxMusicFadeTo(0, 0.2f);
      return ST_FADE_WAIT;
    case ST_FADE_WAIT:
      // The counter moves only once the fade is done, so the pak is opened on the fourth such
      // call. It is set back to 0 because the move step counts with the same word.
      if (VxSfxFadeDone() && (D_80369E62 = u8(D_80369E62 + 1)) >= 4) {
        D_80369E62 = 0;
        return ST_OPEN;
      }
      return ST_FADE_WAIT;
    case ST_QUESTION:
      question(c.save);
      // In the three questions 0x10 is the OK answer and 0x20 the cancel.
      if (take(c.port, 0x10)) return ST_FADE;
      if (take(c.port, 0x20)) {
        // Cancelled: the transfer ends here, so the next one asks again.
        D_8028DCBC = 0;
        D_802A4BE8 = 1;
        *c.finished = 1;
        tool_back(c);
        return ST_QUESTION;
      }
      return ST_QUESTION;
    case ST_OPEN: return open(c);
    case ST_REPAIR: {
      const s32 r = hlv_pak_repair(handle(c.port));
      if (r == 0) return ST_OPEN;
      D_80369E54 = r;
      // A failed repair borrows ST_RUMBLE to wait for a button. As its code is not
      // VX_PAK_ERR_RUMBLE, no panel is drawn, and the press ends the transfer with that code.
      return ST_RUMBLE;
    }
    case ST_OVERWRITE:
      overwrite_question();
      if (take(c.port, 0x10)) return ST_MOVE;
      if (take(c.port, 0x20)) {
        // Declining leaves code 0, so the transfer ends as a completed one does: 0 is returned and
        // finished is 1.
        D_80369E54 = 0;
        return ST_END;
      }
      return ST_OVERWRITE;
    case ST_FIND: return find(c);
    case ST_MOVE: return move(c);
    case ST_PALETTE: return palette(c);
    case ST_NEW_PAK:
      new_pak_panel(c);
      if (!take(c.port, 0x8030)) return ST_NEW_PAK;
      // Reached from the open step, the pak is already open and the search can start. Reached from
      // a broken transfer, it has to be opened first.
      if (D_80369E51) {
        D_80369E51 = 0;
        return ST_OPEN;
      }
      return ST_FIND;
    case ST_RUMBLE:
      if (D_80369E54 != VX_PAK_ERR_RUMBLE) return take(c.port, 0x8030) ? ST_END : ST_RUMBLE;
      rumble_panel(c);
      if (take(c.port, 0x10)) {
        D_80369E54 = 0;
        return ST_OPEN;
      }
      if (take(c.port, 0x20)) {
        // Only the car select is told of the cancel by a code; for the paint shop it ends like a
        // finished transfer.
        D_80369E54 = c.cars ? VX_DECAL_ERR_CANCEL : 0;
        return ST_END;
      }
      return ST_RUMBLE;
    case ST_DONE:
      D_80369E61 = 0;
      D_80369E62 = 0;
      D_8028DCC4 = 0;
      if (!c.cars || !D_80369E50) return ST_END;
      rumble_back_panel();
      if (!take(c.port, 0x8010)) return ST_DONE;
      D_80369E50 = 0;
      D_80369E54 = 0;
      // The open step cleared the port's flag in D_8031B1E8. It is set again only if a rumble pak
      // really answers.
      if (hlv_rumble_open(&D_80272D48, vx_rumble_handle(c.port), c.port) == 0) D_8031B1E8[c.port] = 1;
      return ST_END;
    default: return ST_END;
  }
}

}  // namespace

// Call repeatedly with item 9 to load or 10 to save; placement 1 means the car select. A return of
// 0 with finished 0 means it is still running, 0 with finished 1 that it is over, and any other
// value is the error code.
s32 VxDecalPakTransfer(u32 desc, s32 port, s32 item, s32 placement, u8* finished) {
  const call c{desc, port & 3, item == 10, placement == 1, finished};
  *finished = 0;
  D_802A4BE8 = 0;
  // D_8028DCBC is 0 between transfers, so the first call resets all the working state.
  if (!D_8028DCBC) {
    D_8028DCBC = 1;
    D_80369E62 = 0;
    D_80369E61 = 0;
    D_8028DCC4 = 0;
    D_80369E5C = 0;
    D_80369E58 = 0;
    D_80369E54 = 0;
    D_80369E50 = 0;
    D_80369E51 = 0;
    D_8028DCC0 = 0;
    D_80369E60 = c.cars ? ST_FADE : ST_QUESTION;
    log("\nInitializing controller pak...\n");
    // The descriptor is game data: a car whose decals do not fit the note
    // or the image moves nothing.
    if ((item != 9 && item != 10) || !vx_decal_check(desc)) {
      D_80369E54 = VX_DECAL_ERR_IO;
      // With the state already at the end, this same call drops through to the closing part and
      // returns the error.
      D_80369E60 = ST_END;
    }
  }
  // A step that returns ST_END still reports 0 here. The result, and the sound fading back in,
  // come with the next call.
  if (D_80369E60 != ST_END) {
    D_80369E60 = step(c);
    return 0;  // running, or the question cancelled
  }
  // The end.
  D_8028DCBC = 0;
  VxSfxFadeTo(1, 0.2f);
  VxMusicFadeTo(1, 0.2f);
  D_802A4BE8 = 1;
  const s32 err = D_80369E54;
  if (err) {
    if (kUsa) hlv_print("err_code = %d\n\n", err);
    if (!c.cars) take(c.port, 0x8030);
    *finished = 0;
    return err;
  }
  *finished = 1;
  tool_back(c);
  return 0;
}

HLV_END
