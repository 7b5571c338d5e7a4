#pragma once
#include <functional>
#include <string>

#include "base/error.hpp"

namespace korvale::store::testing {

// The top message of what f throws, or "no error".
inline std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return "no error";
}

// The whole chain of what f throws, joined by ": ", or "no error".
inline std::string full_error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.full_text();
    }
    return "no error";
}

}  // namespace korvale::store::testing
