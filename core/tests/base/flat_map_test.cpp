/*
 * Runs one script of insertions and erasures on a FlatMap and a std::map in parallel and takes the
 * std::map's answers as the expected ones. The items helpers turn either map into the same vector
 * of pairs, so one comparison covers both the contents and the iteration order. The other tests
 * pin what the script leaves out: lookup by string view, the throw of at, equality, and
 * construction from lists and iterator ranges.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/flat_map.hpp"

namespace korvale {
namespace {

using Flat = FlatMap<std::string, std::string>;
using Tree = std::map<std::string, std::string>;

std::vector<std::pair<std::string, std::string>> items(const Flat& m) { return {m.begin(), m.end()}; }
std::vector<std::pair<std::string, std::string>> items(const Tree& m) { return {m.begin(), m.end()}; }

// Each step applied to a FlatMap and a std::map alike: after every step
// both hold the same entries in the same order and answered alike.
TEST(FlatMap, BehavesAsTheOrderedMap) {
    // index stands for operator[] followed by an assignment, so it replaces a held value. erase
    // removes by key, while find_erase looks the key up first and removes through the iterator.
    enum class Op { index, emplace, insert_or_assign, insert, erase, find_erase };
    struct Step {
        Op op;
        std::string key;
        std::string value;
    };
    // Keys in bytewise order traps: a prefix, the empty key, lower case
    // after upper, bytes above 0x7f after ASCII.
    const std::vector<Step> steps{
        {Op::index, "NAME", "Jan"},
        {Op::index, "NAME", "Anna"},  // replaces
        {Op::emplace, "QTH", "Łódź"},
        {Op::emplace, "QTH", "Kraków"},  // kept: emplace never replaces
        {Op::insert, "NAME", "Ewa"},     // kept: insert never replaces
        {Op::insert, "", "empty key"},
        {Op::insert_or_assign, "QTH", "Gdańsk"},
        {Op::insert_or_assign, "APP_X", "1"},
        {Op::index, "APP", "prefix"},
        {Op::index, "app_x", "lower"},
        {Op::index, "\xc5\x81", "national"},
        {Op::erase, "APP", ""},
        {Op::erase, "MISSING", ""},
        {Op::find_erase, "", ""},
        {Op::find_erase, "NOPE", ""},
        {Op::emplace, "A", "first"},
        {Op::erase, "\xc5\x81", ""},
    };
    // Both maps live through the whole script, so a step's effect depends on the steps before it.
    // Erasing APP, for instance, removes an entry only because an earlier index step stored it,
    // and moving steps around changes which cases are reached.
    Flat flat;
    Tree tree;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        switch (s.op) {
            case Op::index:
                flat[s.key] = s.value;
                tree[s.key] = s.value;
                break;
            case Op::emplace:
                // second tells whether a new entry was made. The second emplace of QTH must give
                // false in both maps and leave Łódź in place.
                EXPECT_EQ(flat.emplace(s.key, s.value).second, tree.emplace(s.key, s.value).second) << i;
                break;
            case Op::insert_or_assign:
                EXPECT_EQ(flat.insert_or_assign(s.key, s.value).second, tree.insert_or_assign(s.key, s.value).second)
                    << i;
                break;
            case Op::insert:
                EXPECT_EQ(flat.insert({s.key, s.value}).second, tree.insert({s.key, s.value}).second) << i;
                break;
            case Op::erase: EXPECT_EQ(flat.erase(s.key), tree.erase(s.key)) << i; break;
            case Op::find_erase: {
                const auto f = flat.find(s.key);
                const auto t = tree.find(s.key);
                // A fatal check, because the code below erases through both iterators. If one map
                // had the key and the other not, erase would be handed an end iterator.
                ASSERT_EQ(f == flat.end(), t == tree.end()) << i;
                if (f != flat.end()) {
                    // Erasing through an iterator returns the entry that followed the removed one.
                    // When the empty key goes, that is APP_X, the smallest key left.
                    const auto next_f = flat.erase(f);
                    const auto next_t = tree.erase(t);
                    ASSERT_EQ(next_f == flat.end(), next_t == tree.end()) << i;
                    if (next_f != flat.end()) {
                        EXPECT_EQ(next_f->first, next_t->first) << i;
                    }
                }
                break;
            }
        }
        EXPECT_EQ(items(flat), items(tree)) << "after step " << i;
        EXPECT_EQ(flat.size(), tree.size()) << i;
        // The probes mix held, erased and never stored keys, so misses are compared as well as
        // hits. On a miss lower_bound must land on the next greater key: with NAME and QTH held,
        // NOPE leads to QTH.
        for (const std::string key : {"NAME", "QTH", "", "APP", "APP_X", "app_x", "A", "\xc5\x81", "NOPE"}) {
            EXPECT_EQ(flat.contains(key), tree.contains(key)) << i << " " << key;
            EXPECT_EQ(flat.count(key), tree.count(key)) << i << " " << key;
            const auto lf = flat.lower_bound(key);
            const auto lt = tree.lower_bound(key);
            ASSERT_EQ(lf == flat.end(), lt == tree.end()) << i << " " << key;
            if (lf != flat.end()) {
                EXPECT_EQ(lf->first, lt->first) << i << " " << key;
            }
        }
    }
    // The final state is also written out by hand, so it does not rest on the comparison alone.
    // NAME is Anna because the second index replaced Jan and the later insert of Ewa was refused.
    EXPECT_EQ(items(flat),
              (std::vector<std::pair<std::string, std::string>>{
                  {"A", "first"}, {"APP_X", "1"}, {"NAME", "Anna"}, {"QTH", "Gdańsk"}, {"app_x", "lower"}}));
    const auto upper_a = [](const auto& entry) { return entry.first.starts_with("A"); };
    // Both calls must report two removals, A and APP_X. The key app_x stays, since the test for
    // the prefix is case sensitive.
    EXPECT_EQ(erase_if(flat, upper_a), std::erase_if(tree, upper_a));
    EXPECT_EQ(items(flat), items(tree));
}

TEST(FlatMap, LooksUpByViewAndRefusesMissingKeys) {
    const Flat m{{"NAME", "Jan"}, {"QTH", "Łódź"}};
    EXPECT_EQ(m.at(std::string_view("QTH")), "Łódź");
    EXPECT_EQ(m.find("NAME")->second, "Jan");
    // A proper prefix of a held key is not a match.
    EXPECT_EQ(m.find("NAM"), m.end());
    EXPECT_THROW((void)m.at("MISSING"), std::out_of_range);
}

// Equality and construction depend on the entries only, not on the order
// they came in; a list with a repeated key keeps the first, as std::map does.
TEST(FlatMap, EqualityIgnoresTheOrderOfInsertion) {
    const Flat a{{"B", "2"}, {"A", "1"}, {"C", "3"}};
    Flat b;
    b["C"] = "3";
    b["A"] = "1";
    b["B"] = "2";
    EXPECT_EQ(a, b);
    b["B"] = "changed";
    EXPECT_NE(a, b);
    EXPECT_NE(a, Flat{});
    const Flat repeated{{"A", "first"}, {"A", "second"}};
    // Both sides hold the single entry A with the value first.
    EXPECT_EQ(items(repeated), items(Tree{{"A", "first"}, {"A", "second"}}));
    const Tree tree{{"Z", "26"}, {"A", "1"}};
    EXPECT_EQ(items(Flat(tree.begin(), tree.end())), items(tree));
}

}  // namespace
}  // namespace korvale
