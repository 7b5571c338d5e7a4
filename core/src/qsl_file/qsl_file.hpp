#pragma once
// QSL files: one station's signed contact claims for the other station of
// those contacts, as one JSON object {format, claims}. read_qsl_file is the
// one way a received file is read: every claim's signature is checked and
// the file's limits hold before anything else looks at it. Pinned by
// core/tests/qsl_file/qsl_file_test.cpp.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "claim/records.hpp"
#include "json/json.hpp"

namespace korvale::qsl_file {

inline constexpr std::string_view kFormat = "korvale.qsl-file/1";
// Bytes of the text; a text of exactly this size is read.
inline constexpr std::size_t kSizeLimit = 2'097'152;
inline constexpr std::size_t kClaimLimit = 250;

struct File {
    std::string format;
    std::vector<claim::ClaimEnvelope> claims;  // in the order the issuer wrote them
    bool operator==(const File&) const = default;
};

constexpr auto json_record(json::type_t<File>) {
    return json::record<File>("File", json::field("format", &File::format), json::field("claims", &File::claims));
}

// The file's text: two-space indentation, no line break after the closing
// brace. The bytes are written to the file unchanged.
std::string write_qsl_file(const File& file);

// Reads and checks a received file, in this order: its size (before any
// parsing), the record, the format tag, the number of claims, then for each
// claim its signatures, its sender being the first claim's, and its digest
// not repeating an earlier one. Throws the first failure in the message
// language; the record reader's and the verifier's errors are kept as the
// cause. Touches no store.
File read_qsl_file(std::string_view text);

}  // namespace korvale::qsl_file
