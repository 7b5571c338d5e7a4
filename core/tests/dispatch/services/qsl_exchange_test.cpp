// Two operators confirm their contacts with QSL files: each logs its side of
// 200 contacts with the small differences two logs have (see logged()), one
// writes a file of them, the other previews and accepts it and answers with
// a file of its own. The preview offers only exact matches, the accepted
// pairs are proven once on each side, and the peers view shows it all. Then
// every way a received file can be wrong, in one table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/messages.hpp"
#include "claim/checks.hpp"
#include "claim/claims.hpp"
#include "claim/signing.hpp"
#include "composition/support/two_operators.hpp"
#include "crypto/keys.hpp"
#include "handlers/contacts/rows.hpp"
#include "handlers/services/peers_view.hpp"
#include "handlers/services/qsl_files.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "qsl_file/qsl_file.hpp"
#include "store/support/fixture_db.hpp"
#include "support/error_of.hpp"

namespace korvale::handlers {
namespace {

namespace fs = std::filesystem;
using store::testing::file_bytes;
using testing::kTwoOperatorContacts;
using testing::logged;
using testing::Station;
using testing_support::error_of;

constexpr std::int64_t kFirst = 1714557600;  // the start of contact 0

// A pair the file's claim i may confirm: the other side logged contact i
// within two minutes, on the band and mode and frequency of the claim, and
// with the sender's call as the sender wrote it.
bool exact_pair(int i) {
    switch (i % 10) {
        case 2:  // five minutes apart
        case 3:  // another band
        case 5:  // the /P of one side only
        case 6:  // 2 kHz apart in FT8
            return false;
        default: return true;
    }
}

class QslExchange : public ::testing::Test {
protected:
    void SetUp() override {
        set_message_language(1);
        for (int i = 0; i < kTwoOperatorContacts; ++i) {
            alpha_ids.push_back(alpha.log(logged(i, "Q2XYZ", "Q3ABC", false)));
            bravo_ids.push_back(bravo.log(logged(i, "Q3ABC", "Q2XYZ", true)));
        }
    }
    void TearDown() override { set_message_language(0); }

    // The file as the shell's save dialog writes it, under the proposed name.
    std::string export_file(Station& from, const std::vector<Uuid>& ids) {
        const std::string name = handle_qsl_file_name(from.session(), {ids});
        const fs::path path = from.folder() / name;
        EXPECT_EQ(handle_export_qsl(from.session(), {ids, path}), path.string());
        return file_bytes(path);
    }
    // Accepts every claim of contact i that has exactly one candidate,
    // which must be the reader's contact i; gives the contacts confirmed,
    // chosen in ascending id order.
    void accept_exact(Station& to, const std::vector<Uuid>& own_ids, const std::string& text,
                      std::vector<Uuid>& accepted, bool known = false) {
        const claim::QslPreview preview = handle_preview_qsl(to.session(), {text});
        EXPECT_EQ(preview.known, known);
        EXPECT_EQ(preview.entries.size(), std::size_t{kTwoOperatorContacts});
        std::vector<requests::QslSelection> selected;
        std::vector<bool> seen(kTwoOperatorContacts, false);
        for (const auto& entry : preview.entries) {
            // The file lists its claims by contact id; the start tells the
            // contact, each side's starts lying within one ten-minute slot.
            const int i = static_cast<int>((claim::parse_claim_time(entry.claim.start_utc).seconds - kFirst) / 600);
            ASSERT_TRUE(i >= 0 && i < kTwoOperatorContacts && !seen[i]) << entry.claim.start_utc;
            seen[i] = true;
            if (!exact_pair(i)) {
                EXPECT_TRUE(entry.candidates.empty()) << i;
                continue;
            }
            EXPECT_EQ(entry.candidates.size(), 1u) << i;
            if (entry.candidates.size() != 1) continue;
            EXPECT_EQ(entry.candidates[0].id, own_ids[i]);
            selected.push_back({entry.digest, own_ids[i], {entry.candidates[0].variants[0].head.text()}});
        }
        std::sort(selected.begin(), selected.end(), [&](const auto& a, const auto& b) { return a.qso < b.qso; });
        accepted = handle_accept_qsl(to.session(), {text, selected, true});
    }

    // The contacts the station's rows label as confirmed by QSL file, in
    // ascending id order; each such contact has that label alone.
    std::vector<Uuid> file_confirmed(Station& station) {
        store::Store s = station.open();
        requests::Rows request;
        request.limit = 1000;
        std::vector<Uuid> out;
        for (const auto& [id, labels] : handle_rows(station.session(), s, request).confirmations) {
            EXPECT_EQ(labels, std::vector<std::string>{"Plik"});
            out.push_back(id);
        }
        return out;
    }

    Station alpha{"Q2XYZ"};
    Station bravo{"Q3ABC"};
    std::vector<Uuid> alpha_ids, bravo_ids;
};

TEST_F(QslExchange, FilesBothWaysProveTheExactPairsOnBothSides) {
    // The claims are issued once: the folder export sends the same file.
    const std::string from_alpha = export_file(alpha, alpha_ids);
    fs::create_directory(alpha.folder() / "out");
    const QslFolderReply written = handle_export_qsl_folder(alpha.session(), {alpha_ids, alpha.folder() / "out"});
    ASSERT_EQ(written.files.size(), 1u);
    EXPECT_EQ(fs::path(written.files[0]).filename(), "Q2XYZ_Q3ABC_2024-05-01_2024-05-02.qsl");
    EXPECT_EQ(file_bytes(written.files[0]), from_alpha);

    std::vector<Uuid> expected;
    for (int i = 0; i < kTwoOperatorContacts; ++i)
        if (exact_pair(i)) expected.push_back(bravo_ids[i]);
    std::sort(expected.begin(), expected.end());
    // Bravo's log is read before the file arrives: accepting it changes no
    // contact, and the rows still learn of the proofs.
    EXPECT_TRUE(file_confirmed(bravo).empty());
    std::vector<Uuid> accepted;
    accept_exact(bravo, bravo_ids, from_alpha, accepted);
    EXPECT_EQ(accepted, expected);
    EXPECT_EQ(file_confirmed(bravo), expected);

    // Bravo answers with its own file; its accepted contacts keep their claims.
    const std::string from_bravo = export_file(bravo, bravo_ids);
    expected.clear();
    for (int i = 0; i < kTwoOperatorContacts; ++i)
        if (exact_pair(i)) expected.push_back(alpha_ids[i]);
    std::sort(expected.begin(), expected.end());
    accept_exact(alpha, alpha_ids, from_bravo, accepted);
    EXPECT_EQ(accepted, expected);

    for (Station* side : {&alpha, &bravo}) {
        Station& other = side == &alpha ? bravo : alpha;
        const PeersView view = handle_peers(side->session());
        EXPECT_EQ(view.identity, side->identity());
        EXPECT_TRUE(view.claimable.empty()) << side->call();
        ASSERT_EQ(view.links.size(), 1u);
        EXPECT_EQ(view.links[0].identity, other.identity());
        EXPECT_EQ(view.links[0].label, side == &alpha ? "Q3ABC, Q3ABC/P" : "Q2XYZ");
        EXPECT_EQ(view.claims.size(), std::size_t{kTwoOperatorContacts});
        EXPECT_EQ(view.peer_claims.size(), expected.size());
        EXPECT_EQ(view.proofs.size(), expected.size());
        for (const auto& p : view.proofs) {
            EXPECT_TRUE(p.current);
            EXPECT_EQ(p.proof.body.status, claim::MatchStatus::peer_cryptographic_match);
            EXPECT_EQ(p.proof.body.peer_identity, other.identity());
        }
        ASSERT_EQ(view.outcomes.size(), expected.size());
        for (const auto& row : view.outcomes) {
            EXPECT_EQ(row.status, claim::MatchStatus::peer_cryptographic_match);
            ASSERT_EQ(row.candidates.size(), 1u);
            EXPECT_TRUE(row.candidates[0].strong);
        }
    }
    // Accepting the same file again proves nothing twice.
    accept_exact(alpha, alpha_ids, from_bravo, accepted, true);
    EXPECT_EQ(accepted, expected);
    EXPECT_EQ(handle_peers(alpha.session()).proofs.size(), expected.size());
    EXPECT_EQ(file_confirmed(alpha), expected);

    // A contact edited after its proof is no longer confirmed by the file.
    const Uuid edited = expected.front();
    {
        store::Store s = alpha.open();
        model::QsoView view = logbooks::load_qso_view(s, edited);
        model::Qso changed = *model::current_qso(view);
        changed.comment = "tnx fer QSO";
        logbooks::write_qso_change(s, edited, model::put_change(std::move(changed)), {view.variants[0].head.text()});
    }
    expected.erase(expected.begin());
    EXPECT_EQ(file_confirmed(alpha), expected);
}

TEST_F(QslExchange, EveryWrongFileIsRefusedWithItsOwnText) {
    const std::vector<Uuid> ten(alpha_ids.begin(), alpha_ids.begin() + 10);
    const std::string genuine = export_file(alpha, ten);
    const qsl_file::File file = qsl_file::read_qsl_file(genuine);
    const auto rewritten = [&](auto&& change) {
        qsl_file::File f = file;
        change(f);
        return qsl_file::write_qsl_file(f);
    };
    std::string one_byte = genuine;
    one_byte[genuine.find("\"start_utc\": \"2024-05-01T10:") + 26] = '1';  // 10:00 becomes 11:00
    std::string grant_byte = genuine;
    grant_byte[genuine.find("Q2XYZ shack")] = 'q';
    std::string signature_byte = genuine;
    const std::size_t sig = genuine.find("\"signature\": \"") + 14;
    signature_byte[sig] = signature_byte[sig] == '0' ? '1' : '0';
    const std::string another_key = rewritten([](qsl_file::File& f) {
        f.claims[3].claim = claim::sign_qso_claim(f.claims[3].claim.body, crypto::generate_secret_hex());
    });
    const std::string another_sender = rewritten([&](qsl_file::File& f) {
        f.claims[1].claim.body.issuer_identity = bravo.identity();  // the claim kept, the sender changed
    });
    std::string bravo_file;
    {
        const std::vector<Uuid> one = {bravo_ids[0]};
        bravo_file = export_file(bravo, one);
    }
    const std::string mixed =
        rewritten([&](qsl_file::File& f) { f.claims.push_back(qsl_file::read_qsl_file(bravo_file).claims[0]); });
    const std::string repeated = rewritten([](qsl_file::File& f) { f.claims.push_back(f.claims[4]); });
    const std::string version = rewritten([](qsl_file::File& f) { f.format = "korvale.qsl-file/2"; });
    const std::string none = rewritten([](qsl_file::File& f) { f.claims.clear(); });
    std::string oversized = "not even JSON";
    oversized.resize(qsl_file::kSizeLimit + 1, ' ');

    struct Case {
        const char* what;
        std::string text;
        Station* reader;
        const char* en;
        const char* pl;
    };
    const Case cases[] = {
        {"a claim altered by one byte", one_byte, &bravo, "The file signature is invalid.",
         "Podpis pliku jest nieprawidłowy."},
        {"a grant altered by one byte", grant_byte, &bravo, "The file signature is invalid.",
         "Podpis pliku jest nieprawidłowy."},
        {"a signature altered by one byte", signature_byte, &bravo, "The file signature is invalid.",
         "Podpis pliku jest nieprawidłowy."},
        {"a claim signed by a key the sender never granted", another_key, &bravo, "The file signature is invalid.",
         "Podpis pliku jest nieprawidłowy."},
        {"a claim that names another sender", another_sender, &bravo, "The file signature is invalid.",
         "Podpis pliku jest nieprawidłowy."},
        {"a valid claim of another logbook mixed in", mixed, &bravo,
         "The file contains signatures of different senders.", "Plik zawiera podpisy różnych nadawców."},
        {"a claim given twice", repeated, &bravo, "The file contains a repeated claim.",
         "Plik zawiera powtórzoną deklarację."},
        {"the sender's own file replayed to it", genuine, &alpha,
         "This file comes from your own log. Load the other station's reply.",
         "To plik z Twojego dziennika. Wczytaj odpowiedź korespondenta."},
        {"a file of another format version", version, &bravo, "Unsupported confirmation file version.",
         "Nieobsługiwana wersja pliku potwierdzeń."},
        {"a file without claims", none, &bravo, "The file must contain from 1 to 250 QSOs.",
         "Plik musi zawierać od 1 do 250 QSO."},
        {"a file over 2 MiB, refused before it is parsed", oversized, &bravo, "The confirmation file exceeds 2 MiB.",
         "Plik potwierdzeń przekracza 2 MiB."},
        {"no file at all", "", &bravo, "This is not a korvale confirmation file.",
         "To nie jest plik potwierdzeń korvalea."},
    };
    const std::vector<requests::QslSelection> any = {{std::string(64, '0'), bravo_ids[0], {}}};
    for (const std::uint8_t english : {1, 0}) {
        set_message_language(english);
        for (const Case& c : cases) {
            const char* expected = english ? c.en : c.pl;
            EXPECT_EQ(error_of([&] { handle_preview_qsl(c.reader->session(), {c.text}); }), expected) << c.what;
            EXPECT_EQ(error_of([&] {
                          handle_accept_qsl(c.reader->session(), {c.text, any, true});
                      }),
                      expected)
                << c.what;
        }
    }
    // Nothing of any of them was kept.
    const PeersView view = handle_peers(bravo.session());
    EXPECT_TRUE(view.links.empty());
    EXPECT_TRUE(view.peer_claims.empty());
    EXPECT_TRUE(view.proofs.empty());
    // The genuine file still reads.
    EXPECT_EQ(handle_preview_qsl(bravo.session(), {genuine}).entries.size(), 10u);
}

}  // namespace
}  // namespace korvale::handlers
