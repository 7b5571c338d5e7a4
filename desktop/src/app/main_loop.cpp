/*
 * Writes the exception being handled to standard error, dropping failures that would otherwise end
 * the process through noexcept.
 */
#include "app/main_loop.hpp"

#include <iostream>

#include "base/error.hpp"

namespace korvale::app {

void report(const char* what) noexcept {
    try {
        std::cerr << "korvale: " << what << ": " << current_error().full_text() << std::endl;
    } catch (...) {
    }
}

}  // namespace korvale::app
