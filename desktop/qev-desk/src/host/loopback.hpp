#pragma once

#include <cstdint>

namespace qev::host {

// Whether a plain TCP connect to 127.0.0.1 at the port succeeds. The
// connection is closed at once.
bool loopback_port_accepts(std::uint16_t port);

}  // namespace qev::host
