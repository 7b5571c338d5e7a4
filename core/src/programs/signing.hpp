#pragma once
// Signing a program template with the logbook's author key. The key is
// made on the first signing: its secret goes to the system's secure
// storage only, its id and public key to meta. Pinned by
// core/tests/programs/signing_test.cpp.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "store/store.hpp"

namespace korvale::programs {

// Program files (templates and signed definitions) have 1 to this many bytes.
inline constexpr std::size_t kProgramFileLimit = 65536;

struct AuthorKey {
    Uuid id;              // names the secure-storage entry
    std::string public_;  // "public" on the wire: lower-case hex
    bool operator==(const AuthorKey&) const = default;
};

constexpr auto json_record(json::type_t<AuthorKey>) {
    return json::record<AuthorKey>("AuthorKey", json::field("id", &AuthorKey::id),
                                   json::field("public", &AuthorKey::public_))
        .skipping_unknown();
}

// The text size rule of every program file.
void check_program_file_size(std::string_view text);

// The signed definition: the envelope written with two-space indentation.
// Every check of the template runs before the secure storage is touched.
std::string sign_program(store::Store& store, std::string_view text);

std::optional<AuthorKey> load_author_key(store::Connection& connection);

}  // namespace korvale::programs
