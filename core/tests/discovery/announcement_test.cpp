/*
 * Checks how signed announcements are made, encoded, accepted and recorded, with two member
 * stores, a and b, of one collection. In most tests b signs an announcement and a receives it, and
 * a's peers table shows whether it was recorded. The clock stands still at kNow, so the limits can
 * be tested to the second. Refusals are told apart by their exact message, with "no error"
 * standing for success.
 */
#include "discovery/announcement.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "crypto/envelope.hpp"
#include "logbooks/store.hpp"
#include "store/authorize.hpp"
#include "store/replicated.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"
#include "store/sync_state.hpp"
#include "support/error_of.hpp"
#include "support/samples.hpp"
#include "sync/support/member_pair.hpp"

namespace korvale::discovery {
namespace {

using testing_support::error_of;
using testing_support::full_error_of;

using testing::kNow;

class AnnouncementTest : public ::testing::Test {
protected:
    void SetUp() override { b_device_ = sync::testing::found_member_pair(a_folder(), b_folder(), identities_.store); }

    std::filesystem::path a_folder() const { return dir_.path() / "a"; }
    std::filesystem::path b_folder() const { return dir_.path() / "b"; }
    // Opens the folder anew on each call, so a test can read what another handle has written.
    store::Store open(const std::filesystem::path& folder) { return logbooks::open_store(folder, identities_.store); }

    // b's announcement with the times and members a test picks.
    SignedAnnouncement from_b(std::int64_t issued_at, std::int64_t expires_at) {
        // Builds the body by hand, because encode_announcement takes only lifetimes of 1 to 60
        // seconds and always starts at the clock's time. The signature is still b's real one, so a
        // refusal comes from the times and not from the signing.
        store::Store b = open(b_folder());
        const auto own = store::check_secure_storage(b);
        Announcement body{std::string(kMeshProtocol),
                          store::require_context(b).collection,
                          own.device.id,
                          "192.0.2.7:7355",
                          issued_at,
                          expires_at};
        // The signature covers the body as it is now; a test that changes a field afterwards
        // leaves the signature not matching.
        return crypto::sign_envelope(std::move(body), own.secrets.signing_secret.text(), crypto::tag::discovery);
    }
    // Reads through a handle of its own, so it sees what is stored and not what a caller holds in
    // memory.
    std::vector<store::Peer> peers_of_a() {
        store::Store a = open(a_folder());
        return store::load_table_json(a.connection, store::Table::peers, store::read_peer_str);
    }

    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities identities_;
    Uuid b_device_;
    // kNow is 1750000000, as the encoded datagram below shows.
    FixedClock clock_{UtcTime{kNow, 0}};
};

// Three rules hold at once: issued at most 30 seconds ahead, not yet past its expiry, and a span
// of 1 to 60 seconds. From kNow - 30 to kNow + 30 is 60 seconds and passes; starting one second
// earlier makes 61 and fails. Expiring exactly now still counts as valid.
TEST_F(AnnouncementTest, AcceptsTheWindowToItsEdgesAndNotBeyond) {
    // The distance from kMin to kMax doesn't fit in 64 signed bits, so these cases also demand
    // that the time checks refuse extreme values without an overflow on the way.
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const std::string stale = "announcement is expired or outside the allowed clock skew";
    struct Case {
        const char* what;
        std::int64_t issued_at, expires_at;
        std::string error;
    } cases[] = {
        {"issued 30 s ahead", kNow + 30, kNow + 40, "no error"},
        {"issued 31 s ahead", kNow + 31, kNow + 40, stale},
        {"expires now", kNow - 10, kNow, "no error"},
        {"expired a second ago", kNow - 10, kNow - 1, stale},
        {"span 60 s", kNow - 30, kNow + 30, "no error"},
        {"span 61 s", kNow - 31, kNow + 30, stale},
        {"span 0 s", kNow, kNow, stale},
        {"expires before issued", kNow + 5, kNow + 1, stale},
        {"extreme times", kMin, kMax, stale},
        {"issued at the far future", kMax, kMax, stale},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store::Store a = open(a_folder());
        EXPECT_EQ(error_of([&] { accept_announcement(a, from_b(c.issued_at, c.expires_at), clock_); }), c.error);
    }
}

TEST_F(AnnouncementTest, DropsForeignAlteredUnknownAndOwnAnnouncementsWithoutRecordingThem) {
    // Every variant but the last starts as a valid announcement from b and has one field changed
    // after signing. All five signatures are therefore broken, yet only the altered address is
    // expected to give a signature error. The others must be caught by checks that come before the
    // signature is verified, so moving that verification forward would change these messages.
    store::Store a = open(a_folder());
    auto other_protocol = from_b(kNow, kNow + 15);
    other_protocol.body.protocol = "korvale/mesh/14";
    auto other_collection = from_b(kNow, kNow + 15);
    other_collection.body.collection = new_uuid_v4();
    auto altered = from_b(kNow, kNow + 15);
    altered.body.address = "192.0.2.8:7355";
    auto stranger = from_b(kNow, kNow + 15);
    stranger.body.device = new_uuid_v4();
    auto unprintable = from_b(kNow, kNow + 15);
    unprintable.body.address = "192.0.2.7\t:7355";
    const SignedAnnouncement own = make_announcement(a, "192.0.2.1:7355", 15, clock_);

    const std::string foreign = "announcement belongs to another protocol or collection";
    struct Case {
        const char* what;
        // A reference, so the announcements above must outlive the table; none is copied.
        const SignedAnnouncement& announcement;
        std::string error;
    } cases[] = {
        {"other protocol", other_protocol, foreign},
        {"other collection", other_collection, foreign},
        {"altered address", altered, "signature error: Verification equation was not satisfied"},
        {"device without a grant", stranger, "announcement device is not an authorized collection member"},
        {"unprintable address", unprintable, "peer address must be printable and at most 1024 characters"},
        {"own announcement", own, "ignoring own announcement"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(error_of([&] { accept_announcement(a, c.announcement, clock_); }), c.error);
    }
    // Looks once after all the cases: a single refused announcement that left a route behind would
    // show here.
    EXPECT_TRUE(peers_of_a().empty());
}

TEST_F(AnnouncementTest, ARoundTripThroughTheDatagramRecordsTheRoute) {
    store::Store b = open(b_folder());
    const std::string datagram = encode_announcement(b, "192.0.2.7:7355", 15, clock_);
    // Position 0 means the datagram starts with this text, which fixes the order of the fields as
    // well as their names.
    EXPECT_EQ(datagram.find(R"({"body":{"protocol":"korvale/mesh/15","collection":")"), 0u);
    // The expiry is the clock's time plus the lifetime: 1750000000 + 15 = 1750000015.
    EXPECT_NE(datagram.find(R"(,"issued_at":1750000000,"expires_at":1750000015},"signer":")"), std::string::npos);
    // Needs only the bytes and no store, so a receiver can learn which collection a datagram names
    // before opening one.
    EXPECT_EQ(peek_announcement_collection(as_bytes(datagram)), store::require_context(b).collection);

    store::Store a = open(a_folder());
    EXPECT_EQ(receive_announcement(a, as_bytes(datagram), clock_), (store::Peer{b_device_, "192.0.2.7:7355"}));
    EXPECT_EQ(peers_of_a(), (std::vector<store::Peer>{{b_device_, "192.0.2.7:7355"}}));

    // A pairing probe is not taken for an announcement. Column 18 is the closing quote of the
    // unknown name: one brace, one quote, 15 letters and the quote.
    EXPECT_EQ(full_error_of([&] { receive_announcement(a, as_bytes(R"({"korvale_pairing":"x"})"), clock_); }),
              "malformed announcement: unknown field `korvale_pairing`, expected one of `body`, `signer`, "
              "`signature` at line 1 column 18");
    // Bytes without a collection give an empty result here, not an error.
    EXPECT_EQ(peek_announcement_collection(as_bytes("{}")), std::nullopt);
}

TEST_F(AnnouncementTest, RefusesToMakeAnAnnouncementOutsideItsLimits) {
    store::Store b = open(b_folder());
    const std::string printable = "peer address must be printable and at most 1024 characters";
    // 1019 digits and the five characters of ":7355" make exactly 1024, the longest address
    // allowed; the case with one more digit makes 1025.
    const std::string longest = std::string(1019, '1') + ":7355";
    struct Case {
        const char* what;
        std::string address;
        std::int64_t lifetime;
        std::string error;
    } cases[] = {
        {"lifetime 0", "192.0.2.7:7355", 0, "announcement lifetime must be 1..60 seconds"},
        {"lifetime 61", "192.0.2.7:7355", 61, "announcement lifetime must be 1..60 seconds"},
        {"lifetime 1", "192.0.2.7:7355", 1, "no error"},
        {"lifetime 60", "192.0.2.7:7355", 60, "no error"},
        {"empty address", "", 15, printable},
        {"1,024 bytes", longest, 15, "no error"},
        {"1,025 bytes", longest + "5", 15, printable},
        {"line feed", "a\nb", 15, printable},
        {"DEL", "a\x7f", 15, printable},
        {"U+0085", "a\xc2\x85", 15, printable},
        {"printable letters", "łódź:7355", 15, "no error"},
    };
    // The table needs addresses checked by character and not by byte. U+0085 is a control
    // character and is refused, while "ł" is allowed although its second byte, 0x82, would look
    // like a control code on its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(error_of([&] { encode_announcement(b, c.address, c.lifetime, clock_); }), c.error);
    }

    // A store that was initialised but never joined has no collection to name in the body, so
    // making an announcement fails even with a good address and lifetime.
    store::Store lone = logbooks::init_store(dir_.path() / "lone", "lone", false, identities_.store);
    EXPECT_EQ(error_of([&] { make_announcement(lone, "192.0.2.7:7355", 15, clock_); }),
              "device has not joined a collection");
}

}  // namespace
}  // namespace korvale::discovery
