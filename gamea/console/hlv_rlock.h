// A recursive host lock whose condition waits give up every level that the
// waiting thread holds, so a wait never keeps the lock from other threads.
#pragma once

#include "gamea/console/hlv.h"
#include "host/host.h"

HLV_BEGIN

struct hlv_rlock {
  host_mutex m = host_mutex_new();
  u64 owner = 0;  // written only by the holder
  s32 depth = 0;

  void lock() {
    host_mutex_lock(m);
    u64 self = host_thread_self();
    if (depth && owner == self) {
      ++depth;
    } else {
      owner = self;
      depth = 1;
    }
  }
  void unlock() {
    if (--depth == 0) owner = 0;
    host_mutex_unlock(m);
  }
  // Waits on c with the lock held; 1 on time-out.
  int wait(host_cond c, u32 ms) {
    s32 saved = depth;
    for (s32 i = 1; i < saved; ++i) host_mutex_unlock(m);
    depth = 0;
    owner = 0;
    int r = host_cond_wait(c, m, ms);
    owner = host_thread_self();
    depth = saved;
    for (s32 i = 1; i < saved; ++i) host_mutex_lock(m);
    return r;
  }
  // Releases every level for a while (sleeping, spinning, host work).
  s32 release_all() {
    s32 saved = depth;
    depth = 0;
    owner = 0;
    for (s32 i = 0; i < saved; ++i) host_mutex_unlock(m);
    return saved;
  }
  void retake(s32 saved) {
    for (s32 i = 0; i < saved; ++i) host_mutex_lock(m);
    owner = host_thread_self();
    depth = saved;
  }
};

HLV_END
