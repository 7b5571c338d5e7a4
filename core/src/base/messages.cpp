/*
 * Keeps the language choice in one process-wide atomic byte, read afresh at each pick.
 */
#include "base/messages.hpp"

#include <atomic>

namespace korvale {
namespace {
std::atomic<std::uint8_t> language_flag{0};
}

// Relaxed order suffices: the byte publishes no other data.
void set_message_language(std::uint8_t flag) noexcept { language_flag.store(flag, std::memory_order_relaxed); }
std::uint8_t message_language() noexcept { return language_flag.load(std::memory_order_relaxed); }
bool english() noexcept { return message_language() != 0; }
std::string tr(const Message& m) { return std::string(m.pick()); }

}  // namespace korvale
