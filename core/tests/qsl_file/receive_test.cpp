// Previewing and accepting a QSL file that another logbook wrote.
#include "qsl_file/receive.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.hpp"
#include "base/time.hpp"
#include "claim/claims.hpp"
#include "claim/links.hpp"
#include "claim/signing.hpp"
#include "claim/support/operators.hpp"
#include "confirmation_match/proofs.hpp"
#include "json/json.hpp"
#include "logbooks/view_queries.hpp"
#include "logbooks/write.hpp"
#include "qsl_file/export.hpp"
#include "qsl_file/qsl_file.hpp"
#include "support/error_of.hpp"

namespace korvale::qsl_file {
namespace {

using testing_support::error_of;
using testing_support::claims::contact;
using testing_support::claims::Operator;

// The tests write times as offsets in seconds from these two starts, so a distance such as 120 s
// can be read straight from the case.
constexpr std::int64_t kCwStart = 1714557600;   // 2024-05-01T10:00:00Z
constexpr std::int64_t kSsbStart = 1714561200;  // an hour later
std::string at(std::int64_t seconds) { return format_rfc3339_seconds_z(UtcTime{seconds, 0}); }

// Bravo writes the file and alpha receives it. The two logbooks see a contact from opposite ends:
// what bravo logs as Q2BB working Q1AA, alpha must log as Q1AA working Q2BB to match.
class Receive : public ::testing::Test {
protected:
    void SetUp() override {
        set_message_language(1);
        cw = bravo.log(contact("Q2BB", "Q1AA", at(kCwStart), "40m", "CW", 7030000));
        ssb = bravo.log(contact("Q2BB/P", "Q1AA", at(kSsbStart), "20m", "SSB", 14200000));
        // One file may hold one correspondent, here Q1AA, but several of the sender's own
        // callsigns, here Q2BB and Q2BB/P.
        text = build_qsl_file(bravo.store(), std::vector<Uuid>{cw, ssb});
    }
    void TearDown() override { set_message_language(0); }

    Selection choose(const claim::QslPreviewEntry& entry, const Uuid& qso) {
        // The heads are read when the selection is made. An edit after that leaves the selection
        // stale, which is how accepting notices the change.
        return {entry.digest, qso, alpha.heads(qso)};
    }
    // The preview entries by the sender's mode.
    std::map<std::string, claim::QslPreviewEntry> entries() {
        std::map<std::string, claim::QslPreviewEntry> out;
        // The file has one CW and one SSB claim, so the mode is a unique key; a second claim of
        // the same mode would overwrite the first. Looking up by mode is needed because the claims
        // follow the order of the contact ids, not of the log.
        for (auto& e : preview_qsl_file(alpha.store(), text).entries) out[e.claim.mode] = e;
        return out;
    }
    std::vector<confirmation_match::ProofOutcome> proofs() {
        return confirmation_match::match_proof_outcomes(alpha.store());
    }

    Operator alpha{"alpha shack"};
    Operator bravo{"bravo shack"};
    Uuid cw, ssb;
    std::string text;
};

TEST_F(Receive, OnlyExactMatchesAreCandidates) {
    struct Case {
        const char* what;
        model::Qso qso;
        bool candidate;
    };
    // The defaults equal bravo's CW contact seen from alpha's side, so each case changes one
    // thing.
    const auto cw_at = [](std::int64_t offset, std::optional<std::uint64_t> f = 7030000, std::string mode = "CW") {
        return contact("Q1AA", "Q2BB", at(kCwStart + offset), "40m", std::move(mode), f);
    };
    const auto ssb_at = [](std::uint64_t f) { return contact("Q1AA", "Q2BB/P", at(kSsbStart), "20m", "SSB", f); };
    // The limits are inclusive and depend on the mode: 120 s either way, 1000 Hz in CW and 5000 Hz
    // in phone. A missing frequency does not rule a contact out, but a different band does, even
    // with the same frequency. Callsigns are compared with their suffix: Q2BB/P matches the SSB
    // claim, where bravo used it, and not the CW claim, where it did not.
    const std::vector<Case> cases = {
        {"the same", cw_at(0), true},
        {"120 s later", cw_at(120), true},
        {"120 s earlier", cw_at(-120), true},
        {"121 s later", cw_at(121), false},
        {"1000 Hz up", cw_at(0, 7031000), true},
        {"1001 Hz up", cw_at(0, 7031001), false},
        {"no frequency", cw_at(0, std::nullopt), true},
        {"the mode in lower case", cw_at(0, 7030000, "cw"), true},
        {"another mode of the group", cw_at(0, 7030000, "FT8"), false},
        {"the sender's portable call", ssb_at(14200000), true},
        {"5000 Hz off in phone", ssb_at(14205000), true},
        {"5001 Hz off in phone", ssb_at(14205001), false},
        {"a suffix the sender did not use", contact("Q1AA", "Q2BB/P", at(kCwStart), "40m", "CW", 7030000), false},
        {"another band", contact("Q1AA", "Q2BB", at(kCwStart), "20m", "CW", 7030000), false},
        {"another station", contact("Q1AB", "Q2BB", at(kCwStart), "40m", "CW", 7030000), false},
    };
    std::map<Uuid, const char*> what;
    std::vector<Uuid> expected;
    for (const Case& c : cases) {
        const Uuid id = alpha.log(c.qso);
        what[id] = c.what;
        if (c.candidate) expected.push_back(id);
    }
    // Equal to the first case in all its data, so the trash alone keeps it out of the candidates.
    const Uuid trashed = alpha.log(cw_at(0));
    alpha.trash(trashed);

    std::vector<Uuid> found;
    const claim::QslPreview preview = preview_qsl_file(alpha.store(), text);
    for (const auto& entry : preview.entries) {
        EXPECT_TRUE(std::is_sorted(entry.candidates.begin(), entry.candidates.end(),
                                   [](const auto& a, const auto& b) { return a.id < b.id; }));
        // Both entries feed one list, because a case states whether its contact is offered at all,
        // not for which claim.
        for (const auto& v : entry.candidates) found.push_back(v.id);
    }
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    // The two loops look in both directions, for contacts offered wrongly and for those left out,
    // and name the case in the failure, which comparing bare ids would not do.
    for (const Uuid& id : found)
        EXPECT_TRUE(std::find(expected.begin(), expected.end(), id) != expected.end()) << what[id];
    for (const Uuid& id : expected) EXPECT_TRUE(std::find(found.begin(), found.end(), id) != found.end()) << what[id];
}

// The views as a session's record holds them: every state, in the order
// read, here the reverse of the store's. The candidates are the same, in id
// order.
TEST_F(Receive, TheViewsGivenInAnyOrderGiveTheSameCandidates) {
    // Starts at 0, 10, 20 and 30 s after the claim, all well inside the 120 s limit, so each is a
    // candidate for the CW claim.
    for (int i = 0; i < 4; ++i) alpha.log(contact("Q1AA", "Q2BB", at(kCwStart + i * 10), "40m", "CW", 7030000));
    // The reversed views carry this trashed contact too, so the preview must leave it out itself
    // and cannot count on the caller to have done so.
    alpha.trash(alpha.log(contact("Q1AA", "Q2BB", at(kCwStart), "40m", "CW", 7030000)));
    // A callable, not a list: the views are read from the store when it is called.
    const model::LogViews reversed = [&] {
        auto views = std::make_shared<std::vector<model::SharedView>>();
        for (model::QsoView& v : logbooks::current_qso_views(alpha.store()))
            views->push_back(std::make_shared<const model::QsoView>(std::move(v)));
        std::reverse(views->begin(), views->end());
        return std::shared_ptr<const std::vector<model::SharedView>>(std::move(views));
    };
    const auto candidates = [](const claim::QslPreview& preview) {
        std::vector<std::vector<std::string>> out;
        for (const auto& entry : preview.entries) {
            out.emplace_back();
            for (const auto& v : entry.candidates) out.back().push_back(v.id.to_string());
        }
        return out;
    };
    const claim::QslPreview stored = preview_qsl_file(alpha.store(), text);
    const claim::QslPreview given = preview_qsl_file(alpha.store(), text, reversed);
    // The ids are compared first because they make a readable failure; the next line then compares
    // the whole previews.
    EXPECT_EQ(candidates(given), candidates(stored));
    EXPECT_EQ(given, stored);
    std::size_t found = 0;
    for (const auto& ids : candidates(given)) found += ids.size();
    // Without this count, two previews that both found nothing would pass as equal.
    EXPECT_EQ(found, 4u);
}

TEST_F(Receive, ThePreviewNamesTheSenderAndShowsItsClaims) {
    // 30 s and 200 Hz off the claim, so the candidate is a near match and not a copy of the
    // sender's data.
    const Uuid mine = alpha.log(contact("Q1AA", "Q2BB", at(kCwStart + 30), "40m", "CW", 7030200));
    claim::QslPreview preview = preview_qsl_file(alpha.store(), text);
    EXPECT_EQ(preview.identity, bravo.identity());
    EXPECT_FALSE(preview.known);
    // The callsigns come out sorted, whichever of the two contacts stands first in the file.
    EXPECT_EQ(preview.callsigns, (std::vector<std::string>{"Q2BB", "Q2BB/P"}));
    ASSERT_EQ(preview.entries.size(), 2u);
    const File file = read_qsl_file(text);
    for (std::size_t i = 0; i < 2; ++i) {
        // Entries keep the order of the claims in the file, so the index pairs them.
        EXPECT_EQ(preview.entries[i].claim, file.claims[i].claim.body);
        EXPECT_EQ(preview.entries[i].digest, claim::signed_qso_claim_digest(file.claims[i].claim));
    }
    // Contact ids decide the order in the file, so either claim may come first.
    const auto& cw_entry = preview.entries[0].claim.mode == "CW" ? preview.entries[0] : preview.entries[1];
    const auto& ssb_entry = preview.entries[0].claim.mode == "CW" ? preview.entries[1] : preview.entries[0];
    ASSERT_EQ(cw_entry.candidates.size(), 1u);
    EXPECT_EQ(cw_entry.candidates[0], logbooks::load_qso_with_confirmations(alpha.store(), mine));
    EXPECT_TRUE(ssb_entry.candidates.empty());
    // The answer's text, members in key order and empty lists written.
    const std::string answer = json::to_compact(json::to_value(preview));
    // A search for the last match that may start no later than position 0 is a test of the prefix.
    EXPECT_EQ(answer.rfind(R"({"callsigns":["Q2BB","Q2BB/P"],"entries":[{"candidates":[)", 0), 0u) << answer;
    EXPECT_NE(answer.find(R"("candidates":[],"claim":{"band":"20m",)"), std::string::npos);
    // The doubled brace is the format string's escape for the single one that closes the object.
    EXPECT_TRUE(answer.ends_with(fmt::format(R"(],"identity":"{}","known":false}})", bravo.identity())));

    // Whether a sender is known rests on a link to its identity; the label is free text.
    claim::link_peer(alpha.store(), bravo.identity(), "Bravo");
    EXPECT_TRUE(preview_qsl_file(alpha.store(), text).known);
    // The sender's own logbook is told to load the reply instead.
    for (const std::uint8_t english : {1, 0}) {
        set_message_language(english);
        const char* own = english ? "This file comes from your own log. Load the other station's reply."
                                  : "To plik z Twojego dziennika. Wczytaj odpowiedź korespondenta.";
        EXPECT_EQ(error_of([&] { preview_qsl_file(bravo.store(), text); }), own);
        // The digest "x" is not in the file, yet the answer is still about the sender, so that
        // check comes before the choices are looked at. Passing true to recognize the sender does
        // not get past it.
        EXPECT_EQ(error_of([&] {
                      accept_qsl_file(bravo.store(), text, std::vector<Selection>{{"x", cw, {}}}, true);
                  }),
                  own);
    }
}

TEST_F(Receive, AcceptingChecksEveryChoiceBeforeWritingAnything) {
    const Uuid mine = alpha.log(contact("Q1AA", "Q2BB", at(kCwStart), "40m", "CW", 7030000));
    const Uuid portable = alpha.log(contact("Q1AA", "Q2BB/P", at(kSsbStart), "20m", "SSB", 14200000));
    const Uuid elsewhere = alpha.log(contact("Q1AA", "Q2BB", at(kCwStart), "80m", "CW", 3530000));
    auto e = entries();
    const Selection good = choose(e["CW"], mine);
    Selection stale = good;
    // A head that the contact does not have stands for a preview that has gone out of date.
    stale.expected_heads = {"0000"};
    Selection two_heads = good;
    // The true head given twice. A comparison as sets would accept it, so this case pins that
    // repeats count as a difference.
    two_heads.expected_heads.push_back(two_heads.expected_heads.front());
    struct Case {
        std::vector<Selection> selected;
        bool recognize;
        const char* en;
        const char* pl;
    };
    // Several cases carry two faults and so fix the order of the checks. The CW contact paired
    // with the SSB claim, or the portable one with the CW claim, would also fail to match, but the
    // repeat is reported first. A claim used for two contacts is refused with the same message as
    // a contact used for two claims. In the case with stale, the first choice is good and must
    // still leave nothing behind.
    const std::vector<Case> cases = {
        {{}, true, "Wybierz QSO do potwierdzenia.", "Wybierz QSO do potwierdzenia."},
        {std::vector<Selection>(251, good), true, "Wybierz QSO do potwierdzenia.", "Wybierz QSO do potwierdzenia."},
        {{good},
         false,
         "First confirm who you received the file from.",
         "Najpierw potwierdź, od kogo otrzymałeś plik."},
        {{good, choose(e["SSB"], mine)},
         true,
         "One QSO can be chosen only once.",
         "Jedno QSO może być wybrane tylko raz."},
        {{good, choose(e["CW"], portable)},
         true,
         "One QSO can be chosen only once.",
         "Jedno QSO może być wybrane tylko raz."},
        {{{std::string(64, 'a'), mine, alpha.heads(mine)}},
         true,
         "The claim is not in the file.",
         "Deklaracja nie występuje w pliku."},
        {{choose(e["CW"], elsewhere)},
         true,
         "The QSO data does not match the claim.",
         "Dane QSO nie pasują do deklaracji."},
        {{choose(e["SSB"], portable), choose(e["CW"], portable)},
         true,
         "One QSO can be chosen only once.",
         "Jedno QSO może być wybrane tylko raz."},
        {{choose(e["SSB"], portable), stale},
         true,
         "The QSO has changed. Load the file again.",
         "QSO zmieniło się. Wczytaj plik ponownie."},
        {{two_heads}, true, "The QSO has changed. Load the file again.", "QSO zmieniło się. Wczytaj plik ponownie."},
    };
    for (const std::uint8_t english : {1, 0}) {
        set_message_language(english);
        for (const Case& c : cases)
            EXPECT_EQ(error_of([&] { accept_qsl_file(alpha.store(), text, c.selected, c.recognize); }),
                      english ? c.en : c.pl);
    }
    // An edit after the preview is caught by the heads the operator saw.
    alpha.edit(mine, contact("Q1AA", "Q2BB", at(kCwStart), "40m", "CW", 7030001));
    EXPECT_EQ(error_of([&] { accept_qsl_file(alpha.store(), text, std::vector<Selection>{good}, true); }),
              "QSO zmieniło się. Wczytaj plik ponownie.");
    // The links table is checked as well: most refused calls agreed to recognize the sender, and a
    // refusal must not leave that link behind.
    for (const char* table : {"links", "claims", "peer_claims", "proofs"}) EXPECT_EQ(alpha.rows(table), 0) << table;
}

TEST_F(Receive, AcceptingLinksTheSenderAndProvesEachPairOnce) {
    const Uuid mine = alpha.log(contact("Q1AA", "Q2BB", at(kCwStart + 60), "40m", "CW", 7030500));
    // The mode in small letters and 1000 Hz of difference are within what counts as a match.
    const Uuid portable = alpha.log(contact("Q1AA", "Q2BB/P", at(kSsbStart), "20m", "ssb", 14201000));
    auto e = entries();
    std::vector<Selection> selected = {choose(e["SSB"], portable), choose(e["CW"], mine)};
    std::reverse(selected[0].expected_heads.begin(), selected[0].expected_heads.end());  // order is free
    const std::vector<Uuid> answer = accept_qsl_file(alpha.store(), text, selected, true);
    // The answer follows the order of the selection, not that of the file.
    EXPECT_EQ(answer, (std::vector<Uuid>{portable, mine}));

    const auto links = claim::peer_link_rows(alpha.store());
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].identity, bravo.identity());
    // The link made on acceptance is labelled with the sender's callsigns from the file, joined by
    // a comma and a space.
    EXPECT_EQ(links[0].label, "Q2BB, Q2BB/P");
    auto outcomes = proofs();
    ASSERT_EQ(outcomes.size(), 2u);
    for (const auto& o : outcomes) {
        EXPECT_TRUE(o.current);
        EXPECT_EQ(o.proof.body.status, claim::MatchStatus::peer_cryptographic_match);
        EXPECT_EQ(o.proof.body.peer_identity, bravo.identity());
        EXPECT_EQ(o.proof.body.accepted_divergence, (claim::Divergence{false, false}));
    }
    // Each accepted pair leaves two claims in alpha's logbook: its own for the contact, and the
    // sender's among the peer claims.
    EXPECT_EQ(alpha.rows("claims"), 2);
    EXPECT_EQ(alpha.rows("peer_claims"), 2);
    // No confirmation record is written: the proof is the confirmation.
    EXPECT_EQ(logbooks::load_qso_with_confirmations(alpha.store(), mine).variants.front().change.contact()->fields,
              contact("Q1AA", "Q2BB", at(kCwStart + 60), "40m", "CW", 7030500).fields);

    // The same file again: the same answer, nothing new.
    EXPECT_EQ(accept_qsl_file(alpha.store(), text, selected, false), answer);
    EXPECT_EQ(proofs().size(), 2u);
    EXPECT_EQ(alpha.rows("claims"), 2);
    EXPECT_EQ(alpha.rows("links"), 1);

    // An edited contact that still matches gets a new claim and proof.
    alpha.edit(mine, contact("Q1AA", "Q2BB", at(kCwStart + 60), "40m", "CW", 7030600));
    // The digests are the same as before, since the file has not changed; it is the heads that
    // choose now reads afresh after the edit.
    e = entries();
    EXPECT_EQ(accept_qsl_file(alpha.store(), text, std::vector<Selection>{choose(e["CW"], mine)}, false),
              std::vector<Uuid>{mine});
    outcomes = proofs();
    // The proof for the contact as it was before the edit is kept but is no longer current, which
    // leaves the portable contact's proof and the new one: 3 in all, 2 current.
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(std::count_if(outcomes.begin(), outcomes.end(), [](const auto& o) { return o.current; }), 2);
    EXPECT_EQ(alpha.rows("claims"), 3);
}

TEST_F(Receive, ASenderOfManyCallsignsIsLinkedUnderAsManyAsTheLabelHolds) {
    std::vector<Uuid> ids;
    // Joined with commas and spaces, the twelve callsigns come to 96 characters.
    const char* suffixes[] = {"", "/P", "/M", "/MM", "/AM", "/QRP", "/1", "/2", "/3", "/4", "/5", "/6"};
    for (int i = 0; i < 12; ++i)
        ids.push_back(bravo.log(contact(std::string("Q2BB") + suffixes[i], "Q1AA", at(kCwStart + i * 600))));
    const std::string many = build_qsl_file(bravo.store(), ids);
    const Uuid mine = alpha.log(contact("Q1AA", "Q2BB", at(kCwStart)));
    std::string digest;
    for (const auto& entry : preview_qsl_file(alpha.store(), many).entries)
        if (!entry.candidates.empty()) digest = entry.digest;
    ASSERT_FALSE(digest.empty());
    accept_qsl_file(alpha.store(), many, std::vector<Selection>{{digest, mine, alpha.heads(mine)}}, true);
    const auto links = claim::peer_link_rows(alpha.store());
    ASSERT_EQ(links.size(), 1u);
    EXPECT_LE(links[0].label.size(), claim::kLinkLabelLimit);
    // Digits sort before letters, so "/1" and "/2" follow the bare call although they were logged
    // after "/P" and "/QRP".
    EXPECT_EQ(links[0].label.rfind("Q2BB, Q2BB/1, Q2BB/2, ", 0), 0u) << links[0].label;
    // Shortening the label must not leave a separator at its end.
    EXPECT_FALSE(links[0].label.ends_with(", "));
}

}  // namespace
}  // namespace korvale::qsl_file
