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

// A message queue as the operating system follows it: the record's fields
// read once and checked (the record where code can place one, a capacity
// above 0, count and oldest in range, the message array in the image when the
// record is), so that a record overwritten by game code or data stops the
// program with its address instead of being followed. The changes go back to
// the record.
struct mq_view {
  hlv_mq* q;
  s32 count, first, cap;
  u32* msgs;

  bool full() const { return count >= cap; }
  bool empty() const { return count == 0; }
  void put(u32 m) {
    msgs[(u32(first) + u32(count)) % u32(cap)] = m;
    q->count = ++count;
  }
  // The jammed message is received first.
  void put_front(u32 m) {
    first = s32((u32(first) + u32(cap) - 1) % u32(cap));
    msgs[first] = m;
    q->first = first;
    q->count = ++count;
  }
  u32 take() {
    const u32 m = msgs[first];
    first = s32((u32(first) + 1) % u32(cap));
    q->first = first;
    q->count = --count;
    return m;
  }
};
mq_view mq_open(hlv_mq* q);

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
