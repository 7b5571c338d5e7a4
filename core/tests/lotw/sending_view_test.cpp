// Which contacts wait for LoTW and which station location is proposed.
#include <gtest/gtest.h>

#include <algorithm>

#include "lotw/sending_view.hpp"
#include "lotw/settings.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "support/book.hpp"
#include "support/error_of.hpp"
#include "support/sending.hpp"

namespace korvale::lotw {
namespace {

using testing_support::error_of;

TEST(LotwWaitingRow, RememberedLocationFirstThenTheOnlyOneOfThatCall) {
    const std::vector<StationLocation> stations = {
        {"Home", "SP5XYZ"}, {"Field", "SP5XYZ"}, {"Club", "SP5CLUB"}, {"Lower", "sp5low"}};
    struct Case {
        std::string call;
        std::map<std::string, std::string> remembered;
        std::optional<std::string> location;
    };
    const std::vector<Case> cases = {
        {"SP5XYZ", {{"SP5XYZ", "Home"}}, "Home"},  // remembered wins over two of the call
        {"SP5XYZ", {}, std::nullopt},              // two of the call: none
        {"SP5XYZ", {{"SP5XYZ", "Gone"}}, std::nullopt},
        {"SP5CLUB", {{"SP5CLUB", "Gone"}}, "Club"},  // a deleted one gives way to the only one
        {"SP5CLUB", {{"SP5XYZ", "Home"}}, "Club"},
        {"SP5LOW", {}, std::nullopt},  // calls compare byte for byte
        {"SP5ABC", {{"SP5ABC", "home"}}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lotw_waiting_row(c.call, 3, c.remembered, stations), (WaitingCall{c.call, 3, c.location})) << c.call;
}

using LotwSending = testing::LotwBook;

TEST_F(LotwSending, LiveContactsWithoutTheSentMarkWaitPerStationCallsign) {
    const Uuid a = contact("SP5ABC");
    contact("SP5ABC", {{"LOTW_QSL_SENT", " y "}});
    const Uuid r = contact("SP5ABC", {{"LOTW_QSL_SENT", "R"}});
    const Uuid n = contact("N0CALL", {{"LOTW_QSL_SENT", "N"}});
    const Uuid trashed = contact("N0CALL");
    logbooks::write_qso_change(s(), trashed, model::delete_change(), heads(trashed));
    // A contact in conflict: two heads from two devices.
    const Uuid split = contact("N0CALL");
    const auto parents = heads(split);
    logbooks::write_qso_change(s(), split, model::put_change(store::testing::sample_qso(1)), parents);
    logbooks::testing::Peer peer = add_peer();
    land(peer, store::EventType::qso_updated, split, model::put_change(store::testing::sample_qso(2)), parents);

    WaitingContacts all = lotw_waiting_contacts(s(), std::nullopt);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all.at("N0CALL").size(), 1u);
    EXPECT_EQ(all.at("N0CALL")[0].id, n);
    ASSERT_EQ(all.at("SP5ABC").size(), 2u);
    EXPECT_EQ(all.at("SP5ABC")[0].heads.size(), 1u);

    // The selection narrows; trash and conflict never wait, chosen or not.
    WaitingContacts chosen = lotw_waiting_contacts(s(), model::UuidSet{a, trashed, split});
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen.at("SP5ABC").size(), 1u);
    EXPECT_EQ(chosen.at("SP5ABC")[0].id, a);
    EXPECT_TRUE(lotw_waiting_contacts(s(), model::UuidSet{}).empty());

    // The counts of the view come from the cache's views by the same rule.
    const std::vector<model::SharedView> views = testing::shared_views(s());
    using Counts = std::map<std::string, std::uint64_t>;
    EXPECT_EQ(lotw_waiting_counts(views, std::nullopt), (Counts{{"N0CALL", 1}, {"SP5ABC", 2}}));
    EXPECT_EQ(lotw_waiting_counts(views, model::UuidSet{a, trashed, split}), (Counts{{"SP5ABC", 1}}));
    EXPECT_TRUE(lotw_waiting_counts(views, model::UuidSet{}).empty());
    (void)r;
}

// A cache holds its views in the order it read them: given in another
// order, the views wait as the store's do, each list in id order.
TEST_F(LotwSending, ViewsInAnyOrderWaitAsTheStoresDo) {
    std::vector<Uuid> ids;
    for (int i = 0; i < 6; ++i) ids.push_back(contact(i % 2 ? "SP5ABC" : "N0CALL"));
    contact("SP5ABC", {{"LOTW_QSL_SENT", "Y"}});
    std::vector<model::SharedView> views = testing::shared_views(s());
    std::ranges::reverse(views);
    using Lists = std::map<std::string, std::vector<std::pair<Uuid, std::vector<std::string>>>>;
    const auto lists = [](const WaitingContacts& waiting) {
        Lists out;
        for (const auto& [call, contacts] : waiting)
            for (const WaitingContact& c : contacts) out[call].emplace_back(c.id, c.heads);
        return out;
    };
    for (const std::optional<model::UuidSet>& chosen :
         {std::optional<model::UuidSet>{}, std::optional<model::UuidSet>{{ids[0], ids[1], ids[3], ids[4]}}}) {
        const WaitingContacts stored = lotw_waiting_contacts(s(), chosen);
        const WaitingContacts given = lotw_waiting_contacts(views, chosen);
        EXPECT_EQ(lists(given), lists(stored));
        for (const auto& [call, contacts] : stored)
            for (std::size_t i = 0; i < contacts.size(); ++i) EXPECT_EQ(given.at(call).at(i).qso, contacts[i].qso);
    }
    EXPECT_EQ(lotw_waiting_contacts(views, std::nullopt).at("SP5ABC").size(), 3u);
}

TEST_F(LotwSending, ViewShowsProgramLocationsAndProposals) {
    contact("SP5ABC");
    contact("SP5ABC");
    contact("N0CALL");
    station_data(R"(<StationDataFile><StationData name="Home &amp; Away"><CALL>SP5ABC</CALL></StationData>
<StationData name="Portable"><CALL>N0CALL</CALL></StationData><StationData name="Rover"><CALL>N0CALL</CALL></StationData>
</StationDataFile>)");
    EXPECT_EQ(json::write_compact(json::to_value(testing::sending(s()))),
              R"({"calls":[{"call":"N0CALL","location":null,"waiting":1},)"
              R"({"call":"SP5ABC","location":"Home & Away","waiting":2}],"chosen":")" +
                  program_.string() +
                  R"(","locations":[{"call":"SP5ABC","name":"Home & Away"},{"call":"N0CALL","name":"Portable"},)"
                  R"({"call":"N0CALL","name":"Rover"}],"tqsl":")" +
                  program_.string() + R"("})");

    // A remembered location is proposed; a program that is gone shows null.
    Upload upload = load_lotw_upload(s().connection);
    upload.locations["N0CALL"] = "Rover";
    upload.tqsl = (dir_.path() / "gone").string();
    save_lotw_upload(s().connection, upload);
    std::filesystem::remove(tqsl_dir() / "station_data");
    const LotwSendingView view = testing::sending(s());
    EXPECT_EQ(view.tqsl, std::nullopt);
    EXPECT_EQ(view.chosen, upload.tqsl);
    EXPECT_TRUE(view.locations.empty());  // the file went away: nothing to propose
    EXPECT_EQ(view.calls[0], (WaitingCall{"N0CALL", 1, std::nullopt}));

    // Unreadable settings are the request's error.
    store::put_meta_json(s().connection, store::meta_key::lotw_upload, R"({"tqsl":1})");
    EXPECT_EQ(error_of([&] { testing::sending(s()); }),
              "invalid type: integer `1`, expected a string at line 1 column 9");
}

}  // namespace
}  // namespace korvale::lotw
