// The DirectPlay client's lobby: result names, the application handler for
// every code, size and sender, the lobby table, the session's settings both
// ways and DirectPlay's system messages. A hosted session of the transport
// in the test's own process supplies the players' names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gameb/frontend/frontend.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/phase.h"
#include "gameb/race/race.h"
#include "tests/fixtures/gameb_net.h"
#include "tests/gameb/net/race_net.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/fresh.h"

using namespace VX_NS;
using racenet::Exact;
using racenet::lines;

namespace {

std::string port_env() { return std::to_string(30000 + getpid() % 20000); }

// Hosts a session in this process: the server player "Host" (id 1, the
// local player) and a second local player "Ann" standing in for a member.
uint32_t host_with_ann() {
  dev_image_lift_once();
  // No receive thread: the test hands the messages to the handlers itself.
  g_VxDPlayCtx = VxDPlayCtx{};
  g_VxDPlayCtx.iface = uint64_t(uintptr_t(vx_net_new()));
  g_pVxDPlayCur = &g_VxDPlayCtx;
  snprintf(g_VxCtrlCfg.player_name, sizeof g_VxCtrlCfg.player_name, "Host");
  EXPECT_EQ(VxNetSessionHost(&g_VxDPlayCtx, "race"), DP_OK);
  EXPECT_EQ(g_VxDPlayCtx.player, 1u);
  VxDpName ann{24, 0, "Ann", "Ann"};
  uint32_t id = 0;
  EXPECT_EQ(vx_net_create_player(nullptr, &id, &ann, 0, nullptr, 0, 0), DP_OK);
  VxSub100586A0();
  lines();
  return id;
}

void handle(const std::vector<uint8_t>& m, uint32_t sender, size_t size) {
  Exact e(m, size);
  VxDpAppMsgHandle(e.p.get(), e.n, sender);
}
void handle(const std::vector<uint8_t>& m, uint32_t sender) { handle(m, sender, m.size()); }

TEST(DPlay, ResultNames) {
  const struct {
    uint32_t code;
    const char* name;
  } cases[] = {{0, "DP_OK"},
               {0x8000000Au, "DPERR_PENDING"},
               {0x80070057u, "DPERR_INVALIDPARAMS"},
               {0x88770005u, "DPERR_ALREADYINITIALIZED"},
               {0x88770028u, "DPERR_CANTADDPLAYER"},
               {0x8877042Eu, "DPERR_NOTLOBBIED"},
               {0x88770820u, "DPERR_LOGONDENIED"},
               {0x88770015u, "0x88770015"},
               {0x12345678u, "0x12345678"}};
  for (const auto& c : cases) EXPECT_STREQ(VxDPlayErrName(c.code), c.name) << std::hex << c.code;
}

TEST(Lobby, EveryCodeAtEverySizeFromEverySenderReadsOnlyWhatIsThere) {
  in_fresh_process({{"VX_NETPORT", port_env().c_str()}}, [] {
    const uint32_t ann = host_with_ann();
    const uint32_t senders[] = {1, ann, 0x7777};
    for (uint32_t code = VX_LOBBY_CHAT; code <= VX_LOBBY_FINISHED + 1; ++code)
      for (uint32_t sender : senders)
        for (size_t size = 4; size <= 12; ++size) {
          g_vxLobbyHostStarted = 0;
          g_vxNetBooted = 0;
          std::vector<uint8_t> m = vxnet::lobby(code, {g_VxDPlayCtx.player, 5});
          m.resize(12, 'x');  // a text without its terminator for the chat codes
          handle(m, sender, size);
          // Start and boot are the host's alone.
          if (sender != 1) {
            EXPECT_EQ(g_vxLobbyHostStarted, 0) << std::hex << code << " " << sender << " " << size;
            EXPECT_EQ(g_vxNetBooted, 0) << std::hex << code << " " << sender << " " << size;
          }
        }
    // Chat needs its terminator inside the message: none of the above made a line.
    for (const std::string& l : lines()) EXPECT_EQ(l.find("x"), std::string::npos) << l;
  });
}

TEST(Lobby, LinesSoundsStartAndBoot) {
  in_fresh_process({{"VX_NETPORT", port_env().c_str()}}, [] {
    const uint32_t ann = host_with_ann();
    handle(vxnet::lobby_text(VX_LOBBY_CHAT, "hi all"), ann);
    handle(vxnet::lobby_text(VX_LOBBY_CHAT, "who?"), 0x7777);
    handle(vxnet::lobby_text(VX_LOBBY_ANNOUNCE, " changed the track"), 1);
    handle(vxnet::lobby(VX_LOBBY_LEFT, {ann}), ann);
    handle(vxnet::lobby(VX_LOBBY_LEFT, {ann}), 1);  // not the sender's own id
    handle(vxnet::lobby(VX_LOBBY_BACK, {ann}), ann);
    for (uint32_t place : {7u, 8u}) handle(vxnet::lobby(VX_LOBBY_FINISHED, {ann, place}), 1);
    handle(vxnet::lobby(VX_LOBBY_FINISHED, {ann, 0}), ann);  // only the host places
    EXPECT_EQ(lines(), (std::vector<std::string>{"Ann: hi all\r\n", "unknown: who?\r\n", "Host changed the track\r\n",
                                                 "Ann left the race.\r\n", "Ann returned to the race lobby.\r\n",
                                                 "Ann finished 8th.\r\n"}));

    const struct {
      uint32_t value;
      int32_t track;
    } sounds[] = {{3, -1}, {4, 4}, {7, 7}, {8, -1}};
    for (const auto& s : sounds) {
      g_track = -1;
      handle(vxnet::lobby(VX_LOBBY_SOUND, {s.value}), ann);
      EXPECT_EQ(g_track, s.track) << s.value;
    }

    g_VxDPlayCtx.player = ann;  // the local player is Ann now
    for (uint32_t sender : {ann, 0x7777u, 1u}) {
      handle(vxnet::lobby(VX_LOBBY_START, {0}), sender);
      EXPECT_EQ(g_vxLobbyHostStarted, sender == 1 ? 1 : 0) << sender;
      g_vxLobbyHostStarted = 0;
      handle(vxnet::lobby(VX_LOBBY_BOOT, {ann}), sender);
      EXPECT_EQ(g_vxNetBooted, sender == 1 ? 1 : 0) << sender;
      g_vxNetBooted = 0;
    }
    handle(vxnet::lobby(VX_LOBBY_BOOT, {0x4444}), 1);  // someone else booted
    EXPECT_EQ(g_vxNetBooted, 0);
  });
}

TEST(Lobby, ReadyMessagesKeepOneEntryPerPlayer) {
  in_fresh_process({{"VX_NETPORT", port_env().c_str()}}, [] {
    const uint32_t ann = host_with_ann();
    VxNetPlayersRefresh();  // the listing marks Ann (the server player is not listed)
    ASSERT_EQ(VxSlotsFindById(ann), 0);
    handle(vxnet::lobby(VX_LOBBY_READY, {1}), 1);
    handle(vxnet::lobby(VX_LOBBY_READY, {1}), 1);
    handle(vxnet::lobby(VX_LOBBY_READY, {1}), ann);
    handle(vxnet::lobby(VX_LOBBY_READY, {1}), 0x7777);  // not in the table: ignored
    int32_t hosts = 0, used = 0;
    for (const VxLobbySlot& s : g_aVxAA2538) hosts += s.id == 1, used += s.id != 0xFFFFFFFFu;
    EXPECT_EQ(hosts, 1);
    EXPECT_EQ(used, 2);
    EXPECT_EQ(g_aVxAA2538[VxSlotsFindById(ann)].ready, 1u);
    handle(vxnet::lobby(VX_LOBBY_READY, {0}), ann);
    EXPECT_EQ(g_aVxAA2538[VxSlotsFindById(ann)].ready, 0u);
    // A ready toggle: the local player's entry.
    g_VxDPlayCtx.player = ann;
    EXPECT_EQ(VxSub10058700(), 1);
    EXPECT_EQ(VxSub10058700(), 0);
  });
}

TEST(Lobby, TheHostsSettingsReachTheMemberOnlyInTheirRanges) {
  in_fresh_process({{"VX_NETPORT", port_env().c_str()}}, [] {
    host_with_ann();
    const struct {
      int32_t track, weather, preset, laps;
      bool taken;
    } cases[] = {{3, 1, 2, 5, true}, {12, 5, 2, 13, false}, {11, 4, 4, 1, true}, {-1, -1, 2, 0, false}};
    for (const auto& c : cases) {
      g_Vx0B380C = c.track, g_226e80 = c.weather, g_vxNetCarClass = c.preset, g_CBE8 = c.laps;
      VxSub1003CDA0();  // the host announces
      g_Vx0B380C = 7, g_226e80 = 2, g_vxNetCarClass = 0, g_CBE8 = 3;
      VxNetSessionApply();  // a member applies
      EXPECT_EQ(g_Vx0B380C, c.taken ? c.track : 7) << c.track;
      EXPECT_EQ(g_226e80, c.taken ? c.weather : 2) << c.track;
      EXPECT_EQ(g_vxNetCarClass, c.preset) << c.track;
      EXPECT_EQ(g_CBE8, c.taken ? c.laps : 3) << c.track;
    }
  });
}

TEST(Lobby, PlayersJoiningAndLeavingTheMenus) {
  in_fresh_process({{"VX_NETPORT", port_env().c_str()}}, [] {
    const uint32_t ann = host_with_ann();
    VxNetPlayersRefresh();
    g_AC300 = 1;
    // A destroy-player message as a member's transport hands it out: type,
    // player id at 8, the name record at 48 pointing at the names after it.
    uint8_t buf[256];
    memset(buf, 0, sizeof buf);
    const uint32_t type = VX_DPSYS_DESTROY;
    memcpy(buf, &type, 4);
    memcpy(buf + 8, &ann, 4);
    memcpy(buf + 80, "Ann", 4);
    VxDpName n{24, 0, reinterpret_cast<const char*>(buf + 80), nullptr};
    memcpy(buf + 48, &n, sizeof n);
    VxDPlaySysMsgLog(buf, 84);
    EXPECT_EQ(VxSlotsFindById(ann), -1);
    // A name pointing outside the message is not read.
    VxDpName bad{24, 0, "outside", nullptr};
    memcpy(buf + 48, &bad, sizeof bad);
    VxDPlaySysMsgLog(buf, 84);
    VxDPlaySysMsgLog(buf, 11);  // too short: nothing
    EXPECT_EQ(lines(), (std::vector<std::string>{"Ann left the game.\r\n", "unknown left the game.\r\n"}));
  });
}

}  // namespace
