/*
 * Checks how the settings of a logbook are validated, signed, ranked, written and read back. A
 * setting is kept as a set of signed versions: validation judges the content, signing wraps it in
 * an envelope, and the row is stored under the digest of that envelope. Readers pick the version
 * that ranks highest, by time first and then by device, and pass over versions from revoked
 * devices. The first tests call functions that need no database. The Settings fixture adds one,
 * where this device writes through store_ and other devices' versions are signed with their own
 * secrets and inserted as if received.
 */
#include "store/settings.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/hash.hpp"
#include "base/messages.hpp"
#include "store/support/errors.hpp"
#include "store/support/writer_db.hpp"
#include "store/versions.hpp"

namespace korvale::store {
namespace {

using testing::at;
using testing::error_of;

// The device that setting() names as the writer. The device_name rule compares it with the id in
// the key, and its one letter lets the envelope test spell the same UUID in upper case.
constexpr std::string_view kSettingsDevice = "99999999-8888-4777-a666-555555555555";

// Builds a record whose ids and default time are valid, so a refusal comes from the part the
// caller chose. The optionals from parse_uuid are dereferenced unchecked, which holds because both
// texts are well-formed UUIDs.
model::SettingRecord setting(std::string key, std::string value, std::string updated_at = "2026-03-05T14:07:09.120Z") {
    return {*parse_uuid("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"), std::move(key), *parse_uuid(kSettingsDevice),
            std::move(updated_at), std::move(value)};
}

// Pairs a record with the message of the first rule it breaks. Records that break two rules fix
// the order: an empty value with the time "yesterday" reports the value, so the value is judged
// before the timestamp.
TEST(ValidateLogbookSetting, RefusesEachRuleInOrder) {
    const std::string device(kSettingsDevice);
    // A well-formed UUID that is not the writer's. After "device_name:" it is refused, because
    // that id must be the writer's own; after "preset_place:" it is accepted.
    const std::string other = "11111111-2222-4333-8444-555555555555";
    // A program key restricts its value: "on" passes and "maybe" does not. The row with 64
    // upper-case letters counts as an ordinary key, so there "maybe" passes.
    const std::string program = "program:" + std::string(64, 'a') + ":SP5ABC/P";
    const struct {
        // The key rows sit on both sides of the limits: 128 characters pass and 129 fail, a space
        // or a non-ASCII letter is refused, and letters, digits and the signs . - / : _ are
        // accepted.
        model::SettingRecord record;
        const char* expected;
    } cases[] = {
        {setting("logbook_name", "Shack"), "no error"},
        {setting("", "x"), "invalid logbook setting"},
        {setting(std::string(129, 'k'), "x"), "invalid logbook setting"},
        {setting(std::string(128, 'k'), "x"), "no error"},
        {setting("logbook name", "x"), "invalid logbook setting"},
        {setting("łódź", "x"), "invalid logbook setting"},
        {setting("a-b.c/d:e_F9", "x"), "no error"},
        {setting("preset_place:" + other, "everywhere"), "no error"},
        {setting("preset_place:" + other, device), "no error"},
        {setting("preset_place:" + other, "here"), "invalid profile place"},
        {setting("preset_place:abc", "everywhere"), "invalid profile place"},
        {setting("preset_place:", "everywhere"), "invalid profile place"},
        {setting("device_name:" + other, "Rig"), "a device can rename only itself"},
        {setting("device_name:abc", " spaced "), "no error"},  // an ordinary key
        {setting("device_name:" + device, " Rig"), "invalid logbook setting value"},
        {setting("k", "   "), "invalid logbook setting value"},
        {setting("k", std::string(65, 'v')), "invalid logbook setting value"},
        {setting(program, "on"), "no error"},
        {setting(program, "maybe"), "invalid logbook setting value"},
        {setting("program:" + std::string(64, 'A') + ":X", "maybe"), "no error"},  // no program key: any value
        {setting("listener", "yes"), "no error"},
        {setting("listener", "Yes"), "no error"},
        {setting("listener", "true"), "no error"},
        {setting("listener", ""), "no error"},
        {setting("listener", std::string(65, 'y')), "invalid logbook setting value"},
        {setting("k", "v", "yesterday"), "invalid setting timestamp"},
        {setting("k", "v", "2026-03-05T14:07:09+02:00"), "no error"},
        {setting("k", "", "yesterday"), "invalid logbook setting value"},
    };
    // The rows share one assertion, so the key and value are printed to tell which of them failed.
    for (const auto& c : cases)
        EXPECT_EQ(error_of([&] { validate_logbook_setting(c.record); }), c.expected)
            << c.record.key << " = " << c.record.value;

    // Values count characters, device names bytes: 64 two-byte letters pass
    // as a value but not as a device name.
    std::string letters;
    // Each "ł" takes two bytes in UTF-8, so the finished string has 64 characters in 128 bytes.
    for (int i = 0; i < 64; ++i) letters += "ł";
    EXPECT_EQ(error_of([&] { validate_logbook_setting(setting("logbook_name", letters)); }), "no error");
    EXPECT_EQ(error_of([&] { validate_logbook_setting(setting("logbook_name", letters + "ł")); }),
              "invalid logbook setting value");
    // The key names the writer itself, so the rule against renaming another device is met and only
    // the length can cause this refusal.
    EXPECT_EQ(error_of([&] { validate_logbook_setting(setting("device_name:" + device, letters)); }),
              "invalid logbook setting value");
}

// Pins the signed form to fixed bytes. A change in field order, escaping or the tag would alter
// the signature and the digest, and envelopes that are already stored or exchanged would stop
// verifying.
TEST(SettingEnvelope, SignatureAndDigestVectors) {
    // Computed independently of this code: Ed25519 with the seed 01..20 over
    // the tag, a zero byte and the canonical body.
    const std::string seed = "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20";
    // The control character must be escaped in JSON and "Ł" is not ASCII, so the vectors also
    // cover how the canonical body writes both. The hex escape ends at the space; a hex digit
    // right after it would be read as part of the escape.
    const SignedSetting envelope =
        sign_envelope_setting(setting("device_name:" + std::string(kSettingsDevice), "Stacja \x01 w Łodzi"), seed);
    EXPECT_EQ(envelope.signer, "79b5562e8fe654f94078b112e8a98ba7901f853ae695bed7e0e3910bad049664");
    EXPECT_EQ(
        envelope.signature,
        "8f9a55006e9c6cebeee17961b5bd66dde73dd9edb0eb170dd148d7ee163fbe4bfa64855edd3355c9b250f655a55a61325b53e301c7885f4be00b51b0f5c70009");
    EXPECT_EQ(signed_setting_digest(envelope), "8073cd8cc37032450bbba75b6922726d279dc759965b36d798888c10452c58d7");
    EXPECT_NO_THROW(verify_envelope_setting(envelope, envelope.signer));
    // The second argument is the key the caller expects. An intact envelope still fails when its
    // signer is a different key.
    EXPECT_EQ(error_of([&] { verify_envelope_setting(envelope, std::string(64, '0')); }), "unexpected signing key");
    // The copy keeps the signature made over the old body, so changing the value alone must make
    // verification fail.
    SignedSetting changed = envelope;
    changed.body.value = "Stacja";
    EXPECT_NE(error_of([&] { verify_envelope_setting(changed, changed.signer); }), "no error");
    // Received in another layout and UUID form: the same digest and signature check.
    std::string text = json::to_compact(envelope);
    // The device id also occurs inside the key "device_name:...", so the search starts at the
    // "device" field; otherwise the copy in the key could be replaced instead. The new spelling
    // adds braces and an upper-case A but means the same UUID.
    text.replace(text.find(kSettingsDevice, text.find("\"device\":")), kSettingsDevice.size(),
                 "{99999999-8888-4777-A666-555555555555}");
    const auto reread = json::from_text<SignedSetting>(text);
    // The digest has to come from the parsed record and not from the received text. It serves as
    // the row id, so two spellings of one envelope must not give two ids.
    EXPECT_EQ(signed_setting_digest(reread), signed_setting_digest(envelope));
    EXPECT_NO_THROW(verify_envelope_setting(reread, envelope.signer));
}

// Covers the two halves of version order: choosing a time for a new version, and deciding which of
// two versions wins. They belong together, because a new version takes effect only if its time
// ranks above those already stored.
TEST(VersionTimes, NextVersionAndRanking) {
    const auto t = [](const char* s) { return std::string(s); };
    // Cut to milliseconds, then past every stored time not earlier than it.
    EXPECT_EQ(version_timestamp(next_version_time(at("2026-03-05T14:07:09.120999Z"), {})), "2026-03-05T14:07:09.120Z");
    // The latest stored time is .121, so the result is .122. The time .100 is behind the clock and
    // "garbage" is no time at all, and neither changes the result.
    EXPECT_EQ(version_timestamp(next_version_time(at("2026-03-05T14:07:09.120Z"),
                                                  {t("2026-03-05T14:07:09.120Z"), t("2026-03-05T14:07:09.121Z"),
                                                   t("2026-03-05T14:07:09.100Z"), t("garbage")})),
              "2026-03-05T14:07:09.122Z");
    // The clock stands at 09.000, behind the stored 09.999, and one millisecond more carries into
    // the next second.
    EXPECT_EQ(version_timestamp(next_version_time(at("2026-03-05T14:07:09Z"), {t("2026-03-05T14:07:09.999+00:00")})),
              "2026-03-05T14:07:10.000Z");
    // A stored time years ahead is followed as well, with no upper bound here. Otherwise a version
    // written now would lose to it until 2030.
    EXPECT_EQ(version_timestamp(next_version_time(at("2026-03-05T14:07:09Z"), {t("2030-01-01T00:00:00.000Z")})),
              "2030-01-01T00:00:00.001Z");

    // The two ids differ in their first byte, so their order is plain. The cases below let the
    // later criteria point the other way: a later time wins despite the lower id, then at equal
    // times the higher id wins despite the lower last string.
    const Uuid low = *parse_uuid("00000000-0000-4000-8000-000000000001");
    const Uuid high = *parse_uuid("ff000000-0000-4000-8000-000000000000");
    EXPECT_TRUE(ranks_above({"2026-03-05T14:07:09.121Z", low, "a"}, {"2026-03-05T14:07:09.120Z", high, "b"}));
    EXPECT_TRUE(ranks_above({"2026-03-05T14:07:09.120Z", high, "a"}, {"2026-03-05T14:07:09.120Z", low, "b"}));
    // With the same time and device the last string decides, so two different versions do not tie.
    EXPECT_TRUE(ranks_above({"2026-03-05T14:07:09.120Z", low, "b"}, {"2026-03-05T14:07:09.120Z", low, "a"}));
    // By instant, not by spelling: ".12Z" is earlier than ".121Z" though "Z" > "1".
    EXPECT_TRUE(ranks_above({"2026-03-05T14:07:09.121Z", low, "a"}, {"2026-03-05T14:07:09.12Z", high, "b"}));
    // 16:07:09.130 at +02:00 is 14:07:09.130Z, five milliseconds after the other time.
    EXPECT_TRUE(ranks_above({"2026-03-05T16:07:09.130+02:00", low, "a"}, {"2026-03-05T14:07:09.125Z", high, "b"}));
    // A time that cannot be parsed ranks below a readable one, even with the higher device id.
    EXPECT_TRUE(ranks_above({"2026-03-05T14:07:09.000Z", low, "a"}, {"not a time", high, "b"}));
}

// Adds helpers that play the part of other devices in the logbook. Members are addressed by the
// index that add_device returns, and self_ is the index of the device that writes through store_.
class Settings : public testing::WriterDatabase {
protected:
    // A version of another device of the logbook, stored as received.
    SignedSetting version_of(std::size_t member, std::string key, std::string value, std::string updated_at) {
        // The writer's id and the signing secret come from the same member, so the envelope is
        // consistent. A test that needs a mismatch alters the result afterwards.
        model::SettingRecord r{logbook_.context().collection, std::move(key), logbook_.member(member).device.id,
                               std::move(updated_at), std::move(value)};
        return sign_envelope_setting(std::move(r), logbook_.member(member).signing_secret);
    }
    // Puts the row in directly, under the id a receiver would compute. This helper does not run
    // check_setting_record, so a test can store whatever it needs.
    void store_version(const SignedSetting& envelope) {
        write_section_record(connection(), Table::settings, signed_setting_digest(envelope), envelope);
    }
    // Loads the versions of every key, including outranked ones and those of revoked devices.
    std::vector<SignedSetting> stored() {
        return load_table_json(connection(), Table::settings,
                               [](std::string_view t) { return json::from_text<SignedSetting>(t); });
    }
    std::vector<std::string> times_of(std::string_view key) {
        std::vector<std::string> out;
        for (const auto& s : stored())
            if (s.body.key == key) out.push_back(s.body.updated_at);
        // Sorting as text gives time order because these tests store times of one width, in UTC
        // with three decimals.
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Uses clock_ for the local writes and checks that a later write still wins, both within one
// millisecond and against a device whose clock is ahead.
TEST_F(Settings, WritesPastEveryStoredVersionOfTheKey) {
    rename_logbook(store_, " Shack ", clock_);
    rename_logbook(store_, "Field", clock_);  // the same millisecond
    EXPECT_EQ(times_of("logbook_name"),
              (std::vector<std::string>{"2026-03-05T14:07:09.120Z", "2026-03-05T14:07:09.121Z"}));
    EXPECT_EQ(logbook_display_name(connection()), "Field");

    // Another device's clock runs ahead: the next version lands one
    // millisecond after its version, not at the current time.
    const std::size_t other = logbook_.add_device("portable");
    // Makes the device known to this database, so its version can count as the current value.
    grant(other);
    store_version(version_of(other, "logbook_name", "Ahead", "2026-03-05T15:00:00.000Z"));
    EXPECT_EQ(logbook_display_name(connection()), "Ahead");
    rename_logbook(store_, "Back", clock_);
    EXPECT_EQ(times_of("logbook_name").back(), "2026-03-05T15:00:00.001Z");
    EXPECT_EQ(logbook_display_name(connection()), "Back");

    // Every version this device wrote is signed by it and passes the checks
    // a receiving device runs.
    for (const auto& s : stored())
        EXPECT_NO_THROW(check_setting_record(connection(), s, logbook_.context().collection));
}

// Shows that the current value is chosen per full key, and that equal times are settled by device
// id.
TEST_F(Settings, LatestVersionTiesAndPrefixes) {
    const std::size_t a = logbook_.add_device("a");
    const std::size_t b = logbook_.add_device("b");
    grant(a);
    grant(b);
    // The test works out which id is greater instead of assuming it, so the expected winner
    // follows the ids these two devices were given.
    const bool a_greater = logbook_.member(a).device.id > logbook_.member(b).device.id;
    store_version(version_of(a, "logbook_name", "from a", "2026-03-05T14:07:09.120Z"));
    store_version(version_of(b, "logbook_name", "from b", "2026-03-05T14:07:09.120Z"));
    EXPECT_EQ(read_setting(connection(), "logbook_name"), a_greater ? "from a" : "from b");
    // A key that is only the beginning of a stored one finds nothing. Prefix search is left to
    // latest_settings_by_prefix.
    EXPECT_EQ(read_setting(connection(), "logbook_nam"), std::nullopt);

    store_version(version_of(a, "program:" + std::string(64, 'b') + ":SP5ABC", "on", "2026-03-05T14:07:09.120Z"));
    store_version(version_of(a, "program:" + std::string(64, 'b') + ":SP5ABC", "off", "2026-03-05T14:07:10.000Z"));
    store_version(version_of(b, "program:" + std::string(64, 'c') + ":SP5ABC", "removed", "2026-03-05T14:07:09.120Z"));
    const auto programs = latest_settings_by_prefix(connection(), "program:");
    // Three versions make two entries, one per key: "off" at 14:07:10 replaces "on" at
    // 14:07:09.120. The "removed" value counts like any other. The next check relies on the key
    // with the b's coming first.
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs.begin()->second, "off");
}

// Revocation acts when values are read. It needs no deletion, so the value shown before the
// takeover returns by itself.
TEST_F(Settings, ARevokedDeviceGivesNoCurrentValue) {
    rename_logbook(store_, "Shack", clock_);
    const std::size_t other = logbook_.add_device("portable");
    grant(other);
    // Its time is later than the local "Shack", so before the revocation it wins on time alone.
    store_version(version_of(other, "logbook_name", "Taken over", "2026-03-05T15:00:00.000Z"));
    store_version(version_of(other, "device_name:" + logbook_.member(other).device.id.to_string(), "Portable",
                             "2026-03-05T15:00:00.000Z"));
    store_version(version_of(other, "listener", "yes", "2026-03-05T15:00:00.000Z"));
    EXPECT_EQ(logbook_display_name(connection()), "Taken over");
    EXPECT_TRUE(is_listener_logbook(connection()));
    EXPECT_EQ(device_names(connection()).size(), 1u);

    // Every device that knows the revocation falls back to the same values;
    // the versions themselves stay stored.
    revoke(other);
    EXPECT_EQ(logbook_display_name(connection()), "Shack");
    EXPECT_FALSE(is_listener_logbook(connection()));
    EXPECT_TRUE(device_names(connection()).empty());
    EXPECT_TRUE(latest_settings_by_prefix(connection(), "device_name:").empty());
    // The four rows are "Shack" and the three versions of the other device, now passed over by the
    // readers above.
    EXPECT_EQ(stored().size(), 4u);
}

// Breaks one thing at a time, starting from a good version, to show which check answers. A record
// with several faults reports the earliest check.
TEST_F(Settings, ReceivedVersionsAreCheckedInOrder) {
    const std::size_t other = logbook_.add_device("portable");
    const Uuid collection = logbook_.context().collection;
    const SignedSetting good = version_of(other, "logbook_name", "Shack", "2026-03-05T14:07:09.120Z");
    // The signature is already valid here. What is missing is the grant, and the same envelope
    // passes after it.
    EXPECT_EQ(error_of([&] { check_setting_record(connection(), good, collection); }),
              "setting from a device this collection does not know");
    grant(other);
    EXPECT_EQ(error_of([&] { check_setting_record(connection(), good, collection); }), "no error");
    EXPECT_EQ(error_of([&] { check_setting_record(connection(), good, new_uuid_v4()); }),
              "setting belongs to another collection");
    SignedSetting invalid = version_of(other, "logbook_name", " ", "2026-03-05T14:07:09.120Z");
    invalid.body.collection = new_uuid_v4();  // content is checked first
    EXPECT_EQ(error_of([&] { check_setting_record(connection(), invalid, collection); }),
              "invalid logbook setting value");
    SignedSetting foreign = good;
    // The signer is swapped for another known key. The old signature would not verify under it
    // either, so this message shows that the signer is compared before the signature is verified.
    foreign.signer = logbook_.member(self_).device.signing_key;
    EXPECT_EQ(error_of([&] { check_setting_record(connection(), foreign, collection); }),
              "setting not signed by the device that claims to have written it");
    SignedSetting forged = good;
    // The new value is valid content and the signer is untouched, which leaves the signature as
    // the check that fails. Only the start of the message is compared.
    forged.body.value = "Forged";
    EXPECT_TRUE(
        error_of([&] { check_setting_record(connection(), forged, collection); }).starts_with("signature error"));
    // Revocations are not consulted.
    revoke(other);
    // The version is still accepted for storage, while the readers stop using it. Refusing it here
    // would make the stored set depend on whether the revocation or the version arrived first.
    EXPECT_EQ(error_of([&] { check_setting_record(connection(), good, collection); }), "no error");
}

// Only "yes" marks a listener's logbook. Any other value takes the mark
// off again, whether this device or another one wrote it.
TEST_F(Settings, AListenerLogbookCanBeSwitchedBack) {
    const std::size_t other = logbook_.add_device("portable");
    grant(other);
    const Uuid collection = logbook_.context().collection;
    // Gives each received version a later minute, so it outranks the local writes before it. Those
    // land one millisecond past the newest stored version: after 16:10:00.000 the next round
    // writes 16:10:00.001 to .003, and the version of 16:11 wins again.
    int minute = 10;
    for (const std::string value : {"Yes", "true", ""}) {
        write_setting(store_, "listener", "yes", clock_);
        EXPECT_TRUE(is_listener_logbook(connection()));
        write_setting(store_, "listener", value, clock_);
        EXPECT_EQ(read_setting(connection(), "listener"), value);
        EXPECT_FALSE(is_listener_logbook(connection())) << value;

        write_setting(store_, "listener", "yes", clock_);
        const SignedSetting received =
            version_of(other, "listener", value, "2026-03-05T16:" + std::to_string(minute++) + ":00.000Z");
        // "Yes" and "true" are valid to receive although they do not set the mark, so a device
        // must not refuse them.
        EXPECT_EQ(error_of([&] { check_setting_record(connection(), received, collection); }), "no error") << value;
        store_version(received);
        EXPECT_EQ(read_setting(connection(), "listener"), value);
        EXPECT_FALSE(is_listener_logbook(connection())) << value;
    }
}

TEST_F(Settings, RenamesAndTheirMessages) {
    // Three sources are tried in turn: a setting version, then the name in the meta table, then
    // this built-in default.
    EXPECT_EQ(logbook_display_name(connection()), "Osobisty");
    put_meta(connection(), meta_key::logbook_name, std::string("Old name"));
    EXPECT_EQ(logbook_display_name(connection()), "Old name");

    std::string two_byte_64;
    // Builds 64 characters in 128 bytes. The log name is limited by characters, so this is the
    // longest one that passes.
    for (int i = 0; i < 64; ++i) two_byte_64 += "ż";
    EXPECT_EQ(error_of([&] { rename_logbook(store_, two_byte_64, clock_); }), "no error");
    EXPECT_EQ(error_of([&] { rename_logbook(store_, two_byte_64, clock_); }), "no error");
    EXPECT_EQ(times_of("logbook_name").size(), 2u);  // a new version even when unchanged
    // Cuts at byte 80, which falls between two letters and leaves forty of them. With one more the
    // name has 41 characters but 82 bytes, and the device name is refused for its bytes.
    const std::string forty_two_byte = two_byte_64.substr(0, 80);
    // Language 0 gives the Polish messages and 1 the English ones. These are worded for the user,
    // unlike the fixed texts of validate_logbook_setting.
    for (const std::uint8_t lang : {0, 1}) {
        set_message_language(lang);
        EXPECT_EQ(error_of([&] { rename_logbook(store_, " \t", clock_); }),
                  lang ? "enter a log name" : "podaj nazwę dziennika");
        EXPECT_EQ(error_of([&] { rename_logbook(store_, two_byte_64 + "ż", clock_); }),
                  lang ? "the log name is too long" : "nazwa dziennika jest za długa");
        EXPECT_EQ(error_of([&] { rename_device(store_, "", clock_); }),
                  lang ? "enter a device name" : "podaj nazwę urządzenia");
        EXPECT_EQ(error_of([&] { rename_device(store_, forty_two_byte + "ż", clock_); }),
                  lang ? "the device name is too long" : "nazwa urządzenia jest za długa");
    }
    set_message_language(1);

    // The blanks around the name are cut before it is compared and stored, so the second call
    // finds the same name and adds no version.
    rename_device(store_, " Shack rig ", clock_);
    rename_device(store_, "Shack rig", clock_);  // unchanged: nothing written
    const std::string key = "device_name:" + self_id().to_string();
    EXPECT_EQ(times_of(key).size(), 1u);
    EXPECT_EQ(device_names(connection()), (std::map<Uuid, std::string>{{self_id(), "Shack rig"}}));
    EXPECT_EQ(with_synced_device_name(connection(), logbook_.member(self_).device).name, "Shack rig");
    crypto::Device stranger = logbook_.member(self_).device;
    // No device_name version exists for the new id, so the copy keeps the name it already carries.
    stranger.id = new_uuid_v4();
    EXPECT_EQ(with_synced_device_name(connection(), stranger).name, "shack");
}

// Covers two readers that interpret settings: the listener mark lifts a rule on calls, and preset
// places are filtered against the known devices.
TEST_F(Settings, ListenerRuleAndPresetPlaces) {
    model::Operating op;
    op.station_callsign = "SP5ABC";
    EXPECT_EQ(error_of([&] { listener_call_rule(connection(), op); }), "no error");
    // The station call passed without a dash. The dash in the operator's call is enough to break
    // the rule.
    op.operator_ = "SP5-123";
    set_message_language(1);
    EXPECT_EQ(error_of([&] { listener_call_rule(connection(), op); }),
              "A call with a dash is a listener's number — it belongs in a listener's logbook only.");
    set_message_language(0);
    EXPECT_EQ(error_of([&] { listener_call_rule(connection(), op); }),
              "Znak z myślnikiem to numer nasłuchowca — pasuje tylko do dziennika nasłuchowca.");
    set_message_language(1);
    write_setting(store_, "listener", "yes", clock_);
    EXPECT_TRUE(is_listener_logbook(connection()));
    EXPECT_EQ(error_of([&] { listener_call_rule(connection(), op); }), "no error");

    const Uuid here = new_uuid_v4(), everywhere = new_uuid_v4(), revoked = new_uuid_v4(), unknown = new_uuid_v4();
    const std::size_t gone = logbook_.add_device("gone");
    grant(gone);
    revoke(gone);
    write_setting(store_, "preset_place:" + here.to_string(), self_id().to_string(), clock_);
    write_setting(store_, "preset_place:" + everywhere.to_string(), "everywhere", clock_);
    // The write succeeds, because the place only has to be a UUID or "everywhere". Whether the
    // device is revoked or unknown is sorted out on reading.
    write_setting(store_, "preset_place:" + revoked.to_string(), logbook_.member(gone).device.id.to_string(), clock_);
    write_setting(store_, "preset_place:" + unknown.to_string(), new_uuid_v4_text(), clock_);
    // One of four remains: "everywhere" ties the preset to no device, and the revoked and unknown
    // devices are dropped.
    EXPECT_EQ(preset_places(connection()), (std::map<Uuid, Uuid>{{here, self_id()}}));
}

TEST_F(Settings, WriterChecks) {
    EXPECT_EQ(error_of([&] { write_setting(store_, "k", "", clock_); }), "invalid logbook setting value");
    // This device revokes itself, so a setting that is otherwise valid is refused for its writer.
    revoke(self_);
    EXPECT_EQ(error_of([&] { write_setting(store_, "k", "v", clock_); }), "device revoked");
    // Neither refused write left a row behind.
    EXPECT_TRUE(stored().empty());
}

// The limit counts versions in the whole collection and not per key: the stored rows are of "k",
// and the refused write is the first one for "other".
TEST_F(Settings, VersionLimit) {
    const std::string row = json::to_canonical(version_of(self_, "k", "v", "2026-03-05T14:07:09.120Z"));
    // One transaction around the inserts spares a commit for each of the 4096 rows.
    connection().execute_batch("BEGIN");
    // Repeats one signed row under different ids, since the hash of the counter is unique. The ids
    // are not digests of the envelope, and the rows count towards the limit all the same.
    for (int i = 0; i < 4096; ++i)
        exec_with_params(connection(), "INSERT INTO settings(id,json) VALUES (?,?)", sha256_hex(std::to_string(i)),
                         row);
    connection().execute_batch("COMMIT");
    EXPECT_EQ(error_of([&] { write_setting(store_, "other", "v", clock_); }),
              "too many setting versions in this collection");
}

}  // namespace
}  // namespace korvale::store
