// Forced into every file of the Mac check (-include). The check compiles over
// glibc's headers, which declare Linux-only calls and constants that Darwin
// does not have; each such name is turned into a reference to a value marked
// unavailable, so that using it fails with its own name and what Darwin offers
// instead.
//
// The headers that declare these names come first: once a name is renamed,
// a later declaration of it would be renamed too.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// Callable and usable as a flag, so that a use fails on the name alone.
struct qev_darwin_lacks_t {
  constexpr operator int() const { return 0; }
  template <typename... Args>
  constexpr int operator()(Args&&...) const {
    return 0;
  }
};

#define QEV_DARWIN_LACKS(name, instead)                                                         \
  __attribute__((unavailable("Darwin has no " #name "; use " instead))) inline constexpr \
      qev_darwin_lacks_t qev_darwin_lacks_##name{};

// Descriptors: Darwin sets close-on-exec and non-blocking with fcntl after the
// call, or closes everything else in a spawned child with a spawn flag.
QEV_DARWIN_LACKS(pipe2, "pipe, then fcntl(F_SETFD, FD_CLOEXEC)")
#define pipe2 qev_darwin_lacks_pipe2
QEV_DARWIN_LACKS(accept4, "accept, then fcntl for FD_CLOEXEC and O_NONBLOCK")
#define accept4 qev_darwin_lacks_accept4
QEV_DARWIN_LACKS(dup3, "fcntl(F_DUPFD_CLOEXEC), or dup2 then fcntl(F_SETFD, FD_CLOEXEC)")
#define dup3 qev_darwin_lacks_dup3
#undef SOCK_CLOEXEC
QEV_DARWIN_LACKS(SOCK_CLOEXEC, "socket, then fcntl(F_SETFD, FD_CLOEXEC)")
#define SOCK_CLOEXEC qev_darwin_lacks_SOCK_CLOEXEC
#undef SOCK_NONBLOCK
QEV_DARWIN_LACKS(SOCK_NONBLOCK, "socket, then fcntl(F_SETFL, O_NONBLOCK)")
#define SOCK_NONBLOCK qev_darwin_lacks_SOCK_NONBLOCK
#undef MSG_NOSIGNAL
QEV_DARWIN_LACKS(MSG_NOSIGNAL, "setsockopt SO_NOSIGPIPE on the socket")
#define MSG_NOSIGNAL qev_darwin_lacks_MSG_NOSIGNAL
#undef O_PATH
QEV_DARWIN_LACKS(O_PATH, "O_RDONLY, or O_EVTONLY for a descriptor that only watches")
#define O_PATH qev_darwin_lacks_O_PATH
#undef O_TMPFILE
QEV_DARWIN_LACKS(O_TMPFILE, "mkstemp, then unlink")
#define O_TMPFILE qev_darwin_lacks_O_TMPFILE
#undef O_DIRECT
QEV_DARWIN_LACKS(O_DIRECT, "fcntl(F_NOCACHE)")
#define O_DIRECT qev_darwin_lacks_O_DIRECT
#undef AT_EMPTY_PATH
QEV_DARWIN_LACKS(AT_EMPTY_PATH, "fstat on the descriptor")
#define AT_EMPTY_PATH qev_darwin_lacks_AT_EMPTY_PATH
QEV_DARWIN_LACKS(close_range, "POSIX_SPAWN_CLOEXEC_DEFAULT for a spawned child, else close in a loop")
#define close_range qev_darwin_lacks_close_range
QEV_DARWIN_LACKS(posix_spawn_file_actions_addclosefrom_np,
                 "the spawn flag POSIX_SPAWN_CLOEXEC_DEFAULT with "
                 "posix_spawn_file_actions_addinherit_np for what the child keeps")
#define posix_spawn_file_actions_addclosefrom_np \
  qev_darwin_lacks_posix_spawn_file_actions_addclosefrom_np
QEV_DARWIN_LACKS(memfd_create, "shm_open then shm_unlink, or an unlinked mkstemp file")
#define memfd_create qev_darwin_lacks_memfd_create

// Event notification: Darwin has kqueue and dispatch sources.
QEV_DARWIN_LACKS(epoll_create, "kqueue")
#define epoll_create qev_darwin_lacks_epoll_create
QEV_DARWIN_LACKS(epoll_create1, "kqueue")
#define epoll_create1 qev_darwin_lacks_epoll_create1
QEV_DARWIN_LACKS(epoll_ctl, "kevent with EV_ADD / EV_DELETE")
#define epoll_ctl qev_darwin_lacks_epoll_ctl
QEV_DARWIN_LACKS(epoll_wait, "kevent")
#define epoll_wait qev_darwin_lacks_epoll_wait
QEV_DARWIN_LACKS(epoll_pwait, "kevent")
#define epoll_pwait qev_darwin_lacks_epoll_pwait
QEV_DARWIN_LACKS(eventfd, "a pipe, or kqueue EVFILT_USER")
#define eventfd qev_darwin_lacks_eventfd
QEV_DARWIN_LACKS(signalfd, "kqueue EVFILT_SIGNAL or a dispatch signal source")
#define signalfd qev_darwin_lacks_signalfd
QEV_DARWIN_LACKS(timerfd_create, "kqueue EVFILT_TIMER or a dispatch timer source")
#define timerfd_create qev_darwin_lacks_timerfd_create
QEV_DARWIN_LACKS(timerfd_settime, "kqueue EVFILT_TIMER or a dispatch timer source")
#define timerfd_settime qev_darwin_lacks_timerfd_settime
QEV_DARWIN_LACKS(timerfd_gettime, "kqueue EVFILT_TIMER or a dispatch timer source")
#define timerfd_gettime qev_darwin_lacks_timerfd_gettime
QEV_DARWIN_LACKS(inotify_init, "FSEvents, or kqueue EVFILT_VNODE")
#define inotify_init qev_darwin_lacks_inotify_init
QEV_DARWIN_LACKS(inotify_init1, "FSEvents, or kqueue EVFILT_VNODE")
#define inotify_init1 qev_darwin_lacks_inotify_init1
QEV_DARWIN_LACKS(inotify_add_watch, "FSEvents, or kqueue EVFILT_VNODE")
#define inotify_add_watch qev_darwin_lacks_inotify_add_watch
QEV_DARWIN_LACKS(inotify_rm_watch, "FSEvents, or kqueue EVFILT_VNODE")
#define inotify_rm_watch qev_darwin_lacks_inotify_rm_watch
QEV_DARWIN_LACKS(ppoll, "poll, or kevent")
#define ppoll qev_darwin_lacks_ppoll
#undef POLLRDHUP
QEV_DARWIN_LACKS(POLLRDHUP, "POLLHUP, or a read that returns 0")
#define POLLRDHUP qev_darwin_lacks_POLLRDHUP

// Processes, threads and signals.
QEV_DARWIN_LACKS(prctl, "pthread_setname_np for names; kqueue EVFILT_PROC to see a parent end")
#define prctl qev_darwin_lacks_prctl
QEV_DARWIN_LACKS(gettid, "pthread_threadid_np")
#define gettid qev_darwin_lacks_gettid
QEV_DARWIN_LACKS(execvpe, "posix_spawnp with the environment")
#define execvpe qev_darwin_lacks_execvpe
QEV_DARWIN_LACKS(pidfd_open, "kqueue EVFILT_PROC with NOTE_EXIT")
#define pidfd_open qev_darwin_lacks_pidfd_open
QEV_DARWIN_LACKS(sigtimedwait, "sigwait, or kqueue EVFILT_SIGNAL with a timeout")
#define sigtimedwait qev_darwin_lacks_sigtimedwait
QEV_DARWIN_LACKS(sigwaitinfo, "sigwait")
#define sigwaitinfo qev_darwin_lacks_sigwaitinfo
#undef SIGRTMIN
QEV_DARWIN_LACKS(SIGRTMIN, "SIGUSR1 / SIGUSR2; Darwin has no real-time signals")
#define SIGRTMIN qev_darwin_lacks_SIGRTMIN
#undef SIGRTMAX
QEV_DARWIN_LACKS(SIGRTMAX, "SIGUSR1 / SIGUSR2; Darwin has no real-time signals")
#define SIGRTMAX qev_darwin_lacks_SIGRTMAX
QEV_DARWIN_LACKS(clock_nanosleep, "nanosleep, or std::this_thread::sleep_until")
#define clock_nanosleep qev_darwin_lacks_clock_nanosleep
#undef CLOCK_BOOTTIME
QEV_DARWIN_LACKS(CLOCK_BOOTTIME, "CLOCK_MONOTONIC, which counts sleep on Darwin")
#define CLOCK_BOOTTIME qev_darwin_lacks_CLOCK_BOOTTIME
QEV_DARWIN_LACKS(sched_setaffinity, "nothing: Darwin does not pin threads to processors")
#define sched_setaffinity qev_darwin_lacks_sched_setaffinity
QEV_DARWIN_LACKS(sched_getaffinity, "sysctl hw.logicalcpu for the processor count")
#define sched_getaffinity qev_darwin_lacks_sched_getaffinity
QEV_DARWIN_LACKS(unshare, "nothing: Darwin has no namespaces")
#define unshare qev_darwin_lacks_unshare

// Files, randomness and the environment.
QEV_DARWIN_LACKS(posix_fallocate, "fcntl(F_PREALLOCATE), then ftruncate")
#define posix_fallocate qev_darwin_lacks_posix_fallocate
QEV_DARWIN_LACKS(fallocate, "fcntl(F_PREALLOCATE), then ftruncate")
#define fallocate qev_darwin_lacks_fallocate
QEV_DARWIN_LACKS(copy_file_range, "fcopyfile or clonefile")
#define copy_file_range qev_darwin_lacks_copy_file_range
QEV_DARWIN_LACKS(statx, "stat, fstat or fstatat")
#define statx qev_darwin_lacks_statx
QEV_DARWIN_LACKS(syncfs, "fsync, or fcntl(F_FULLFSYNC)")
#define syncfs qev_darwin_lacks_syncfs
QEV_DARWIN_LACKS(getrandom, "arc4random_buf, or getentropy for at most 256 bytes")
#define getrandom qev_darwin_lacks_getrandom
QEV_DARWIN_LACKS(secure_getenv, "getenv after checking issetugid()")
#define secure_getenv qev_darwin_lacks_secure_getenv
QEV_DARWIN_LACKS(get_current_dir_name, "getcwd")
#define get_current_dir_name qev_darwin_lacks_get_current_dir_name
QEV_DARWIN_LACKS(program_invocation_short_name, "getprogname")
#define program_invocation_short_name qev_darwin_lacks_program_invocation_short_name
