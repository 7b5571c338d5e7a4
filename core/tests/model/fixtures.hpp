#pragma once
#include <functional>
#include <string>

#include "base/error.hpp"
#include "support/error_of.hpp"

#include "model/change.hpp"
#include "model/preset.hpp"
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

// A preset version whose canonical text exercises escapes, non-ASCII text,
// nested equipment and the omitted members; its canonical bytes, signature
// and digest are pinned by the preset tests.
inline PresetRecord sample_preset() {
    PresetRecord p;
    p.collection = *parse_uuid("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    p.id = *parse_uuid("11111111-2222-4333-8444-555555555555");
    p.device = *parse_uuid("99999999-8888-4777-a666-555555555555");
    p.updated_at = "2026-03-05T14:07:09.120Z";
    p.name = "Park portable";
    Operating& o = p.operating;
    o.station_callsign = "SP5ABC";
    o.my_gridsquare = "KO02md";
    o.band = "20m";
    o.mode = "SSB";
    o.submode = "USB";
    o.frequency_hz = 14'250'000;
    o.references = {{"POTA", "SP-0001", Side::local}};
    o.tx_pwr = "100";
    o.my_rig = "IC-7300";
    o.my_antenna = "Dipol \"G5RV\"";
    o.my_city = "Łódź";
    o.rig_choices = {"IC-7300"};
    o.equipment = {
        RadioEquipment{"IC-7300", "100", {Antenna{"Dipol \"G5RV\"", {"20m", "40m"}}, Antenna{"Tab\there", {}}}}};
    o.antenna_manual = true;
    o.icon = "home";
    return p;
}

}  // namespace korvale::model::testing
