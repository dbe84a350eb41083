// Session-layer settings of a test: discovery on the loopback broadcast at `port` (0: any).
#pragma once
#include <cstdint>

#include "platform/lan_session.h"

inline platform::LanSettings Loopback(uint16_t port) {
    platform::LanSettings settings;
    settings.discoveryAddress = "127.255.255.255";
    settings.discoveryPort = port;
    settings.enumerateMs = 200;
    return settings;
}
