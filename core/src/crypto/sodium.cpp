/*
 * Starts libsodium once per process, and throws on every call if that failed.
 */
#include "crypto/sodium.hpp"

#include <sodium.h>

#include "base/error.hpp"

namespace korvale::crypto {

void ensure_sodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw Error("cryptography library failed to start");
}

}  // namespace korvale::crypto
