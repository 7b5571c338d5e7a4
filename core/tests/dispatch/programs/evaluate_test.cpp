// The evaluation requests of an installed program through the request
// entry, and the programs in the entry form's marks and the snapshot.
#include <gtest/gtest.h>

#include "crypto/keys.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/support.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "programs/program.hpp"
#include "rules/signatures.hpp"
#include "store/presets.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"
#include "store/support/logbook.hpp"

namespace korvale::dispatch {
namespace {

using namespace requests;
using ProgramArms = testing::SessionTest;

rules::RulePack parks_pack(rules::Role role) {
    rules::RulePack p;
    p.format = "darered/3";
    p.id = role == rules::Role::activator ? "parks-on-air" : "parks-hunted";
    p.name = role == rules::Role::activator ? "Parks on air" : "Parks hunted";
    p.version = 1;
    p.role = role;
    p.reference_program = "POTA";
    p.scoring = rules::Scoring{
        1,
        {role == rules::Role::activator ? rules::Field::local_reference : rules::Field::remote_reference},
        std::nullopt};
    p.requirements = rules::Requirements{10, {}, {rules::Field::remote_call, rules::Field::band}};
    if (role != rules::Role::activator) p.requirements->activation_unique_by.clear();
    return p;
}

std::string install(store::Store& s, const rules::RulePack& pack) {
    const auto envelope = rules::sign_rule_pack(pack, crypto::generate_secret_hex());
    programs::store_rule_pack(s, envelope);
    const std::string digest = rules::json_value_digest(pack);
    store::write_setting(s, programs::program_setting_key(digest, "SP5ABC"), "on");
    return digest;
}

TEST_F(ProgramArms, EvaluateCompletionNotesMarksAndSnapshot) {
    std::string hunter, activator;
    Uuid noted = new_uuid_v4();
    {
        store::Store s = open();
        hunter = install(s, parks_pack(rules::Role::hunter));
        activator = install(s, parks_pack(rules::Role::activator));
        model::Qso worked = store::testing::sample_qso();
        worked.references = {{"POTA", "K-0001", model::Side::remote}};
        logbooks::write_qso_change(s, new_uuid_v4(), model::put_change(worked), {});
        model::Qso note = store::testing::sample_qso(1);
        note.comment = "POTA K-0002";
        logbooks::write_qso_change(s, noted, model::put_change(note), {});
        model::Operating op;
        op.station_callsign = "SP5ABC";
        op.operator_ = "SP5ABC";
        store::save_operating(s.connection, op);
    }

    const json::Value report = run_request(session(), EvaluateProgram{hunter, "SP5ABC"});
    EXPECT_EQ(report.find("evaluation")->find("score")->as_u64(), 1u);
    EXPECT_EQ(json::to_compact(*report.find("evaluation")->find("included")), "[]");
    EXPECT_EQ(report.find("target")->as_u64(), 10u);
    {
        store::Store s = open();
        EXPECT_TRUE(store::load_json_text_by_id(s.connection, store::Table::meta,
                                                programs::award_result_key(hunter, "SP5ABC")));
    }
    EXPECT_THROW(run_request(session(), EvaluateProgram{hunter, "sp5abc"}), Error);
    EXPECT_EQ(json::to_compact(run_request(session(), CompletionEntries{hunter, "SP5ABC", true, "", 0, 10})),
              R"({"entries":[],"total":0})");  // no catalog installed

    const json::Value scan = run_request(session(), ScanNotes{"pota"});
    ASSERT_EQ(scan.find("proposals")->size(), 1u);
    EXPECT_EQ(scan.find("proposals")->items()[0].find("code")->as_string(), "K-0002");
    EXPECT_EQ(run_request(session(), ApplyNotes{"pota", {{noted, "K-0002"}}}).find("written")->as_u64(), 1u);
    EXPECT_EQ(run_request(session(), EvaluateProgram{hunter, "SP5ABC"}).find("evaluation")->find("score")->as_u64(),
              2u);

    ReferenceMarks marks;
    marks.own = {{"POTA", "SP-0001", model::Side::local}};
    marks.draft = MarkDraft{};
    marks.draft->call = "DL9ABC";
    marks.draft->band = "20m";
    marks.draft->mode = "CW";
    marks.references = {{"POTA", "K-0003", model::Side::remote}};
    const json::Value reply = run_request(session(), marks);
    ASSERT_EQ(reply.find("programs")->size(), 2u);
    EXPECT_EQ(reply.find("programs")->items()[0].find("digest")->as_string(), hunter);
    EXPECT_FALSE(reply.find("programs")->items()[0].find("last_result")->is_null());
    EXPECT_EQ(json::to_compact(*reply.find("gain")),
              R"([{"digest":")" + hunter + R"(","gain":"new","station":"SP5ABC"}])");
    EXPECT_EQ(json::to_compact(*reply.find("activation")),
              R"([{"code":"SP-0001","count":0,"program":"POTA","target":10}])");

    const json::Value snapshot = run_request(session(), Snapshot{});
    ASSERT_EQ(snapshot.find("programs")->size(), 2u);
    EXPECT_EQ(snapshot.find("programs")->items()[0].find("station_callsign")->as_string(), "SP5ABC");
}

}  // namespace
}  // namespace korvale::dispatch
