// A purge that its signer made after the point its revocation names erases
// nothing once the revocation is known. A member that carried it out before
// it heard of the revocation holds the contact's events as stubs; it gets
// their content back from a member that kept it, and both end with one state.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/json.hpp"
#include "logbooks/apply.hpp"
#include "logbooks/erase.hpp"
#include "logbooks/membership.hpp"
#include "logbooks/store.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "projection/rebuild.hpp"
#include "store/authorize.hpp"
#include "store/rows.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"
#include "support/error_of.hpp"
#include "sync/inventory.hpp"
#include "sync/support/memory_round.hpp"

namespace korvale::sync {
namespace {

using testing::kApart;
using testing_support::error_of;

struct PurgeDevice {
    std::optional<store::Store> store;
    Uuid id;
};

// The founder f, the member b and r, whom f revokes. f logs a contact and
// moves it to the trash; every device holds it. r writes once more, f
// revokes r at that event, then r erases the contact, and b carries the
// purge out before it hears of the revocation.
class Scenario {
public:
    Scenario() : clock_(UtcTime{1'714'557'600, 0}) {
        for (auto [d, name] : {std::pair{&f_, "f"}, {&b_, "b"}, {&r_, "r"}}) {
            d->store.emplace(logbooks::init_store(dir_ / name, name, d == &f_, identities_.store));
            d->id = store::load_identity(d->store->connection).device.id;
        }
        for (PurgeDevice* d : {&b_, &r_}) {
            const auto grants = logbooks::enroll_peer(*f_.store, store::load_identity(d->store->connection).device,
                                                      std::nullopt, clock_);
            logbooks::join_collection(*d->store, store::require_context(*f_.store), grants);
        }
        for (auto [x, y] : {std::pair{&b_, &f_}, {&r_, &f_}, {&b_, &f_}}) EXPECT_EQ(round(*x, *y), "no error");

        write(f_, contact_, model::put_change(store::testing::sample_qso(1)));
        write(f_, contact_, model::delete_change());
        write(r_, new_uuid_v4(), model::put_change(store::testing::sample_qso(2)));
        EXPECT_EQ(round(b_, f_), "no error");
        EXPECT_EQ(round(r_, f_), "no error");
        content_ = content_held(f_);

        logbooks::revoke_device(*f_.store, r_.id);
        clock_.advance_seconds(1);
        logbooks::purge(*r_.store, {{contact_, heads(r_)}}, clock_);
        EXPECT_EQ(round(r_, b_), "no error");
    }

    PurgeDevice& f() { return f_; }
    PurgeDevice& b() { return b_; }

    static std::string round(PurgeDevice& from, PurgeDevice& to) {
        return testing::memory_round(*from.store, *to.store, to.id);
    }

    static std::vector<std::string> column(store::Store& s, const std::string& sql,
                                           std::initializer_list<std::string_view> params = {}) {
        return store::collect_rows(s.connection, sql, params, [](const store::Statement& row) { return row.text(0); });
    }

    // The contact's events (its purge aside) whose content the device holds.
    std::vector<std::string> content_held(PurgeDevice& d) {
        const std::string entity = contact_.to_string();
        return column(*d.store,
                      "SELECT n.digest FROM nodes n JOIN events e ON e.id = n.digest WHERE n.entity_id=? "
                      "AND n.kind != 'purge' ORDER BY n.digest",
                      {entity});
    }
    // The contact's own events, by digest: what f holds of it.
    const std::vector<std::string>& content() const { return content_; }

    std::vector<std::string> views(PurgeDevice& d) {
        return column(*d.store, "SELECT id || json FROM views ORDER BY id");
    }

    std::vector<std::string> heads(PurgeDevice& d) {
        std::vector<std::string> out;
        for (const auto& v : logbooks::load_qso_view(*d.store, contact_).variants) out.push_back(v.head);
        return out;
    }

private:
    void write(PurgeDevice& d, const Uuid& id, model::Change change) {
        clock_.advance_seconds(1);
        const bool creation = change.kind() == model::ChangeKind::put;
        logbooks::write_qso_change(*d.store, id, std::move(change), creation ? std::vector<std::string>{} : heads(d),
                                   {}, clock_);
    }

    FixedClock clock_;
    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities identities_;
    PurgeDevice f_, b_, r_;
    Uuid contact_ = new_uuid_v4();
    std::vector<std::string> content_;
};

// Whichever side starts either round. b hears of the revocation in the
// first, too late in it to ask for the content, and that round ends with
// the states apart; the next round with f brings the content back.
TEST(PurgeAfterRevocation, TheMemberThatErasedGetsTheContentBack) {
    struct Case {
        bool b_starts_learning, b_starts_repair;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "b starts learning " << k.b_starts_learning << ", repair " << k.b_starts_repair);
        Scenario s;
        ASSERT_EQ(s.content().size(), 2u);
        EXPECT_EQ(s.content_held(s.b()), std::vector<std::string>{}) << "b carried the purge out";
        EXPECT_EQ(projection::wanted_stubs(s.b().store->connection), store::IdSet{})
            << "a purge carried out leaves no stub wanted";

        EXPECT_EQ(k.b_starts_learning ? Scenario::round(s.b(), s.f()) : Scenario::round(s.f(), s.b()), kApart);
        const store::IdSet wanted = projection::wanted_stubs(s.b().store->connection);
        EXPECT_EQ(wanted, store::IdSet(s.content().begin(), s.content().end()));
        EXPECT_EQ(build_inventory(s.b().store->connection).stubs, wanted);
        EXPECT_EQ(s.content_held(s.f()), s.content()) << "f kept the content";

        EXPECT_EQ(k.b_starts_repair ? Scenario::round(s.b(), s.f()) : Scenario::round(s.f(), s.b()), "no error");
        EXPECT_EQ(s.content_held(s.b()), s.content());
        EXPECT_EQ(projection::wanted_stubs(s.b().store->connection), store::IdSet{});
        EXPECT_EQ(build_inventory(s.b().store->connection).stubs, store::IdSet{});
        EXPECT_EQ(s.views(s.b()), s.views(s.f()));
        EXPECT_EQ(logbooks::sync_state_hash(*s.b().store), logbooks::sync_state_hash(*s.f().store));
    }
}

// A whole sync, as the workers run it, runs the repair round itself: the
// operator sees one sync that agreed.
TEST(PurgeAfterRevocation, AWholeSyncTakesTheRepairRoundInOneGo) {
    for (const bool b_starts : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "b starts " << b_starts);
        Scenario s;
        int rounds = 0;
        PurgeDevice& from = b_starts ? s.b() : s.f();
        PurgeDevice& to = b_starts ? s.f() : s.b();
        EXPECT_EQ(testing::memory_sync(*from.store, *to.store, to.id, &rounds), "no error");
        EXPECT_EQ(rounds, 2);
        EXPECT_EQ(s.content_held(s.b()), s.content());
        EXPECT_EQ(logbooks::sync_state_hash(*s.b().store), logbooks::sync_state_hash(*s.f().store));
    }
}

// Content for a stub is taken only as the event its digest names: one byte
// altered, the event is refused and the stub stays.
TEST(PurgeAfterRevocation, AlteredContentLeavesTheStub) {
    Scenario s;
    EXPECT_EQ(Scenario::round(s.f(), s.b()), kApart);
    const std::string before = logbooks::sync_state_hash(*s.b().store);
    std::string text = *store::load_json_text_by_id(s.f().store->connection, store::Table::events, s.content()[0]);
    const std::size_t at = text.find("\"timestamp\":\"") + 16;
    text[at] = text[at] == '1' ? '2' : '1';
    store::Bundle bundle;
    bundle.events.push_back(json::from_text<store::SignedEvent>(text));
    EXPECT_EQ(error_of([&] { logbooks::apply_bundle(*s.b().store, std::move(bundle), {}); }),
              "signature error: Verification equation was not satisfied");
    EXPECT_EQ(s.content_held(s.b()), std::vector<std::string>{});
    EXPECT_EQ(projection::wanted_stubs(s.b().store->connection), store::IdSet(s.content().begin(), s.content().end()));
    EXPECT_EQ(logbooks::sync_state_hash(*s.b().store), before);
}

}  // namespace
}  // namespace korvale::sync
