// The test rig's peer: a second copy of this program started beside the first
// as a network peer, with its own script, save and shots folders, on the
// virtual clock in lockstep with the first copy, and stopped at exit.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/vx_hooks.h"
#include "gameb/platform/kernel.h"

VX_NS_BEGIN

namespace {

const uint32_t kPeerGraceMs = 30000;
int s_peer_pid;

void stop_peer() {
  plat_peersync_end();
  host_kill(s_peer_pid, kPeerGraceMs);
}

}  // namespace

int32_t plat_peer_start(const char* script, const char* arg, const char* shots) {
  if (getenv("VX_PEER") || s_peer_pid) return 0;
  if (!arg) arg = "";
  std::string dir = script ? script : "";
  dir.erase(dir.find_last_of('/') + 1);  // up to and including the last '/'; empty without one
  const char* saves = host_save_dir();
  const std::string save = std::string(saves && *saves ? saves : ".") + "/peer";
  host_mkdir(save.c_str());

  std::string port;
  if (const char* v = getenv("VX_NETPORT")) {
    port = v;
  } else {
    port = std::to_string(40000 + (host_ticks_ns() / 1000) % 20000);
    setenv("VX_NETPORT", port.c_str(), 1);
  }
  std::vector<std::string> ov = {
      "VX_SCRIPT=" + dir + arg,
      "VX_SAVEDIR=" + save,
      "VX_SHOTS=" + std::string(shots ? shots : ".") + "/peer",
      "VX_NETPORT=" + port,
      "VX_PEER=1",
      "VX_VCLOCK_IMPORTS=1",
      "VX_RRLOG=",
      "VX_AUDIOLOG=",
      "VX_DUMP_EVERY=",
  };
  if (uint16_t sync = plat_peersync_listen()) ov.push_back("VX_PEERSYNC=" + std::to_string(sync));
  std::vector<const char*> list;
  for (const std::string& o : ov) list.push_back(o.c_str());
  list.push_back(nullptr);

  plat_vclock_imports(1);
  s_peer_pid = host_spawn_self(list.data(), (save + "/peer.log").c_str());
  fprintf(stderr, "script: peer %s %s\n", arg, s_peer_pid ? "started" : "could not start");
  if (!s_peer_pid) return 0;
  atexit(stop_peer);
  return 1;
}

VX_NS_END
