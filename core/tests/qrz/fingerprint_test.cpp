// The receipt fingerprint: which changes of a contact show in it.
#include "qrz/fingerprint.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/hash.hpp"

namespace korvale::qrz {
namespace {

// The reference contact for both tests. The comment is filled in although the fingerprint ignores
// it, so a change to it can be tried.
model::Qso base_contact() {
    model::Qso q;
    q.station_callsign = "SP5ABC";
    q.call = "DL1XYZ";
    q.start_utc = "2024-05-01T10:00:00Z";
    q.band = "20m";
    q.mode = "SSB";
    q.submode = "USB";
    q.frequency_hz = 14200000;
    q.comment = "tnx";
    return q;
}

TEST(QrzFingerprint, DigestOfTheCanonicalArray) {
    // The order is station, call, start, band, mode, submode, frequency, with the frequency as a
    // bare number. Stored fingerprints compare equal only while this text stays the same byte for
    // byte.
    EXPECT_EQ(qrz_receipt_fingerprint(base_contact()),
              sha256_hex(std::string_view(R"(["SP5ABC","DL1XYZ","2024-05-01T10:00:00Z","20m","SSB","USB",14200000])")));
    // A missing frequency is written as null and an empty submode as an empty string, so every
    // element keeps its place. The call is put in upper case but its trailing space stays.
    model::Qso bare = base_contact();
    bare.frequency_hz.reset();
    bare.submode.clear();
    bare.call = "dl1xyz ";
    EXPECT_EQ(qrz_receipt_fingerprint(bare),
              sha256_hex(std::string_view(R"(["SP5ABC","DL1XYZ ","2024-05-01T10:00:00Z","20m","SSB","",null])")));
    // Texts that need an escape are folded, then escaped; the plain one
    // after them is written afresh.
    model::Qso escaped = base_contact();
    escaped.call = "dl1\"x\\";
    // The tab shows why folding comes first: it must end up as \t between U and SB, and folding
    // after escaping would turn the t of the escape into a capital.
    escaped.submode = "u\tsb";
    EXPECT_EQ(
        qrz_receipt_fingerprint(escaped),
        sha256_hex(std::string_view(R"(["SP5ABC","DL1\"X\\","2024-05-01T10:00:00Z","20m","SSB","U\tSB",14200000])")));
    EXPECT_EQ(qrz_receipt_fingerprint(bare),
              sha256_hex(std::string_view(R"(["SP5ABC","DL1XYZ ","2024-05-01T10:00:00Z","20m","SSB","",null])")));
}

TEST(QrzFingerprint, ChangesThatShowAndThatDoNot) {
    // The last column is true where the fingerprint must not change. The start is compared as
    // text: 10:00Z and 10:00:00Z name the same moment but give different fingerprints.
    const struct {
        const char* what;
        std::function<void(model::Qso&)> change;
        bool same;
    } cases[] = {
        {"letter case",
         [](model::Qso& q) {
             q = base_contact(), q.station_callsign = "sp5abc", q.call = "Dl1xyz", q.band = "20M", q.mode = "ssb",
             q.submode = "usb";
         },
         true},
        {"comment", [](model::Qso& q) { q.comment = "other"; }, true},
        {"reports",
         [](model::Qso& q) {
             q.rst_sent = "59";
             q.rst_rcvd = "57";
         },
         true},
        {"grid", [](model::Qso& q) { q.gridsquare = "JO91"; }, true},
        {"operator", [](model::Qso& q) { q.operator_ = "SP5ZZZ"; }, true},
        {"extra field", [](model::Qso& q) { q.fields["NAME"] = "Jan"; }, true},
        {"start by a second", [](model::Qso& q) { q.start_utc = "2024-05-01T10:00:01Z"; }, false},
        {"start without seconds", [](model::Qso& q) { q.start_utc = "2024-05-01T10:00Z"; }, false},
        {"frequency", [](model::Qso& q) { q.frequency_hz = 14200001; }, false},
        {"no frequency", [](model::Qso& q) { q.frequency_hz.reset(); }, false},
        {"submode", [](model::Qso& q) { q.submode = "LSB"; }, false},
        {"trailing space", [](model::Qso& q) { q.call = "DL1XYZ "; }, false},
    };
    const std::string reference = qrz_receipt_fingerprint(base_contact());
    for (const auto& c : cases) {
        // Each row starts from a fresh contact, so changes do not pile up.
        model::Qso q = base_contact();
        c.change(q);
        EXPECT_EQ(qrz_receipt_fingerprint(q) == reference, c.same) << c.what;
    }
    // A SHA-256 digest is 32 bytes, written as two hex digits each.
    EXPECT_EQ(reference.size(), 64u);
}

}  // namespace
}  // namespace korvale::qrz
