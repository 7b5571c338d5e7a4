// The evaluation requests of an installed program through the request
// entry, and the programs in the entry form's marks and the snapshot; the
// request over the session's contact cache reports what an evaluation read
// from the store reports, after edits too, and its completion pages follow.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "catalog/installed.hpp"
#include "contact_cache/contact_cache.hpp"
#include "crypto/keys.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/support.hpp"
#include "handlers/programs/evaluate.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "programs/program.hpp"
#include "programs/results.hpp"
#include "rules/signatures.hpp"
#include "store/presets.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"
#include "store/support/logbook.hpp"

namespace korvale::dispatch {
namespace {

using namespace requests;
using ProgramArms = testing::SessionTest;

// Rule packs are installed in a test logbook, contacts are logged, and the answers of run_request
// are compared with literal values or with the same result computed straight from the store. The
// pack builders supply the rules; install signs and stores a pack, switches it on for SP5ABC and
// returns the digest by which later requests name the program. Order matters throughout: a contact
// has to be written before the request that is to count it, and a kept report exists only after an
// evaluation has run.
rules::RulePack parks_pack(rules::Role role) {
    rules::RulePack p;
    p.format = "darered/3";
    p.id = role == rules::Role::activator ? "parks-on-air" : "parks-hunted";
    p.name = role == rules::Role::activator ? "Parks on air" : "Parks hunted";
    p.version = 1;
    p.role = role;
    p.reference_program = "POTA";
    // The activator is scored by the reference on its own side, the hunter by the one on the other
    // side. A contact with K-0001 as a remote reference therefore adds to the hunter's score.
    p.scoring = rules::Scoring{
        1,
        {role == rules::Role::activator ? rules::Field::local_reference : rules::Field::remote_reference},
        std::nullopt};
    p.requirements = rules::Requirements{10, {}, {rules::Field::remote_call, rules::Field::band}};
    // Uniqueness by call and band stays in the activator's pack alone; for another role the list
    // is emptied.
    if (role != rules::Role::activator) p.requirements->activation_unique_by.clear();
    return p;
}

std::string install(store::Store& s, const rules::RulePack& pack) {
    // The secret is new on each call, so the signer differs from run to run. The digest returned
    // below is taken of the pack, not of the envelope, and does not change with the key.
    const auto envelope = rules::sign_rule_pack(pack, crypto::generate_secret_hex());
    programs::store_rule_pack(s, envelope);
    const std::string digest = rules::json_value_digest(pack);
    // The switch is stored under digest and station callsign together, so this turns the program
    // on for SP5ABC and says nothing about other stations.
    store::write_setting(s, programs::program_setting_key(digest, "SP5ABC"), "on");
    return digest;
}

// One logbook is carried through the steps in order, each building on the last. The hunter's score
// is 1 with K-0001 and 2 once K-0002 is applied from a note; K-0003 then goes from a gain of "new"
// to "done" when it is logged.
TEST_F(ProgramArms, EvaluateCompletionNotesMarksAndSnapshot) {
    std::string hunter, activator;
    // Chosen before the contact is written, because ApplyNotes has to name the contact by this id.
    Uuid noted = new_uuid_v4();
    {
        store::Store s = open();
        hunter = install(s, parks_pack(rules::Role::hunter));
        activator = install(s, parks_pack(rules::Role::activator));
        model::Qso worked = store::testing::sample_qso();
        worked.references = {{"POTA", "K-0001", model::Side::remote}};
        logbooks::write_qso_change(s, new_uuid_v4(), model::put_change(worked), {});
        model::Qso note = store::testing::sample_qso(1);
        // The park stands in the comment text and not in the references, so the first evaluation
        // does not count it and ScanNotes has something to propose.
        note.comment = "POTA K-0002";
        logbooks::write_qso_change(s, noted, model::put_change(note), {});
        model::Operating op;
        op.station_callsign = "SP5ABC";
        op.operator_ = "SP5ABC";
        store::save_operating(s.connection, op);
    }

    const json::Value report = run_request(session(), EvaluateProgram{hunter, "SP5ABC"});
    EXPECT_EQ(report.find("evaluation")->find("score")->as_u64(), 1u);
    // The score is 1, yet the list of counted contacts is empty: the request answers with the
    // compact form of the report.
    EXPECT_EQ(json::to_compact(*report.find("evaluation")->find("included")), "[]");
    EXPECT_EQ(report.find("target")->as_u64(), 10u);
    {
        // Evaluating also keeps the report in the meta table, under digest and callsign. The marks
        // further down hand it out as last_result.
        store::Store s = open();
        EXPECT_TRUE(store::load_json_text_by_id(s.connection, store::Table::meta,
                                                programs::award_result_key(hunter, "SP5ABC")));
    }
    // The callsign is matched with its case: sp5abc does not find the program installed for
    // SP5ABC.
    EXPECT_THROW(run_request(session(), EvaluateProgram{hunter, "sp5abc"}), Error);
    EXPECT_EQ(json::to_compact(run_request(session(), CompletionEntries{hunter, "SP5ABC", true, "", 0, 10})),
              R"({"entries":[],"total":0})");  // no catalog installed

    // The program's name, unlike the callsign, may come in lower case: "pota" still finds "POTA
    // K-0002".
    const json::Value scan = run_request(session(), ScanNotes{"pota"});
    ASSERT_EQ(scan.find("proposals")->size(), 1u);
    EXPECT_EQ(scan.find("proposals")->items()[0].find("code")->as_string(), "K-0002");
    EXPECT_EQ(run_request(session(), ApplyNotes{"pota", {{noted, "K-0002"}}}).find("written")->as_u64(), 1u);
    EXPECT_EQ(run_request(session(), EvaluateProgram{hunter, "SP5ABC"}).find("evaluation")->find("score")->as_u64(),
              2u);
    // The list tells the kept report stale once the log it was made of moves on.
    const auto hunter_stale = [&] {
        const json::Value listed = run_request(session(), Programs{});
        for (const json::Value& p : listed.items())
            if (p.find("digest")->as_string() == hunter) return p.find("stale")->as_bool();
        // Without this failure the false returned next would pass for a fresh report at the first
        // check.
        ADD_FAILURE() << "the hunter's program is not listed";
        return false;
    };
    // The evaluation just before took in the applied K-0002, so the kept report still matches the
    // log here.
    EXPECT_FALSE(hunter_stale());

    ReferenceMarks marks;
    marks.own = {{"POTA", "SP-0001", model::Side::local}};
    // The draft is a contact being entered, not a stored one. K-0003 is not in the log yet, hence
    // the gain "new"; the own park SP-0001 has a count of 0 towards the 10 set in parks_pack.
    marks.draft = MarkDraft{};
    marks.draft->call = "DL9ABC";
    marks.draft->band = "20m";
    marks.draft->mode = "CW";
    marks.references = {{"POTA", "K-0003", model::Side::remote}};
    const json::Value reply = run_request(session(), marks);
    ASSERT_EQ(reply.find("programs")->size(), 2u);
    EXPECT_EQ(reply.find("programs")->items()[0].find("digest")->as_string(), hunter);
    // Only the hunter's program has been evaluated so far, so its entry is the one to check for a
    // kept report.
    EXPECT_FALSE(reply.find("programs")->items()[0].find("last_result")->is_null());
    EXPECT_EQ(json::to_compact(*reply.find("gain")),
              R"([{"digest":")" + hunter + R"(","gain":"new","station":"SP5ABC"}])");
    EXPECT_EQ(json::to_compact(*reply.find("activation")),
              R"([{"code":"SP-0001","count":0,"program":"POTA","target":10}])");
    // The park worked since: the gain follows the log the session holds.
    {
        store::Store s = open();
        model::Qso park = store::testing::sample_qso(2);
        park.references = {{"POTA", "K-0003", model::Side::remote}};
        logbooks::write_qso_change(s, new_uuid_v4(), model::put_change(park), {});
    }
    // Logging K-0003 makes the kept report stale, and no EvaluateProgram follows. The gain must
    // still read "done", so it cannot come from that kept report.
    EXPECT_TRUE(hunter_stale());
    EXPECT_EQ(json::to_compact(*run_request(session(), marks).find("gain")),
              R"([{"digest":")" + hunter + R"(","gain":"done","station":"SP5ABC"}])");

    const json::Value snapshot = run_request(session(), requests::Snapshot{});
    ASSERT_EQ(snapshot.find("programs")->size(), 2u);
    EXPECT_EQ(snapshot.find("programs")->items()[0].find("station_callsign")->as_string(), "SP5ABC");
    // With the envelope the page needs to trust the program and export by it.
    for (const json::Value& program : snapshot.find("programs")->items()) {
        const json::Value* envelope = program.find("signed");
        ASSERT_NE(envelope, nullptr);
        ASSERT_TRUE(envelope->is_object());
        EXPECT_EQ(envelope->find("signer")->as_string().size(), 64u);
        // The signed body has to equal the rules listed beside it, or the page would show one set
        // of rules and trust another.
        EXPECT_EQ(json::to_compact(*envelope->find("body")), json::to_compact(*program.find("rules")));
    }
    // Both lists as the page has always read them: each program's JSON
    // value, with its kept report in the marks.
    {
        store::Store s = open();
        json::Value listed = json::Value::array(), marked = json::Value::array();
        for (const programs::Program& p : programs::load_logbook_programs(s)) {
            listed.push_back(json::to_value(p));
            // The snapshot lists inactive programs too, the marks leave them out. A program
            // without a kept report gets a null last_result rather than no member.
            if (!p.active) continue;
            json::Value value = json::to_value(p);
            const auto report = programs::stored_report(s.connection, p);
            value.set("last_result", report ? json::to_value(*report) : json::Value());
            marked.push_back(std::move(value));
        }
        EXPECT_EQ(json::write_compact(*snapshot.find("programs")), json::write_compact(listed));
        // The marks were answered before K-0003 was logged, while the reports are read from the
        // store only now. They agree because no evaluation has replaced a kept report in between.
        EXPECT_EQ(json::write_compact(*reply.find("programs")), json::write_compact(marked));
    }
}

// Shows where ScanNotes reads from. The note is in the store throughout, but nothing is proposed
// while the session's record holds no contacts; publishing the whole record again brings the
// proposal back.
TEST_F(ProgramArms, TheNotesScannedAreTheSessionsContacts) {
    model::Qso note = store::testing::sample_qso();
    note.comment = "POTA K-0002";
    const Uuid noted = log(note);
    const auto proposals = [&] { return run_request(session(), ScanNotes{"POTA"}).find("proposals")->items(); };

    const auto whole = publish_record_without_contacts();
    EXPECT_TRUE(proposals().empty());
    session().slot<contact_cache::ContactCacheSlot>().publish(whole);
    const auto found = proposals();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].find("qso_id")->as_string(), noted.to_string());
}

// Each entity on 20m and 40m, confirmed by card, LoTW or QRZ.
rules::RulePack dxcc_pack() {
    rules::RulePack p;
    p.format = "darered/3";
    p.id = "dxcc-two-bands";
    p.name = "DXCC on two bands";
    p.version = 1;
    p.filter.confirmed_only = true;
    p.filter.bands = {"20m", "40m"};
    p.filter.credit = {rules::Channel::card, rules::Channel::lotw, rules::Channel::qrz};
    // Entity and band score together, so one entity confirmed on both 20m and 40m would count as
    // two.
    p.scoring = rules::Scoring{1, {rules::Field::dxcc, rules::Field::band}, std::nullopt};
    p.requirements = rules::Requirements{100, {}, {}};
    return p;
}

// The codes are the DXCC values of the contacts logged below, and the query "poland" finds 269 by
// its name.
constexpr const char* kDxccCatalog = R"(format: zudererodi/1
id: dxcc
name: DXCC entities
program: DXCC
version: 1
entries:
  - code: '1'
    name: Canada
  - code: '230'
    name: Fed. Rep. of Germany
  - code: '269'
    name: Poland
  - code: '291'
    name: United States
)";

// The same report is made by two routes, through the request and straight from the store, and
// compared three times: at the start, after a card arrives, and after a confirmation is withdrawn
// and a contact deleted.
TEST_F(ProgramArms, TheCachedEvaluationIsTheStoredOneAfterEditsAndItsPagesFollow) {
    const auto contact = [](int n, std::string dxcc, std::string band, std::string card) {
        model::Qso q = store::testing::sample_qso(n);
        q.band = std::move(band);
        q.fields["DXCC"] = std::move(dxcc);
        // An empty card leaves the field out altogether, so by_lotw and by_qrz count only through
        // the confirmations added later.
        if (!card.empty()) q.fields["QSL_RCVD"] = std::move(card);
        return q;
    };
    const auto confirm = [&](const Uuid& id, model::Confirmation record) {
        store::Store s = open();
        // Exactly one contact must be changed. A failed ASSERT_EQ leaves only this lambda, which
        // has to return void for it; the test itself goes on.
        ASSERT_EQ(logbooks::write_qso_changes_for_service(s, {{id, std::move(record)}}), 1u);
    };
    std::string digest;
    {
        store::Store s = open();
        digest = install(s, dxcc_pack());
        catalog::install_catalog(s, kDxccCatalog);
    }
    const Uuid by_card = log(contact(0, "230", "20m", "Y"));
    const Uuid by_lotw = log(contact(1, "291", "40m", ""));
    const Uuid by_qrz = log(contact(2, "1", "20m", ""));
    const Uuid waiting = log(contact(3, "269", "20m", "N"));
    model::Qso elsewhere = contact(4, "269", "40m", "Y");
    elsewhere.station_callsign = "SP9XYZ";  // another station's log
    log(elsewhere);
    // This deleted contact and the SP9XYZ one are both 269 on 40m with a card, so counting either
    // would lift the score above the expected 3.
    write(log(contact(5, "269", "40m", "Y")), model::delete_change());
    confirm(by_lotw, {"lotw_rcvd", {{"LOTW_QSL_RCVD", "Y"}}, {}, std::nullopt});
    confirm(by_qrz, {"qrz_rcvd", {{"APP_KORVALE_QRZ_QSL_RCVD", "Y"}}, {}, std::nullopt});

    // The report read from the store, as the request keeps it; the moment
    // of calculation aside.
    const auto stored = [&] {
        store::Store s = open();
        const auto list = programs::load_logbook_programs(s);
        const programs::Program& program = programs::installed_program(list, digest, "SP5ABC");
        json::Value v = json::to_value(
            programs::compact_report(programs::evaluate_award(s, program, handlers::logbook_catalogs(s))));
        v.set("calculated_at", json::Value(""));
        return json::to_compact(v);
    };
    const auto requested = [&] {
        json::Value v = run_request(session(), EvaluateProgram{digest, "SP5ABC"});
        v.set("calculated_at", json::Value(""));
        return json::to_compact(v);
    };
    const auto missing = [&](std::string query) {
        return json::to_compact(run_request(session(), CompletionEntries{digest, "SP5ABC", true, query, 0, 10}));
    };

    const std::string first = requested();
    EXPECT_EQ(first, stored());
    // Three pairs count: 230 on 20m by card, 291 on 40m by LoTW and 1 on 20m by QRZ. The contact
    // with 269 on 20m has its card at "N".
    EXPECT_EQ(run_request(session(), EvaluateProgram{digest, "SP5ABC"}).find("evaluation")->find("score")->as_u64(),
              3u);
    EXPECT_NE(missing("poland"), R"({"entries":[],"total":0})");

    // The card arrives: the next evaluation and the pages see it.
    write(waiting, model::put_change(contact(3, "269", "20m", "Y")));
    const std::string second = requested();
    // The inequality shows that the edit was noticed at all; the equality after it shows that the
    // result is right.
    EXPECT_NE(second, first);
    EXPECT_EQ(second, stored());
    // One credited band takes Poland off the missing list: 20m counts now, while 40m still has
    // nothing.
    EXPECT_EQ(missing("poland"), R"({"entries":[],"total":0})");

    // A confirmation taken back, and a credited contact deleted.
    confirm(by_qrz, {"qrz_rcvd", {{"APP_KORVALE_QRZ_QSL_RCVD", "N"}}, {}, std::nullopt});
    write(by_card, model::delete_change());
    const std::string third = requested();
    EXPECT_NE(third, second);
    EXPECT_EQ(third, stored());
    // The card had raised the score from 3 to 4; losing 1 and 230 leaves 291 on 40m and 269 on
    // 20m.
    EXPECT_EQ(run_request(session(), EvaluateProgram{digest, "SP5ABC"}).find("evaluation")->find("score")->as_u64(),
              2u);
}

// A contact logged just after the session's record of the log was made,
// while the evaluation over that record runs: the evaluation is made again
// over the log with the contact, and the report's credit digest is of the
// state it counted, for a record read whole and for one refreshed.
TEST_F(ProgramArms, TheCreditDigestIsOfTheStateTheEvaluationCounted) {
    std::string hunter;
    {
        store::Store s = open();
        hunter = install(s, parks_pack(rules::Role::hunter));
    }
    int park = 0;
    // Each call gives a new park: the sample number is read before the increment and the reference
    // after it, so the first call pairs sample 0 with K-0001. The fixed zeros suit park numbers up
    // to 9.
    const auto worked = [&] {
        model::Qso q = store::testing::sample_qso(park);
        q.references = {{"POTA", "K-000" + std::to_string(++park), model::Side::remote}};
        return q;
    };
    log(worked());
    auto& slot = session().slot<contact_cache::ContactCacheSlot>();
    struct Case {
        const char* record;
        bool refreshed;
        std::uint64_t score;  // the contact logged meanwhile counted
    };
    for (const Case& c : {Case{"read whole", false, 2}, Case{"refreshed", true, 4}}) {
        SCOPED_TRACE(c.record);
        if (c.refreshed) {
            // This evaluation gives the session a record to start from, so that the contact logged
            // next leads to a refresh and not to a whole read.
            run_request(session(), EvaluateProgram{hunter, "SP5ABC"});
            log(worked());  // the next request refreshes the record
        }
        std::string made_at;  // the credit digest of the state the last record was made from
        bool logged = false;
        slot.on_record_made([&] {
            store::Store s = open();
            made_at = programs::credit_input_digest(s).digest;
            // The digest is taken before the contact is logged, so the first one is already
            // outdated when the evaluation goes on. Only the first call logs; if each did, every
            // repeated evaluation would be overtaken again. The second call overwrites made_at
            // with the state that holds the contact.
            if (!std::exchange(logged, true)) log(worked());
        });
        const json::Value report = run_request(session(), EvaluateProgram{hunter, "SP5ABC"});
        // The callback refers to made_at and logged, which end with this pass of the loop, so it
        // must not stay in the slot.
        slot.on_record_made({});
        ASSERT_TRUE(logged);
        // In the first case K-0001 and the K-0002 logged meanwhile give 2. The second adds K-0003
        // before the request and K-0004 during it, giving 4.
        EXPECT_EQ(report.find("evaluation")->find("score")->as_u64(), c.score);
        EXPECT_EQ(report.find("log_digest")->as_string(), made_at);
        store::Store s = open();
        // Nothing is written after the second record, so the store's present digest must match as
        // well. A report stamped with the first record's digest would fail here.
        EXPECT_EQ(report.find("log_digest")->as_string(), programs::credit_input_digest(s).digest);
    }
}

}  // namespace
}  // namespace korvale::dispatch
