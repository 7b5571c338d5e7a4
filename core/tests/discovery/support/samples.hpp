#pragma once
// What several discovery tests take alike: the moment their clocks stand
// at and socket addresses written as text.
#include <cstdint>
#include <string_view>

#include "discovery/udp.hpp"

namespace korvale::discovery::testing {

inline constexpr std::int64_t kNow = 1'750'000'000;

inline SocketAddress address(std::string_view text) { return *SocketAddress::parse(text); }

}  // namespace korvale::discovery::testing
