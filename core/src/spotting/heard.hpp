#pragma once
// The `heard` fetch: each requested spot list in turn, each failure listed
// under its source, the rows read merged into one list.
#include <string>
#include <vector>

#include "base/time.hpp"
#include "http/client.hpp"
#include "spotting/spot_list.hpp"

namespace korvale::spotting {

// The address of a program's activator list.
std::string spot_list_url(SpotProgram program);

// Sources are fetched one after the other, a repeated one again; a source
// that cannot be fetched or read never hides another's rows. Never throws
// for a source's failure.
SpotList heard_spots(const http::Client& client, const std::vector<SpotProgram>& sources, const Clock& clock);

}  // namespace korvale::spotting
