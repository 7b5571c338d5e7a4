// Programs kept in a logbook: loading, the move of device-only programs,
// evaluating and keeping the report, gains against the log, and references
// taken from notes.
#include <gtest/gtest.h>

#include "base/messages.hpp"
#include "base/text.hpp"
#include "crypto/keys.hpp"
#include "logbooks/support/open_logbook.hpp"
#include "logbooks/view_queries.hpp"
#include "programs/gains.hpp"
#include "programs/notes.hpp"
#include "programs/program.hpp"
#include "programs/results.hpp"
#include "rules/signatures.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"
#include "support/contacts.hpp"
#include "support/error_of.hpp"

namespace korvale::programs {
namespace {

using rules::Field;
using testing::counting_pack;
using testing::qso;

// Returns an empty string when nothing was thrown, which tests below use to assert success.
// Exceptions other than Error pass through and fail the test.
std::string error_text(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// Works on an open logbook with one author key per test. Programs are installed by writing their
// pack and setting directly, and contacts are logged as changes, so each test controls the stored
// state that loading, evaluating, gains and note scans read back.
class LogbookPrograms : public logbooks::testing::OpenLogbook {
protected:
    // The gain cache lives outside the fixture, so results from one test's logbook must not remain
    // for the next.
    void TearDown() override { clear_gain_cache(); }

    rules::SignedRulePack signed_pack(rules::RulePack pack) { return rules::sign_rule_pack(std::move(pack), author_); }

    // Installs the pack for the station as the install request leaves it.
    Program install(rules::RulePack pack, const std::string& station, const char* state = "on") {
        const rules::SignedRulePack envelope = signed_pack(std::move(pack));
        store_rule_pack(s(), envelope);
        // The digest is taken over the body, not the envelope, and has to match the key under
        // which loading looks for the program.
        const std::string digest = rules::json_value_digest(envelope.body);
        // This setting ties the pack to a station and holds its state: on, off or removed.
        store::write_setting(s(), program_setting_key(digest, station), state);
        // The string_view makes this compare characters; comparing the two pointers would not.
        return Program{digest, envelope.body, station, envelope, std::string_view(state) == "on"};
    }

    Uuid log(model::Qso q) {
        const Uuid id = new_uuid_v4();
        logbooks::write_qso_change(s(), id, model::put_change(std::move(q)), {});
        return id;
    }

    static rules::RulePack named(std::string name, std::vector<Field> by = {Field::remote_call, Field::band}) {
        rules::RulePack p = counting_pack(std::move(by));
        // Must come before the next line, which moves the name away.
        p.id = "pack-" + text::ascii_lower(name);
        p.name = std::move(name);
        return p;
    }

    std::string author_ = crypto::generate_secret_hex();
};

TEST(ProgramSettingKey, Grammar) {
    const std::string d(64, 'a');
    // The digest must be exactly 64 lowercase hex digits, and the second colon is required even
    // when the station is empty. A station may have 32 characters but not 33, and lower case is
    // refused rather than converted.
    const struct {
        std::string key;
        bool parses;
    } cases[] = {
        {"program:" + d + ":SP5ABC", true},
        {"program:" + d + ":", true},
        {"program:" + d + ":SP5ABC/P", true},
        {"program:" + std::string(64, 'A') + ":SP5ABC", false},
        {"program:" + d + ":sp5abc", false},
        {"program:" + d + ":" + std::string(33, 'A'), false},
        {"program:" + d + ":" + std::string(32, 'A'), true},
        {"program:" + d.substr(1) + ":X", false},
        {"program:" + d, false},
        {"programs" + d + ":X", false},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_program_setting_key(c.key).has_value(), c.parses) << c.key;
    EXPECT_EQ(parse_program_setting_key("program:" + d + ":")->second, "");
}

// Program records as other writers leave them: without the members that
// may be absent, with members of their own, or as the shorter arrays.
TEST(ProgramJson, ReadsWhatOtherWritersLeave) {
    const rules::RulePack pack = counting_pack({Field::dxcc});
    const std::string rules = json::to_compact(pack);
    // Left without its closing brace, as the array below is without its bracket, so that each case
    // can add its own members and ending.
    const std::string head = R"({"digest":")" + std::string(64, 'a') + R"(","rules":)" + rules;
    const std::string items = "[\"" + std::string(64, 'a') + "\"," + rules;
    // An array may stop after the station, that is at 3, 4 or 5 elements; 2 are too few and a
    // sixth is trailing input. A null is accepted for signed but not for active, and unknown
    // members are skipped yet must still be valid JSON.
    const struct {
        std::string text;
        const char* error;  // nullptr: reads as the program below
    } cases[] = {
        {head + R"(,"station_callsign":"SP5ABC"})", nullptr},
        {head + R"(,"station_callsign":"SP5ABC","signed":null,"seen_on":[1,{"by":"web"}]})", nullptr},
        {items + R"(,"SP5ABC"])", nullptr},
        {items + R"(,"SP5ABC",null])", nullptr},
        {items + R"(,"SP5ABC",null,false])", nullptr},
        {items + "]", "invalid length 2, expected struct Program with 5 elements"},
        {items + R"(,"SP5ABC",null,false,1])", "trailing characters"},
        {head + R"(,"station_callsign":"SP5ABC","active":null})", "invalid type: null, expected a boolean"},
        {head + R"(,"station_callsign":"SP5ABC","seen_on":[1,})", "expected value"},
        {R"({"rules":)" + rules + "}", "missing field `digest`"},
        {head + "}", "missing field `station_callsign`"},
        {head + R"(,"station_callsign":"SP5ABC","active":true,"active":false})", "duplicate field `active`"},
    };
    const Program expected{std::string(64, 'a'), pack, "SP5ABC", std::nullopt, false};
    for (const auto& c : cases) {
        if (c.error == nullptr) {
            EXPECT_EQ(json::from_text<Program>(c.text), expected) << c.text;
        } else {
            EXPECT_EQ(testing_support::read_error_of([&] { json::from_text<Program>(c.text); }), c.error) << c.text;
        }
    }
    // Written again: every member, signed as null; the extra member is gone.
    EXPECT_EQ(json::to_compact(json::from_text<Program>(cases[1].text)),
              head + R"(,"station_callsign":"SP5ABC","signed":null,"active":false})");
}

TEST_F(LogbookPrograms, LoadsADeviceOnlyListOtherWritersLeft) {
    const rules::RulePack pack = named("alpha");
    const std::string rules = json::to_compact(pack);
    const std::string digest = rules::json_value_digest(pack);
    // Written as raw text to get shapes our own writer does not produce: an object with an extra
    // member, then a three-element array. They share a digest and differ by station, so both must
    // be listed.
    store::put_meta_json(s().connection, kLocalProgramsKey,
                         R"([{"digest":")" + digest + R"(","rules":)" + rules +
                             R"(,"station_callsign":"SP5ABC","note":"kept elsewhere"},[")" + digest + "\"," + rules +
                             R"(,"SP9XYZ"]])");
    const std::vector<Program> expected{{digest, pack, "SP5ABC", std::nullopt, false},
                                        {digest, pack, "SP9XYZ", std::nullopt, false}};
    EXPECT_EQ(load_logbook_programs(s()), expected);
    EXPECT_EQ(store::load_meta<std::vector<Program>>(s().connection, kLocalProgramsKey), expected);
}

TEST_F(LogbookPrograms, LoadsSignedAndDeviceOnlyProgramsInNameOrder) {
    EXPECT_TRUE(load_logbook_programs(s()).empty());
    // load_meta returns an optional, so this asserts that no flag was written at all, not that it
    // holds false.
    EXPECT_FALSE(store::load_meta<bool>(s().connection, kProgramsMovedKey));  // nothing to move

    const Program on = install(named("beta"), "SP5ABC");
    const Program off = install(named("Zulu"), "", "off");
    // Its pack is stored like the others, but the removed state must keep it out of the list.
    install(named("gone"), "SP5ABC", "removed");
    // Device-only programs: one with a good envelope moves, one without stays.
    Program movable{"", named("alpha"), "SP5ABC", std::nullopt, false};
    movable.signed_ = signed_pack(movable.rules);
    // Computed only once the rules are final; for the next program the version is changed first,
    // which gives it a digest unlike that of the installed beta.
    movable.digest = rules::json_value_digest(movable.rules);
    Program bare{"", named("beta"), "SP5ABC", std::nullopt, true};
    bare.rules.version = 2;
    bare.digest = rules::json_value_digest(bare.rules);
    Program twin = on;  // the same digest and station as a signed program
    twin.signed_.reset();
    store::put_meta(s().connection, kLocalProgramsKey, std::vector<Program>{movable, bare, twin});
    // With the flag absent, the next load carries out the move.
    store::delete_meta(s().connection, kProgramsMovedKey);

    const auto list = load_logbook_programs(s());
    std::vector<std::string> names;
    // An asterisk marks a program without an envelope and a plus an active one, so one string
    // shows name, origin and switch.
    for (const Program& p : list) names.push_back(p.rules.name + (p.signed_ ? "" : "*") + (p.active ? "+" : ""));
    // Upper case sorts before lower case, so Zulu precedes alpha. The twin does not appear,
    // because the signed program already has its digest and station.
    EXPECT_EQ(names, (std::vector<std::string>{"Zulu", "alpha", "beta+", "beta*+"}));
    EXPECT_EQ(list[0], off);
    // The move carries the switch along: movable was inactive, so its new setting is off.
    EXPECT_EQ(store::read_setting(s().connection, program_setting_key(movable.digest, "SP5ABC")), "off");
    // Only the moved program leaves the stored list. The twin stays there although the loaded list
    // hides it.
    EXPECT_EQ(store::load_meta<std::vector<Program>>(s().connection, kLocalProgramsKey),
              (std::vector<Program>{bare, twin}));
    EXPECT_EQ(store::load_meta<bool>(s().connection, kProgramsMovedKey), true);
    // A second load finds the flag set and must give the same list.
    EXPECT_EQ(load_logbook_programs(s()), list);
}

TEST_F(LogbookPrograms, SignatureVerdict) {
    set_message_language(1);
    Program p = install(named("beta"), "SP5ABC");
    EXPECT_NO_THROW(signature_verdict(p));
    Program changed = p;
    // The envelope still holds the name beta, so the rules no longer match the signed body. The
    // next case keeps the rules and breaks just the digest.
    changed.rules.name = "gamma";
    EXPECT_EQ(error_text([&] { signature_verdict(changed); }), "The saved definition differs from the signed program");
    changed = p;
    changed.digest = std::string(64, '0');
    EXPECT_EQ(error_text([&] { signature_verdict(changed); }), "The saved definition differs from the signed program");
    changed.signed_.reset();
    EXPECT_EQ(error_text([&] { signature_verdict(changed); }),
              "This program has no author signature. Import the signed definition.");
    // Building a report does not ask for a signature: this program has no envelope and a wrong
    // digest, and still nothing is thrown.
    EXPECT_EQ(error_text([&] { build_award_report(changed, {}); }), "");
}

TEST_F(LogbookPrograms, EvaluationIsKeptPerStationAndCompact) {
    rules::RulePack pack = named("DXCC", {Field::dxcc});
    pack.format = "darered/2";
    const Program mine = install(pack, "SP5ABC");
    const Program any = install(pack, "");
    model::Qso first = qso("DL1XYZ", "20m", "CW", "2024-05-01T10:00:00Z", {{"DXCC", "230"}});
    // Has the same DXCC value a day later, so it adds no unit and must be counted as a duplicate.
    model::Qso again = first;
    again.start_utc = "2024-05-02T10:00:00Z";
    model::Qso elsewhere = qso("OK1ABC", "40m", "CW", "2024-05-01T10:00:00Z", {{"DXCC", "503"}});
    // Another station's contact, which only the program installed without a station may count.
    elsewhere.station_callsign = "SP5XYZ";
    elsewhere.operator_ = "SP5XYZ";
    log(first);
    log(again);
    log(elsewhere);

    const Report report = evaluate_program(s(), mine, no_catalog);
    // Entity 230 counts once for SP5ABC, and 503 belongs to the other station. The program without
    // a station gets both below, hence 2.
    EXPECT_EQ(report.evaluation.units, 1u);
    // The lists of single contacts are left out of the report; the reasons survive as counts in
    // exclusions.
    EXPECT_TRUE(report.evaluation.included.empty());
    EXPECT_TRUE(report.evaluation.excluded.empty());
    EXPECT_EQ(report.exclusions.at("duplicate scoring key"), 1u);
    // The report carries the digest of the log it was computed from, which ties it to that state
    // of the contacts.
    EXPECT_EQ(report.log_digest, credit_input_digest(s()).digest);
    EXPECT_EQ(stored_report(s().connection, mine), report);
    EXPECT_FALSE(stored_report(s().connection, any));
    EXPECT_EQ(evaluate_program(s(), any, no_catalog).evaluation.units, 2u);
    // Both programs have the same digest, so this shows that the second report did not overwrite
    // the first: reports are kept by station too.
    EXPECT_EQ(stored_report(s().connection, mine)->evaluation.units, 1u);

    const auto list = load_logbook_programs(s());
    EXPECT_EQ(installed_program(list, mine.digest, "SP5ABC"), mine);
    // The lookup takes the station literally; it does not raise it to upper case as installing
    // does.
    EXPECT_EQ(error_text([&] { installed_program(list, mine.digest, "sp5abc"); }),
              "program nie jest dodany do tego logu");
}

TEST_F(LogbookPrograms, CreditInputFollowsContactsAndSources) {
    // Taken twice without a change, the digest must repeat, or the inequality after logging a
    // contact would prove nothing.
    const std::string empty = credit_input_digest(s()).digest;
    EXPECT_EQ(empty, credit_input_digest(s()).digest);
    log(qso("DL1XYZ"));
    const CreditInput one = credit_input_digest(s());
    EXPECT_NE(one.digest, empty);
    EXPECT_TRUE(one.sources.empty());
}

TEST_F(LogbookPrograms, GainsOfCandidates) {
    rules::RulePack pack = named("Calls");
    pack.format = "darered/2";
    // An unconfirmed contact therefore does not settle its key: DL1XYZ on 20m answers wait, while
    // the confirmed OK1ABC answers done.
    pack.filter.confirmed_only = true;
    pack.filter.bands = {"20m", "40m"};
    install(pack, "SP5ABC");
    // With no fields to group by, it answers new for each candidate with a callsign, even for a
    // repeated contact.
    rules::RulePack every = named("Every", {});
    install(every, "");
    rules::RulePack hunting = named("Parks", {Field::remote_reference});
    hunting.reference_program = "POTA";
    hunting.role = rules::Role::activator;
    hunting.format = "darered/3";
    install(hunting, "");  // activators take no part
    install(named("Off"), "", "off");

    log(qso("DL1XYZ", "20m"));
    log(qso("OK1ABC", "20m", "CW", "2024-05-01T10:00:00Z", {{"QSL_RCVD", "Y"}}));
    const auto gains = [&](model::Qso candidate) {
        // Read afresh on each call, so contacts logged later in the test are seen.
        const auto views = logbooks::current_qso_views(s());
        std::vector<std::string> out;
        for (const GainItem& g : entry_gain(s(), views, candidate)) out.push_back(g.gain);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(gains(qso("DL1XYZ", "20m")), (V{"wait", "new"}));
    EXPECT_EQ(gains(qso("OK1ABC", "20m")), (V{"done", "new"}));
    EXPECT_EQ(gains(qso("OK1ABC", "40m")), (V{"new", "new"}));
    // 15m is outside the filter's bands, so Calls has nothing to gain; on 40m the same callsign
    // was a new key.
    EXPECT_EQ(gains(qso("OK1ABC", "15m")), (V{"none", "new"}));
    model::Qso other_station = qso("OK1ABC", "40m");
    other_station.station_callsign = "SP5XYZ";
    other_station.operator_ = "SP5XYZ";
    // Calls belongs to SP5ABC and gives none for another station, while Every has no station and
    // still counts the contact.
    EXPECT_EQ(gains(other_station), (V{"none", "new"}));
    EXPECT_TRUE(gains(qso("")).empty());
    EXPECT_TRUE(candidate_gains(s(), std::span<const model::QsoView>(), {}).empty());

    // A confirmation arrives: a new state of the log, and the key is held.
    log(qso("DL1XYZ", "20m", "CW", "2024-05-03T10:00:00Z", {{"QSL_RCVD", "Y"}}));
    // The same candidate answered wait before the confirmation, so a result cached for the earlier
    // log would fail here.
    EXPECT_EQ(gains(qso("DL1XYZ", "20m")), (V{"done", "new"}));

    const auto results = active_program_results(s());
    // The activator program is listed although it takes no part in gains. The assertion is fatal
    // because the next line indexes the list.
    ASSERT_EQ(results.size(), 3u);  // Calls, Every, Parks; Off is left out
    // Working out gains saves no report, so there is no last result.
    EXPECT_FALSE(results[0].last_result);
}

TEST_F(LogbookPrograms, NotesScannedAndApplied) {
    const auto comment = [&](const char* text, std::vector<model::Reference> refs = {}) {
        model::Qso q = qso("DL1XYZ");
        q.comment = text;
        q.references = std::move(refs);
        return log(q);
    };
    const Uuid plain = comment("PGA SP-0001");
    const Uuid lower = comment("pga:sp-0001");
    const Uuid trailing = comment("Pga SP-0001:");
    const Uuid spaced = comment("PGA: SP-0001, ok");
    comment("PGA PGA");
    comment("PGA ---");
    comment("ends with PGA");
    // Two different codes make the contact ambiguous, whereas the next one names one code twice in
    // different case and counts as a single proposal.
    const Uuid two = comment("PGA:SP-0002 PGA:SP-0001");
    const Uuid repeat = comment("PGA:SP-0001 PGA:sp-0001");
    // Codes without the program name in front are found only when a catalog knows them.
    const Uuid codes = comment("SP-0001 SP-0002");
    comment("PGA SP-0009", {{"pga", "SP-0009", model::Side::remote}});
    // Unlike the contact above, which already has the noted code on the remote side, a local
    // reference with another code does not hold the proposal back.
    const Uuid local_only = comment("PGA SP-0008", {{"PGA", "SP-0007", model::Side::local}});

    // Collects into a set, so the order of the proposals is not tested here; an exclamation mark
    // stands for explicit_.
    const auto ids = [](const std::vector<NoteProposal>& list) {
        std::set<std::string> out;
        for (const auto& p : list) out.insert(p.qso_id + "=" + p.code + (p.explicit_ ? "!" : ""));
        return out;
    };
    const auto t = [](const Uuid& id, const char* code) { return id.to_string() + "=" + code; };
    NotesScan scan = scan_notes(s(), "  pga ", no_catalog);
    EXPECT_EQ(scan.program, "PGA");
    EXPECT_FALSE(scan.used_catalog);
    EXPECT_EQ(ids(scan.proposals),
              (std::set<std::string>{t(plain, "SP-0001!"), t(lower, "SP-0001!"), t(trailing, "SP-0001!"),
                                     t(spaced, "SP-0001!"), t(repeat, "SP-0001!"), t(local_only, "SP-0008!")}));
    // The contact is shown under SP-0001 although its comment names SP-0002 first.
    EXPECT_EQ(ids(scan.ambiguous), std::set<std::string>{t(two, "SP-0001!")});

    catalog::Catalog parks{"zudererodi/1", "pga", "PGA", "PGA", 1, "", {}};
    // The first code is in lower case with a trailing blank and must still match SP-0001 in the
    // comment.
    parks.entries = {{"sp-0001 ", "", "", false}, {"SP-0002", "", "", true}};
    const auto with_catalog = [&](std::string_view p) -> std::optional<catalog::Catalog> {
        if (p == "PGA") return parks;
        return std::nullopt;
    };
    scan = scan_notes(s(), "PGA", with_catalog);
    EXPECT_TRUE(scan.used_catalog);
    EXPECT_TRUE(ids(scan.ambiguous).contains(t(codes, "SP-0001")));

    set_message_language(1);
    EXPECT_EQ(error_text([&] { scan_notes(s(), " ", no_catalog); }), "podaj program, np. PGA");
    // A name of 129 characters is refused with the same message as a blank one, while 128 is
    // accepted.
    EXPECT_EQ(error_text([&] { scan_notes(s(), std::string(129, 'P'), no_catalog); }), "podaj program, np. PGA");
    EXPECT_EQ(error_text([&] { scan_notes(s(), std::string(128, 'P'), no_catalog); }), "");

    // Two of the four picks take effect: the first for plain and the one for lower. The second
    // pick for plain is dropped, as is the one with an unknown id, without an error.
    std::vector<std::pair<Uuid, std::string>> picks = {
        {plain, " sp-0001 "}, {plain, "SP-0005"}, {new_uuid_v4(), "SP-0001"}, {lower, "SP-0001"}};
    EXPECT_EQ(apply_notes(s(), "pga", picks), 2u);
    const model::QsoView after = logbooks::load_qso_with_confirmations(s(), plain);
    const model::Qso& changed = *model::current_qso(after);
    EXPECT_EQ(changed.comment, "PGA SP-0001");
    ASSERT_EQ(changed.references.size(), 1u);
    EXPECT_EQ(changed.references[0], (model::Reference{"PGA", "SP-0001", model::Side::remote}));
    EXPECT_EQ(error_text([&] {
                  apply_notes(s(), "PGA", std::vector<std::pair<Uuid, std::string>>{{two, " "}});
              }),
              "invalid reference code");
    // One entry over the limit refuses the whole call, and the last check shows that the refused
    // calls wrote no reference.
    const std::vector<std::pair<Uuid, std::string>> too_many(kMaxNotePicks + 1, {two, "SP-0002"});
    EXPECT_EQ(error_text([&] { apply_notes(s(), "PGA", too_many); }), "too many entries at once");
    EXPECT_TRUE(model::current_qso(logbooks::load_qso_with_confirmations(s(), two))->references.empty());
}

// The views as a session's record holds them: every state, in the order
// read. Only live contacts are proposed, and contacts of one start and call
// are listed by id whatever order they came in.
TEST(NotesOverViews, LiveContactsOnlyTiesByIdInAnyOrder) {
    const auto noted = [](const char* band, const char* start = "2024-05-01T10:00:00Z") {
        model::Qso q = qso("DL1XYZ", band, "CW", start);
        q.comment = "PGA SP-0001";
        return q;
    };
    // Ids arrive in descending order, so input order cannot pass for sorted order. Views 4 and 2
    // each have one of the flags set that make a contact not live.
    const std::vector<model::QsoView> views = {
        testing::view(6, noted("40m")),
        testing::view(5, noted("20m", "2024-05-01T09:00:00Z")),
        testing::view(4, noted("20m"), false, true),
        testing::view(3, noted("20m")),
        testing::view(2, noted("80m"), true),
        testing::view(1, noted("15m")),
    };
    std::vector<const model::QsoView*> held;
    // Holds pointers into views, which must outlive the scan and must not be resized.
    for (const model::QsoView& v : views) held.push_back(&v);
    const NotesScan scan = scan_notes(held, "PGA", [](std::string_view) { return std::nullopt; });
    std::vector<std::string> listed;
    for (const NoteProposal& p : scan.proposals) listed.push_back(p.qso_id);
    // Contact 5 starts an hour earlier and leads despite its higher id; 1, 3 and 6 share start and
    // call, so the id decides.
    EXPECT_EQ(listed, (std::vector<std::string>{testing::id_of(5).to_string(), testing::id_of(1).to_string(),
                                                testing::id_of(3).to_string(), testing::id_of(6).to_string()}));
    EXPECT_TRUE(scan.ambiguous.empty());
}

}  // namespace
}  // namespace korvale::programs
