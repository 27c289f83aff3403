// What the free-running operating system and its check-mode twin share: the
// message-slot arithmetic, the fatal stops and the twins' entry points.
#pragma once

#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_os.h"
#include "host/host.h"

HLV_BEGIN

extern host_thread hlv_clock_thread, hlv_boot_thread;

[[noreturn]] void hlv_os_fatal(const char* msg);
[[noreturn]] void hlv_thread_returned(s32 id);

// Slot arithmetic is unsigned so that a queue record damaged by game code
// still indexes inside its own array.
inline bool mq_full(const hlv_mq* q) { return q->count >= q->cap; }
inline bool mq_empty(const hlv_mq* q) { return q->count <= 0 || q->cap <= 0; }
inline u32& mq_slot(hlv_mq* q, u32 i) { return hlv_ptr32_as<u32>(q->msgs)[i % u32(q->cap)]; }
inline void mq_put(hlv_mq* q, u32 m) {
  mq_slot(q, u32(q->first) + u32(q->count)) = m;
  ++q->count;
}
inline void mq_put_front(hlv_mq* q, u32 m) {
  q->first = s32((u32(q->first) + u32(q->cap) - 1) % u32(q->cap));
  mq_slot(q, u32(q->first)) = m;
  ++q->count;
}
inline u32 mq_take(hlv_mq* q) {
  u32 m = mq_slot(q, u32(q->first));
  --q->count;
  q->first = s32((u32(q->first) + 1) % u32(q->cap));
  return m;
}

// The check-mode twins (same arguments and results as the public calls).
namespace chk {
u64 count();
u32 frame();
void lock();
void unlock();
void thread_new(void* rec, s32 id, hlv_thread_fn entry, void* arg, s32 pri);
void thread_start(void* rec);
void thread_pri(void* rec, s32 pri);
s32 send(hlv_mq* q, u32 msg, s32 flag, bool jam);
s32 recv(hlv_mq* q, u32* msg, s32 flag);
void post_mesg(hlv_mq* q, u32 msg);
void post_event(s32 ev);
void event_mq(s32 ev, hlv_mq* q, u32 msg);
void retrace_mq(hlv_mq* q, u32 msg, s32 every);
void timer(u64 countdown, u64 interval, hlv_mq* q, u32 msg);
void start(void (*boot)());
s32 finished();
void wait();
}  // namespace chk

HLV_END
