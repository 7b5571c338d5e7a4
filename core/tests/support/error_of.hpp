#pragma once
// The message of the korvale::Error a call throws, or "no error", so that a
// table of cases can hold the expected texts side by side.
#include <functional>
#include <string>

#include "base/error.hpp"

namespace korvale::testing_support {

// The top message.
inline std::string error_of(const std::function<void()>& f, const char* none = "no error") {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return none;
}

// The whole chain, joined by ": ".
inline std::string full_error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.full_text();
    }
    return "no error";
}

// The top message without the " at line L column C" that text readers add,
// for tables about what is refused rather than where.
inline std::string read_error_of(const std::function<void()>& f) {
    std::string m = error_of(f);
    if (const auto at = m.rfind(" at line "); at != std::string::npos) m.erase(at);
    return m;
}

}  // namespace korvale::testing_support
