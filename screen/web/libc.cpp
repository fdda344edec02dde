// libc.cpp -- the file calls a browser's C library lacks, answered as a file system without them.
//
// The browser's storage keeps no extended attributes, so no file has an access list to carry
// over to its successor: the calls fail with ENOTSUP, as on a file system that has none.
#include <sys/types.h>

#include <cerrno>
#include <cstddef>

extern "C" ssize_t fgetxattr(int, const char*, void*, size_t) {
    errno = ENOTSUP;
    return -1;
}

extern "C" int fsetxattr(int, const char*, const void*, size_t, int) {
    errno = ENOTSUP;
    return -1;
}

extern "C" ssize_t flistxattr(int, char*, size_t) { return 0; }

extern "C" int fremovexattr(int, const char*) {
    errno = ENOTSUP;
    return -1;
}
