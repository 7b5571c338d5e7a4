#pragma once
// Stand-in for state_buckets.hpp and confirmations.hpp until they land:
// the writers the admission and the rebuild call, with the smallest bodies
// that keep the rows right.
#include <string>
#include <string_view>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "model/confirmation.hpp"
#include "model/confirmation_json.hpp"
#include "store/sqlite.hpp"

namespace korvale::projection {

// Makes the bucket of key (its first two bytes) in table tbl dirty.
inline void mark_bucket_dirty(store::Connection& connection, std::string_view tbl, std::string_view key) {
    store::Statement s(connection,
                       "INSERT INTO state_buckets(tbl,bucket,hash) VALUES (?,?,NULL)\n"
                       "         ON CONFLICT(tbl,bucket) DO UPDATE SET hash=NULL");
    s.bind(1, tbl);
    s.bind(2, key.substr(0, 2));
    s.step();
}

// Every bucket of events and views, all dirty.
inline void reset_state_buckets(store::Connection& connection) {
    connection.execute_batch("DELETE FROM state_buckets");
    store::Statement s(connection, "INSERT INTO state_buckets(tbl,bucket,hash) VALUES (?,?,NULL)");
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::string_view tbl : {"events", "views"}) {
        for (int i = 0; i < 256; ++i) {
            const char bucket[2] = {kHex[i >> 4], kHex[i & 15]};
            s.reset();
            s.bind(1, tbl);
            s.bind(2, std::string_view(bucket, 2));
            s.step();
        }
    }
}

inline void insert_confirmation(store::Connection& connection, std::string_view digest, const Uuid& qso,
                                std::string_view timestamp, const Uuid& device, const model::Confirmation& record) {
    const std::string json = json::to_compact(record), qso_text = qso.to_string(), device_text = device.to_string();
    store::Statement s(connection,
                       "INSERT OR REPLACE INTO confirmations(digest,qso,channel,timestamp,device,json)\n"
                       "         VALUES (?,?,?,?,?,?)");
    s.bind(1, digest);
    s.bind(2, std::string_view(qso_text));
    s.bind(3, std::string_view(record.channel));
    s.bind(4, timestamp);
    s.bind(5, std::string_view(device_text));
    s.bind(6, std::string_view(json));
    s.step();
}

}  // namespace korvale::projection
