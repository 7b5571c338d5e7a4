/*
 * Drives ExtraFields, a map from field names to texts, and FieldName, its key type, against plain
 * standard types that serve as the model. The map test applies the same steps to an ExtraFields
 * and a std::map and compares them after each one. The other tests look at the key alone: whether
 * names of equal text share one address, what copies and moves leave behind, how names order, and
 * whether threads end up with the same shared texts. kLongName, 72 characters long, stands for
 * names that hold their own text.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/field_name.hpp"
#include "model/qso.hpp"

namespace korvale::model {
namespace {

using Tree = std::map<std::string, std::string>;

// Flattens the map in iteration order, so comparing two results checks the order as well as the
// content.
std::vector<std::pair<std::string, std::string>> items(const ExtraFields& m) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [name, value] : m) out.emplace_back(name, value);
    return out;
}
std::vector<std::pair<std::string, std::string>> items(const Tree& m) { return {m.begin(), m.end()}; }

// A name longer than the shared table takes, so the field holds its own.
const std::string kLongName = std::string(70, 'L') + "_X";

// The extra fields answer as an ordered map of texts through each step:
// replacing, keeping, erasing, names the field holds itself, long values
// and texts beyond ASCII.
TEST(ExtraFields, BehaveAsAnOrderedMapOfTexts) {
    // The first four are called with a std::string as key; copy_in passes a named FieldName and
    // move_in a temporary one, so ready-made keys are tried too.
    enum class Op { index, emplace, insert_or_assign, erase, copy_in, move_in };
    struct Step {
        Op op;
        std::string name;
        std::string value;
    };
    const std::string long_value(5000, 'v');
    // The order of the steps matters. The second emplace of QTH must return false and leave Łódź;
    // the insert_or_assign after it must also return false, yet store Gdańsk. Erasing APP must
    // leave APP_X, which begins with the same text, and erasing MISSING must return 0.
    const std::vector<Step> steps{
        {Op::index, "NAME", "Jan"},
        {Op::index, "NAME", "Żaneta"},
        {Op::emplace, "QTH", "Łódź"},
        {Op::emplace, "QTH", "Kraków"},
        {Op::insert_or_assign, "QTH", "Gdańsk"},
        {Op::index, kLongName, "own"},
        {Op::index, "APP", "prefix"},
        {Op::index, "APP_X", long_value},
        {Op::index, "app_x", "lower"},
        {Op::index, "\xc5\x81", "national"},
        {Op::index, "", "empty"},
        {Op::copy_in, "COMMENT_INTL", "Cześć"},
        {Op::move_in, kLongName, "replaced"},
        {Op::erase, "APP", ""},
        {Op::erase, "MISSING", ""},
        {Op::erase, "", ""},
        {Op::index, "A", "first"},
    };
    ExtraFields fields;
    Tree tree;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        switch (s.op) {
            case Op::index:
                fields[s.name] = s.value;
                tree[s.name] = s.value;
                break;
            case Op::emplace:
                EXPECT_EQ(fields.emplace(s.name, s.value).second, tree.emplace(s.name, s.value).second) << i;
                break;
            case Op::insert_or_assign:
                EXPECT_EQ(fields.insert_or_assign(s.name, s.value).second,
                          tree.insert_or_assign(s.name, s.value).second)
                    << i;
                break;
            case Op::erase: EXPECT_EQ(fields.erase(s.name), tree.erase(s.name)) << i; break;
            case Op::copy_in: {
                const FieldName name(s.name);
                fields[name] = s.value;
                tree[s.name] = s.value;
                break;
            }
            case Op::move_in:
                fields.insert_or_assign(FieldName(s.name), s.value);
                tree.insert_or_assign(s.name, s.value);
                break;
        }
        // Stops at the first step that differs, since later steps would compare maps that have
        // already drifted apart.
        ASSERT_EQ(items(fields), items(tree)) << "after step " << i;
        for (const auto& [name, value] : tree) {
            ASSERT_TRUE(fields.contains(name)) << i << " " << name;
            EXPECT_EQ(fields.at(std::string_view(name)), value) << i;
            // Looks the name up through a contact as well, so extra_field has to agree with at().
            Qso qso;
            qso.fields = fields;
            EXPECT_EQ(extra_field(qso, name), value) << i;
        }
    }
    // Copies and moves of the whole map keep every name, shared or not.
    ExtraFields copy = fields;
    EXPECT_EQ(copy, fields);
    EXPECT_EQ(copy, tree);
    const ExtraFields moved = std::move(copy);
    EXPECT_EQ(items(moved), items(tree));
    // Building from a std::map must give the same map as the steps did one by one.
    EXPECT_EQ(ExtraFields(tree), fields);
}

TEST(FieldName, SharesOneTextPerNameAndKeepsItsOwnPastTheTable) {
    const std::string text = "MY_FIELD_NAME_NOT_IN_ANY_STANDARD";
    const FieldName a(text), b{std::string_view(text)}, c(text.c_str());
    EXPECT_TRUE(a.shared());
    // EXPECT_EQ compares char pointers by address, so this proves one stored text and not just
    // equal ones, whether the name came from a string, a view or a C string.
    EXPECT_EQ(a.data(), b.data());
    EXPECT_EQ(a.data(), c.data());
    const FieldName long_a(kLongName), long_b(kLongName);
    EXPECT_FALSE(long_a.shared());
    // Equal held names have different addresses, so equality can't rest on the pointer alone.
    EXPECT_NE(long_a.data(), long_b.data());
    EXPECT_EQ(long_a, long_b);
    EXPECT_EQ(long_a, kLongName);

    // Copies, moves and assignments keep the text, and a name moved from is
    // empty.
    for (const std::string& name : {text, kLongName}) {
        FieldName from(name);
        FieldName copied(from);
        EXPECT_EQ(copied, name);
        FieldName assigned("OTHER");
        assigned = from;
        EXPECT_EQ(assigned, name);
        // Self-assignment must keep the text. In the second pass the name owns it, so releasing it
        // before copying would lose it.
        assigned = assigned;
        EXPECT_EQ(assigned, name);
        FieldName moved(std::move(from));
        EXPECT_EQ(moved, name);
        EXPECT_TRUE(from.empty());  // NOLINT(bugprone-use-after-move)
        // The first pass puts a held name over a shared one, the second a held name over a held
        // one.
        moved = FieldName(kLongName);
        EXPECT_EQ(moved, kLongName);
        // The copy was taken before the move, and its text must not have gone with it.
        EXPECT_EQ(std::string(copied), name);
        EXPECT_EQ(std::string_view(copied), name);
    }
    EXPECT_TRUE(FieldName().empty());
    EXPECT_EQ(FieldName(), "");
}

// Bytewise, as the texts order: a prefix first, upper before lower case,
// bytes above 0x7f last; a shared name and a held one of the same text are
// equal.
TEST(FieldName, OrdersAsItsText) {
    const std::vector<std::string> sorted{"", "A", "APP", "APP_X", kLongName, "Z", "a", "\xc5\x81"};
    for (std::size_t i = 0; i < sorted.size(); ++i)
        for (std::size_t j = 0; j < sorted.size(); ++j) {
            const FieldName a(sorted[i]), b(sorted[j]);
            // The list is strictly ascending, so the order of two indices is the expected order of
            // their texts: i = 2 and j = 3 compare APP with APP_X and expect less.
            EXPECT_EQ(a <=> b, i <=> j) << sorted[i] << " " << sorted[j];
            EXPECT_EQ(a <=> std::string_view(sorted[j]), i <=> j);
            EXPECT_EQ(a == sorted[j], i == j);
        }
}

TEST(FieldName, ThreadsNamingTheSameNewNamesShareTheirTexts) {
    constexpr int kThreads = 6;
    constexpr int kNames = 200;
    // Sized before the threads start. Each thread appends to its own inner vector, so no lock is
    // needed.
    std::vector<std::vector<const char*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // The FieldName is a temporary that dies at the end of the statement and leaves just
            // its pointer, so the shared text has to outlive the names that use it.
            for (int n = 0; n < kNames; ++n) seen[t].push_back(FieldName("APP_RACE_" + std::to_string(n)).data());
        });
    for (auto& thread : threads) thread.join();
    // Compares pointers: the six threads must have got the same 200 addresses, whichever of them
    // was first with a name.
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]);
    for (int n = 0; n < kNames; ++n) EXPECT_EQ(std::string(seen[0][n]), "APP_RACE_" + std::to_string(n));
}

}  // namespace
}  // namespace korvale::model
