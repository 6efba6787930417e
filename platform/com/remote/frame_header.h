#pragma once
// What precedes every message on a transport connection: the body's length, the message kind
// (Connection::Kind), the request number and the request it is made within.

#include <cstdint>

namespace platform {

struct FrameHeader {
    uint32_t length;
    uint8_t kind;
    uint64_t id;
    uint64_t within;
} __attribute__((packed));

}  // namespace platform
