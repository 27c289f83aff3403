// The lobby: the receive pump, the application and system message handlers,
// the lobby table, the chat lines for the lobby's list and the lobby
// messages' senders. Messages come from other players: each is checked for
// its size and its sender before it changes anything.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gameb/frontend/frontend.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/openers.h"
#include "gameb/frontend/phase.h"
#include "gameb/frontend/textlist.h"
#include "gameb/net/dplay.h"
#include "gameb/net/packet.h"
#include "gameb/net/session.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/shell.h"
#include "gameb/race/race.h"

// Receives what other players and DirectPlay send, keeps the table of who is ready, and turns chat
// and events into lines for the lobby's list. The receive thread calls VxDPlayPump, which splits
// messages into application and system ones. Until g_vxLobbyHostStarted is set, application
// messages are handled here as lobby codes; from then on they go to the race parsers. Text reaches
// the screen as a heap line posted to the owner window, where VxWmAppHook35A30 adds it to the list
// and frees it. The lobby table is shared with the menus, so its functions take a lock.
VX_NS_BEGIN

namespace {

VxOsLock s_table_lock;
bool s_table_made;

// Holds the table's lock for the length of a scope, so each early return inside it also unlocks.
// The lock itself is made on first use. Copying is ruled out because a copy would unlock twice.
struct TableLock {
  TableLock() {
    if (!s_table_made) {
      vx_os_lock_init(&s_table_lock);
      s_table_made = true;
    }
    vx_os_lock(&s_table_lock);
  }
  ~TableLock() { vx_os_unlock(&s_table_lock); }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
};

void* object(uint64_t iface) { return reinterpret_cast<void*>(uintptr_t(iface)); }

// Reads byte by byte, so the message needs no alignment. The bytes 02 00 00 60 give 0x60000002,
// VX_LOBBY_READY. The caller must have checked that at + 4 bytes are there.
uint32_t u32_at(const uint8_t* m, uint32_t at) {
  return uint32_t(m[at]) | uint32_t(m[at + 1]) << 8 | uint32_t(m[at + 2]) << 16 | uint32_t(m[at + 3]) << 24;
}

// The player's short name ("unknown" when there is none), into out.
void player_name(uint32_t id, char* out, size_t cap) {
  // Written first, so that every early return below leaves a valid string in out.
  snprintf(out, cap, "unknown");
  VxDPlayCtx* ctx = g_pVxDPlayCur;
  if (!ctx || !ctx->iface) return;
  uint32_t size = 0;
  if (vx_net_player_name(object(ctx->iface), id, nullptr, &size) != DPERR_BUFFERTOOSMALL || size < sizeof(VxDpName) ||
      size > 4096)
    return;
  char* buf = static_cast<char*>(malloc(size));
  if (!buf) return;
  if (vx_net_player_name(object(ctx->iface), id, buf, &size) == DP_OK) {
    VxDpName n;
    memcpy(&n, buf, sizeof n);
    // The name is copied into out before the block it was fetched with is freed.
    if (n.short_name && *n.short_name) snprintf(out, cap, "%s", n.short_name);
  }
  free(buf);
}

// Joins three texts into a heap line that the caller frees or passes to vx_lobby_post. Null when
// memory runs out, which vx_lobby_post accepts.
char* line_of(const char* a, const char* b, const char* c) {
  const size_t n = strlen(a) + strlen(b) + strlen(c) + 1;
  char* line = static_cast<char*>(malloc(n));
  if (line) snprintf(line, n, "%s%s%s", a, b, c);
  return line;
}

void send_code(uint32_t code, const uint32_t* args, int32_t count) {
  VxDPlayCtx* ctx = g_pVxDPlayCur;
  if (!ctx || !ctx->iface) return;
  // Room for the code and two arguments, so count must not exceed 2. One argument makes an 8-byte
  // message, the least that the handlers with an argument accept.
  uint8_t m[12];
  memcpy(m, &code, 4);
  for (int32_t i = 0; i < count; ++i) memcpy(m + 4 + 4 * i, &args[i], 4);
  VxDPlayRawSend(ctx->iface, ctx->player, 0, 1, m, uint32_t(4 + 4 * count));
}

bool before_start(void) { return !g_vxLobbyHostStarted; }

}  // namespace

// ---- the lobby table ------------------------------------------------------------------

void VxSub100586A0(void) {
  {
    TableLock t;
    for (VxLobbySlot& s : g_aVxAA2538) s = {0xFFFFFFFFu, 0, 0};
  }
  // With the flag cleared, arriving messages are read as lobby codes again and the lobby senders
  // work again.
  g_vxLobbyHostStarted = 0;
}

// Looks for the id in the whole table before taking a free entry; otherwise a free entry ahead of
// the player's own would give that player two. A known player keeps the ready state, a new one
// starts as not ready, except id 1, the host, who starts as ready. With the table full the player
// is left out.
void VxSlotMark(uint32_t id) {
  TableLock t;
  for (VxLobbySlot& s : g_aVxAA2538)
    if (s.id == id) {
      s.present = 1;
      return;
    }
  for (VxLobbySlot& s : g_aVxAA2538)
    if (s.id == 0xFFFFFFFFu) {
      s = {id, id == 1 ? 1u : 0u, 1};
      return;
    }
}

// The sweep after VxNetPlayersRefresh: frees the entries that VxSlotMark did not reach in this
// round.
void VxSlotsResetIfBZero(void) {
  TableLock t;
  for (VxLobbySlot& s : g_aVxAA2538)
    if (!s.present) s.id = 0xFFFFFFFFu, s.ready = 0;
}

int32_t VxSlotsFindById(uint32_t id) {
  TableLock t;
  for (int32_t i = 0; i < VX_LOBBY_SLOTS; ++i)
    if (g_aVxAA2538[i].id == id) return i;
  // The lock is released on return, so an index tells where the player was at that moment; the
  // receive thread may free the entry afterwards.
  return -1;
}

// Turns the local player's ready state round and returns the new one. 0 also comes back when the
// player is not in the table.
int32_t VxSub10058700(void) {
  VxDPlayCtx* ctx = g_pVxDPlayCur;
  if (!ctx) return 0;
  TableLock t;
  for (VxLobbySlot& s : g_aVxAA2538)
    if (s.id == ctx->player) {
      s.ready = !s.ready;
      return int32_t(s.ready);
    }
  return 0;
}

// ---- senders ---------------------------------------------------------------------------

uint32_t VxDPlayRawSend(uint64_t iface, uint32_t from, uint32_t to, uint32_t flags, const void* data, uint32_t size) {
  // One send at a time: the menus and the receive thread's handlers may both get here.
  vx_os_lock(&g_VxDPlayCrit);
  const uint32_t r = vx_net_send(object(iface), from, to, flags, data, size);
  vx_os_unlock(&g_VxDPlayCrit);
  return r;
}

char* VxDPlayChatFormat(uint64_t, uint32_t player, const char* text, int32_t mode) {
  char name[VX_NET_NAME];
  player_name(player, name, sizeof name);
  // The 8 spare bytes cover the longest addition, a colon, a space, the line end and the
  // terminator, 5 in all.
  const size_t n = strlen(name) + strlen(text ? text : "") + 8;
  char* line = static_cast<char*>(malloc(n));
  if (line) snprintf(line, n, mode ? "%s%s\r\n" : "%s: %s\r\n", name, text ? text : "");
  return line;
}

void VxDPlayChatSend(VxOsWindow* owner, VxDPlayCtx* ctx, int32_t mode) {
  if (!before_start() || !ctx || !ctx->iface) return;
  const char* text = g_szVxName4DB0;
  char* line = VxDPlayChatFormat(ctx->iface, ctx->player, text, mode);
  // A posted line belongs to the window, which frees it. Without a window, or when the post fails,
  // it is freed here.
  if (line && !(owner && vx_os_post(owner, VX_WM_LOBBY_LINE, 0, uint64_t(uintptr_t(line))))) free(line);
  // Cuts the text so that with its terminator it fits VX_CHAT_MAX. The array is zero-filled, so
  // the terminator and the three bytes after it are already there: "hi" is sent as 4 + 2 + 1 + 3 =
  // 10 bytes.
  const size_t n = strnlen(text, VX_CHAT_MAX - 1);
  uint8_t m[4 + VX_CHAT_MAX + 3] = {};
  const uint32_t code = mode ? VX_LOBBY_ANNOUNCE : VX_LOBBY_CHAT;
  memcpy(m, &code, 4);
  memcpy(m + 4, text, n);
  VxDPlayRawSend(ctx->iface, ctx->player, 0, 1, m, uint32_t(4 + n + 1 + 3));
}

void VxSub1003D950(int32_t ready) {
  if (!before_start()) return;
  const uint32_t a = ready ? 1u : 0u;
  send_code(VX_LOBBY_READY, &a, 1);
}
void VxSub1003D9F0(void) {
  if (!before_start()) return;
  const uint32_t a = 0;
  send_code(VX_LOBBY_START, &a, 1);
}
void VxSub1003DA40(uint32_t player) {
  if (before_start()) send_code(VX_LOBBY_BOOT, &player, 1);
}
void VxSub1003D9A0(int32_t n) {
  const uint32_t a = uint32_t(n);
  if (before_start()) send_code(VX_LOBBY_SOUND, &a, 1);
}
void VxSub1003DA90(void) {
  if (g_pVxDPlayCur) send_code(VX_LOBBY_LEFT, &g_pVxDPlayCur->player, 1);
}
// Unlike VxSub1003DA90 this sends nothing when no local player exists. Neither tests before_start,
// so both can also go out once the race has begun.
void VxDPlayMsg6SendSelf(void) {
  if (g_pVxDPlayCur && g_pVxDPlayCur->player) send_code(VX_LOBBY_LEFT, &g_pVxDPlayCur->player, 1);
}
void VxExt_1003DB00(uint32_t player) { send_code(VX_LOBBY_BACK, &player, 1); }

void VxDPlayMsgFinishSend(VxDPlayCtx* ctx, uint32_t player, uint32_t place) {
  const uint32_t args[2] = {player, place};
  uint8_t m[12];
  const uint32_t code = VX_LOBBY_FINISHED;
  memcpy(m, &code, 4);
  memcpy(m + 4, args, 8);
  // The host puts its own message straight through the client parser, with 1, the host's id, as
  // sender, so that it handles the finish as the clients do.
  if (ctx && ctx->host) VxNetParseClient(ctx, m, sizeof m, 1);
  send_code(VX_LOBBY_FINISHED, args, 2);
}

// ---- receiving -------------------------------------------------------------------------------

void vx_lobby_post(char* line) {
  if (!line) return;
  // Ownership passes to the window only when the post succeeds; VxWmAppHook35A30 then frees the
  // line.
  if (!(g_vxOwner5BC72C && vx_os_post(g_vxOwner5BC72C, VX_WM_LOBBY_LINE, 0, uint64_t(uintptr_t(line))))) free(line);
}

// Empties the queue, since one wake-up may stand for several messages. The buffer starts at
// nothing and grows on demand: a first message of 40 bytes is refused, 40 bytes are allocated and
// the receive is repeated. A later one of 24 bytes fits at once, while one of 60 makes it grow
// again.
void VxDPlayPump(VxDPlayCtx* ctx) {
  if (!ctx) return;
  uint8_t* buf = nullptr;
  uint32_t cap = 0;
  for (;;) {
    // Tested on each turn because a handler or the menus may close the connection in between.
    if (!ctx->iface) break;
    uint32_t from = 0, to = 0, size = cap;
    const uint32_t r = vx_net_receive(object(ctx->iface), &from, &to, 1, buf, &size);
    if (r == DPERR_BUFFERTOOSMALL) {
      free(buf);
      buf = static_cast<uint8_t*>(malloc(size ? size : 1));
      cap = buf ? size : 0;
      if (!buf) break;
      continue;
    }
    if (r != DP_OK) break;
    if (size < 4) continue;
    // Sender 0 is DirectPlay itself; any other value is a player's id.
    if (from)
      VxDpAppMsgHandle(buf, size, from);
    else
      VxDPlaySysMsgLog(buf, size);
  }
  free(buf);
}

void VxDpAppMsgHandle(const void* message, uint32_t size, uint32_t sender) {
  if (!message || size < 4) return;
  const uint8_t* m = static_cast<const uint8_t*>(message);
  VxDPlayCtx* ctx = g_pVxDPlayCur;
  // From the start message on, the codes belong to the race: the host and the clients each have
  // their own parser, and nothing below is reached.
  if (g_vxLobbyHostStarted) {
    if (ctx && ctx->secure) return;
    if (ctx && ctx->host)
      VxNetParseHost(ctx, message, size, sender);
    else
      VxNetParseClient(ctx, message, size, sender);
    return;
  }
  const uint32_t code = u32_at(m, 0);
  // A missing argument reads as 0, so the cases that depend on it test the size themselves.
  const uint32_t arg = size >= 8 ? u32_at(m, 4) : 0;
  char name[VX_NET_NAME];
  char* line = nullptr;
  switch (code) {
    case VX_LOBBY_CHAT:
    case VX_LOBBY_ANNOUNCE: {
      const char* text = reinterpret_cast<const char*>(m + 4);
      // The terminator must lie inside the message, because the text is used as a string from here
      // on.
      if (size <= 4 || !memchr(text, 0, size - 4)) return;
      player_name(sender, name, sizeof name);
      line = line_of(name, code == VX_LOBBY_CHAT ? ": " : "", text);
      if (line) {
        char* full = line_of(line, "\r\n", "");
        free(line);
        line = full;
      }
      break;
    }
    case VX_LOBBY_READY: {
      if (size < 8) return;
      TableLock t;
      // The host counts as ready whatever the argument says. If the table has no entry for id 1
      // yet, the first free one is taken. For other senders only an existing entry changes.
      if (sender == 1) {
        // The host's entry is the one holding id 1.
        VxLobbySlot* at = nullptr;
        for (VxLobbySlot& s : g_aVxAA2538)
          if (s.id == 1) at = &s;
        for (VxLobbySlot& s : g_aVxAA2538)
          if (!at && s.id == 0xFFFFFFFFu) at = &s;
        if (at) at->id = 1, at->ready = 1;
      } else {
        for (VxLobbySlot& s : g_aVxAA2538)
          if (s.id == sender) s.ready = arg ? 1 : 0;
      }
      vx_os_debug(vx_lifted_text(g_szVxNetDbgReady, "ready message\n"));
      return;
    }
    case VX_LOBBY_START:
      // Only the host may start the race; the flag then sends all later messages to the race
      // parsers.
      if (sender != 1) return;
      g_vxLobbyHostStarted = 1;
      vx_os_debug(vx_lifted_text(g_szVxNetDbgStart, "start message\n"));
      return;
    case VX_LOBBY_BOOT:
      if (size < 8 || sender != 1) return;
      // The message goes to the whole session, so each client compares the id with its own.
      if (ctx && arg == ctx->player) g_vxNetBooted = 1;
      vx_os_debug(vx_lifted_text(g_szVxNetDbgBoot, "boot message\n"));
      return;
    case VX_LOBBY_SOUND:
      // Only values 4..7 are accepted; others change neither the sound nor g_track.
      if (size < 8 || arg < 4 || arg > 7) return;
      VxSub10072AF0(int32_t(arg), 0x200020);
      g_track = int32_t(arg);
      return;
    case VX_LOBBY_LEFT:
    case VX_LOBBY_BACK:
      // Players can report only their own leaving or return.
      if (size < 8 || arg != sender) return;
      player_name(sender, name, sizeof name);
      line = line_of(name,
                     code == VX_LOBBY_LEFT ? vx_lifted_text(g_szVxNetLeftRace, " left the race.")
                                           : vx_lifted_text(g_szVxNetBackLobby, " returned to the race lobby."),
                     "\r\n");
      break;
    case VX_LOBBY_FINISHED: {
      // Only the host reports finishes, so here the argument names the player who finished and
      // need not match the sender. The place is an index, 0..7, into the place names.
      if (size < 12 || sender != 1) return;
      const uint32_t place = u32_at(m, 8);
      if (place > 7) return;
      player_name(arg, name, sizeof name);
      char text[160];
      snprintf(text, sizeof text, vx_lifted_format(g_szVxNetFinishedText, " finished %s.", "s"),
               vx_lifted_text(g_aVxNetPlaceName[place], ""));
      line = line_of(name, text, "\r\n");
      break;
    }
    default:
      return;
  }
  vx_lobby_post(line);
}

void VxDPlaySysMsgLog(const void* message, uint32_t size) {
  if (!message || size < 12) return;
  const uint8_t* m = static_cast<const uint8_t*>(message);
  const uint32_t type = u32_at(m, 0), id = u32_at(m, 8);
  VxDPlayCtx* ctx = g_pVxDPlayCur;
  // When a player is gone, the host drops what it holds for that id while g_AC300 is 0; a client
  // passes the event on to VxAppMsgDispatch in either state.
  if (ctx && ctx->host) {
    if (type == VX_DPSYS_DESTROY && !g_AC300) {
      VxNetPeerMsgCancel(id);
      VxNetDropMatching(id);
    }
  } else {
    VxNetSysMsg sys{type, id, nullptr, 0};
    if (type == VX_DPSYS_DESTROY) VxAppMsgDispatch(ctx, &sys);
  }
  // What follows, the settings update and the lines about players coming and going, happens only
  // while g_AC300 is set.
  if (!g_AC300) return;
  if (type == VX_DPSYS_SESSIONDESC) {
    VxNetSessionApply();
  } else if (type == VX_DPSYS_DESTROY || type == VX_DPSYS_CREATE) {
    // The name record of the message: offset 32 (create) or 48 (destroy),
    // its short name pointing into the message itself.
    const uint32_t at = type == VX_DPSYS_CREATE ? 32 : 48;
    char name[VX_NET_NAME] = "unknown";
    if (size >= at + sizeof(VxDpName)) {
      VxDpName n;
      memcpy(&n, m + at, sizeof n);
      const char* s = n.short_name;
      const char* lo = reinterpret_cast<const char*>(m);
      // The name is used only if its pointer lands behind the record and before the message's end,
      // with a terminator in that stretch. Otherwise, or when it is empty, "unknown" stays.
      if (s >= lo + at + sizeof n && s < lo + size && memchr(s, 0, size_t(lo + size - s)) && *s)
        snprintf(name, sizeof name, "%s", s);
    }
    vx_lobby_post(line_of(name, type == VX_DPSYS_CREATE ? " joined the game." : " left the game.", "\r\n"));
    if (type == VX_DPSYS_DESTROY) {
      {
        // Frees the entry at once, without waiting for the next player refresh. The inner scope
        // releases the lock before the debug output.
        TableLock t;
        for (VxLobbySlot& s : g_aVxAA2538)
          if (s.id == id) s.id = 0xFFFFFFFFu, s.ready = 0;
      }
      char dbg[64];
      snprintf(dbg, sizeof dbg, "Destroy Player message received, ID: %d\n", int32_t(id));
      vx_os_debug(dbg);
    }
  }
}

int64_t VxWmAppHook35A30(VxOsWindow*, uint32_t message, uint64_t, uint64_t lparam) {
  if (message == VX_WM_TIMER) {
    // The one-second timer refreshes the lists while g_2948 is set, and a joined client
    // (g_vxRaceNet 1) reads the host's settings again, so changes made in the lobby reach it.
    if (g_2948) VxNetEnumSessionsStart(g_pVxDPlayCur);
    if (g_vxRaceNet == 1) VxNetSessionApply();
  } else if (message == VX_WM_LOBBY_LINE) {
    char* line = reinterpret_cast<char*>(uintptr_t(lparam));
    if (line && g_pGame && g_pGame->list.vtbl)
      g_pGame->list.vtbl->Add(&g_pGame->list, line, 0, 1, &g_aVxTextRect[VX_RECT_ROW], 1);
    // Freed whether or not there was a list to show it, as the posted line belongs to this
    // handler.
    free(line);
  }
  return 0;
}

VX_NS_END
