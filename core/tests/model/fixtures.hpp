#pragma once
#include <functional>
#include <string>

#include "base/error.hpp"
#include "support/error_of.hpp"

#include "model/change.hpp"
#include "model/qso.hpp"
#include "model/view.hpp"

namespace korvale::model::testing {

// A contact that passes every check; tests change one thing at a time.
inline Qso valid_qso() {
    Qso q;
    q.station_callsign = "SP5ABC";
    q.call = "DL1XYZ";
    q.operator_ = "SP5ABC";
    q.start_utc = "2024-05-01T10:00:00Z";
    q.band = "20m";
    q.mode = "SSB";
    return q;
}

inline Qso qso_on(std::string band, std::string start = "2024-05-01T10:00:00Z") {
    Qso q = valid_qso();
    q.band = std::move(band);
    q.start_utc = std::move(start);
    return q;
}

inline Uuid id_of(std::uint8_t n) {
    Uuid id;
    id.bytes[15] = n;
    return id;
}

inline QsoView view_with(std::uint8_t n, Change change, bool deleted = false, bool conflict = false) {
    QsoView v;
    v.id = id_of(n);
    v.deleted = deleted;
    v.conflict = conflict;
    v.variants.push_back(Variant{std::string(64, 'a'), id_of(200), std::move(change)});
    return v;
}

// The message of the error the call throws, or "ok".
inline std::string error_of(const std::function<void()>& f) { return testing_support::error_of(f, "ok"); }

}  // namespace korvale::model::testing
