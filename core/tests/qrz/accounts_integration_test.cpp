// The QRZ logbook accounts against the fake QRZ logbook over HTTPS: the key
// tried before anything is stored, the map and the credential store kept
// in step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/messages.hpp"
#include "qrz/accounts.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/support/fresh_db.hpp"
#include "store/support/identity_store.hpp"
#include "support/error_of.hpp"
#include "support/fake_qrz.hpp"

namespace korvale::qrz {
namespace {

using testing_support::error_of;
using testing_support::FakeQrz;
using testing_support::TestAuthority;

// The one key the fake QRZ is built with; set sends it unless a test passes another.
const std::string kKey = "AbCd-1234-efgh";

// The code under test writes through the connection inside store_, while the checks read through
// the base class's c_. What a test sees is therefore what has been committed to the database file,
// not state held in one connection.
class QrzAccounts : public store::testing::FreshDatabase {
protected:
    // store_ is filled here and not in its declaration because the base class must first prepare
    // the database file that it opens. Language 1 gives the English messages the tests compare
    // with.
    void SetUp() override {
        FreshDatabase::SetUp();
        set_message_language(1);
        store_.emplace(store::Store{
            ids_.store, store::Connection::open(dir_ / "korvale.sqlite3", store::Connection::Mode::read_write)});
    }
    // The language is a setting outside the fixture and would carry over into later tests, so it
    // goes back to 0, which is Polish.
    void TearDown() override { set_message_language(0); }
    std::string set(const std::string& call, const std::string& key = kKey) {
        return error_of([&] { set_qrz(*store_, service_, call, SecretBytes::from_text(key)); });
    }
    // "none" means no map was ever stored, which differs from "{}", a stored map whose last
    // account was removed.
    std::string stored_map() {
        return store::load_meta<json::Value>(c_, store::meta_key::qrz_logbook_accounts)
            .transform([](const json::Value& v) { return json::write_compact(v); })
            .value_or("none");
    }
    // Follows the whole path from callsign to entry id in the map and from there to the credential
    // store, so it fails if either side lacks its half.
    std::string key_of(const std::string& call) {
        return std::string(load_qrz_key(*ids_.store, load_qrz_accounts(c_).at(call)).text());
    }

    // ca_, qrz_ and service_ must stay in this order: the fake needs the authority, and the
    // service needs the authority's file and the fake's origin.
    TestAuthority ca_;
    FakeQrz qrz_{ca_, kKey};
    QrzLogbookService service_ = qrz_logbook_service(http::curl_client_trusting(ca_.ca_file()), qrz_.origin());
    store::testing::MemoryIdentities ids_;
    std::optional<store::Store> store_;
};

TEST_F(QrzAccounts, StoredUnderThePreparedCallsign) {
    EXPECT_TRUE(qrz_accounts(c_).empty());
    // Both inputs carry white space: the callsign is trimmed and put in capitals, the key is
    // trimmed with its case kept. The request below shows that the trimmed key is also the one
    // sent.
    EXPECT_EQ(set(" n0call/p ", "  " + kKey + "\n"), "no error");
    EXPECT_EQ(qrz_accounts(c_), (std::vector<std::string>{"N0CALL/P"}));
    EXPECT_EQ(key_of("N0CALL/P"), kKey);
    ASSERT_EQ(qrz_.requests().size(), 1u);
    EXPECT_EQ(qrz_.requests()[0].fields,
              (std::vector<std::pair<std::string, std::string>>{{"KEY", kKey}, {"ACTION", "STATUS"}}));
    // The map holds the entry's id and never the key.
    EXPECT_EQ(stored_map().find(kKey), std::string::npos);
    // The whole text is compared, so an added field in the stored account fails here.
    EXPECT_EQ(stored_map(),
              R"({"N0CALL/P":{"secret":")" + load_qrz_accounts(c_).at("N0CALL/P").secret.to_string() + R"("}})");
}

TEST_F(QrzAccounts, FormsCheckedBeforeAnythingIsSent) {
    const std::string callsign_message = "Enter the QRZ logbook callsign, including /P if you use it.";
    const std::string key_message = "Enter the Logbook API key from the QRZ logbook settings.";
    // The row with 33 letters and a bad key expects the callsign message, which fixes that the
    // callsign is checked first. 33 and 129 characters are each one over the longest accepted
    // length.
    const struct {
        std::string call, key, error;
    } cases[] = {
        {"", kKey, callsign_message},        {std::string(33, 'A'), "bad_key", callsign_message},
        {"N0-CALL", kKey, callsign_message}, {"N0 CALL", kKey, callsign_message},
        {"SP5ŁAB", kKey, callsign_message},  {"N0CALL", "bad_key", key_message},
        {"N0CALL", "  ", key_message},       {"N0CALL", std::string(129, 'a'), key_message},
        {"N0CALL", "klucz ł", key_message},
    };
    for (const auto& c : cases) EXPECT_EQ(set(c.call, c.key), c.error) << c.call << " / " << c.key;
    EXPECT_TRUE(qrz_.requests().empty());
    set_message_language(0);
    EXPECT_EQ(set("N0-CALL"), "Podaj znak dziennika QRZ, łącznie z /P, jeśli go używasz.");
    EXPECT_EQ(set("N0CALL", ""), "Podaj klucz Logbook API z ustawień dziennika QRZ.");
    // The longest key and callsign are taken (and then refused by QRZ, which knows another key).
    set_message_language(1);
    // The refusal comes from QRZ and not from the form check, so 32 and 128 characters passed it.
    // The first 30 characters are exactly the first sentence of the message.
    EXPECT_EQ(set(std::string(32, 'A'), std::string(128, 'a')).substr(0, 30), "QRZ did not recognise the key.");
}

TEST_F(QrzAccounts, RefusedKeyChangesNothing) {
    ASSERT_EQ(set("N0CALL"), "no error");
    const std::string before = stored_map();
    // Counted besides the map, because an entry left behind by a failed attempt would not show in
    // the map's text.
    const std::size_t entries = ids_.backend->size();
    EXPECT_EQ(set("N0CALL", "Other-Key-9"),
              "QRZ did not recognise the key. Copy the API key from the logbook settings at logbook.qrz.com \u2014 it "
              "is not your QRZ password or XML lookup key.");
    qrz_.set_switches({.no_subscription = true});
    // From here on the key is the right one, so the failures come from the switches on the fake
    // alone.
    EXPECT_EQ(set("SP5ABC"),
              "QRZ refused access (user does not have a valid QRZ subscription). The Logbook API needs an active QRZ "
              "subscription (XML or higher) of the logbook's owner.");
    qrz_.set_switches({.cut_after = 4});
    EXPECT_EQ(set("SP5ABC"), "Incomplete QRZ response.");
    EXPECT_EQ(stored_map(), before);
    EXPECT_EQ(ids_.backend->size(), entries);
    EXPECT_EQ(key_of("N0CALL"), kKey);
}

TEST_F(QrzAccounts, ReplacedKeyGetsANewEntry) {
    ASSERT_EQ(set("N0CALL"), "no error");
    ASSERT_EQ(set("SP5ABC"), "no error");
    const Uuid first = load_qrz_accounts(c_).at("N0CALL").secret;
    // The same key under the same callsign in small letters still counts as a replacement and gets
    // a new id.
    ASSERT_EQ(set("n0call"), "no error");
    const Uuid second = load_qrz_accounts(c_).at("N0CALL").secret;
    EXPECT_NE(first, second);
    // Three successful calls leave two entries: the replaced one is gone from the credential
    // store, and the entry of SP5ABC is untouched.
    EXPECT_EQ(ids_.backend->size(), 2u);
    EXPECT_NE(error_of([&] { ids_.store->load(first); }), "no error");
    EXPECT_EQ(key_of("N0CALL"), kKey);
    EXPECT_EQ(qrz_accounts(c_), (std::vector<std::string>{"N0CALL", "SP5ABC"}));
}

TEST_F(QrzAccounts, ClearedExactlyByCallsign) {
    ASSERT_EQ(set("N0CALL"), "no error");
    const Uuid secret = load_qrz_accounts(c_).at("N0CALL").secret;
    // Unlike set_qrz, clear_qrz does not prepare the callsign: small letters or a leading space
    // match no account, and the call then changes nothing and reports no error.
    clear_qrz(*store_, "n0call");
    clear_qrz(*store_, " N0CALL");
    EXPECT_EQ(qrz_accounts(c_), (std::vector<std::string>{"N0CALL"}));
    clear_qrz(*store_, "N0CALL");
    // Removing the last account keeps an empty map in the database instead of deleting the record.
    EXPECT_EQ(stored_map(), "{}");
    EXPECT_TRUE(qrz_accounts(c_).empty());
    EXPECT_EQ(ids_.backend->size(), 0u);
    EXPECT_NE(error_of([&] { ids_.store->load(secret); }), "no error");
}

}  // namespace
}  // namespace korvale::qrz
