/*
 * Fetches the requested spot lists in turn, parses each body with the reader for its program and
 * merges the rows, so one answer carries both what was read and what failed.
 */
#include "spotting/heard.hpp"

#include "base/error.hpp"
#include "http/services.hpp"
#include "http/web_fetch.hpp"
#include "spotting/spot_readers.hpp"

namespace korvale::spotting {

std::string spot_list_url(SpotProgram program) {
    return program == SpotProgram::pota ? http::service_base(http::Service::pota) + "/spot/activator"
                                        : http::service_base(http::Service::wwff) + "/static/spots.json";
}

SpotList heard_spots(const http::Client& client, const std::vector<SpotProgram>& sources, const Clock& clock) {
    SpotList list;
    // This one clock reading is both the list's time and the "now" against which the readers
    // measure spot ages; a clock set before 1970 gives 0.
    list.at = std::max<std::int64_t>(clock.now().seconds, 0);
    std::vector<std::vector<SpotRow>> read;
    for (SpotProgram program : sources) {
        try {
            const Bytes body = http::http_get(client, spot_list_url(program));
            read.push_back(program == SpotProgram::pota ? read_pota_spot_list(body, list.at)
                                                        : read_wwff_spot_list(body, list.at));
        } catch (...) {
            list.failed.push_back({std::string(spot_program_label(program)), current_error().message()});
        }
    }
    list.spots = merge_spots(read);
    return list;
}

}  // namespace korvale::spotting
