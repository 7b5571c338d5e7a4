// Building QSL files and their names in a founded logbook. Stored contacts
// hold callsigns of A-Z, 0-9 and "/" only, so the name parts' other rules
// are pinned on the part itself.
#include "qsl_file/export.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/messages.hpp"
#include "claim/claims.hpp"
#include "claim/support/operators.hpp"
#include "qsl_file/qsl_file.hpp"
#include "support/error_of.hpp"

namespace korvale::qsl_file {
namespace {

using testing_support::error_of;
using testing_support::claims::contact;
using testing_support::claims::Operator;

// Flag 1 selects the English messages and 0 the Polish ones. The setting outlives a test, so
// TearDown puts 0 back; otherwise a later test in the same process would start in English.
class Export : public ::testing::Test {
protected:
    void SetUp() override { set_message_language(1); }
    void TearDown() override { set_message_language(0); }

    Operator alpha{"alpha shack"};
};

TEST_F(Export, NamePartsKeepOnlyLettersDigitsAndDashes) {
    // A slash becomes a dash, small letters become capitals, and other characters are dropped
    // without a substitute: "../X" loses its dots and gives "-X", while the backslash in
    // "A\\B:C*?" leaves no dash behind. A part may come out empty.
    const std::pair<const char*, const char*> cases[] = {
        {" q2bb/p\t", "Q2BB-P"}, {"SP1-ABC", "SP1-ABC"},       {"../X", "-X"}, {"A\\B:C*?", "ABC"},
        {"ŻÓŁW", "W"},           {"\u00a0q1aa\u2003", "Q1AA"}, {"..", ""},     {"", ""},
    };
    for (const auto& [call, part] : cases) EXPECT_EQ(qsl_file_name_part(call), part) << call;
}

TEST_F(Export, TheNameJoinsStationsCorrespondentsAndTheSpanOfDates) {
    const Uuid may1 = alpha.log(contact("Q1AA", "Q2BB/P", "2024-05-01T10:00:00Z"));
    // 23:59 still falls on the date of may1, so the two together put a single date in the name
    // instead of a span.
    const Uuid may1_portable = alpha.log(contact("Q1AA/P", "Q2BB/P", "2024-05-01T23:59:00Z"));
    const Uuid may2 = alpha.log(contact("Q1AA", "Q2BB/P", "2024-05-02T00:00:00Z"));
    const Uuid may3 = alpha.log(contact("Q1AA", "Q2BB/P", "2024-05-03T08:00:00Z"));
    const Uuid other = alpha.log(contact("Q1AA", "Q3CC", "2024-05-01T11:00:00Z"));
    const Uuid slashes = alpha.log(contact("Q1AA", "/", "2024-05-01T12:00:00Z"));
    const Uuid trashed = alpha.log(contact("Q1AA", "Q2BB/P", "2024-05-01T13:00:00Z"));
    alpha.trash(trashed);
    struct Case {
        std::vector<Uuid> ids;
        const char* name;
    };
    // The order and repeats of the ids do not matter: may3, may1, may2, may1 gives the earliest
    // and the latest date, and callsigns are sorted before "+" joins them, so may1_portable given
    // first still comes second. An empty selection gets a fixed name, not an error.
    const Case cases[] = {
        {{may1}, "Q1AA_Q2BB-P_2024-05-01.qsl"},
        {{may3, may1, may2, may1}, "Q1AA_Q2BB-P_2024-05-01_2024-05-03.qsl"},
        {{may1_portable, may1}, "Q1AA+Q1AA-P_Q2BB-P_2024-05-01.qsl"},
        {{other, may1}, "Q1AA_Q2BB-P+Q3CC_2024-05-01.qsl"},
        {{slashes}, "Q1AA_-_2024-05-01.qsl"},
        {{}, "potwierdzenia.qsl"},
        {{trashed}, "Brak QSO."},
        {{new_uuid_v4()}, "QSO not found"},
    };
    for (const Case& c : cases) {
        std::string got;
        const std::string error = error_of([&] { got = qsl_file_name(alpha.store(), c.ids); });
        // A case's name holds either the file name or the expected error text; error_of returns
        // "no error" when the call did not throw.
        EXPECT_EQ(error == "no error" ? got : error, c.name);
    }
}

TEST_F(Export, TheSelectionIsCheckedBeforeAnyClaimIsIssued) {
    const Uuid a = alpha.log(contact("Q1AA", "Q2BB", "2024-05-01T10:00:00Z"));
    const Uuid b = alpha.log(contact("Q1AA", "Q3CC", "2024-05-01T11:00:00Z"));
    const Uuid portable = alpha.log(contact("Q1AA", "Q2BB/P", "2024-05-01T12:00:00Z"));
    const Uuid trashed = alpha.log(contact("Q1AA", "Q2BB", "2024-05-01T13:00:00Z"));
    alpha.trash(trashed);
    // The limit counts the ids as given, before repeats are merged: 251 copies of one contact are
    // refused although they would make a single claim.
    const std::vector<Uuid> many(251, a);
    struct Case {
        std::vector<Uuid> ids;
        const char* error;
    };
    const Case cases[] = {
        {{}, "Wybierz od 1 do 250 QSO."},
        {many, "Wybierz od 1 do 250 QSO."},
        {{a, b}, "Wybierz QSO z jednym korespondentem."},
        {{a, portable}, "Wybierz QSO z jednym korespondentem."},
        {{a, trashed}, "Brak QSO."},
        {{a, new_uuid_v4()}, "QSO not found"},
    };
    // These texts are the same under both language settings, so one expected string serves both
    // rounds.
    for (const std::uint8_t english : {1, 0}) {
        set_message_language(english);
        for (const Case& c : cases) EXPECT_EQ(error_of([&] { build_qsl_file(alpha.store(), c.ids); }), c.error);
    }
    // Several refused selections begin with the valid contact a. A row here would mean its claim
    // was issued before the rest of the selection was checked.
    EXPECT_EQ(alpha.rows("claims"), 0);
}

TEST_F(Export, AnUnchangedContactIsSentWithTheSameClaimAndAnEditedOneWithANewOne) {
    std::vector<Uuid> ids;
    for (int i = 0; i < 250; ++i)
        ids.push_back(alpha.log(contact("Q1AA", "Q2BB", fmt::format("2024-05-01T{:02}:{:02}:00Z", i / 60, i % 60))));
    std::vector<Uuid> with_repeats = ids;
    with_repeats.resize(250);
    // The list keeps its 250 entries, the most a selection may hold, while ids[249] drops out and
    // stays unclaimed until the third file.
    with_repeats[249] = ids[0];  // 249 distinct contacts, one twice

    const File first = read_qsl_file(build_qsl_file(alpha.store(), with_repeats));
    ASSERT_EQ(first.claims.size(), 249u);
    EXPECT_EQ(alpha.rows("claims"), 249);
    std::vector<Uuid> in_file;
    const auto claims = claim::load_claims(alpha.store());
    // Envelopes are traced back to contacts through the stored claims, which shows the order of
    // the contacts in the file.
    for (const auto& envelope : first.claims)
        for (const auto& c : claims)
            if (c.envelope == envelope) in_file.push_back(c.qso_id);
    std::vector<Uuid> expected(ids.begin(), ids.end() - 1);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(in_file, expected);  // ascending contact id, each once

    const std::string again = build_qsl_file(alpha.store(), with_repeats);
    EXPECT_EQ(read_qsl_file(again), first);
    EXPECT_EQ(alpha.rows("claims"), 249);

    // Same station, call and start as ids[0]; the comment alone differs, and that is enough to
    // require a new claim.
    model::Qso edited = contact("Q1AA", "Q2BB", "2024-05-01T00:00:00Z");
    edited.comment = "tnx";
    alpha.edit(ids[0], edited);
    const File third = read_qsl_file(build_qsl_file(alpha.store(), ids));
    // 249 + 1 + 1 = 251: the claim of ids[0] from before the edit keeps its row.
    EXPECT_EQ(alpha.rows("claims"), 251);  // one for the edit, one for ids[249]
    std::size_t changed = 0;
    for (const auto& envelope : third.claims)
        changed += std::find(first.claims.begin(), first.claims.end(), envelope) == first.claims.end();
    // The third file holds 250 claims, and the 248 for ids[1] to ids[248] are the envelopes of the
    // first file unchanged.
    EXPECT_EQ(changed, 2u);
}

TEST_F(Export, AContactInTheTrashOrInConflictIsNotClaimed) {
    const Uuid id = alpha.log(contact("Q1AA", "Q2BB", "2024-05-01T10:00:00Z"));
    alpha.trash(id);
    EXPECT_EQ(error_of([&] { qsl_file_claims(alpha.store(), id, {}); }),
              "Resolve the conflict or restore the QSO first.");
    // Unlike the selection errors above, this message follows the language setting.
    set_message_language(0);
    EXPECT_EQ(error_of([&] { qsl_file_claims(alpha.store(), id, {}); }), "Najpierw rozwiąż konflikt lub przywróć QSO.");
}

}  // namespace
}  // namespace korvale::qsl_file
