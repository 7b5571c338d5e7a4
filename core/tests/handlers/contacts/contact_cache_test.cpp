#include "contact_cache/contact_cache.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "composition/session_services.hpp"
#include "composition/support/session_fixture.hpp"
#include "contact_cache/marks.hpp"
#include "contact_cache/row_columns.hpp"
#include "handlers/contacts/history.hpp"
#include "handlers/contacts/rows.hpp"
#include "json/json.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/write.hpp"
#include "model/callsign.hpp"
#include "model/change.hpp"
#include "model/facets.hpp"
#include "model/log_filter.hpp"
#include "projection/feed.hpp"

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
    // The record holds the views, texts and labels that a whole read of the
    // log by a fresh session gives; that read's record.
    static std::shared_ptr<const contact_cache::ContactCache> expect_as_read_whole(
        session::Session& fresh, store::Store& s, const contact_cache::ContactCache& c) {
        auto whole = cached_contacts(fresh.slot<contact_cache::ContactCacheSlot>(), s);
        EXPECT_EQ(whole->contacts->size(), c.contacts->size());
        const auto texts = contact_cache::texts_of(c), whole_texts = contact_cache::texts_of(*whole);
        for (std::size_t i = 0; i < c.contacts->size() && i < whole->contacts->size(); ++i) {
            const model::QsoView& view = *(*c.contacts)[i];
            const std::size_t there = at(*whole, view.id);
            EXPECT_EQ(view, *(*whole->contacts)[there]);
            const contact_cache::ViewText* text = contact_cache::text_at(texts.get(), i);
            const contact_cache::ViewText* read = contact_cache::text_at(whole_texts.get(), there);
            EXPECT_EQ(text != nullptr, read != nullptr);
            if (text && read) {
                EXPECT_EQ(std::tie(text->searched, text->entity, text->base, text->confirmed),
                          std::tie(read->searched, read->entity, read->base, read->confirmed));
            }
        }
        EXPECT_EQ(confirmation_labels(c), confirmation_labels(*whole));
        return whole;
    }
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
    const auto first_texts = contact_cache::texts_of(*first);
    EXPECT_EQ(cache(), first);  // nothing changed: the same record

    Qso edited = contact("DL2BB", "40m", "2024-05-02T10:00:00Z", "230");
    edited.comment = "Zielona Góra";
    write(b_, model::put_change(edited));
    const auto second = cache();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->index, first->index);
    EXPECT_EQ((*second->contacts)[at(*second, a_)], (*first->contacts)[at(*first, a_)]);
    // Texts made for the record before are carried over, the edited one's
    // made again.
    const auto second_texts = contact_cache::texts_if_made(*second);
    ASSERT_NE(second_texts, nullptr);
    EXPECT_EQ((*second_texts)[at(*second, a_)], (*first_texts)[at(*first, a_)]);
    EXPECT_NE((*second_texts)[at(*second, b_)]->searched.find("zielona góra"), std::string::npos);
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
        const auto texts = contact_cache::texts_of(*after);
        ASSERT_NE(texts, nullptr);
        ASSERT_EQ(texts->size(), after->contacts->size());
        for (std::size_t i = 0; i < after->contacts->size(); ++i) {
            const Qso* q = model::current_qso(*(*after->contacts)[i]);
            const contact_cache::ViewText* text = contact_cache::text_at(texts.get(), i);
            ASSERT_EQ(text != nullptr, q != nullptr);
            if (q) {
                EXPECT_EQ(text->searched, model::searched_text(*q));
            }
        }
    }
    EXPECT_EQ(found("sp9xx"), 1u);
    EXPECT_EQ(found("dl1aa"), 0u);  // in the trash
}

// A record is handed out before its texts are made: one refreshed before
// then makes them from its own contacts when a search first needs them.
TEST_F(ContactCacheTest, TheTextsOfARecordRefreshedBeforeTheyWereMadeAreThoseOfAFreshRead) {
    auto unmade = std::make_shared<contact_cache::ContactCache>(*cache());
    unmade->texts = std::make_shared<contact_cache::TextsCell>();
    session().slot<contact_cache::ContactCacheSlot>().publish(unmade);
    Qso edited = contact("DL2BB", "40m", "2024-05-02T10:00:00Z", "230");
    edited.comment = "Zielona Góra";
    write(b_, model::put_change(edited));
    log(contact("SP9XX", "20m", "2024-04-15T10:00:00Z", "269"));
    const auto refreshed = cache();
    ASSERT_NE(refreshed, unmade);
    EXPECT_EQ(contact_cache::texts_if_made(*refreshed), nullptr);  // nothing needed them yet
    EXPECT_EQ(found("ZIELONA GÓRA"), 1u);
    EXPECT_EQ(found("sp9xx"), 1u);
    EXPECT_NE(contact_cache::texts_if_made(*refreshed), nullptr);
    EXPECT_EQ(contact_cache::texts_if_made(*unmade), nullptr);
    composition::HandledSession fresh(folder(), identities_.store);
    store::Store s = open_joined_store(fresh);
    expect_as_read_whole(fresh, s, *refreshed);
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
        // A station's contacts newest first, equal starts in position order.
        for (auto& [base, positions] : bases)
            std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
                return model::current_qso(*(*c.contacts)[a])->start_utc >
                       model::current_qso(*(*c.contacts)[b])->start_utc;
            });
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
        // Starts alike every 200 contacts for a while.
        const std::string day = std::to_string(10 + i % 20), hour = std::to_string(10 + i / 20 % 10),
                          minute = std::to_string(10 + i / 600);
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

    // As the indexer builds it beside a freshly read record, after the row
    // columns.
    auto fresh = std::make_shared<contact_cache::ContactCache>(*imported);
    fresh->marks = std::make_shared<contact_cache::MarkIndexCell>();
    fresh->columns = std::make_shared<contact_cache::RowColumnsCell>();
    fresh->context = std::make_shared<contact_cache::ContextIndexCell>();
    fresh->texts = std::make_shared<contact_cache::TextsCell>();
    { contact_cache::ContactCacheSlot().prepare_indexes(fresh); }  // the slot waits for the build
    ASSERT_NE(fresh->context->built().index, nullptr);
    EXPECT_NE(contact_cache::texts_if_made(*fresh), nullptr);
    expect_as_scanned(*fresh);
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
    composition::HandledSession fresh(folder(), identities_.store);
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

// Requests that arrive together after many changes, as the log screen's
// first requests do after an import, share one refresh of the record: the
// changes are decoded once, and each request gets the record it made,
// whether it asks for the cache or only for a refresh (as the snapshot
// does).
TEST_F(ContactCacheTest, RequestsArrivingTogetherShareOneRefresh) {
    const auto before = cache();
    auto& slot = session().slot<contact_cache::ContactCacheSlot>();
    const std::uint64_t refreshes = slot.refreshes();
    for (int i = 0; i < 400; ++i) log(contact("SP" + std::to_string(i) + "X", "20m", "2024-06-01T10:00:00Z", "269"));
    std::vector<std::shared_ptr<const contact_cache::ContactCache>> got(8);
    std::latch start(static_cast<std::ptrdiff_t>(got.size()));
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < got.size(); ++i)
        readers.emplace_back([&, i] {
            store::Store s = open();
            start.arrive_and_wait();
            got[i] = i % 2 == 0 ? cached_contacts(slot, s) : refreshed_contacts(slot, s);
        });
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(slot.refreshes() - refreshes, 1u);
    for (const auto& c : got) {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c, got.front());
        EXPECT_EQ(c->contacts->size(), before->contacts->size() + 400);
    }
}

// An import that brings most of the log at once is taken in by reading the
// log whole, not as a refresh: the record holds what a fresh session reads
// (the same views, texts, labels and marks), and the rows it gives are the
// same.
TEST_F(ContactCacheTest, AnImportOfMostOfTheLogIsReadAsAFreshSessionReadsIt) {
    const auto before = cache();
    auto& slot = session().slot<contact_cache::ContactCacheSlot>();
    const std::uint64_t refreshes = slot.refreshes();
    std::vector<Qso> many;
    for (int i = 0; i < 4200; ++i) {
        // Starts alike every 200 contacts for a while.
        const std::string day = std::to_string(10 + i % 20), hour = std::to_string(10 + i / 20 % 10),
                          minute = std::to_string(10 + i / 600);
        Qso q = contact("SP" + std::to_string(i % 700) + "X", i % 3 == 0 ? "2m" : "20m",
                        "2024-08-" + day + "T" + hour + ":" + minute + ":00Z", std::to_string(200 + i % 9));
        q.gridsquare = "JO" + std::to_string(10 + i % 80);
        if (i % 5 == 0) q.fields["LOTW_QSL_RCVD"] = "Y";
        many.push_back(std::move(q));
    }
    {
        store::Store s = open();
        logbooks::import_qsos_batch(s, std::move(many), nullptr);
    }
    write(a_, model::put_change(contact("DL1AA", "15m", "2024-05-01T10:00:00Z", "230")));
    const auto imported = cache();
    EXPECT_EQ(slot.refreshes(), refreshes);
    ASSERT_EQ(imported->contacts->size(), before->contacts->size() + 4200);

    composition::HandledSession fresh(folder(), identities_.store);
    store::Store s = open_joined_store(fresh);
    const auto whole = expect_as_read_whole(fresh, s, *imported);
    EXPECT_EQ(mark_index_of(*imported)->marks, mark_index_of(*whole)->marks);

    std::vector<requests::Rows> asked(3);
    asked[0].sort = requests::RowsSort::time;
    asked[0].descending = true;
    asked[0].limit = 50;
    asked[1].sort = requests::RowsSort::call;
    asked[1].offset = 100;
    asked[1].limit = 50;
    asked[2].only_new = true;
    asked[2].confirmed = true;
    asked[2].limit = 50;
    for (const requests::Rows& r : asked) {
        store::Store own = open();
        const RowsReply mine = handle_rows(session(), own, r);
        EXPECT_EQ(mine, handle_rows(fresh, s, r));
        EXPECT_FALSE(mine.rows.empty());
    }

    // The log digest comes from the digests the whole read gathered while
    // the store holds what it read, and from the store once it does not.
    ASSERT_NE(whole->views_digest, nullptr);
    const std::string read = contact_cache::log_digest_of(s, *whole);
    EXPECT_EQ(read, projection::log_digest(s.connection));
    write(b_, model::put_change(contact("DL2BB", "17m", "2024-05-02T10:00:00Z", "230")));
    EXPECT_NE(projection::log_digest(s.connection), read);
    EXPECT_EQ(contact_cache::log_digest_of(s, *whole), projection::log_digest(s.connection));
}

// A whole read's views stay in the list they were read into while the
// records read most of them there; once more than a quarter of a large
// list is replaced, the views still read move out and no record shares the
// list with its old copies.
TEST_F(ContactCacheTest, ARefreshLetsTheReadListGoOnceAQuarterOfItIsReplaced) {
    std::vector<Qso> many;
    for (int i = 0; i < 4200; ++i)
        many.push_back(contact("SP" + std::to_string(i % 900) + "X", "20m",
                               "2024-07-" + std::to_string(10 + i % 20) + "T1" + std::to_string(i / 20 % 10) + ":" +
                                   std::to_string(10 + i / 200) + ":00Z",
                               "269"));
    std::vector<Uuid> ids;
    {
        store::Store s = open();
        ids = logbooks::import_qsos_batch(s, std::move(many), nullptr);
    }
    auto record = cache();
    ASSERT_NE(record->read_list, nullptr);
    const auto list = record->read_list;
    // Whether a contact of the record is one of the list's.
    const auto shares_list = [&](const contact_cache::SharedView& v) {
        return !v.owner_before(list) && !list.owner_before(v);
    };
    const auto correct = [&](std::size_t from, std::size_t to) {
        std::vector<logbooks::Correction> batch;
        for (std::size_t i = from; i < to; ++i) {
            const model::QsoView& view = *(*record->contacts)[at(*record, ids[i])];
            Qso q = *model::current_qso(view);
            q.comment = "again " + std::to_string(i);
            std::vector<std::string> heads;
            for (const model::Variant& v : view.variants) heads.push_back(v.head);
            batch.push_back({ids[i], std::move(heads), model::put_change(std::move(q))});
        }
        store::Store s = open();
        logbooks::correct_qsos_batch(s, std::move(batch), nullptr);
    };
    const auto sharing = [&] { return std::ranges::count_if(*record->contacts, shares_list); };

    correct(0, 1000);  // fewer than a quarter of 4,203
    record = cache();
    EXPECT_EQ(record->read_list, list);
    EXPECT_EQ(record->read_list_replaced, 1000u);
    EXPECT_EQ(sharing(), 3203);
    correct(1000, 1100);
    record = cache();
    EXPECT_EQ(record->read_list, nullptr);
    EXPECT_EQ(sharing(), 0);

    composition::HandledSession fresh(folder(), identities_.store);
    store::Store s = open_joined_store(fresh);
    expect_as_read_whole(fresh, s, *record);
    expect_marks_of_a_full_build(*record);
    EXPECT_EQ(found("again 1099"), 1u);
}

// The new-marks index of a fresh session's log is begun while the rest of
// the record is made: the record still carries the one a build over its
// contacts gives, and shares it with every reader.
TEST_F(ContactCacheTest, AFreshlyReadLogCarriesTheMarksOfAFullBuild) {
    const char* bands[] = {"20m", "40m", "6m"};
    for (int i = 0; i < 300; ++i)
        log(contact("SP" + std::to_string(i) + "X", bands[i % 3], "2024-06-01T10:00:00Z", std::to_string(200 + i % 7)));
    composition::HandledSession fresh(folder(), identities_.store);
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
    composition::HandledSession fresh(folder(), identities_.store);
    store::Store s = open_joined_store(fresh);
    const auto read = cached_contacts(fresh.slot<contact_cache::ContactCacheSlot>(), s);
    std::size_t confirmed = 0;
    const auto texts = contact_cache::texts_of(*read);
    ASSERT_NE(texts, nullptr);
    for (std::size_t i = 0; i < read->contacts->size(); ++i) {
        const Qso* q = model::current_qso(*(*read->contacts)[i]);
        const bool received = q->fields.contains("LOTW_QSL_RCVD") && q->fields.at("LOTW_QSL_RCVD") == "Y";
        EXPECT_EQ((*texts)[i]->confirmed, received) << q->call;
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
        composition::HandledSession fresh(folder(), identities_.store);
        store::Store s = open_joined_store(fresh);
        read = cached_contacts(fresh.slot<contact_cache::ContactCacheSlot>(), s);
    }
    EXPECT_TRUE(read.expired());
}

// A large log's row columns are made in stretches side by side, each coding
// its texts apart: the rows still name their contact's texts, and each
// column's codes come in the order the rows first meet them, as one pass
// gives them. A record refreshed with most rows new keeps the codes of the
// record before and codes only the texts new to it after them.
TEST(RowColumns, CodesOfALargeLogComeInTheOrderFirstMet) {
    const auto views_of = [](std::size_t n, std::size_t salt) {
        auto views = std::make_shared<std::vector<model::SharedView>>();
        for (std::size_t i = 0; i < n; ++i) {
            Qso q = contact("SP" + std::to_string(i % 97) + "X", std::to_string(10 + (i * 7 + salt) % 23) + "m",
                            "2024-06-01T10:00:00Z", "269");
            q.mode = i % 5 == 0 ? "FT8" : i % 5 == 1 ? "CW" : "MODE" + std::to_string((i / 3 + salt) % 41);
            if (i % 3 == 0) q.fields[std::string(model::kActivityIdField)] = "act-" + std::to_string((i + salt) % 11);
            if (i % 4 == 0) q.fields[std::string(model::kActivityNameField)] = "Park " + std::to_string(i % 13);
            model::QsoView view;
            view.id = new_uuid_v4();
            view.variants.push_back({{}, {}, model::put_change(q)});
            views->push_back(std::make_shared<const model::QsoView>(std::move(view)));
        }
        return views;
    };
    const auto record_of = [](std::shared_ptr<std::vector<model::SharedView>> views,
                              std::shared_ptr<const contact_cache::RowColumns> start) {
        contact_cache::ContactCache c;
        c.contacts = std::move(views);
        c.labels = std::make_shared<model::ConfirmationLabels>();
        c.columns = std::make_shared<contact_cache::RowColumnsCell>(std::move(start));
        return c;
    };
    // Sizes: the starting codes of each column, as a record before gives them.
    struct Sizes {
        std::size_t bands = 1, modes = 1, activities = 1, labels = 1;
    };
    const auto expect_rows = [](const contact_cache::RowColumns& columns, const std::vector<model::SharedView>& views,
                                Sizes next) {
        ASSERT_EQ(columns.rows.size(), views.size());
        // A code past those met so far is the next one.
        const auto first_met = [](std::uint32_t code, std::size_t& next) {
            if (code < next) return true;
            return code == next++;
        };
        for (std::size_t i = 0; i < views.size(); ++i) {
            const Qso& q = *model::current_qso(*views[i]);
            const contact_cache::RowColumn& row = columns.rows[i];
            const auto [activity, name] = model::activity_and_name(q);
            ASSERT_EQ(columns.bands.text(row.band), q.band) << i;
            ASSERT_EQ(columns.modes.text(row.mode), q.mode) << i;
            ASSERT_EQ(columns.activities.text(row.activity), activity) << i;
            ASSERT_EQ(row.label == 0, name == nullptr) << i;
            if (name != nullptr) {
                ASSERT_EQ(columns.labels.text(row.label - 1), *name) << i;
            }
            ASSERT_TRUE(first_met(row.band, next.bands)) << i;
            ASSERT_TRUE(first_met(row.mode, next.modes)) << i;
            ASSERT_TRUE(first_met(row.activity, next.activities)) << i;
            if (row.label != 0) {
                ASSERT_TRUE(first_met(row.label - 1, next.labels)) << i;
            }
        }
        EXPECT_EQ(next.bands, columns.bands.size());
        EXPECT_EQ(next.modes, columns.modes.size());
        EXPECT_EQ(next.activities, columns.activities.size());
        EXPECT_EQ(next.labels, columns.labels.size());
    };

    const auto first_views = views_of(40000, 0);
    const contact_cache::ContactCache first = record_of(first_views, nullptr);
    const auto built = contact_cache::row_columns_of(first);
    expect_rows(*built, *first_views, {});

    // Every other row read afresh, with texts the first record never met.
    auto changed = std::make_shared<std::vector<model::SharedView>>(*first_views);
    const auto fresh = views_of(changed->size(), 5);
    for (std::size_t i = 0; i < changed->size(); i += 2) (*changed)[i] = (*fresh)[i];
    const contact_cache::ContactCache second = record_of(changed, built);
    const auto carried = contact_cache::row_columns_of(second);
    expect_rows(*carried, *changed,
                {built->bands.size(), built->modes.size(), built->activities.size(), built->labels.size()});
    for (std::uint32_t k = 0; k < built->modes.size(); ++k) EXPECT_EQ(carried->modes.text(k), built->modes.text(k));
    for (std::size_t i = 1; i < changed->size(); i += 2) ASSERT_EQ(carried->rows[i].mode, built->rows[i].mode);
}

// While the indexes of a freshly read log are being built on the indexer,
// the context of a call does not wait for them: it reads the record
// without them and answers as it does once they are built.
TEST_F(ContactCacheTest, TheContextDoesNotWaitForIndexesInTheMaking) {
    for (int i = 0; i < 40; ++i)
        log(contact(i % 2 ? "DL1AA" : "DL" + std::to_string(i) + "ZZ", i % 3 ? "20m" : "40m", "2024-06-01T10:00:00Z",
                    "230"));
    const auto ready = cache();
    requests::ContactHistory asked;
    asked.call = "DL1AA";
    asked.band = "20m";
    asked.mode = "CW";
    const FixedClock clock(UtcTime{1'717'243'200, 0});  // 2024-06-01T12:00:00Z
    store::Store s = open();
    const std::string answer = json::to_compact(contact_history(session(), s, asked, clock));

    auto in_the_making = std::make_shared<contact_cache::ContactCache>(*ready);
    in_the_making->context = std::make_shared<contact_cache::ContextIndexCell>();
    in_the_making->columns = std::make_shared<contact_cache::RowColumnsCell>();
    in_the_making->context->claim();
    in_the_making->columns->claim();
    constexpr auto meanwhile = contact_cache::WhileBuilding::read_without;
    EXPECT_EQ(contact_cache::row_columns_of(*in_the_making, meanwhile), nullptr);
    EXPECT_EQ(contact_cache::positions_of_base(*in_the_making, "DL1AA", meanwhile),
              contact_cache::positions_of_base(*ready, "DL1AA"));
    session().slot<contact_cache::ContactCacheSlot>().publish(in_the_making);
    EXPECT_EQ(json::to_compact(contact_history(session(), s, asked, clock)), answer);
    EXPECT_EQ(in_the_making->context->built().index, nullptr);  // left to its builder

    // The builder's own read builds them, and readers then use them.
    EXPECT_NE(contact_cache::row_columns_of(*in_the_making), nullptr);
    EXPECT_NE(contact_cache::row_columns_of(*in_the_making, meanwhile), nullptr);
    contact_cache::positions_of_base(*in_the_making, "");
    EXPECT_NE(in_the_making->context->built().index, nullptr);
    EXPECT_EQ(json::to_compact(contact_history(session(), s, asked, clock)), answer);
}

}  // namespace
}  // namespace korvale::handlers
