// The console operating system on host threads: console threads, message
// queues, hardware events, timers, the 46.875 MHz count and the 60 Hz retrace.
// With HLV_CHECK set to a non-zero number at start every call goes to the
// deterministic single-runner twin instead (one thread at a time, virtual time).
#pragma once

#include "gamea/console/hlv.h"

#include <atomic>

HLV_BEGIN

enum : u32 {
  HLV_MAX_THREADS = 16,
  HLV_MAX_TIMERS = 16,
  HLV_MAX_EVENTS = 16,
  HLV_COUNT_HZ = 46875000,   // console counts per second
  HLV_COUNT_MS = 46875,      // console counts per millisecond
  HLV_RETRACE_COUNTS = 781250,  // counts per retrace (1/60 s)
  // The word stored in +0 and +4 of every queue at initialisation.
  HLV_MQ_TAG = HLV_BY_BUILD(0x802A6230u, 0x802A7810u),
};

// Event numbers in use.
enum : s32 {
  HLV_EV_SP = 4,       // graphics task done
  HLV_EV_SI = 5,       // pad read done
  HLV_EV_VI = 7,       // retrace
  HLV_EV_DP = 9,       // rasteriser done
  HLV_EV_FAULT = 12,
  HLV_EV_PRENMI = 14,  // PAL/Japan build only
};

// A console message queue (lives in the console RAM image or on a console
// thread's stack); the message array holds cap u32 messages in host order.
struct hlv_mq {
  u32 tag0;
  u32 tag1;
  s32 count;
  s32 first;
  s32 cap;
  u32 msgs;  // console address of the message array
};
static_assert(sizeof(hlv_mq) == 24, "hlv_mq keeps the console layout");

// The console's I/O message; +4 receives the completion queue's console address.
struct hlv_io_mesg {
  u32 hdr;
  u32 queue;
  u32 rest[4];
};
static_assert(sizeof(hlv_io_mesg) == 24, "hlv_io_mesg keeps the console layout");

typedef void (*hlv_thread_fn)(void* arg);

extern u64 hlv_clock_rate;   // 62,500,000 until hlv_os_init
extern s32 hlv_tv_type;

u64 hlv_count();
u64 hlv_clock();
u32 hlv_frame();

void hlv_os_lock();
void hlv_os_unlock();
void hlv_os_init();

void hlv_thread_new(void* rec, s32 id, hlv_thread_fn entry, void* arg, void* stack, s32 pri);
void hlv_thread_start(void* rec);
void hlv_thread_pri(void* rec, s32 pri);
[[noreturn]] void hlv_thread_idle();
s32 hlv_faulted_thread();

void hlv_mq_init(hlv_mq* q, u32* msgs, s32 cap);
s32 hlv_mq_send(hlv_mq* q, u32 msg, s32 flag);
s32 hlv_mq_jam(hlv_mq* q, u32 msg, s32 flag);
s32 hlv_mq_recv(hlv_mq* q, u32* msg, s32 flag);
void hlv_post_mesg(hlv_mq* q, u32 msg);

void hlv_event_mq(s32 ev, hlv_mq* q, u32 msg);
void hlv_event(s32 ev);       // OS lock held by the caller
void hlv_post_event(s32 ev);  // takes the OS lock
void hlv_retrace_mq(hlv_mq* q, u32 msg, s32 every);
s32 hlv_timer(void* rec, u64 countdown, u64 interval, hlv_mq* q, u32 msg);

void hlv_os_start(void (*boot)());
s32 hlv_os_finished();
void hlv_os_wait();

// 1 once hlv_os_start chose the deterministic check mode.
s32 hlv_os_checking();

HLV_END
