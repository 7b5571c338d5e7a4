// Export packages through the request entry over a real logbook: a recipe
// over a 10,000-contact log, the package checked against its manifest, a
// second publication byte for byte the same, a small selection out of a
// log larger than a package may take, the refusals that write nothing, and
// both steps reading the session's record of the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "adif/support/generated_contacts.hpp"
#include "base/hash.hpp"
#include "contact_cache/contact_cache.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/guarded.hpp"
#include "dispatch/support.hpp"
#include "export/prepare.hpp"
#include "export/support.hpp"
#include "handlers/files/export_packages.hpp"
#include "json/json.hpp"
#include "logbooks/batches.hpp"
#include "model/export_manifest.hpp"
#include "support/error_of.hpp"

namespace korvale::dispatch {
namespace {

using testing_support::error_of;

std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::map<std::string, std::string> files_in(const std::filesystem::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out[e.path().filename().string()] = read(e.path());
    return out;
}

class ExportPackages : public testing::SessionTest {
protected:
    json::Value request(const std::string& text) {
        return run_request(session(), requests::request_from_value(json::parse_request_value(text)));
    }
    model::Manifest prepare(std::string_view recipe = "by-station", const std::string& selection = "{}") {
        const std::string source = json::to_compact(exports::testing::yaml_source(exports::testing::kBuiltInRecipes));
        return json::from_value<model::Manifest>(request(R"({"command":"prepare_export","source":)" + source +
                                                         R"(,"recipe":")" + std::string(recipe) + R"(","selection":)" +
                                                         selection + "}"));
    }
    model::Manifest publish(const Uuid& preview, const std::filesystem::path& dir) {
        return json::from_value<model::Manifest>(request(R"({"command":"publish_export","preview":")" +
                                                         preview.to_string() + R"(","directory":)" +
                                                         json::to_compact(dir.string()) + "}"));
    }
    std::filesystem::path out(const std::string& name) { return dir_.path() / name; }
};

TEST_F(ExportPackages, ARecipeOverATenThousandContactLogPublishesAPackageItsManifestVouchesFor) {
    {
        store::Store s = open();
        logbooks::import_qsos_batch(s, adif::testing::ContactGenerator(7, {.long_texts = false}).log(10'000), {});
    }
    const model::Manifest prepared = prepare();
    ASSERT_TRUE(prepared.ready);
    EXPECT_EQ(prepared.sources.size(), 10'000u);
    EXPECT_EQ(prepared.files.size(), 5u);  // the generator's five station callsigns

    const model::Manifest published = publish(prepared.id, out("first"));
    EXPECT_EQ(published, prepared);
    const auto package = files_in(out("first"));
    ASSERT_EQ(package.size(), prepared.files.size() + 2);
    const auto manifest = json::from_text<model::Manifest>(package.at("manifest.json"));
    EXPECT_EQ(manifest, prepared);
    EXPECT_EQ(package.at("manifest.json"), json::to_pretty(prepared));
    EXPECT_NE(package.at("manifest.json").back(), '\n');
    std::uint64_t records = 0;
    for (const auto& f : manifest.files) {
        EXPECT_EQ(sha256_hex(package.at(f.name)), f.digest) << f.name;
        records += f.records;
    }
    EXPECT_EQ(records, 10'000u);
    EXPECT_EQ(json::digest_of(manifest.sources), manifest.input_digest);
    const auto rules = json::parse_value(package.at("rules.json"));
    EXPECT_EQ(package.at("rules.json").substr(0, 20), "{\n  \"kind\": \"yaml\",\n");
    EXPECT_EQ(rules::rule_source_reader(package.at("rules.json")),
              exports::testing::yaml_source(exports::testing::kBuiltInRecipes));

    // The same preview again gives the same bytes.
    publish(prepared.id, out("second"));
    EXPECT_EQ(files_in(out("second")), package);

    // So does the same selection prepared again at the same moment; only the
    // manifest's id is new.
    const FixedClock clock(UtcTime{1717243200, 250000000});
    requests::PrepareExport request{
        {json::to_value(exports::testing::yaml_source(exports::testing::kBuiltInRecipes))}, "by-station", {}};
    const model::Manifest one = handlers::prepare_export(session(), request, clock);
    EXPECT_EQ(one.created_at, "2024-06-01T12:00:00.250+00:00");
    publish(one.id, out("third"));
    const model::Manifest two = handlers::prepare_export(session(), request, clock);
    publish(two.id, out("fourth"));
    auto third = files_in(out("third")), fourth = files_in(out("fourth"));
    EXPECT_NE(third.at("manifest.json"), fourth.at("manifest.json"));
    third.erase("manifest.json");
    fourth.erase("manifest.json");
    EXPECT_EQ(third, fourth);
    EXPECT_EQ(one.files, two.files);
    EXPECT_NE(one.id, two.id);
}

TEST_F(ExportPackages, ALogbookAboveTheInputLimitExportsASelectionWithinIt) {
    std::vector<Uuid> ids;
    {
        store::Store s = open();
        ids = logbooks::import_qsos_batch(
            s, adif::testing::ContactGenerator(11, {.long_texts = false}).log(exports::kViewLimit + 1), {});
    }
    ASSERT_EQ(ids.size(), exports::kViewLimit + 1);
    // An activation's few contacts, picked by id.
    const model::Manifest few =
        prepare("by-station", R"({"qso_ids":[")" + ids[3].to_string() + R"(",")" + ids.back().to_string() + R"("]})");
    ASSERT_TRUE(few.ready);
    EXPECT_EQ(few.sources.size(), 2u);
    EXPECT_EQ(few.excluded, exports::kViewLimit - 1);

    // The whole log is more than a package may take in; the refusal keeps
    // the earlier preview, which still publishes.
    EXPECT_EQ(error_of([&] { prepare(); }), "export input exceeds 10000 records");
    const model::Manifest published = publish(few.id, out("few"));
    EXPECT_EQ(published, few);
    EXPECT_EQ(files_in(out("few")).size(), few.files.size() + 2);
}

TEST_F(ExportPackages, RefusalsLeaveNothingOnDisk) {
    const Uuid a = log(exports::testing::contact("SP5ABC", "DL1AA", "2024-05-01T10:00:00Z"));
    log(exports::testing::contact("SP5ABC", "DL1AB", "2024-05-02T10:00:00Z"));
    EXPECT_EQ(error_of([&] { publish(new_uuid_v4(), out("p0")); }), "prepare an export preview first");

    const model::Manifest first = prepare();
    const model::Manifest second = prepare();
    EXPECT_EQ(error_of([&] { publish(first.id, out("p1")); }), "export preview replaced; prepare again");

    std::filesystem::create_directory(out("exists"));
    EXPECT_EQ(error_of([&] { publish(second.id, out("exists")); }),
              "export needs a new directory; existing directories are never overwritten");
    EXPECT_TRUE(std::filesystem::is_empty(out("exists")));

    // A contact outside the selection may change; a selected one may not.
    const model::Manifest only_first = prepare("by-station", R"({"qso_ids":[")" + a.to_string() + R"("]})");
    log(exports::testing::contact("SP5ABC", "DL1AC", "2024-05-03T10:00:00Z"));
    model::Qso edited = exports::testing::contact("SP5ABC", "DL1AA", "2024-05-01T10:00:00Z");
    edited.comment = "changed";
    write(a, model::put_change(edited));
    EXPECT_EQ(error_of([&] { publish(only_first.id, out("p2")); }), "export input changed; prepare again");

    const model::Manifest nothing = prepare("by-station", R"({"station_callsign":"N0CALL"})");
    EXPECT_FALSE(nothing.ready);
    EXPECT_TRUE(nothing.files.empty());
    EXPECT_EQ(error_of([&] { publish(nothing.id, out("p3")); }), "export has blocking issues or no contacts");

    std::string bad(exports::testing::kBuiltInRecipes);
    bad.replace(bad.find("    required_fields"), 0, "    colour: red\n");
    const std::string source = json::to_compact(exports::testing::yaml_source(bad));
    EXPECT_EQ(
        error_of([&] {
            request(R"({"command":"prepare_export","source":)" + source + R"(,"recipe":"by-station","selection":{}})");
        }),
        "invalid Darered YAML");
    // The refused preparation kept the earlier preview.
    EXPECT_EQ(error_of([&] { publish(nothing.id, out("p4")); }), "export has blocking issues or no contacts");

    for (const char* name : {"p0", "p1", "p2", "p3", "p4"}) EXPECT_FALSE(std::filesystem::exists(out(name))) << name;

    // The page may not name the directory itself.
    handlers::PathGrants grants;
    EXPECT_EQ(
        error_of([&] {
            guarded_desktop_request(grants, session(), "", requests::PublishExport{second.id, out("p5").string()});
        }),
        "Saving a file requires the system dialog.");
    EXPECT_FALSE(std::filesystem::exists(out("p5")));
}

// Both steps read the session's record of the log, not every view again: a
// record that lacks the contacts prepares an empty package, and the
// publication's second preparation sees the log change with the record.
TEST_F(ExportPackages, BothStepsReadTheSessionsRecordOfTheLog) {
    log(exports::testing::contact("SP5ABC", "DL1AA", "2024-05-01T10:00:00Z"));
    const model::Manifest whole_log = prepare();
    ASSERT_TRUE(whole_log.ready);

    const auto whole = publish_record_without_contacts();
    EXPECT_EQ(error_of([&] { publish(whole_log.id, out("p1")); }), "export input changed; prepare again");
    const model::Manifest empty = prepare();
    EXPECT_FALSE(empty.ready);
    EXPECT_TRUE(empty.sources.empty());

    session().slot<contact_cache::ContactCacheSlot>().publish(whole);
    const model::Manifest again = prepare();
    EXPECT_EQ(again.sources, whole_log.sources);
    EXPECT_EQ(publish(again.id, out("p2")).input_digest, whole_log.input_digest);
}

}  // namespace
}  // namespace korvale::dispatch
