#pragma once
// A founded logbook with contacts written through the store's own writer,
// for the tests of the contact edits, the log entry and the selections.
#include <string>
#include <vector>

#include "dispatch/support.hpp"
#include "logbooks/view_queries.hpp"
#include "logbooks/write.hpp"
#include "model/selections.hpp"
#include "store/settings.hpp"
#include "store/sqlite.hpp"
#include "store/support/logbook.hpp"

namespace korvale::dispatch::testing {

class ContactsTest : public SessionTest {
public:
    Uuid add(model::Qso qso = store::testing::sample_qso()) {
        auto s = open();
        const Uuid id = new_uuid_v4();
        logbooks::write_qso_change(s, id, model::put_change(std::move(qso)), {});
        return id;
    }
    Uuid add_trashed(model::Qso qso = store::testing::sample_qso()) {
        const Uuid id = add(std::move(qso));
        trash(id);
        return id;
    }
    void trash(const Uuid& id) {
        auto s = open();
        logbooks::write_qso_change(s, id, model::delete_change(), heads(id));
    }
    model::QsoView view(const Uuid& id) {
        auto s = open();
        return logbooks::load_qso_with_confirmations(s, id);
    }
    std::vector<std::string> heads(const Uuid& id) { return model::heads_of(view(id)); }
    // The contact a live view holds; fails the test for any other view.
    model::Qso current(const Uuid& id) {
        const model::QsoView v = view(id);
        const model::Qso* q = model::current_qso(v);
        EXPECT_NE(q, nullptr);
        return q ? *q : model::Qso{};
    }
    std::int64_t event_count() {
        auto s = open();
        store::Statement count(s.connection, "SELECT COUNT(*) FROM events");
        count.step();
        return count.integer(0);
    }
    void make_listener() {
        auto s = open();
        store::write_setting(s, store::kListenerKey, "yes");
    }
};

}  // namespace korvale::dispatch::testing
