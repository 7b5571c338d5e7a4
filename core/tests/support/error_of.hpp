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

}  // namespace korvale::testing_support
