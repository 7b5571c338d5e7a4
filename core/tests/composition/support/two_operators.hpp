#pragma once
// Two operators, each with a logbook of its own (its own identity and
// collection) and a session over it, and the 200 contacts they log of one
// another: each side's log differs from the other's by contact i % 10 as
// logged() says, the small differences two real logs have.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "base/time.hpp"
#include "composition/session_services.hpp"
#include "logbooks/store.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "session/session.hpp"
#include "store/authorize.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::handlers::testing {

inline constexpr int kTwoOperatorContacts = 200;

class Station {
public:
    explicit Station(std::string call) : call_(std::move(call)) {
        logbooks::init_store(dir_.path() / "book", call_ + " shack", true, identities_.store);
        session_ = std::make_shared<composition::HandledSession>(dir_.path() / "book", identities_.store);
    }
    session::Session& session() { return *session_; }
    store::Store open() { return session::open_joined_store(*session_); }
    std::string identity() {
        store::Store s = open();
        return store::require_context(s).authority;
    }
    Uuid log(model::Qso q) {
        store::Store s = open();
        const Uuid id = new_uuid_v4();
        logbooks::write_qso_change(s, id, model::put_change(std::move(q)), {});
        return id;
    }
    const std::string& call() const { return call_; }
    std::filesystem::path folder() const { return dir_.path(); }

private:
    std::string call_;
    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities identities_;
    std::shared_ptr<session::Session> session_;
};

// Contact i as `station` logged it, ten minutes after contact i-1
// (2024-05-01T10:00:00Z onwards). The other side's log differs by i % 10:
// 1 starts 90 s later, 2 five minutes later, 3 is on 40m, 4 lacks the
// received report, 5 has the station's /P, 6 is 2 kHz higher.
inline model::Qso logged(int i, const std::string& station, const std::string& call, bool other_side) {
    model::Qso q;
    q.station_callsign = station;
    q.operator_ = station;
    q.call = call;
    std::int64_t start = 1714557600 + static_cast<std::int64_t>(i) * 600;
    q.band = "20m";
    q.mode = "FT8";
    q.frequency_hz = 14074000;
    q.rst_sent = "-10";
    q.rst_rcvd = "-12";
    if (other_side) {
        switch (i % 10) {
            case 1: start += 90; break;
            case 2: start += 300; break;
            case 3: q.band = "40m"; break;
            case 4: q.rst_rcvd.clear(); break;
            case 5: q.station_callsign = station + "/P"; break;
            case 6: q.frequency_hz = 14076000; break;
            default: break;
        }
    }
    q.start_utc = format_rfc3339_seconds_z(UtcTime{start, 0});
    return q;
}

}  // namespace korvale::handlers::testing
