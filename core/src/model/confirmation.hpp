#pragma once
// A confirmation of a contact through one channel, with the ADIF fields it
// applies to the contact.
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace korvale::model {

struct Confirmation {
    std::string channel;
    std::map<std::string, std::string> fields;
    std::vector<std::string> replaces;  // digests of confirmations this one supersedes
    std::optional<std::string> matched;
    bool operator==(const Confirmation&) const = default;
};

// The check every confirm change passes when it is written or received.
std::expected<void, Error> check_confirmation(const Confirmation& confirmation);

}  // namespace korvale::model
