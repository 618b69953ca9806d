#pragma once

#include <chrono>
#include <cstdint>

namespace qev::host {

inline constexpr std::chrono::milliseconds kConnectDeadline{1000};

// Whether something holds the port on 127.0.0.1: a TCP connect there succeeds,
// or neither succeeds nor is refused within the deadline (a listener whose
// accept queue is full). The connection is closed at once.
bool loopback_port_taken(std::uint16_t port, std::chrono::milliseconds deadline = kConnectDeadline);

}  // namespace qev::host
