/* Preloaded into test programs (LD_PRELOAD) to make the file system behave as others do:
 * - FS_FAULTS_NO_TMPFILE set: opening with O_TMPFILE fails as on a file system without unnamed
 *   files (and on Windows), so QSaveFile names its temporaries "<file>.XXXXXX";
 * - FS_FAULTS_READ_FAILS=<path>: on a file opened under exactly that path, every read after the
 *   first (which gives at most 100 bytes) fails with EIO, as on a disk failing part-way;
 * - every call of umask() is counted in fs_faults_umask_calls. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

int fs_faults_umask_calls = 0;

static int failing_fd = -1;
static int failing_reads = 0;

static int Refused(int flags) {
    return (flags & O_TMPFILE) == O_TMPFILE && getenv("FS_FAULTS_NO_TMPFILE") != NULL;
}

static int Opened(const char* path, int fd) {
    const char* failing = getenv("FS_FAULTS_READ_FAILS");
    if (fd >= 0 && failing != NULL && strcmp(path, failing) == 0) {
        failing_fd = fd;
        failing_reads = 0;
    } else if (fd >= 0 && fd == failing_fd) {
        failing_fd = -1;
    }
    return fd;
}

#define OPEN_SHIM(name, ...)                                                    \
    int name(__VA_ARGS__, int flags, ...) {                                     \
        mode_t mode = 0;                                                        \
        if (flags & (O_CREAT | O_TMPFILE)) {                                    \
            va_list args;                                                       \
            va_start(args, flags);                                              \
            mode = va_arg(args, mode_t);                                        \
            va_end(args);                                                       \
        }                                                                       \
        if (Refused(flags)) {                                                   \
            errno = EOPNOTSUPP;                                                 \
            return -1;                                                          \
        }                                                                       \
        static int (*real)(ARGS_OF_##name, int, ...);                           \
        if (real == NULL) real = (int (*)(ARGS_OF_##name, int, ...))dlsym(RTLD_NEXT, #name); \
        return Opened(path, CALL_OF_##name);                                    \
    }

#define ARGS_OF_open const char*
#define CALL_OF_open real(path, flags, mode)
OPEN_SHIM(open, const char* path)
#define ARGS_OF_open64 const char*
#define CALL_OF_open64 real(path, flags, mode)
OPEN_SHIM(open64, const char* path)
#define ARGS_OF_openat int, const char*
#define CALL_OF_openat real(dir, path, flags, mode)
OPEN_SHIM(openat, int dir, const char* path)
#define ARGS_OF_openat64 int, const char*
#define CALL_OF_openat64 real(dir, path, flags, mode)
OPEN_SHIM(openat64, int dir, const char* path)

ssize_t read(int fd, void* buffer, size_t size) {
    static ssize_t (*real)(int, void*, size_t);
    if (real == NULL) real = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    if (fd >= 0 && fd == failing_fd && failing_reads++ > 0) {
        errno = EIO;
        return -1;
    }
    if (fd >= 0 && fd == failing_fd && size > 100) size = 100;
    return real(fd, buffer, size);
}

mode_t umask(mode_t mask) {
    static mode_t (*real)(mode_t);
    if (real == NULL) real = (mode_t(*)(mode_t))dlsym(RTLD_NEXT, "umask");
    __atomic_add_fetch(&fs_faults_umask_calls, 1, __ATOMIC_SEQ_CST);
    return real(mask);
}
