#pragma once

namespace korvale::crypto {

// libsodium must be initialised once before its first use; cheap after.
void ensure_sodium();

}  // namespace korvale::crypto
