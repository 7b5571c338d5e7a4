#pragma once
// User-facing texts exist in Polish and English. The process-wide language
// flag picks one when a message is built, so a message built before a
// language change keeps its language.
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace korvale {

// One byte; non-zero means English.
void set_message_language(std::uint8_t flag) noexcept;
std::uint8_t message_language() noexcept;
bool english() noexcept;

// A message pair. Define each pair once per module, for example
//   constexpr Message kRotorUnavailable{"stan rotora niedostępny", "rotor state unavailable"};
// and build it with tr(kRotorUnavailable) or format(kNotFound, name).
struct Message {
    std::string_view pl;
    std::string_view en;
    std::string_view pick() const noexcept { return english() ? en : pl; }
};

// Named tr, not text: korvale::text is the Unicode helpers' namespace.
std::string tr(const Message& m);

template <class... Args>
std::string format(const Message& m, Args&&... args) {
    return fmt::format(fmt::runtime(english() ? m.en : m.pl), std::forward<Args>(args)...);
}

}  // namespace korvale
