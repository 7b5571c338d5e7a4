#pragma once

namespace korvale {

// Initialises libsodium once for the process; throws korvale::Error when it
// cannot. Every libsodium user calls this first.
void ensure_sodium();

}  // namespace korvale
