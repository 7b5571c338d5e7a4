#include "contact_cache/contact_cache.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "contact_cache/marks.hpp"
#include "handlers/contacts/rows.hpp"
#include "handlers/logbooks/session_services.hpp"
#include "handlers/logbooks/snapshot.hpp"
#include "handlers/support/session_fixture.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/write.hpp"
#include "model/callsign.hpp"
#include "model/change.hpp"

namespace korvale::handlers {
namespace {

using model::Qso;

Qso contact(std::string call, std::string band, std::string start, std::string dxcc) {
    Qso q;
    q.station_callsign = "SP5ABC";
    q.operator_ = "SP5ABC";
    q.call = std::move(call);
    q.band = std::move(band);
    q.mode = "CW";
    q.start_utc = std::move(start);
    q.fields["DXCC"] = std::move(dxcc);
    return q;
}

class ContactCacheTest : public testing::SessionTest {
public:
    std::shared_ptr<const contact_cache::ContactCache> cache() {
        store::Store s = open();
        return cached_contacts(session().slot<contact_cache::ContactCacheSlot>(), s);
    }
    std::uint64_t found(const std::string& query) {
        store::Store s = open();
        requests::Rows r;
        r.query = query;
        r.limit = 10;
        return handle_rows(session(), s, r).total;
    }
    static std::size_t at(const contact_cache::ContactCache& c, const Uuid& id) { return c.index->at(id); }
    // The record's index is the one a build over its contacts gives.
    static void expect_marks_of_a_full_build(const contact_cache::ContactCache& c) {
        const contact_cache::MarkIndex built = contact_cache::band_mark_table(*c.contacts);
        const auto kept = mark_index_of(c);
        EXPECT_EQ(kept->marks, built.marks);
        EXPECT_EQ(kept->worked, built.worked);
    }

    Uuid a_, b_, c_;
    void SetUp() override {
        testing::SessionTest::SetUp();
        a_ = log(contact("DL1AA", "20m", "2024-05-01T10:00:00Z", "230"));
        b_ = log(contact("DL2BB", "40m", "2024-05-02T10:00:00Z", "230"));
        c_ = log(contact("OK1CC", "20m", "2024-05-03T10:00:00Z", "503"));
    }
};

TEST_F(ContactCacheTest, AnEditOutsideTheMarksKeysSharesTheRestAndKeepsTheIndex) {
    const auto first = cache();
    const auto index = mark_index_of(*first);
    EXPECT_EQ(cache(), first);  // nothing changed: the same record

    Qso edited = contact("DL2BB", "40m", "2024-05-02T10:00:00Z", "230");
    edited.comment = "Zielona Góra";
    write(b_, model::put_change(edited));
    const auto second = cache();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->index, first->index);
    EXPECT_EQ((*second->contacts)[at(*second, a_)], (*first->contacts)[at(*first, a_)]);
    EXPECT_EQ((*second->texts)[at(*second, a_)], (*first->texts)[at(*first, a_)]);
    EXPECT_NE(searched_text_at(*second, at(*second, b_))->find("zielona góra"), std::string::npos);
    EXPECT_EQ(mark_index_of(*second), index);
    expect_marks_of_a_full_build(*second);
    EXPECT_EQ(found("ZIELONA GÓRA"), 1u);
}

// Each change reaches what the index reads: the refreshed record builds its
// own, equal to a full build, and the texts follow the views.
TEST_F(ContactCacheTest, ChangesToWhatTheMarksReadBuildTheIndexAgain) {
    struct Case {
        const char* name;
        std::function<void(ContactCacheTest&)> change;
    };
    const auto edit = [](Uuid ContactCacheTest::*id, Qso q) {
        return [=](ContactCacheTest& t) { t.write(t.*id, model::put_change(q)); };
    };
    const std::vector<Case> cases = {
        {"band", edit(&ContactCacheTest::b_, contact("DL2BB", "15m", "2024-05-02T10:00:00Z", "230"))},
        {"earlier start", edit(&ContactCacheTest::b_, contact("DL2BB", "40m", "2024-04-01T10:00:00Z", "230"))},
        {"entity", edit(&ContactCacheTest::a_, contact("DL1AA", "20m", "2024-05-01T10:00:00Z", "291"))},
        {"to the trash", [](ContactCacheTest& t) { t.write(t.a_, model::delete_change()); }},
        {"added", [](ContactCacheTest& t) { t.log(contact("SP9XX", "20m", "2024-04-15T10:00:00Z", "269")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = cache();
        const auto index = mark_index_of(*before);
        c.change(*this);
        const auto after = cache();
        ASSERT_NE(after, before);
        EXPECT_NE(mark_index_of(*after), index);
        expect_marks_of_a_full_build(*after);
        ASSERT_EQ(after->texts->size(), after->contacts->size());
        for (std::size_t i = 0; i < after->contacts->size(); ++i) {
            const Qso* q = model::current_qso(*(*after->contacts)[i]);
            const std::string* text = searched_text_at(*after, i);
            ASSERT_EQ(text != nullptr, q != nullptr);
            if (q) {
                EXPECT_EQ(*text, model::searched_text(*q));
            }
        }
    }
    EXPECT_EQ(found("sp9xx"), 1u);
    EXPECT_EQ(found("dl1aa"), 0u);  // in the trash
}

// Records refreshed one after another while no one reads the index: the
// first reader's index still covers every change since the last one built.
TEST_F(ContactCacheTest, AnIndexReadAfterSeveralRefreshesCoversThemAll) {
    mark_index_of(*cache());
    const Uuid d = log(contact("SP9XX", "20m", "2024-06-01T10:00:00Z", "269"));
    cache();
    log(contact("SP8YY", "15m", "2024-04-01T10:00:00Z", "230"));  // takes entity 230 from a
    cache();
    write(d, model::put_change(contact("SP9XX", "10m", "2024-06-01T10:00:00Z", "269")));
    write(c_, model::delete_change());
    expect_marks_of_a_full_build(*cache());
    log(contact("SP7ZZ", "20m", "2024-07-01T10:00:00Z", "503"));
    expect_marks_of_a_full_build(*cache());
}

// Views added and edited in one refresh, then another: every id finds its
// own view, whichever end of the index its id falls in.
TEST_F(ContactCacheTest, TheIndexFindsEveryViewAfterRefreshesThatAdd) {
    const auto expect_index_of_its_views = [](const contact_cache::ContactCache& c) {
        ASSERT_EQ(c.index->size(), c.contacts->size());
        for (std::size_t i = 0; i < c.contacts->size(); ++i) EXPECT_EQ(at(c, (*c.contacts)[i]->id), i);
    };
    expect_index_of_its_views(*cache());
    std::vector<Uuid> added;
    for (int i = 0; i < 12; ++i)
        added.push_back(log(contact("SP" + std::to_string(i) + "AA", "20m", "2024-06-01T10:00:00Z", "269")));
    write(b_, model::put_change(contact("DL2BB", "15m", "2024-05-02T10:00:00Z", "230")));
    const auto first = cache();
    expect_index_of_its_views(*first);
    EXPECT_EQ(first->contacts->size(), 15u);
    write(added[3], model::delete_change());
    log(contact("SP9ZZ", "20m", "2024-06-02T10:00:00Z", "269"));
    const auto second = cache();
    expect_index_of_its_views(*second);
    EXPECT_EQ(second->contacts->size(), 16u);
    EXPECT_TRUE((*second->contacts)[at(*second, added[3])]->deleted);
}

TEST_F(ContactCacheTest, TheSnapshotCountsTheSameWithAndWithoutTheCache) {
    write(a_, model::delete_change());
    const LogCounts without = handle_snapshot(session()).counts;
    cache();
    write(b_, model::delete_change());
    const LogCounts with = handle_snapshot(session()).counts;
    handlers::HandledSession bare(folder(), identities_.store);
    const LogCounts table = handle_snapshot(bare).counts;
    EXPECT_EQ(without, (LogCounts{2, 0, 1, 0}));
    EXPECT_EQ(with, (LogCounts{1, 0, 2, 0}));
    EXPECT_EQ(table, with);
}

// The context index answers as a scan of every current contact does,
// through edits of the call and of the entity, the trash, additions, a
// record refreshed from one that never built the index, and an import
// large enough that the index is built again.
TEST_F(ContactCacheTest, TheContextIndexAnswersAsAFullScan) {
    const auto expect_as_scanned = [](const contact_cache::ContactCache& c) {
        std::map<std::string, std::vector<std::size_t>> bases;
        std::map<std::uint32_t, std::vector<std::size_t>> entities;
        for (std::size_t i = 0; i < c.contacts->size(); ++i)
            if (const Qso* q = model::current_qso(*(*c.contacts)[i])) {
                bases[model::base_callsign(q->call)].push_back(i);
                entities[contact_cache::counted_entity(*q)].push_back(i);
            }
        contact_cache::ContactCache bare = c;
        bare.context = nullptr;
        for (const std::string base : {"DL1AA", "DL2BB", "OK1CC", "SP9XX", "SP0AA", "DL7QQ", ""}) {
            SCOPED_TRACE(base);
            EXPECT_EQ(contact_cache::positions_of_base(c, base), bases[base]);
            EXPECT_EQ(contact_cache::positions_of_base(bare, base), bases[base]);
        }
        for (const std::uint32_t entity : {230u, 503u, 269u, 291u, 0u}) {
            SCOPED_TRACE(entity);
            EXPECT_EQ(contact_cache::positions_of_entity(c, entity), entities[entity]);
            EXPECT_EQ(contact_cache::positions_of_entity(bare, entity), entities[entity]);
        }
    };
    const auto by_call = [](Qso q) {  // the entity taken from the call
        q.fields.erase("DXCC");
        return q;
    };
    const auto index_of = [](const contact_cache::ContactCache& c) {
        contact_cache::positions_of_base(c, "");  // builds it if need be
        return c.context->built();
    };
    const auto first = cache();
    expect_as_scanned(*first);
    write(a_, model::put_change(contact("DL1AA/P", "20m", "2024-05-01T10:00:00Z", "291")));
    write(b_, model::put_change(contact("DL7QQ", "40m", "2024-05-02T10:00:00Z", "230")));
    expect_as_scanned(*cache());
    write(c_, model::delete_change());
    const Uuid d = log(by_call(contact("SP9XX", "20m", "2024-06-01T10:00:00Z", "")));
    const auto edited = cache();
    EXPECT_EQ(index_of(*edited).index, index_of(*first).index);  // carried over with the changes
    EXPECT_EQ(index_of(*edited).changes->size(), 4u);
    expect_as_scanned(*edited);
    write(d, model::put_change(by_call(contact("OK1CC", "20m", "2024-06-01T10:00:00Z", ""))));
    write(b_, model::put_change(contact("DL2BB", "40m", "2024-05-02T10:00:00Z", "230")));
    expect_as_scanned(*cache());

    // A record whose index was never built, as a refresh finds it.
    auto unbuilt = std::make_shared<contact_cache::ContactCache>(*cache());
    unbuilt->context = std::make_shared<contact_cache::ContextIndexCell>();
    session().slot<contact_cache::ContactCacheSlot>().publish(unbuilt);
    log(contact("DL1AA", "15m", "2024-07-01T10:00:00Z", "230"));
    const auto rebuilt = cache();
    EXPECT_EQ(rebuilt->context->built().index, nullptr);
    expect_as_scanned(*rebuilt);
    EXPECT_EQ(index_of(*rebuilt).changes, nullptr);

    std::vector<Qso> many;
    for (int i = 0; i < 2100; ++i) {
        const std::string day = std::to_string(10 + i % 20), hour = std::to_string(10 + i / 20 % 10),
                          minute = std::to_string(10 + i / 200);
        Qso q = contact("SP0AA", "20m", "2024-08-" + day + "T" + hour + ":" + minute + ":00Z", "269");
        many.push_back(i % 3 == 0 ? q : by_call(q));
    }
    {
        store::Store s = open();
        logbooks::import_qsos_batch(s, std::move(many), nullptr);
    }
    const auto imported = cache();
    EXPECT_EQ(imported->context->built().index, nullptr);  // too many changes to carry
    expect_as_scanned(*imported);
    EXPECT_NE(index_of(*imported).index, index_of(*rebuilt).index);
}

TEST(CountedEntity, FieldDigitsElseTheCall) {
    struct Case {
        std::optional<std::string> dxcc;
        std::string call;
        std::uint32_t entity;
    };
    const Case cases[] = {
        {"230", "OK1AB", 230}, {" 0230 ", "OK1AB", 230},    {"abc", "DL1AB", 0},   {"+230", "DL1AB", 0},
        {"23a", "DL1AB", 0},   {"", "DL1AB", 230},          {"  ", "SP5ABC", 269}, {std::nullopt, "SP5ABC", 269},
        {std::nullopt, "", 0}, {"99999999999", "DL1AB", 0},
    };
    for (const Case& c : cases) {
        Qso q = contact(c.call, "20m", "2024-05-01T10:00:00Z", "");
        q.fields.erase("DXCC");
        if (c.dxcc) q.fields["DXCC"] = *c.dxcc;
        EXPECT_EQ(contact_cache::counted_entity(q), c.entity) << (c.dxcc ? *c.dxcc : "(none)") << " " << c.call;
    }
}

// Requests that arrive together on a fresh session share one reading of
// the views: each gets the record the first one published.
TEST_F(ContactCacheTest, RequestsArrivingTogetherShareOneLoad) {
    for (int i = 0; i < 200; ++i) log(contact("SP" + std::to_string(i) + "X", "20m", "2024-06-01T10:00:00Z", "269"));
    handlers::HandledSession fresh(folder(), identities_.store);
    std::vector<std::shared_ptr<const contact_cache::ContactCache>> got(8);
    std::vector<std::thread> readers;
    for (auto& slot : got)
        readers.emplace_back([&] {
            store::Store s = open_joined_store(fresh);
            slot = cached_contacts(fresh.slot<contact_cache::ContactCacheSlot>(), s);
        });
    for (std::thread& t : readers) t.join();
    for (const auto& c : got) {
        EXPECT_EQ(c, got.front());
        EXPECT_EQ(c->contacts->size(), 203u);
    }
}

// The new-marks index of a fresh session's log is begun while the rest of
// the record is made: the record still carries the one a build over its
// contacts gives, and shares it with every reader.
TEST_F(ContactCacheTest, AFreshlyReadLogCarriesTheMarksOfAFullBuild) {
    const char* bands[] = {"20m", "40m", "6m"};
    for (int i = 0; i < 300; ++i)
        log(contact("SP" + std::to_string(i) + "X", bands[i % 3], "2024-06-01T10:00:00Z", std::to_string(200 + i % 7)));
    handlers::HandledSession fresh(folder(), identities_.store);
    store::Store s = open_joined_store(fresh);
    const auto read = cached_contacts(fresh.slot<contact_cache::ContactCacheSlot>(), s);
    expect_marks_of_a_full_build(*read);
    EXPECT_EQ(mark_index_of(*read), mark_index_of(*cached_contacts(fresh.slot<contact_cache::ContactCacheSlot>(), s)));
    EXPECT_FALSE(mark_index_of(*read)->marks.empty());
}

// The views and their confirmations of a fresh session's log, read on two
// connections at once, come together in its record.
TEST_F(ContactCacheTest, AFreshlyReadLogCarriesItsConfirmations) {
    for (int i = 0; i < 100; ++i) {
        Qso q = contact("SP" + std::to_string(i) + "X", "20m", "2024-06-01T10:00:00Z", "269");
        if (i % 10 == 0) q.fields["LOTW_QSL_RCVD"] = "Y";
        log(q);
    }
    handlers::HandledSession fresh(folder(), identities_.store);
    store::Store s = open_joined_store(fresh);
    const auto read = cached_contacts(fresh.slot<contact_cache::ContactCacheSlot>(), s);
    std::size_t confirmed = 0;
    for (std::size_t i = 0; i < read->contacts->size(); ++i) {
        const Qso* q = model::current_qso(*(*read->contacts)[i]);
        const bool received = q->fields.contains("LOTW_QSL_RCVD") && q->fields.at("LOTW_QSL_RCVD") == "Y";
        EXPECT_EQ(view_text_at(*read, i)->confirmed, received) << q->call;
        confirmed += received;
    }
    EXPECT_EQ(confirmed, 10u);
}

// A session closed while the indexes of its freshly read log are still
// being built waits for that build: nothing of the log is left running
// past the session, so no thread outlives the program's statics.
TEST_F(ContactCacheTest, ClosingASessionEndsItsIndexBuild) {
    for (int i = 0; i < 200; ++i) log(contact("SP" + std::to_string(i) + "X", "20m", "2024-06-01T10:00:00Z", "269"));
    std::weak_ptr<const contact_cache::ContactCache> read;
    {
        handlers::HandledSession fresh(folder(), identities_.store);
        store::Store s = open_joined_store(fresh);
        read = cached_contacts(fresh.slot<contact_cache::ContactCacheSlot>(), s);
    }
    EXPECT_TRUE(read.expired());
}

}  // namespace
}  // namespace korvale::handlers
