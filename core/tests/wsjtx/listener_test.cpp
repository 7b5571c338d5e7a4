// The listener on a real UDP socket on loopback and a real founded
// logbook: what each kind of datagram does to the status, the store and the
// change notices, the datagrams it drops, and the starts that fail.
#include "wsjtx/listener.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <random>
#include <string>

#include "base/messages.hpp"
#include "logbooks/store.hpp"
#include "logbooks/support/open_logbook.hpp"
#include "logbooks/view_queries.hpp"
#include "store/presets.hpp"
#include "support/datagrams.hpp"
#include "support/error_of.hpp"
#include "support/eventually.hpp"
#include "support/test_seed.hpp"

namespace korvale::wsjtx {
namespace {

using testing::Datagram;
using testing::Sender;
using testing::wsjtx_adif;
using testing_support::error_of;
using testing_support::eventually;
using testing_support::full_error_of;

constexpr std::int64_t kNow = 1'750'000'000;

// A listening status with what f sets.
template <class F>
Status listening(F&& f) {
    Status s;
    s.listening = true;
    f(s);
    return s;
}
const auto nothing = [](Status&) {};

// Read by the listener's thread while the test moves it on.
class SteppingClock final : public Clock {
public:
    explicit SteppingClock(std::int64_t seconds) : ms_(seconds * 1000) {}
    UtcTime now() const override {
        const std::int64_t ms = ms_.load();
        return {ms / 1000, static_cast<std::uint32_t>(ms % 1000) * 1'000'000u};
    }
    void advance_seconds(std::int64_t s) { ms_ += s * 1000; }
    void advance_ms(std::int64_t ms) { ms_ += ms; }

private:
    std::atomic<std::int64_t> ms_;
};

class WsjtxListener : public logbooks::testing::OpenLogbook {
protected:
    void SetUp() override {
        OpenLogbook::SetUp();
        set_message_language(1);
        model::Operating op;
        op.station_callsign = "SP5ABC";
        op.tx_pwr = "100";
        store::save_operating(s().connection, op);
    }
    void TearDown() override { set_message_language(0); }

    ListenerHandle start(Preferences preferences = {true, 0, ""}) {
        ListenerContext context;
        context.open_store = [this] { return logbooks::open_store(dir_.path() / "book", storage_.store); };
        context.notify = [this] { ++notices_; };
        context.clock = &clock_;
        return start_wsjtx_listener(preferences, status_, std::move(context));
    }
    Status status() {
        return status_.with([](Status& s) { return s; });
    }
    std::size_t stored() {
        std::size_t n = 0;
        for (const auto& v : logbooks::current_qso_views(s())) n += model::current_qso(v) != nullptr;
        return n;
    }
    // The name and comment stored for each call and start.
    std::map<std::string, std::pair<std::string, std::string>> letters() {
        std::map<std::string, std::pair<std::string, std::string>> out;
        for (const auto& v : logbooks::current_qso_views(s()))
            if (const model::Qso* q = model::current_qso(v)) {
                const auto name = q->fields.find("NAME");
                out[q->call + " " + q->start_utc] = {name == q->fields.end() ? std::string() : name->second,
                                                     q->comment};
            }
        return out;
    }
    // Once the thread has looked at its waits twice more, it has judged
    // them with every datagram sent so far read, at the clock's time now.
    void looked(const ListenerHandle& listener) {
        const std::uint64_t before = listener.looks->load();
        ASSERT_TRUE(eventually([&] { return listener.looks->load() >= before + 2; }));
    }

    Guarded<Status> status_{std::string("wsjtx status unavailable")};
    std::atomic<int> notices_{0};
    SteppingClock clock_{kNow};
    Sender sender_;
};

TEST_F(WsjtxListener, HeartbeatsOtherKindsAndLoggedContacts) {
    ListenerHandle listener = start();
    EXPECT_EQ(status(), listening(nothing));

    // A program's status is the first word of it: it is connected.
    ASSERT_TRUE(sender_.send(Datagram::head(1).u32(14074000).bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return status().heard_at == kNow; }));
    EXPECT_EQ(status(), listening([](Status& s) {
                  s.heard_at = kNow;
                  s.connection = ProgramPresence::connected;
              }));
    EXPECT_EQ(notices_, 1);

    ASSERT_TRUE(sender_.send(Datagram::heartbeat("WSJT-X", "2.6.1").bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return status().version.has_value(); }));
    EXPECT_EQ(status(), listening([](Status& s) {
                  s.client = "WSJT-X";
                  s.version = "2.6.1";
                  s.heard_at = kNow;
                  s.connection = ProgramPresence::connected;
              }));
    EXPECT_EQ(notices_, 2);

    // The same beat again changes nothing shown; a logged contact after it
    // is the only other notice.
    ASSERT_TRUE(sender_.send(Datagram::heartbeat("WSJT-X", "2.6.1").bytes, listener.port));
    ASSERT_TRUE(sender_.send(Datagram::logged(wsjtx_adif("SP9XYZ"), "JTDX").bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return status().logged == 1; }));
    EXPECT_EQ(status(), listening([](Status& s) {
                  s.client = "JTDX";
                  s.version = "2.6.1";
                  s.heard_at = kNow;
                  s.logged = 1;
                  s.last = "SP9XYZ \u00B7 20m \u00B7 FT8";
                  s.connection = ProgramPresence::connected;
              }));
    EXPECT_EQ(notices_, 3);
    EXPECT_EQ(stored(), 1u);

    ASSERT_TRUE(sender_.send(Datagram::logged(wsjtx_adif("SP9XYZ")).bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return status().duplicates == 1; }));
    EXPECT_EQ(status().logged, 1u);
    EXPECT_EQ(notices_, 4);

    // A failing contact shows its error until one succeeds.
    ASSERT_TRUE(sender_.send(Datagram::logged("<CALL:x>A").bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return status().error.has_value(); }));
    EXPECT_EQ(*status().error,
              "WSJT-X sent ADIF data of a contact that cannot be read, so it is not in the log: field CALL has an "
              "unreadable length (record 1, line 1, column 1): invalid digit found in string");
    EXPECT_EQ(notices_, 5);
    ASSERT_TRUE(sender_.send(Datagram::logged(wsjtx_adif("SP9ABC")).bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return status().logged == 2; }));
    EXPECT_EQ(status().error, std::nullopt);
    EXPECT_EQ(status().last, "SP9ABC \u00B7 20m \u00B7 FT8");

    // An empty version clears the one shown, and that is a change.
    ASSERT_TRUE(sender_.send(Datagram::heartbeat("WSJT-X", "").bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return !status().version.has_value(); }));
    EXPECT_EQ(notices_, 7);
    listener.stop_and_join();
    EXPECT_EQ(stored(), 2u);
}

TEST_F(WsjtxListener, UnreadableDatagramsAreCountedAndChangeNothing) {
    ListenerHandle listener = start();
    ASSERT_TRUE(sender_.send(Datagram::heartbeat("WSJT-X", "2.6.1").bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return status().client.has_value(); }));
    const Status before = status();

    const std::uint32_t seed = testing_support::test_seed("KORVALE_WSJTX_SEED");
    SCOPED_TRACE("KORVALE_WSJTX_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    Bytes noise(1200);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    noise[0] = 0;  // never the magic number by chance
    Bytes oversized = Datagram::logged("").bytes;
    oversized.resize(65507, 'x');  // the largest datagram IPv4 carries; the ADIF count is 0 so it reads
    Bytes huge_count = Datagram::head(12).u32(0xFFFFFFF0u).bytes;
    huge_count.resize(65507, '<');
    const Bytes faults[] = {
        {0xAD, 0xBC, 0xCB},
        Datagram().u32(0xDEADBEEFu).u32(2).u32(0).text("x").bytes,
        noise,
        Datagram::head(12).u32(20).raw("<call:6>SP9").bytes,
        huge_count,
        Datagram::head(0).u32(3).bytes,
    };
    for (const Bytes& fault : faults) ASSERT_TRUE(sender_.send(fault, listener.port));
    ASSERT_TRUE(eventually([&] { return listener.unreadable->load() == std::size(faults); }));
    EXPECT_EQ(status(), before);
    EXPECT_EQ(notices_, 1);

    // Still listening; a datagram of the greatest size with a readable head
    // is read.
    ASSERT_TRUE(sender_.send(oversized, listener.port));
    ASSERT_TRUE(eventually([&] { return notices_ == 2; }));
    EXPECT_EQ(status().logged, 0u);
    EXPECT_EQ(status().error, std::nullopt);
    EXPECT_EQ(listener.unreadable->load(), std::size(faults));
    EXPECT_EQ(stored(), 0u);
}

TEST_F(WsjtxListener, WithoutAGroupOnlyTheLoopbackAddressIsHeard) {
    ListenerHandle listener = start();
    ASSERT_TRUE(sender_.send(Datagram::heartbeat("elsewhere", "1").bytes, listener.port, "127.0.0.2"));
    ASSERT_TRUE(sender_.send(Datagram::heartbeat("here", "1").bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return status().client.has_value(); }));
    EXPECT_EQ(status().client, "here");
    EXPECT_EQ(notices_, 1);
}

// JTDX, set up with only its UDP server, announces each contact it logs
// (type 5) and sends no Logged ADIF: the contact is not in the log, and the
// status says what to tick. WSJT-X sends the ADIF text right after the
// fields, and some programs before them: neither is a loss.
TEST_F(WsjtxListener, AContactAnnouncedWithoutItsAdifIsReported) {
    ListenerHandle listener = start();
    const std::string lost =
        "JTDX reported the contact with SP9XYZ as logged but sent no ADIF data of it, so it is not in the log. In "
        "JTDX, tick “Send logged QSO ADIF data” (Settings → Reporting).";
    ASSERT_TRUE(sender_.send(Datagram::heartbeat("JTDX", "2.2.159").bytes, listener.port));
    ASSERT_TRUE(sender_.send(Datagram::qso_logged("SP9XYZ").bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return status().heard_at == kNow && notices_ == 1; }));
    clock_.advance_seconds(3);
    ASSERT_TRUE(eventually([&] { return status().error.has_value(); }));
    EXPECT_EQ(status().error, lost);
    EXPECT_EQ(notices_, 2);
    EXPECT_EQ(stored(), 0u);

    // Ticked: fields and ADIF text come together, the error goes.
    ASSERT_TRUE(sender_.send(Datagram::qso_logged("SP9ABC").bytes, listener.port));
    ASSERT_TRUE(sender_.send(Datagram::logged(wsjtx_adif("SP9ABC"), "JTDX").bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return status().logged == 1; }));
    EXPECT_EQ(status().error, std::nullopt);
    // The text first, then the fields.
    ASSERT_TRUE(sender_.send(Datagram::logged(wsjtx_adif("SP9DEF"), "JTDX").bytes, listener.port));
    ASSERT_TRUE(sender_.send(Datagram::qso_logged("SP9DEF").bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return status().logged == 2; }));
    clock_.advance_seconds(10);
    // Two beats: when the second is shown the listener has looked again
    // after the first.
    ASSERT_TRUE(sender_.send(Datagram::heartbeat("JTDX", "a").bytes, listener.port));
    ASSERT_TRUE(sender_.send(Datagram::heartbeat("JTDX", "b").bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return status().version == "b"; }));
    EXPECT_EQ(status().error, std::nullopt);
    EXPECT_EQ(stored(), 2u);

    set_message_language(0);
    clock_.advance_seconds(1);
    ASSERT_TRUE(sender_.send(Datagram::qso_logged("SQ9GHI").bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return status().heard_at == kNow + 14; }));
    clock_.advance_seconds(3);
    ASSERT_TRUE(eventually([&] { return status().error.has_value(); }));
    EXPECT_EQ(status().error,
              "JTDX zgłosił łączność z SQ9GHI jako zalogowaną, ale nie wysłał jej danych ADIF, więc nie ma jej w "
              "dzienniku. W JTDX zaznacz „Send logged QSO ADIF data” (Settings → Reporting).");
    set_message_language(1);
}

// A contact whose ADIF never came stays awaited under its own call: a later
// contact's text is paired with that contact's fields, whichever order they
// come in, and the status names the one that is missing.
TEST_F(WsjtxListener, AnAdifTextIsPairedWithTheFieldsOfItsOwnCall) {
    ListenerHandle listener = start();
    ASSERT_TRUE(sender_.send(Datagram::qso_logged("SP9OLD").bytes, listener.port));
    ASSERT_TRUE(sender_.send(Datagram::qso_logged("SP9NEW").bytes, listener.port));
    ASSERT_TRUE(sender_.send(Datagram::logged(wsjtx_adif("SP9NEW"), "JTDX").bytes, listener.port));
    // The text first, and the fields of another call before its own.
    ASSERT_TRUE(sender_.send(Datagram::logged(wsjtx_adif("SP9TXT", "101600"), "JTDX").bytes, listener.port));
    ASSERT_TRUE(sender_.send(Datagram::qso_logged("SP9LAG").bytes, listener.port));
    ASSERT_TRUE(sender_.send(Datagram::qso_logged("SP9TXT").bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return status().logged == 2; }));
    clock_.advance_seconds(3);
    ASSERT_TRUE(eventually([&] { return status().error.has_value(); }));
    EXPECT_EQ(
        status().error,
        "JTDX reported the contact with SP9LAG as logged but sent no ADIF data of it, so it is not in the log. In "
        "JTDX, tick “Send logged QSO ADIF data” (Settings → Reporting).");
    EXPECT_EQ(stored(), 2u);
}

// The text WSJT-X 2.6.1 sent in ISO-8859-1 keeps its letters in the log,
// and those it lost come back from the fields sent just before it.
TEST_F(WsjtxListener, ALatin1AdifTextKeepsItsLetters) {
    ListenerHandle listener = start();
    auto wsjtx = [](std::string_view call) {
        return wsjtx_adif(call, "101500", "<station_callsign:6>SP5ABC " + std::string(testing::kWsjtx261LoggedLatin1));
    };
    // JTDX's UTF-8, its count in characters.
    const std::string jtdx = wsjtx_adif("SP9ABC", "101500", "<station_callsign:6>SP5ABC <name:13>Jürgen Müller");
    ASSERT_TRUE(sender_.send(
        Datagram::qso_logged("SP9XYZ", "WSJT-X", testing::kWsjtx261QsoLoggedComment, testing::kWsjtx261QsoLoggedName)
            .bytes,
        listener.port));
    ASSERT_TRUE(sender_.send(Datagram::logged(wsjtx("SP9XYZ")).bytes, listener.port));
    // No fields before it: its "?" waits a moment for them, then it is
    // stored as it came.
    ASSERT_TRUE(sender_.send(Datagram::logged(wsjtx("SP9DEF")).bytes, listener.port));
    ASSERT_TRUE(sender_.send(Datagram::logged(jtdx, "JTDX").bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return status().logged == 2; }));
    clock_.advance_seconds(3);
    ASSERT_TRUE(eventually([&] { return status().logged == 3; }));
    std::map<std::string, std::pair<std::string, std::string>> by_call;
    for (const auto& v : logbooks::current_qso_views(s()))
        if (const model::Qso* q = model::current_qso(v)) {
            const auto name = q->fields.find("NAME");
            by_call[q->call] = {name == q->fields.end() ? std::string() : name->second, q->comment};
        }
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(by_call["SP9XYZ"], (Pair{"Jürgen Müller", "Grüße · 73 de Łukasz"}));
    EXPECT_EQ(by_call["SP9DEF"], (Pair{"Jürgen Müller", "Grüße · 73 de ?ukasz"}));
    EXPECT_EQ(by_call["SP9ABC"], (Pair{"Jürgen Müller", ""}));
}

// WSJT-X writes its Logged ADIF in ISO-8859-1, with "?" for each letter
// beyond it, and sends the same contact's fields in UTF-8 beside it, in
// either order: the letters come from the fields, whether or not the text
// holds a letter of ISO-8859-1 (without one it is plain ASCII).
TEST_F(WsjtxListener, LettersTheAdifTextLostComeFromTheContactsFieldsInEitherOrder) {
    ListenerHandle listener = start();
    std::map<std::string, std::pair<std::string, std::string>> expected;
    std::uint32_t sent = 0;
    for (const auto& c : testing::kWsjtx261LostLetters) {
        for (const bool fields_first : {true, false}) {
            const std::string call = std::string("SP9A") + static_cast<char>('A' + sent);
            const Bytes fields = Datagram::qso_logged(call, "WSJT-X", c.comment, c.name).bytes;
            const Bytes adif =
                Datagram::logged(wsjtx_adif(call, "101500", "<station_callsign:6>SP5ABC " + std::string(c.adif))).bytes;
            ASSERT_TRUE(sender_.send(fields_first ? fields : adif, listener.port));
            ASSERT_TRUE(sender_.send(fields_first ? adif : fields, listener.port));
            ++sent;
            ASSERT_TRUE(eventually([&] { return status().logged == sent; })) << c.what;
            expected[call] = {std::string(c.name), std::string(c.comment)};
        }
    }
    std::map<std::string, std::pair<std::string, std::string>> kept;
    for (const auto& v : logbooks::current_qso_views(s()))
        if (const model::Qso* q = model::current_qso(v)) kept[q->call] = {q->fields.at("NAME"), q->comment};
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(status().error, std::nullopt);
}

// JTDX counts its ADIF lengths in UTF-16 units: a name or comment with a
// character beyond the Basic Multilingual Plane is kept whole, whichever of
// the text and the fields comes first, and so is the whole datagram as
// JTDX sent it.
TEST_F(WsjtxListener, JtdxLettersBeyondTheBmpAreKeptInEitherOrder) {
    ListenerHandle listener = start();
    using Pair = std::pair<std::string, std::string>;
    std::map<std::string, Pair> expected;
    std::uint32_t sent = 0;
    const auto both = [&](const Bytes& fields, const Bytes& adif, bool fields_first) {
        ASSERT_TRUE(sender_.send(fields_first ? fields : adif, listener.port));
        ASSERT_TRUE(sender_.send(fields_first ? adif : fields, listener.port));
        ++sent;
        ASSERT_TRUE(eventually([&] { return status().logged + status().duplicates == sent || status().error; }));
    };
    for (const auto& c : testing::kJtdx2159Letters) {
        for (const bool fields_first : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (fields_first ? ", fields first" : ", text first"));
            const std::string call = std::string("SP9J") + static_cast<char>('A' + sent);
            both(Datagram::qso_logged(call, "JTDX", c.comment, c.name).bytes,
                 Datagram::logged(wsjtx_adif(call, "101500", "<station_callsign:6>SP5ABC " + std::string(c.adif)),
                                  "JTDX")
                     .bytes,
                 fields_first);
            expected[call + " 2024-05-01T10:15:00Z"] = {std::string(c.name), std::string(c.comment)};
        }
    }
    both(Datagram::qso_logged(testing::kJtdx2159LoggedCall, "JTDX", testing::kJtdx2159LoggedComment,
                              testing::kJtdx2159LoggedName)
             .bytes,
         testing::kJtdx2159LoggedAdif, false);
    expected[std::string(testing::kJtdx2159LoggedCall) + " 2024-05-01T10:15:00Z"] = {
        std::string(testing::kJtdx2159LoggedName), std::string(testing::kJtdx2159LoggedComment)};
    EXPECT_EQ(status().error, std::nullopt);
    EXPECT_EQ(status().logged, sent);
    EXPECT_EQ(status().duplicates, 0u);
    EXPECT_EQ(letters(), expected);

    // A text that cannot be read at all is told as not in the log, never
    // stored short.
    ASSERT_TRUE(sender_.send(Datagram::qso_logged("SP9BAD", "JTDX", "", "Bob").bytes, listener.port));
    ASSERT_TRUE(sender_.send(Datagram::logged("<call:6>SP9BAD <name:9>Bob", "JTDX").bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return status().error.has_value(); }));
    EXPECT_EQ(
        status().error,
        "JTDX sent ADIF data of the contact with SP9BAD that cannot be read, so it is not in the log: cannot read "
        "the value of field NAME: its declared length of 9 does not reach the next field, read either as bytes "
        "or as characters (record 1, line 1, column 16)");
    EXPECT_EQ(status().logged, sent);
    EXPECT_EQ(letters(), expected);
}

// A comment with a "<" after an emoji, its length counted in bytes, in
// UTF-16 units (as JTDX counts) or in characters, is stored whole, and so
// is the name after it: a count that stops right before the "<" does not
// end the comment there, as no field begins at it.
TEST_F(WsjtxListener, ACommentWithALessThanSignIsStoredWhateverItsLengthCounts) {
    ListenerHandle listener = start();
    struct Counted {
        std::string_view comment;
        std::size_t bytes, units, characters;
    };
    std::map<std::string, std::pair<std::string, std::string>> expected;
    std::uint32_t sent = 0;
    for (const Counted& c : {Counted{"😀<", 5, 3, 2}, Counted{"tnx 😀😀 <3", 15, 11, 9}}) {
        for (const std::size_t n : {c.bytes, c.units, c.characters}) {
            for (const std::string_view name : {"", "Bob"}) {
                const std::string call = std::string("SP9L") + static_cast<char>('A' + sent);
                std::string fields =
                    "<station_callsign:6>SP5ABC <comment:" + std::to_string(n) + ">" + std::string(c.comment);
                if (!name.empty()) fields += " <name:3>" + std::string(name);
                SCOPED_TRACE(fields);
                ASSERT_TRUE(
                    sender_.send(Datagram::logged(wsjtx_adif(call, "101500", fields), "JTDX").bytes, listener.port));
                ++sent;
                ASSERT_TRUE(eventually([&] { return status().logged == sent || status().error; }));
                EXPECT_EQ(status().error, std::nullopt);
                expected[call + " 2024-05-01T10:15:00Z"] = {std::string(name), std::string(c.comment)};
            }
        }
    }
    EXPECT_EQ(status().logged, sent);
    EXPECT_EQ(letters(), expected);
}

// A text that cannot be read names no call, so it could be any contact's:
// once told, it takes neither the fields of a later contact of the program
// (whose own text then lacks their letters) nor those of a contact already
// told as lost (whose call its error would then name).
TEST_F(WsjtxListener, AnUnreadableTextTakesNoOtherContactsFields) {
    ListenerHandle listener = start();
    const std::string unreadable =
        "JTDX sent ADIF data of a contact that cannot be read, so it is not in the log: cannot read the value of "
        "field NAME: its declared length of 9 does not reach the next field, read either as bytes or as characters "
        "(record 1, line 1, column 16)";
    ASSERT_TRUE(sender_.send(Datagram::logged("<call:6>SP9BAD <name:9>Bob", "JTDX").bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return status().error.has_value(); }));
    EXPECT_EQ(status().error, unreadable);

    ASSERT_TRUE(sender_.send(Datagram::qso_logged("SP9NEW", "JTDX", "", "Łukasz").bytes, listener.port));
    ASSERT_TRUE(
        sender_.send(Datagram::logged(wsjtx_adif("SP9NEW", "101500", "<name:6>?ukasz"), "JTDX").bytes, listener.port));
    looked(listener);
    clock_.advance_ms(3000);
    ASSERT_TRUE(eventually([&] { return status().logged == 1; }));
    EXPECT_EQ(letters(), (std::map<std::string, std::pair<std::string, std::string>>{
                             {"SP9NEW 2024-05-01T10:15:00Z", {"Łukasz", ""}}}));
    EXPECT_EQ(status().error, std::nullopt);

    ASSERT_TRUE(sender_.send(Datagram::qso_logged("SP9OLD", "JTDX", "", "Bob").bytes, listener.port));
    looked(listener);
    clock_.advance_ms(3000);
    ASSERT_TRUE(eventually([&] { return status().error.has_value(); }));
    const auto lost = status().error;
    ASSERT_TRUE(sender_.send(Datagram::logged("<call:6>SP9BAD <name:9>Bob", "JTDX").bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return status().error != lost; }));
    EXPECT_EQ(status().error, unreadable);
    EXPECT_EQ(status().logged, 1u);
}

// A text with a "?" waits the whole 3 s for its fields, and fields 2.9 s
// after it find it whatever fraction of a second the text came at; fields
// later than that find it stored, and are no contact "not in the log". The
// same holds the other way round: a text coming after its fields' wait
// still takes their letters, and the report of it goes.
TEST_F(WsjtxListener, TextAndFieldsFindEachOtherToTheLastMomentOfTheWait) {
    ListenerHandle listener = start();
    const auto text = [](const std::string& call) {
        return Datagram::logged(wsjtx_adif(call, "101500", "<station_callsign:6>SP5ABC <name:6>?ukasz")).bytes;
    };
    const auto fields = [](const std::string& call) {
        return Datagram::qso_logged(call, "WSJT-X", "", "Łukasz").bytes;
    };
    std::map<std::string, std::pair<std::string, std::string>> expected;
    std::uint32_t logged = 0;
    for (const std::int64_t fraction : {100, 400, 700, 990}) {
        SCOPED_TRACE(fraction);
        const std::string call = "SP9W" + std::to_string(fraction);
        clock_.advance_ms(1000 - clock_.now().nanos / 1'000'000 + fraction);
        ASSERT_TRUE(sender_.send(text(call), listener.port));
        looked(listener);
        clock_.advance_ms(2900);
        looked(listener);
        EXPECT_EQ(status().logged, logged);
        ASSERT_TRUE(sender_.send(fields(call), listener.port));
        ASSERT_TRUE(eventually([&] { return status().logged == logged + 1; }));
        ++logged;
        expected[call + " 2024-05-01T10:15:00Z"] = {"Łukasz", ""};
    }

    // Past the wait: stored as it came, and its fields are no lost contact.
    ASSERT_TRUE(sender_.send(text("SP9LATE"), listener.port));
    looked(listener);
    clock_.advance_ms(3000);
    ASSERT_TRUE(eventually([&] { return status().logged == logged + 1; }));
    ++logged;
    ASSERT_TRUE(sender_.send(fields("SP9LATE"), listener.port));
    looked(listener);
    clock_.advance_ms(3000);
    looked(listener);
    EXPECT_EQ(status().error, std::nullopt);
    expected["SP9LATE 2024-05-01T10:15:00Z"] = {"?ukasz", ""};

    // The fields first: their text 2.9 s after them, and one after their
    // wait, when the status has told of it.
    ASSERT_TRUE(sender_.send(fields("SP9FIRST"), listener.port));
    looked(listener);
    clock_.advance_ms(2900);
    looked(listener);
    EXPECT_EQ(status().error, std::nullopt);
    ASSERT_TRUE(sender_.send(text("SP9FIRST"), listener.port));
    ASSERT_TRUE(eventually([&] { return status().logged == logged + 1; }));
    ++logged;
    ASSERT_TRUE(sender_.send(fields("SP9AFTER"), listener.port));
    looked(listener);
    clock_.advance_ms(3000);
    ASSERT_TRUE(eventually([&] { return status().error.has_value(); }));
    ASSERT_TRUE(sender_.send(text("SP9AFTER"), listener.port));
    ASSERT_TRUE(eventually([&] { return status().logged == logged + 1; }));
    EXPECT_EQ(status().error, std::nullopt);
    expected["SP9FIRST 2024-05-01T10:15:00Z"] = {"Łukasz", ""};
    expected["SP9AFTER 2024-05-01T10:15:00Z"] = {"Łukasz", ""};
    EXPECT_EQ(letters(), expected);
}

// Many texts waiting at once each take their own fields, and so do two
// contacts of one call whose texts and fields come interleaved.
TEST_F(WsjtxListener, TwentyWaitingTextsAndTwoOfOneCallEachTakeTheirOwnFields) {
    ListenerHandle listener = start();
    const auto& lost = testing::kWsjtx261LostLetters;
    const auto text = [](const std::string& call, std::string_view time_on, std::string_view adif) {
        return Datagram::logged(wsjtx_adif(call, time_on, "<station_callsign:6>SP5ABC " + std::string(adif))).bytes;
    };
    std::map<std::string, std::pair<std::string, std::string>> expected;
    for (int i = 0; i < 20; ++i) {
        const std::string call = "SP9M" + std::to_string(10 + i);
        ASSERT_TRUE(sender_.send(text(call, "101500", lost[i % 2].adif), listener.port));
        expected[call + " 2024-05-01T10:15:00Z"] = {std::string(lost[i % 2].name), std::string(lost[i % 2].comment)};
    }
    for (int i = 0; i < 20; ++i) {
        const std::string call = "SP9M" + std::to_string(10 + i);
        ASSERT_TRUE(sender_.send(Datagram::qso_logged(call, "WSJT-X", lost[i % 2].comment, lost[i % 2].name).bytes,
                                 listener.port));
    }
    ASSERT_TRUE(eventually([&] { return status().logged == 20; }));

    // One call twice: the texts, then the fields the other way round; the
    // fields, then the texts the other way round.
    for (const bool texts_first : {true, false}) {
        const std::string call = texts_first ? "SP9TWICE" : "SP9AGAIN";
        const Bytes texts[] = {text(call, "102000", lost[0].adif), text(call, "103000", lost[1].adif)};
        const Bytes fields[] = {Datagram::qso_logged(call, "WSJT-X", lost[1].comment, lost[1].name).bytes,
                                Datagram::qso_logged(call, "WSJT-X", lost[0].comment, lost[0].name).bytes};
        for (const Bytes& d : texts_first ? texts : fields) ASSERT_TRUE(sender_.send(d, listener.port));
        for (const Bytes& d : texts_first ? fields : texts) ASSERT_TRUE(sender_.send(d, listener.port));
        expected[call + " 2024-05-01T10:20:00Z"] = {std::string(lost[0].name), std::string(lost[0].comment)};
        expected[call + " 2024-05-01T10:30:00Z"] = {std::string(lost[1].name), std::string(lost[1].comment)};
    }
    ASSERT_TRUE(eventually([&] { return status().logged == 24; }));
    EXPECT_EQ(letters(), expected);
    EXPECT_EQ(status().error, std::nullopt);
}

// A program sending out of two interfaces is heard twice, from two of the
// computer's addresses: the second copy of a contact's datagrams is no
// duplicate the operator hears of. The same contact sent again, from where
// it came, is one.
TEST_F(WsjtxListener, TheSameDatagramFromTwoAddressesAtOnceIsTakenOnce) {
    ListenerHandle listener = start();
    const Sender other("127.0.0.2");
    const Bytes fields = Datagram::qso_logged("SP9ECH", "WSJT-X").bytes;
    const Bytes adif = Datagram::logged(wsjtx_adif("SP9ECH")).bytes;
    for (const Bytes* d : {&fields, &adif}) {
        ASSERT_TRUE(sender_.send(*d, listener.port));
        ASSERT_TRUE(other.send(*d, listener.port));
    }
    ASSERT_TRUE(eventually([&] { return status().logged == 1; }));
    looked(listener);
    clock_.advance_ms(3000);
    looked(listener);
    EXPECT_EQ(status().duplicates, 0u);
    EXPECT_EQ(status().error, std::nullopt);
    ASSERT_TRUE(sender_.send(adif, listener.port));
    ASSERT_TRUE(eventually([&] { return status().duplicates == 1; }));
    ASSERT_TRUE(sender_.send(adif, listener.port));
    ASSERT_TRUE(eventually([&] { return status().duplicates == 2; }));
    EXPECT_EQ(stored(), 1u);
}

// A text with a "?" in a name or comment waits a moment for the fields that
// may spell it, and is stored as it came when they do not come, or when the
// listener stops first; any other text is stored at once.
TEST_F(WsjtxListener, ATextWaitingForItsFieldsIsNotLost) {
    ListenerHandle listener = start();
    const auto text = [](std::string_view call, std::string_view fields) {
        return Datagram::logged(wsjtx_adif(call, "101500", "<station_callsign:6>SP5ABC " + std::string(fields))).bytes;
    };
    ASSERT_TRUE(sender_.send(text("SP9AAA", "<comment:4>QSL?"), listener.port));
    ASSERT_TRUE(sender_.send(text("SP9BBB", "<comment:3>tnx"), listener.port));
    ASSERT_TRUE(eventually([&] { return status().logged == 1; }));
    EXPECT_EQ(status().last, "SP9BBB \u00B7 20m \u00B7 FT8");
    clock_.advance_seconds(3);
    ASSERT_TRUE(eventually([&] { return status().logged == 2; }));
    EXPECT_EQ(status().last, "SP9AAA \u00B7 20m \u00B7 FT8");

    ASSERT_TRUE(sender_.send(text("SP9CCC", "<name:6>?ukasz"), listener.port));
    ASSERT_TRUE(sender_.send(Datagram::heartbeat("WSJT-X", "2.6.1").bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return status().version.has_value(); }));
    EXPECT_EQ(status().logged, 2u);
    listener.stop_and_join();
    EXPECT_EQ(status().logged, 3u);
    EXPECT_EQ(stored(), 3u);
}

// WSJT-X says when it closes; killed, it just stops. The status then no
// longer calls it connected and keeps when it was last heard.
TEST_F(WsjtxListener, AProgramThatClosesOrFallsSilentIsNoLongerConnected) {
    ListenerHandle listener = start();
    const auto connection = [&] { return status().connection; };
    // Once the second of two unreadable datagrams is counted, the listener
    // has looked at the time after the first.
    const auto looked = [&] {
        const std::uint64_t before = listener.unreadable->load();
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(sender_.send({0xAD, 0xBC, 0xCB}, listener.port));
        ASSERT_TRUE(eventually([&] { return listener.unreadable->load() == before + 2; }));
    };
    ASSERT_TRUE(sender_.send(Datagram::heartbeat("WSJT-X", "2.6.1").bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return connection() == ProgramPresence::connected; }));
    EXPECT_TRUE(eventually([&] { return notices_ == 1; }));

    // Three heartbeats of 15 s without a datagram: silent.
    clock_.advance_seconds(44);
    looked();
    EXPECT_EQ(connection(), ProgramPresence::connected);
    clock_.advance_seconds(1);
    ASSERT_TRUE(eventually([&] { return connection() == ProgramPresence::silent; }));
    EXPECT_EQ(status().heard_at, kNow);
    EXPECT_EQ(status().client, "WSJT-X");
    EXPECT_TRUE(eventually([&] { return notices_ == 2; }));

    // Heard again, and then it closes; another program closing leaves it.
    ASSERT_TRUE(sender_.send(Datagram::head(1).u32(14074000).bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return connection() == ProgramPresence::connected; }));
    EXPECT_TRUE(eventually([&] { return notices_ == 3; }));
    clock_.advance_seconds(10);
    ASSERT_TRUE(sender_.send(Datagram::head(6, "JTDX").bytes, listener.port));
    looked();
    EXPECT_EQ(connection(), ProgramPresence::connected);
    ASSERT_TRUE(sender_.send(Datagram::head(6, "WSJT-X").bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return connection() == ProgramPresence::closed; }));
    EXPECT_EQ(status().heard_at, kNow + 55);
    EXPECT_EQ(status().client, "WSJT-X");
    EXPECT_TRUE(eventually([&] { return notices_ == 4; }));
    clock_.advance_seconds(100);
    looked();
    EXPECT_EQ(connection(), ProgramPresence::closed);
    EXPECT_EQ(notices_, 4);

    // Started again, it is connected again.
    ASSERT_TRUE(sender_.send(Datagram::heartbeat("WSJT-X", "2.6.1").bytes, listener.port));
    ASSERT_TRUE(eventually([&] { return connection() == ProgramPresence::connected; }));
    EXPECT_TRUE(eventually([&] { return notices_ == 5; }));
}

TEST_F(WsjtxListener, StartsThatFail) {
    // Another program holds the port without sharing it.
    testing::HeldPort holder;
    const std::uint16_t port = holder.port();
    const std::string held = "cannot listen on UDP port " + std::to_string(port) +
                             "; another program holds it: Address already in use (os error 98)";
    EXPECT_EQ(full_error_of([&] { start({true, port, ""}); }), held);
    holder.release();

    const struct {
        const char* group;
        const char* error;
    } groups[] = {
        {"10.0.0.1", "10.0.0.1 is not a multicast address (224.0.0.0\u2013239.255.255.255)"},
        {" 240.0.0.1", "240.0.0.1 is not a multicast address (224.0.0.0\u2013239.255.255.255)"},
        {" 300.1.1.1 ", "invalid multicast address 300.1.1.1"},
        {"\t239.1.1\n", "invalid multicast address 239.1.1"},
        {"ff02::1", "invalid multicast address ff02::1"},
    };
    for (const auto& g : groups) {
        EXPECT_EQ(full_error_of([&] { start({true, 0, g.group}); }), g.error) << g.group;
        EXPECT_EQ(status(), listening([&](Status& s) {
                      s.listening = false;
                      s.error = status().error;
                  }));
        EXPECT_EQ(status().error, g.error);
    }

    set_message_language(0);
    EXPECT_EQ(error_of([&] { start({true, 0, "x"}); }), "nieprawidłowy adres multicast x");
    EXPECT_EQ(error_of([&] {
                  start({true, 0, "1.2.3.4"});
              }),
              "1.2.3.4 nie jest adresem multicast (224.0.0.0\u2013239.255.255.255)");
    // The reason a start failed stays in the status, and reads in the
    // language chosen after it.
    testing::HeldPort again;
    EXPECT_EQ(full_error_of([&] {
                  start({true, again.port(), ""});
              }),
              "nie można nasłuchiwać na porcie UDP " + std::to_string(again.port()) +
                  "; zajmuje go inny program: adres jest już w użyciu (błąd systemu 98)");
    set_message_language(1);
    EXPECT_EQ(status().error, "cannot listen on UDP port " + std::to_string(again.port()) +
                                  "; another program holds it: Address already in use (os error 98)");
}

TEST_F(WsjtxListener, APoisonedStatusSkipsItsUpdatesAndTheThreadGoesOn) {
    ListenerHandle listener = start();
    EXPECT_THROW(status_.with([](Status&) -> int { throw Error("boom"); }), Error);
    ASSERT_TRUE(sender_.send(Datagram::heartbeat("WSJT-X", "2").bytes, listener.port));
    ASSERT_TRUE(sender_.send(Datagram::logged(wsjtx_adif("SP9XYZ")).bytes, listener.port));
    // The logged contact's notice comes all the same; the heartbeat's
    // change could not be seen, so it sends none.
    ASSERT_TRUE(eventually([&] { return notices_ == 1; }));
    EXPECT_EQ(stored(), 1u);
}

}  // namespace
}  // namespace korvale::wsjtx
