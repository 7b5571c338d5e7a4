#pragma once
// The LoTW upload settings of a logbook (lotw_upload_v1): the TQSL program
// the user chose and, per station callsign, the TQSL station location last
// used for it.
#include <map>
#include <string>
#include <string_view>

#include "json/json.hpp"
#include "store/store.hpp"

namespace korvale::lotw {

struct Upload {
    std::string tqsl;                              // trimmed as the user set it; empty when never chosen
    std::map<std::string, std::string> locations;  // station callsign -> location name
    bool operator==(const Upload&) const = default;
};
constexpr auto json_record(json::type_t<Upload>) {
    return json::record<Upload>("Upload", json::defaulted("tqsl", &Upload::tqsl),
                                json::defaulted("locations", &Upload::locations))
        .skipping_unknown();
}

// The stored settings; both members empty when the setting is absent. A
// setting that does not read is the reader's error.
Upload load_lotw_upload(store::Connection& connection);
void save_lotw_upload(store::Connection& connection, const Upload& upload);

// The request set_tqsl: the path trimmed, not examined (the upload looks
// for the program when it needs it); the locations stay.
void set_tqsl(store::Store& store, std::string_view path);

}  // namespace korvale::lotw
