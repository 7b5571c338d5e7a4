#pragma once
// A contact as the operator types it, before the operating context turns it
// into a contact record.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/qso.hpp"

namespace korvale::model {

struct Entry {
    std::string call;
    std::string rst_sent;
    std::string rst_rcvd;
    std::string their_reference;  // CODE or PROGRAM:CODE
    std::vector<Reference> remote_references;
    std::string exchange_received;
    std::optional<std::string> mode;       // none: the operating context's
    std::optional<std::string> start_utc;  // none: the time of logging
    std::string comment;
    std::string gridsquare;
    std::string name;
    std::string qth;
    ExtraFields fields;
    bool operator==(const Entry&) const = default;
};

}  // namespace korvale::model
