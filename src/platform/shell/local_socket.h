// Small helpers for the registry's Unix sockets: addresses, peer credentials, and whole reads
// and writes that give up at a deadline or when a wake-up descriptor becomes readable.
// Internal to the shell library.
#pragma once

#include <sys/un.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/shell/window_registry.h"

namespace vt::shell {

using Deadline = std::chrono::steady_clock::time_point;

// Throws Error when `path` does not fit a socket address.
sockaddr_un SocketAddress(const std::string& path);
std::optional<PeerCredentials> PeerOf(int fd);

// Reads exactly `size` bytes into `out`. False when the peer ends first, the deadline passes,
// `wake_fd` (-1 for none) becomes readable, or reading fails.
bool ReadFully(int fd, char* out, size_t size, Deadline deadline, int wake_fd = -1);
// Writes all of `bytes`; false when the peer is gone or the deadline passes.
bool WriteFully(int fd, std::string_view bytes, Deadline deadline);

}  // namespace vt::shell
