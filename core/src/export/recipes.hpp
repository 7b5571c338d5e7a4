#pragma once
// What an export recipe asks of one contact, and the pieces of file names
// made from group values. The recipe record and its checks are
// model/export_rule.hpp's.
#include <cstdint>
#include <string>
#include <string_view>

#include "model/qso.hpp"

namespace korvale::exports {

// Whether the contact lacks the ADIF field: the record's own members for
// the names they stand for, else a non-blank extra field, else a reference
// whose field name ("MY_" for the local side, the program upper-cased,
// "_REF") is the name and whose code is not blank.
bool required_field_missing(const model::Qso& qso, std::string_view field);

// The same test with the name read once, for a recipe's fields tested
// against every contact of a log.
class RequiredField {
public:
    explicit RequiredField(std::string_view field);
    const std::string& name() const noexcept { return name_; }
    bool missing(const model::Qso& qso) const;

private:
    enum class Own : std::uint8_t {
        none,
        call,
        station_callsign,
        operator_,
        band,
        mode,
        submode,
        frequency,
        start,
        end,
        rst_sent,
        rst_rcvd,
        gridsquare,
        my_gridsquare,
        comment
    };
    std::string name_;
    Own own_ = Own::none;
};

// Appends text with every character outside A-Z, a-z and 0-9 (a non-ASCII
// character included) made one "-".
void slug_ascii(std::string_view text, std::string& out);

// One group value as a file-name piece: trimmed, ASCII upper-cased,
// slugged, with runs of "-" made one and none at either end ("n0call/p"
// gives "N0CALL-P"; a value of symbols only gives "").
std::string file_name_slug(std::string_view value);

}  // namespace korvale::exports
