// Handing an open descriptor to another process over a Unix socket, with the message it belongs
// to, so that the receiver never opens the path itself.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace vt::base {

// Sends `size` bytes with one control message of `type` (SOL_SOCKET level: SCM_RIGHTS,
// SCM_CREDENTIALS) holding `data_size` bytes of `data`, at most 64. Returns what sendmsg returns.
ssize_t SendWithControl(int sock, const void* bytes, size_t size, int type, const void* data,
                        size_t data_size, int flags = 0);

// Sends `size` bytes with `fd` riding along (SCM_RIGHTS). Only system calls and the stack are
// used, so a child between fork and exec may call it. Returns what sendmsg returns.
ssize_t SendWithFd(int sock, const void* bytes, size_t size, int fd, int flags = 0);

}  // namespace vt::base
