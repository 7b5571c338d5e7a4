// Which contacts wait for eQSL and under which account, on a real logbook;
// and the account requests' checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "eqsl/pending.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"
#include "support/eqsl_logbook.hpp"
#include "support/error_of.hpp"

namespace korvale::eqsl {
namespace {

using testing_support::error_of;

class EqslPendingContacts : public testing::EqslLogbook {
protected:
    std::vector<Uuid> pending(const std::optional<std::vector<Uuid>>& ids = std::nullopt) {
        std::vector<Uuid> out;
        for (const EqslPending& p : eqsl_pending_contacts(s(), ids).contacts) out.push_back(p.id);
        return out;
    }
    Uuid sent(const std::string& value) {
        model::Qso q = store::testing::sample_qso();
        q.fields["EQSL_QSL_SENT"] = value;
        return create(q);
    }
};

TEST(EqslAccountKey, TrimsUpperCasesAndDropsDashes) {
    EXPECT_EQ(eqsl_account_key(" sp-5abc/p\t"), "SP5ABC/P");
    EXPECT_EQ(eqsl_account_key("\u3000ß-1"), "ß1");  // Unicode space trimmed, only ASCII upper-cased
    const Accounts accounts = {{"SP-5ABC", Account{new_uuid_v4(), "a"}},
                               {"SP5ABC", Account{new_uuid_v4(), "b"}},
                               {"SP9XYZ", Account{new_uuid_v4(), "c"}}};
    EXPECT_EQ(find_eqsl_account(accounts, " sp5abc ")->first, "SP-5ABC");  // the first in byte order
    EXPECT_EQ(find_eqsl_account(accounts, "SP-9XYZ")->first, "SP9XYZ");
    EXPECT_FALSE(find_eqsl_account(accounts, "SP9XY"));
}

TEST_F(EqslPendingContacts, WaitingContactsAndOtherStations) {
    // No account: every live unsent contact is another station's.
    const Uuid a = contact("2024-05-02T10:00:00Z");
    EXPECT_EQ(eqsl_waiting(s()), (EqslWaiting{0, 1}));

    account("SP5ABC", "pw");
    store::write_setting(s(), "listener", "yes");
    account("SP-9XYZ", "pw");
    const Uuid nine = contact("2024-05-01T10:00:00Z", "DL1XYZ", "SP9XYZ");  // meets the user name with a dash
    contact("2024-05-03T10:00:00Z", "DL3XYZ", "SP9ZZZ");                    // no account
    const Uuid y_lower = sent("y"), yes = sent("YES"), empty = sent("Y/N"), n = sent("N");
    sent(" Y ");
    const Uuid gone = contact("2024-05-04T10:00:00Z");
    logbooks::write_qso_change(s(), gone, model::delete_change(), heads(gone));

    // Oldest start first, equal starts (sample_qso's among them) in the
    // store's id order; sent and deleted contacts appear nowhere.
    std::vector<Uuid> expected = {nine, yes, empty, n};
    std::sort(expected.begin(), expected.end());
    expected.push_back(a);
    EXPECT_EQ(pending(), expected);
    EXPECT_EQ(eqsl_waiting(s()), (EqslWaiting{5, 1}));

    // An id list selects among them; an empty one selects none.
    const PendingContacts some = eqsl_pending_contacts(s(), std::vector<Uuid>{a, gone, y_lower, new_uuid_v4()});
    ASSERT_EQ(some.contacts.size(), 1u);
    EXPECT_EQ(some.contacts[0].id, a);
    EXPECT_EQ(some.contacts[0].heads, heads(a));
    EXPECT_EQ(some.other_station, 0u);
    EXPECT_TRUE(pending(std::vector<Uuid>{}).empty());
    EXPECT_EQ(eqsl_pending_contacts(s(), std::vector<Uuid>{}).other_station, 0u);
}

// A cache holds its views in the order it read them: given in another
// order, the views wait as the store's do, in the same order.
TEST_F(EqslPendingContacts, ViewsInAnyOrderWaitAsTheStoresDo) {
    account("SP5ABC", "pw");
    std::vector<Uuid> ids;
    for (int i = 0; i < 6; ++i) ids.push_back(contact(i % 2 ? "2024-05-01T10:00:00Z" : "2024-05-02T10:00:00Z"));
    contact("2024-05-01T10:00:00Z", "DL3XYZ", "SP9ZZZ");  // no account
    sent("Y");
    std::vector<model::SharedView> views;
    for (model::QsoView& v : logbooks::current_qso_views(s()))
        views.push_back(std::make_shared<const model::QsoView>(std::move(v)));
    std::ranges::reverse(views);
    for (const std::optional<std::vector<Uuid>>& chosen :
         {std::optional<std::vector<Uuid>>{}, std::optional<std::vector<Uuid>>{{ids[5], ids[0], ids[1], ids[3]}}}) {
        const PendingContacts stored = eqsl_pending_contacts(s(), chosen);
        const PendingContacts given = eqsl_pending_contacts(s(), views, chosen);
        EXPECT_EQ(given.contacts, stored.contacts);
        EXPECT_EQ(given.other_station, stored.other_station);
    }
    EXPECT_EQ(eqsl_pending_contacts(s(), views, std::nullopt).contacts.size(), 6u);
    EXPECT_EQ(eqsl_pending_contacts(s(), views, std::nullopt).other_station, 1u);
}

TEST_F(EqslPendingContacts, SetEqslChecksWhatTheOperatorTyped) {
    const std::string user = "Enter the eQSL user name — usually your callsign.";
    const std::string password = "Enter the eQSL password.";
    const std::string nickname = "The QTH nickname may have at most 64 characters.";
    struct Case {
        std::string user, password, nickname, error;
    };
    const std::vector<Case> cases = {
        {" sp5abc/p ", " pw", "  ", ""},
        {"SP-5ABC", "pw", "", user},
        {std::string(33, 'A'), "pw", "", user},
        {"", "pw", "", user},
        {"SP5ĄBC", "pw", "", user},
        {"SP5ABC", "", "", password},
        {"SP5ABC", std::string(129, 'p'), "", password},
        {"SP5ABC", std::string(128, 'p'), std::string(64, 'n'), ""},
        {"SP5ABC", "pw", std::string(65, 'n'), nickname},
        {"SP5ABC", "pw",
         [] {
             std::string s;
             for (int i = 0; i < 33; ++i) s += "ł";
             return s;
         }(),
         nickname},
        {"SP5ABC", "pw", "a\tb", nickname},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_of([&] { set_eqsl(s(), c.user, SecretBytes::from_text(c.password), c.nickname); }, ""), c.error)
            << c.user << " / " << c.nickname;

    // Stored trimmed and upper-cased, the password as typed, a blank nickname empty.
    const Accounts accounts = load_eqsl_accounts(s().connection);
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts.at("SP5ABC/P").nickname, "");
    EXPECT_EQ(storage_.store->load(accounts.at("SP5ABC/P").secret).text(), " pw");

    // A listener's logbook takes a dash; "Yes" is no listener.
    store::write_setting(s(), "listener", "yes");
    account("sp-5abc", "pw");
    EXPECT_TRUE(load_eqsl_accounts(s().connection).contains("SP-5ABC"));
}

TEST_F(EqslPendingContacts, ReplacingAnAccountMovesItsPassword) {
    account("SP5ABC", "first", "Home");
    const Uuid first = load_eqsl_accounts(s().connection).at("SP5ABC").secret;
    account("sp5abc", "second");
    const Accounts accounts = load_eqsl_accounts(s().connection);
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_NE(accounts.at("SP5ABC").secret, first);
    EXPECT_EQ(accounts.at("SP5ABC").nickname, "");
    EXPECT_EQ(eqsl_account_secrets(s().connection), std::vector<Uuid>{accounts.at("SP5ABC").secret});
    EXPECT_NE(error_of([&] { storage_.store->load(first); }), "no error");
    EXPECT_EQ(storage_.store->load(accounts.at("SP5ABC").secret).text(), "second");

    // The credential store refuses: nothing changes.
    storage_.backend->set_unavailable(true);
    EXPECT_NE(error_of([&] { account("SP9XYZ", "pw"); }), "no error");
    storage_.backend->set_unavailable(false);
    EXPECT_EQ(load_eqsl_accounts(s().connection).size(), 1u);
}

}  // namespace
}  // namespace korvale::eqsl
