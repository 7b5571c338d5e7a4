// The catalogs a logbook keeps: install, replace, the limit, removal, the
// older list's conversion, and rollback on failure.
#include "catalog/installed.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/messages.hpp"
#include "catalog/checks.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/schema.hpp"
#include "store/support/fixture_db.hpp"
#include "store/support/temp_folder.hpp"
#include "support/error_of.hpp"

namespace korvale::catalog {
namespace {

using testing_support::error_of;
namespace meta_key = store::meta_key;

// Two things vary independently here: the program, which also goes into the name, and the id,
// version and first code. The program sits in single quotes so YAML reads it as text whatever it
// looks like. The second entry is B-2 in each catalog, so tests tell catalogs apart by their first
// entry.
std::string catalog_text(const std::string& program, const std::string& id = "c", int version = 1,
                         const std::string& code = "A-1") {
    return "format: zudererodi/1\nid: " + id + "\nname: Name " + program + "\nprogram: '" + program +
           "'\nversion: " + std::to_string(version) + "\nentries:\n  - code: " + code + "\n  - code: B-2\n";
}

// Each test gets a new database file with the real creation script run on it, and a context row
// that makes the store count as joined. Without that row the catalog operations refuse to work, as
// the last test shows.
class InstalledCatalogs : public ::testing::Test {
protected:
    void SetUp() override {
        // Language 1 gives the English messages and 0 the Polish ones. The setting lives outside
        // the fixture, so TearDown puts 0 back even for tests that switch it midway.
        set_message_language(1);
        store::testing::make_fixture(dir_ / "korvale.sqlite3", "", 0);
        store_.connection = store::Connection::open(dir_ / "korvale.sqlite3", store::Connection::Mode::read_write);
        store_.connection.execute_batch(store::kConnectionPragmas);
        store_.connection.execute_batch(store::kCreationScript);
        store::put_meta(store_.connection, meta_key::context, store::Context{new_uuid_v4(), std::string(64, 'a')});
    }
    void TearDown() override { set_message_language(0); }

    // Goes through catalogs(), so it returns programs in list order and also sets off the
    // conversion of an older list if one is waiting.
    std::vector<std::string> programs() {
        std::vector<std::string> out;
        for (const Summary& s : catalogs(store_)) out.push_back(s.program);
        return out;
    }
    // Reads the raw stored text without going through the catalog functions. It therefore converts
    // nothing, and an empty optional means the row is not there, which is different from a row
    // holding "[]".
    std::optional<std::string> meta(std::string_view key) {
        return store::load_json_text_by_id(store_.connection, store::Table::meta, key);
    }

    // Members are destroyed in reverse order, so the store goes before the folder that holds its
    // database file. Keep the folder declared first.
    store::testing::TempFolder dir_;
    store::Store store_;
};

TEST_F(InstalledCatalogs, InstallReplacesInPlaceAndKeepsSixteen) {
    EXPECT_TRUE(catalogs(store_).empty());
    // P0 to P15 fill the list exactly to its limit, so the replacement that follows is tried on a
    // full list.
    for (int i = 0; i < 16; ++i) install_catalog(store_, catalog_text("P" + std::to_string(i)));
    EXPECT_EQ(programs().size(), 16u);

    // any catalog of the same program replaces the installed one where it stands
    const Catalog replaced = install_catalog(store_, catalog_text("P3", "other", 0, "NEW-1"));
    // P3 was installed with id "c" and version 1, and its replacement has id "other" and version
    // 0. The program alone decides what is replaced; neither an equal id nor a higher version is
    // needed.
    EXPECT_EQ(replaced.id, "other");
    EXPECT_EQ(programs().size(), 16u);
    EXPECT_EQ(programs()[3], "P3");
    // The summary in the list must describe the new catalog, so its digest is compared with one
    // worked out from the catalog that install_catalog returned.
    EXPECT_EQ(catalogs(store_)[3].digest, catalog_summary(replaced).digest);
    // Looking up "p3" finds P3, because the lookup ignores case.
    EXPECT_EQ(catalog_for_program(store_, "p3")->entries.front().code, "NEW-1");

    // The raw text is kept so that the check after the two refusals covers the whole list, not
    // just its length.
    const std::string before = *meta(meta_key::local_reference_catalogs_v2);
    EXPECT_EQ(error_of([&] { install_catalog(store_, catalog_text("P16")); }),
              "the limit of 16 directories has been reached");
    set_message_language(0);
    EXPECT_EQ(error_of([&] { install_catalog(store_, catalog_text("P16")); }), "limit 16 katalogów został osiągnięty");
    EXPECT_EQ(*meta(meta_key::local_reference_catalogs_v2), before);
    // A catalog has a row of its own under catalog_key besides its summary in the list. A refused
    // install must leave neither.
    EXPECT_FALSE(meta(catalog_key("P16")));
    EXPECT_FALSE(catalog_for_program(store_, "P16"));
}

TEST_F(InstalledCatalogs, RemoveMatchesCaseButNotSpaces) {
    install_catalog(store_, catalog_text("SOTA"));
    install_catalog(store_, catalog_text("POTA"));
    // The trailing space is not trimmed, so "sota " matches nothing, while "sota" on the next line
    // removes SOTA.
    EXPECT_EQ(error_of([&] { remove_catalog(store_, "sota "); }), "nie ma katalogu dla tego programu");
    remove_catalog(store_, "sota");
    EXPECT_EQ(programs(), (std::vector<std::string>{"POTA"}));
    // Removal has to drop the catalog's own row along with its summary, or the entries would stay
    // behind with nothing listing them.
    EXPECT_FALSE(meta(catalog_key("SOTA")));
    remove_catalog(store_, "POTA");
    // Removing the last catalog leaves an empty list in place of a missing row.
    EXPECT_EQ(*meta(meta_key::local_reference_catalogs_v2), "[]");
    EXPECT_TRUE(catalogs(store_).empty());
    EXPECT_EQ(error_of([&] { remove_catalog(store_, "POTA"); }), "nie ma katalogu dla tego programu");
}

TEST_F(InstalledCatalogs, BrokenFileChangesNothing) {
    install_catalog(store_, catalog_text("SOTA"));
    const std::string before = *meta(meta_key::local_reference_catalogs_v2);
    // The bracket is left open, so the text fails as YAML before any catalog rule is looked at.
    EXPECT_EQ(error_of([&] { install_catalog(store_, "format: [zudererodi/1\n"); }),
              "invalid YAML/JSON directory file");
    // Lookups ignore case, but an installed file must spell its program in capitals. The
    // conversion of an older list does not apply this rule, which the next test relies on.
    EXPECT_EQ(error_of([&] { install_catalog(store_, catalog_text("sota")); }),
              "the directory's program must be a name in capitals, e.g. PGA");
    EXPECT_EQ(*meta(meta_key::local_reference_catalogs_v2), before);
}

TEST_F(InstalledCatalogs, OlderListIsConvertedOnFirstTouch) {
    // An older item holds the complete catalog, entries included, where the current list holds
    // summaries. The extra "note" shows that unknown members do not stop the conversion.
    auto legacy_item = [](const std::string& program, const std::string& code) {
        return R"({"catalog":{"format":"zudererodi/1","id":"x","name":"N","program":")" + program +
               R"(","version":2,"entries":[{"code":")" + code + R"("}]},"note":1})";
    };
    install_catalog(store_, catalog_text("SOTA"));
    install_catalog(store_, catalog_text("IOTA"));
    // the older list names pga twice and SOTA once; it holds no check (lower case program)
    store::put_meta_json(
        store_.connection, meta_key::local_reference_catalogs_v1,
        "[" + legacy_item("pga", "OLD") + "," + legacy_item("SOTA", "S-1") + "," + legacy_item("PGA", "NEW") + "]");
    // The current list starts as SOTA, IOTA. The older SOTA displaces the installed one and moves
    // to the end, and of "pga" and "PGA" the later item stays in its own place after SOTA. That
    // gives IOTA, SOTA, PGA.
    EXPECT_EQ(programs(), (std::vector<std::string>{"IOTA", "SOTA", "PGA"}));
    EXPECT_FALSE(meta(meta_key::local_reference_catalogs_v1));
    EXPECT_EQ(catalog_for_program(store_, "pga")->entries.front().code, "NEW");
    // The installed SOTA had the code A-1, so S-1 shows that the older list's catalog won over the
    // installed one.
    EXPECT_EQ(catalog_for_program(store_, "SOTA")->entries.front().code, "S-1");

    // an unreadable older list fails the operation and stays for the next one
    store::put_meta_json(store_.connection, meta_key::local_reference_catalogs_v1, R"([{"catalog":{"format":1}}])");
    const std::string before = *meta(meta_key::local_reference_catalogs_v2);
    // The catalog being installed is valid; the failure comes from converting the older list
    // first. Both lists must then be as they were, so nothing is lost.
    EXPECT_NE(error_of([&] { install_catalog(store_, catalog_text("WWFF")); }), "no error");
    EXPECT_EQ(*meta(meta_key::local_reference_catalogs_v2), before);
    EXPECT_TRUE(meta(meta_key::local_reference_catalogs_v1));

    // an empty older list still leaves a list behind
    store::delete_meta(store_.connection, meta_key::local_reference_catalogs_v2);
    store::put_meta_json(store_.connection, meta_key::local_reference_catalogs_v1, "[]");
    // The current row was deleted above, so the "[]" found afterwards can come only from this
    // call: reading the catalogs also writes when an older list is present.
    EXPECT_TRUE(catalogs(store_).empty());
    EXPECT_EQ(*meta(meta_key::local_reference_catalogs_v2), "[]");
}

TEST_F(InstalledCatalogs, StoredListSkipsUnknownMembers) {
    // The stored summary lacks "source" and "sample" and has an unknown "later". The missing two
    // read as empty strings, and writing the summary out again includes them but drops "later".
    store::put_meta_json(store_.connection, meta_key::local_reference_catalogs_v2,
                         R"([{"digest":"d","id":"i","name":"n","program":"P","version":1,"entries":2,)"
                         R"("retired":0,"longest":3,"later":true}])");
    const std::vector<Summary> list = catalogs(store_);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].source, "");
    EXPECT_EQ(list[0].sample, "");
    EXPECT_EQ(json::to_compact(list[0]),
              R"({"digest":"d","id":"i","name":"n","program":"P","version":1,"source":"","entries":2,)"
              R"("retired":0,"longest":3,"sample":""})");
}

TEST_F(InstalledCatalogs, EveryOperationNeedsAJoinedDevice) {
    store::delete_meta(store_.connection, meta_key::context);
    const std::string joined = "device has not joined a collection";
    EXPECT_EQ(error_of([&] { catalogs(store_); }), joined);
    EXPECT_EQ(error_of([&] { catalog_for_program(store_, "P"); }), joined);
    EXPECT_EQ(error_of([&] { install_catalog(store_, catalog_text("P")); }), joined);
    // No catalog for P is installed, so getting this message and not the one about a missing
    // catalog shows that the joined check comes before the lookup.
    EXPECT_EQ(error_of([&] { remove_catalog(store_, "P"); }), joined);
}

}  // namespace
}  // namespace korvale::catalog
