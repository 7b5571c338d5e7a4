// Peer confirmation between two operators through the request entry: each
// logs its side of 200 contacts with the small differences two logs have
// (a start a minute and a half or five minutes off, a wrong band, a missing
// report, a portable mark, a frequency 2 kHz off), issues and exports its
// claims, links the other and imports the other's texts as pasted; then
// the matches, divergences and proofs come out on both sides, and a proof
// goes stale when its contact is edited. Then the arms' own refusals.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.hpp"
#include "base/text.hpp"
#include "claim/claims.hpp"
#include "composition/session_services.hpp"
#include "composition/support/two_operators.hpp"
#include "confirmation_match/claim_matching.hpp"
#include "confirmation_match/proofs.hpp"
#include "dispatch/dispatch.hpp"
#include "logbooks/store.hpp"
#include "logbooks/write.hpp"
#include "requests/request.hpp"
#include "session/session.hpp"
#include "store/authorize.hpp"
#include "store/support/errors.hpp"

namespace korvale::dispatch {
namespace {

using claim::MatchStatus;
using store::testing::error_of;

constexpr int kContacts = handlers::testing::kTwoOperatorContacts;

// A station whose requests go through the request entry.
class Station : public handlers::testing::Station {
public:
    using handlers::testing::Station::Station;
    json::Value run(std::string_view request) {
        return run_request(session(), requests::request_from_value(json::parse_request_value(request)));
    }
};

using handlers::testing::logged;

std::string json_string(std::string_view text) { return json::to_compact(std::string(text)); }

class TwoOperators : public ::testing::Test {
protected:
    void SetUp() override { set_message_language(1); }
    void TearDown() override { set_message_language(0); }

    // Logs each side, issues every claim through the entry and exports them.
    std::vector<std::string> log_and_export(Station& station, const std::string& call, bool other_side,
                                            std::map<Uuid, int>& contact_of) {
        for (int i = 0; i < kContacts; ++i) {
            const Uuid id = station.log(logged(i, station.call(), call, other_side));
            contact_of[id] = i;
            station.run(fmt::format(R"({{"command":"issue_claim","qso":"{}","grid":" jo90 "}})", id.to_string()));
        }
        std::vector<std::string> texts;
        store::Store s = station.open();
        for (const auto& c : claim::load_claims(s)) {
            const json::Value text = station.run(fmt::format(R"({{"command":"export_claim","claim":"{}"}})",
                                                             c.envelope.claim.body.claim_id.to_string()));
            texts.push_back(text.as_string());
        }
        return texts;
    }

    Station alpha{"Q2XYZ"};
    Station bravo{"Q3ABC"};
    std::map<Uuid, int> alpha_contact, bravo_contact;
};

TEST_F(TwoOperators, ClaimsMatchDivergeAndAreProvedOnBothSides) {
    const auto alpha_texts = log_and_export(alpha, "Q3ABC", false, alpha_contact);
    const auto bravo_texts = log_and_export(bravo, "Q2XYZ", true, bravo_contact);
    ASSERT_EQ(alpha_texts.size(), std::size_t{kContacts});

    // Each links the other, the identity as read out over the phone.
    alpha.run(fmt::format(R"({{"command":"link_peer","identity":" {} ","label":" Bravo "}})",
                          text::ascii_upper(bravo.identity())));
    bravo.run(fmt::format(R"({{"command":"link_peer","identity":"{}","label":"Alpha"}})", alpha.identity()));
    for (const auto& t : bravo_texts)
        alpha.run(fmt::format(R"({{"command":"import_claim","envelope":{}}})", json_string("\n  " + t + "\n\n")));
    for (const auto& t : alpha_texts)
        bravo.run(fmt::format(R"({{"command":"import_claim","envelope":{}}})", json_string(t)));

    // What each difference makes of a pair, on either side.
    const auto expected_status = [](int i) -> std::optional<MatchStatus> {
        switch (i % 10) {
            case 2:
            case 3: return std::nullopt;
            case 5:
            case 6: return MatchStatus::peer_candidate;
            default: return MatchStatus::peer_cryptographic_match;
        }
    };
    for (auto* side : {&alpha, &bravo}) {
        const auto& contact_of = side == &alpha ? alpha_contact : bravo_contact;
        store::Store s = side->open();
        const auto rows = confirmation_match::peer_claims_view(s);
        EXPECT_EQ(rows.size(), std::size_t{kContacts} * 8 / 10) << side->call();
        std::map<int, confirmation_match::ClaimMatch> by_contact;
        for (const auto& r : rows) by_contact[contact_of.at(r.qso_id)] = r;
        for (int i = 0; i < kContacts; ++i) {
            const auto status = expected_status(i);
            ASSERT_EQ(by_contact.contains(i), status.has_value()) << side->call() << " contact " << i;
            if (!status) continue;
            const auto& row = by_contact[i];
            EXPECT_EQ(row.status, *status) << side->call() << " contact " << i;
            ASSERT_EQ(row.candidates.size(), 1u);
            EXPECT_EQ(row.candidates[0].divergence, (claim::Divergence{i % 10 == 5, i % 10 == 6})) << i;
            EXPECT_EQ(row.candidates[0].peer_identity, (side == &alpha ? bravo : alpha).identity());
        }
    }

    // Alpha confirms every pair: a divergence must be accepted first.
    std::map<Uuid, MatchStatus> proved;
    {
        store::Store s = alpha.open();
        for (const auto& row : confirmation_match::peer_claims_view(s)) {
            const auto& c = row.candidates[0];
            const std::string request = fmt::format(R"({{"command":"confirm_match","claim":"{}","peer_claim":" {} ")",
                                                    row.claim_id.to_string(), c.peer_claim_digest);
            if (!c.strong) {
                EXPECT_EQ(error_of([&] { alpha.run(request + "}"); }),
                          "claims diverge in fields that were not explicitly accepted");
            }
            alpha.run(request + fmt::format(R"(,"accepted":{{"suffix":{},"frequency":{}}}}})", c.divergence.suffix,
                                            c.divergence.frequency));
            proved[row.qso_id] = row.status;
        }
    }
    store::Store s = alpha.open();
    auto outcomes = confirmation_match::match_proof_outcomes(s);
    ASSERT_EQ(outcomes.size(), proved.size());
    for (const auto& o : outcomes) {
        EXPECT_TRUE(o.current);
        EXPECT_EQ(o.proof.body.status, proved.at(o.proof.body.qso_id));
        EXPECT_EQ(o.proof.body.peer_identity, bravo.identity());
        EXPECT_NO_THROW(confirmation_match::validate_match_proof(o.proof, alpha.identity()));
    }
    // An edit of one proved contact leaves its proof stale, and only its.
    const Uuid edited = outcomes.front().proof.body.qso_id;
    model::QsoView view = logbooks::load_qso_view(s, edited);
    model::Qso q = *view.variants.front().change.contact();
    q.comment = "tnx fer QSO";
    logbooks::write_qso_change(s, edited, model::put_change(q), {view.variants.front().head});
    outcomes = confirmation_match::match_proof_outcomes(s);
    std::size_t stale = 0;
    for (const auto& o : outcomes) {
        if (o.current) continue;
        ++stale;
        EXPECT_EQ(o.proof.body.qso_id, edited);
        EXPECT_EQ(o.reason, "source QSO changed after the proof was recorded");
    }
    EXPECT_EQ(stale, 1u);
    // The peers view's rows as the front end reads them.
    const json::Value row = json::to_value(outcomes.front());
    EXPECT_EQ(json::to_compact(row).rfind(R"({"current":false,"proof":{"body":{"accepted_divergence":)", 0), 0u);
}

TEST_F(TwoOperators, TheArmsRefuseWhatIsNoClaimAndClaimsTheyDoNotHold) {
    const std::string half = R"({"command":"import_claim","envelope":"{\"claim\":{\"body\":"})";
    EXPECT_EQ(error_of([&] { alpha.run(half); }),
              "this does not look like a Korvale claim; paste the whole text you received from the other station");
    set_message_language(0);
    EXPECT_EQ(error_of([&] { alpha.run(half); }),
              "to nie wygląda na deklarację Korvale; wklej całą treść otrzymaną od korespondenta");
    for (int english : {0, 1}) {
        set_message_language(english);
        EXPECT_EQ(error_of([&] {
                      alpha.run(fmt::format(R"({{"command":"export_claim","claim":"{}"}})", new_uuid_v4().to_string()));
                  }),
                  "nie ma takiej deklaracji w tym logu");
    }
    // A grid of blanks is no grid; the claim's own rules speak unchanged.
    const Uuid id = alpha.log(logged(0, "Q2XYZ", "Q3ABC", false));
    alpha.run(fmt::format(R"({{"command":"issue_claim","qso":"{}","grid":" \t "}})", id.to_string()));
    EXPECT_EQ(error_of([&] {
                  alpha.run(fmt::format(R"({{"command":"issue_claim","qso":"{}","grid":"JO9"}})", id.to_string()));
              }),
              "invalid grid");
    store::Store s = alpha.open();
    const auto claims = claim::load_claims(s);
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(claims[0].envelope.claim.body.station_context.grid, std::nullopt);
    EXPECT_EQ(error_of([&] {
                  alpha.run(fmt::format(R"({{"command":"link_peer","identity":"{}","label":"me"}})", alpha.identity()));
              }),
              "cannot link your own identity as a peer");
}

}  // namespace
}  // namespace korvale::dispatch
