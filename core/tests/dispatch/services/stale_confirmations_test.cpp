// A received confirmation of a contact that is corrected afterwards,
// through the request entry: once the contact no longer fits the key the
// service record was written for, the record stays stored and its channel
// stale, and the contact's fields, the ADIF export, a confirmed-only export
// package, award credit and the next receive all read the contact as
// unconfirmed on that channel, until it is corrected back.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "adif/writer.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/support.hpp"
#include "eqsl/receive.hpp"
#include "export/support.hpp"
#include "handlers/contacts/contacts.hpp"
#include "logbooks/view_queries.hpp"
#include "lotw/receive.hpp"
#include "lotw/support/receive_fixture.hpp"
#include "model/export_manifest.hpp"
#include "model/selections.hpp"
#include "programs/support/contacts.hpp"
#include "rules/signatures.hpp"
#include "store/settings.hpp"

namespace korvale::dispatch {
namespace {

constexpr std::string_view kToday = "2024-06-01";

struct Received {
    std::uint64_t confirmed = 0, already = 0;
    bool operator==(const Received&) const = default;
};

// The whole LoTW report holding one record of the contact as given.
Received lotw_holds(store::Store& s, const model::Qso& q) {
    const lotw::LotwReportService service{[&](std::string_view, std::string_view, std::string_view) {
        return lotw::testing::adif_report("2024-05-02 10:00:00",
                                          {lotw::testing::qsl(q.call, adif::adif_qso_date(q.start_utc),
                                                              adif::adif_time_on(q.start_utc), "2024-05-02 10:00:00")});
    }};
    const auto r = lotw::lotw_receive(s, service, kToday, true, {});
    return {r.confirmed, r.already};
}

// An eQSL inbox holding one card of the contact as given, its time to the minute.
Received eqsl_holds(store::Store& s, const model::Qso& q) {
    std::string card;
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"CALL", q.call},
                                      {"QSO_DATE", adif::adif_qso_date(q.start_utc)},
                                      {"TIME_ON", adif::adif_time_on(q.start_utc).substr(0, 4)},
                                      {"BAND", "20M"},
                                      {"MODE", q.mode}})
        card += "<" + name + ":" + std::to_string(value.size()) + ">" + value;
    const eqsl::EqslService service{
        .eqsl_upload_request = {},
        .eqsl_inbox_request = [&](std::string_view, std::string_view,
                                  std::string_view) { return "eQSL\n<EOH>\n" + card + "<EOR>\n"; },
    };
    const auto r = eqsl::eqsl_receive(s, service, kToday, {});
    return {r.confirmed, r.already};
}

// A service, the channel it confirms on and its flag field, and a
// correction that takes the contact out of the window its record fits.
struct Service {
    const char* name;
    std::string channel, flag;
    std::function<void(model::Qso&)> move;
    std::function<Received(store::Store&, const model::Qso&)> receive;
};

void PrintTo(const Service& s, std::ostream* out) { *out << s.name; }

const Service kServices[] = {
    {"lotw_another_call", "lotw_rcvd", "LOTW_QSL_RCVD", [](model::Qso& q) { q.call = "DL1XYA"; }, lotw_holds},
    {"eqsl_31_minutes_later", "eqsl_rcvd", "EQSL_QSL_RCVD", [](model::Qso& q) { q.start_utc = "2024-02-01T10:31:00Z"; },
     eqsl_holds},
};

class StaleConfirmations : public testing::SessionTest, public ::testing::WithParamInterface<Service> {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        run_request(session(), requests::SetLotw{"SP5ABC", SecretBytes::from_text("pw")});
        run_request(session(), requests::SetEqsl{"SP5ABC", SecretBytes::from_text("pw"), ""});
        const rules::RulePack dxcc = programs::testing::fixture_pack("dxcc_mixed");
        store::Store s = open();
        programs::store_rule_pack(s, rules::sign_rule_pack(dxcc, crypto::generate_secret_hex()));
        dxcc_ = rules::json_value_digest(dxcc);
        store::write_setting(s, programs::program_setting_key(dxcc_, "SP5ABC"), "on");
    }

    model::QsoView view(const Uuid& id) {
        store::Store s = open();
        return logbooks::load_qso_with_confirmations(s, id);
    }
    Received receive(const Uuid& id) {
        store::Store s = open();
        return GetParam().receive(s, *model::current_qso(view(id)));
    }
    // As the contact window sends it: the contact as its view shows it, changed.
    void correct(const Uuid& id, const std::function<void(model::Qso&)>& change) {
        const model::QsoView shown = view(id);
        model::Qso q = *model::current_qso(shown);
        change(q);
        run_request(session(), requests::Save{id, std::move(q), model::heads_of(shown), false});
    }

    std::string exported() {
        requests::ExportAdif request;
        request.path = (dir_.path() / "out.adi").string();
        run_request(session(), request);
        std::ifstream in(request.path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::uint64_t packaged() {
        const std::string source = json::to_compact(exports::testing::yaml_source(exports::testing::kBuiltInRecipes));
        const json::Value manifest =
            run_request(session(), requests::request_from_value(json::parse_request_value(
                                       R"({"command":"prepare_export","source":)" + source +
                                       R"(,"recipe":"by-station","selection":{"filter":{"confirmed_only":true}}})")));
        std::uint64_t records = 0;
        for (const model::ExportFile& f : json::from_value<model::Manifest>(manifest).files) records += f.records;
        return records;
    }
    std::uint64_t credited() {
        return run_request(session(), requests::EvaluateProgram{dxcc_, "SP5ABC"})
            .find("evaluation")
            ->find("score")
            ->as_u64();
    }

    // Every reader asked at once whether the contact is confirmed on the channel.
    void expect_confirmed(const Uuid& id, bool confirmed) {
        const Service& k = GetParam();
        const model::QsoView v = view(id);
        EXPECT_EQ(v.stale, confirmed ? std::vector<std::string>() : std::vector<std::string>{k.channel});
        EXPECT_EQ(model::current_qso(v)->fields.contains(k.flag), confirmed);
        EXPECT_EQ(exported().find("<" + k.flag + ":1>Y") != std::string::npos, confirmed);
        EXPECT_EQ(packaged(), confirmed ? 1u : 0u);
        EXPECT_EQ(credited(), confirmed ? 1u : 0u);
    }

    std::string dxcc_;
};

TEST_P(StaleConfirmations, ARecordCountsOnlyWhileTheContactFitsItsKey) {
    const model::Qso worked = lotw::testing::contact("DL1XYZ", "2024-02-01T10:00:00Z", "20m", "CW", "SP5ABC");
    const Uuid id = [&] {
        store::Store s = open();
        return handlers::save_qso(s, requests::Save{std::nullopt, worked, {}, false});  // with its country filled
    }();
    ASSERT_EQ(receive(id), (Received{1, 0}));
    expect_confirmed(id, true);

    {
        SCOPED_TRACE("moved out of the record's window");
        correct(id, GetParam().move);
        expect_confirmed(id, false);
    }
    {
        SCOPED_TRACE("corrected back");
        correct(id, [&](model::Qso& q) {
            q.call = worked.call;
            q.start_utc = worked.start_utc;
        });
        expect_confirmed(id, true);
    }
    {
        SCOPED_TRACE("moved again, then confirmed as it now is");
        correct(id, GetParam().move);
        EXPECT_EQ(receive(id), (Received{1, 0}));
        expect_confirmed(id, true);
    }
}

INSTANTIATE_TEST_SUITE_P(Services, StaleConfirmations, ::testing::ValuesIn(kServices),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvale::dispatch
