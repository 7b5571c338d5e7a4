/*
 * Gives each test a new SQLite file holding an empty logbook, and beside it an in-memory logbook
 * that makes the events. The two meet only in the context and the device grants, which set-up and
 * add_device copy into the database. create and edit append to the in-memory logbook alone, so a
 * test turns their results into a batch with batch_of and hands it to the projection itself. count
 * and texts then read the outcome back with plain SQL.
 */
#pragma once
// A logbook database with the current schema, joined to an in-memory
// logbook whose devices hold stored grants, for the projection's tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "projection/nodes.hpp"
#include "store/meta_keys.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "store/support/fixture_db.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::projection::testing {

using store::testing::Made;

// The canonical text is made from the event at the time of the call, while the digest is taken
// over as it stands. A test that alters made.event first therefore gets new text beside the old
// digest.
inline BatchEvent batch_of(const Made& made) {
    return BatchEvent{made.event, made.digest, json::to_canonical(made.event)};
}

inline std::vector<BatchEvent> batch_of(const std::vector<Made>& made) {
    std::vector<BatchEvent> out;
    for (const Made& m : made) out.push_back(batch_of(m));
    return out;
}

// The names the projection's tests share.
namespace names {
using store::EventType;
using store::testing::sample_qso;
using testing::batch_of;
using testing::Made;
}  // namespace names

class ProjectionDb : public ::testing::Test {
protected:
    // The order matters: the file must exist before it is opened, and add_device comes last
    // because it writes a grant through c_ into the finished schema. Each test so starts with
    // device 0 present.
    void SetUp() override {
        store::testing::make_fixture(dir_ / "korvale.sqlite3", "", 0);
        c_ = store::Connection::open(dir_ / "korvale.sqlite3", store::Connection::Mode::read_write);
        c_.execute_batch(store::kConnectionPragmas);
        c_.execute_batch(store::kCreationScript);
        c_.execute_batch(store::kProjectionScript);
        c_.execute_batch(store::kConfirmationScript);
        store::add_view_order_columns(c_);
        store::put_meta(c_, store::meta_key::context, book_.context());
        add_device();
    }

    // A device of the logbook with its grant stored; returns its index.
    std::size_t add_device() {
        // The name uses the count before it is raised, so set-up makes dev0 and a test's first own
        // call makes dev1.
        const std::size_t i = book_.add_device("dev" + std::to_string(devices_));
        ++devices_;
        // The grant just added is the last in the set, so it must be read before another device is
        // added.
        const auto& grant = book_.set.grants.back();
        store::write_section_record(c_, store::Table::grants, grant.body.device.id.to_string(), grant);
        return i;
    }

    Made create(std::size_t dev, const Uuid& qso, int n = 0) {
        return book_.append(dev, store::EventType::qso_created, qso, model::put_change(store::testing::sample_qso(n)));
    }
    // n defaults to 1 here and to 0 in create, so an edit with default arguments carries
    // sample_qso(1) over sample_qso(0).
    Made edit(std::size_t dev, const Uuid& qso, std::vector<std::string> parents, int n = 1) {
        return book_.append(dev, store::EventType::qso_updated, qso, model::put_change(store::testing::sample_qso(n)),
                            std::move(parents));
    }

    // The query must give a row, as SELECT count(*) does even on an empty table; only its first
    // column is read.
    std::int64_t count(const std::string& sql) {
        store::Statement s(c_, sql);
        s.step();
        return s.integer(0);
    }

    std::vector<std::string> texts(const std::string& sql) {
        return store::collect_rows(c_, sql, {}, [](const store::Statement& s) { return s.text(0); });
    }

    store::Connection& c() { return c_; }
    const store::Context& context() const { return book_.context(); }

    // Declared before c_, so the connection is destroyed first and the folder is removed after the
    // database file is closed.
    store::testing::TempFolder dir_;
    store::Connection c_;
    store::testing::Logbook book_;
    std::size_t devices_ = 0;
};

}  // namespace korvale::projection::testing
