/*
 * Builds the rows of a check report from a contact and a QRZ entry, keeping the texts as read and
 * naming the fields in which the two differ.
 */
#include "qrz/report.hpp"

#include "base/text.hpp"
#include "model/bands.hpp"

namespace korvale::qrz {

using namespace text;

ReviewRow qrz_review_row(const Uuid& id, const model::Qso& here, const QrzEntry& there, std::int64_t minutes) {
    // The values follow the member order of ReviewRow. Most are strings, so two swapped ones would
    // still compile.
    ReviewRow row{id,
                  here.call,
                  here.band,
                  here.start_utc,
                  qrz_mode_text(here),
                  there.call,
                  there.start_utc,
                  qrz_mode_text(there),
                  there.band,
                  minutes,
                  {},
                  std::nullopt};
    // The comparisons use normalised forms while the row shows the raw ones, so call texts may
    // look different without "call" being listed.
    if (qrz_strip_call_suffix(here.call) != qrz_strip_call_suffix(there.call)) row.differs.emplace_back("call");
    if (qrz_minute_text(here.start_utc) != qrz_minute_text(there.start_utc)) row.differs.emplace_back("time");
    if (qrz_mode_key(here) != qrz_mode_key(there)) row.differs.emplace_back("mode");
    if (!model::same_band(here.band, there.band)) row.differs.emplace_back("band");
    return row;
}

QrzOnlyRow qrz_compare_row(const QrzEntry& entry) {
    return {entry.station_callsign, entry.call, entry.start_utc, entry.band,
            entry.submode.empty() ? entry.mode : entry.submode};
}

}  // namespace korvale::qrz

KORVALE_JSON_INSTANTIATE_VALUE(korvale::qrz::QrzCheckReport)
