// Restoring from the trash on devices that sync: every device brings back
// the version the contact showed when it was trashed, whatever the devices'
// clocks say and however many events each device has written.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "handlers/contacts/contacts.hpp"
#include "logbooks/membership.hpp"
#include "logbooks/store.hpp"
#include "logbooks/view_queries.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "model/selections.hpp"
#include "store/authorize.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"
#include "sync/support/memory_round.hpp"

namespace korvale::handlers {
namespace {

constexpr std::int64_t kStart = 1'714'557'600;  // 2024-05-01T10:00:00Z

// Devices 0 (the founder), 1 and 2 of one logbook, each with a clock of its
// own, and one contact X that the cases edit.
class SyncedTrash : public ::testing::Test {
protected:
    void SetUp() override {
        static const char* const kNames[] = {"a", "b", "c"};
        for (std::size_t d = 0; d < kDevices; ++d) {
            stores_[d].emplace(logbooks::init_store(dir_ / kNames[d], kNames[d], d == 0, identities_.store));
            ids_[d] = store::load_identity(s(d).connection).device.id;
        }
        for (std::size_t d = 1; d < kDevices; ++d) {
            const auto grants =
                logbooks::enroll_peer(s(0), store::load_identity(s(d).connection).device, std::nullopt, clocks_[0]);
            logbooks::join_collection(s(d), store::require_context(s(0)), grants);
        }
        sync_all();
    }

    store::Store& s(std::size_t d) { return *stores_[d]; }

    void sync(std::size_t from, std::size_t to) {
        ASSERT_EQ(sync::testing::memory_round(s(from), s(to), ids_[to]), std::string("no error"))
            << from << " with " << to;
    }
    // Every device holds every event afterwards.
    void sync_all() {
        for (std::size_t d = 1; d < kDevices; ++d) sync(d, 0);
        for (std::size_t d = 1; d < kDevices; ++d) sync(d, 0);
    }

    std::vector<std::string> heads(std::size_t d) { return model::heads_of(logbooks::load_qso_view(s(d), x_)); }
    void write(std::size_t d, model::Change change, std::vector<std::string> over) {
        logbooks::write_qso_change(s(d), x_, std::move(change), std::move(over), {}, clocks_[d]);
    }
    void log(std::size_t d, const std::string& comment) { write(d, model::put_change(with(comment)), {}); }
    void edit(std::size_t d, const std::string& comment) { write(d, model::put_change(with(comment)), heads(d)); }
    void trash(std::size_t d) { write(d, model::delete_change(), heads(d)); }
    // Other contacts, so that device d's event counter runs ahead.
    void busy(std::size_t d, int events) {
        for (int i = 0; i < events; ++i)
            logbooks::write_qso_change(s(d), new_uuid_v4(), model::put_change(store::testing::sample_qso(i)), {}, {},
                                       clocks_[d]);
    }

    // What device d shows of X: the comment of each variant, in the view's
    // order, and whether it is in the trash.
    struct Shown {
        std::vector<std::string> comments;
        bool deleted = false;
        bool operator==(const Shown&) const = default;
    };
    Shown shown(std::size_t d) {
        const model::QsoView view = logbooks::load_qso_view(s(d), x_);
        Shown out{{}, view.deleted};
        for (const model::Variant& v : view.variants)
            if (const model::Qso* q = v.change.contact()) out.comments.push_back(q->comment);
        return out;
    }
    // The comment the trash lists for X on device d, if it lists X.
    std::optional<std::string> in_trash(std::size_t d) {
        const auto trash = logbooks::qsos_with_confirmations(s(d));
        const auto it = trash.find(x_);
        if (it == trash.end()) return std::nullopt;
        return it->second.comment;
    }
    void restore(std::size_t d) {
        const Uuid ids[] = {x_};
        EXPECT_EQ(restore_contacts(s(d), ids).restored, 1u);
    }

    static model::Qso with(const std::string& comment) {
        model::Qso q = store::testing::sample_qso(7);
        q.comment = comment;
        return q;
    }

    static constexpr std::size_t kDevices = 3;
    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities identities_;
    std::array<std::optional<store::Store>, kDevices> stores_;
    std::array<Uuid, kDevices> ids_;
    std::array<FixedClock, kDevices> clocks_{FixedClock(UtcTime{kStart, 0}), FixedClock(UtcTime{kStart, 0}),
                                             FixedClock(UtcTime{kStart, 0})};
    Uuid x_ = new_uuid_v4();
};

// b logs X and edits it, a edits b's edit, b trashes X and c restores it:
// every device shows a's edit again. In one second, and with a's clock
// minutes ahead of the others or minutes behind them.
TEST_F(SyncedTrash, RestoreBringsBackTheVersionTrashedOnEveryDevice) {
    for (const std::int64_t a_ahead : {0, 300, -300}) {
        SCOPED_TRACE("a's clock ahead by " + std::to_string(a_ahead) + " s");
        x_ = new_uuid_v4();
        clocks_[0].set(UtcTime{kStart + a_ahead, 0});
        log(1, "b-log");
        edit(1, "b-edit");
        sync(1, 0);
        edit(0, "a-edit");
        sync_all();
        for (std::size_t d = 0; d < kDevices; ++d) ASSERT_EQ(shown(d), (Shown{{"a-edit"}, false})) << d;

        trash(1);
        sync_all();
        for (std::size_t d = 0; d < kDevices; ++d) EXPECT_EQ(in_trash(d), "a-edit") << d;
        restore(2);
        sync_all();
        for (std::size_t d = 0; d < kDevices; ++d) EXPECT_EQ(shown(d), (Shown{{"a-edit"}, false})) << d;
    }
}

// Two devices, p (a, whose counter runs far ahead) and q (b), all in one
// second: edits, trash and restore in many orders, with and without sync
// between them. Whatever the order, the trash lists and the restore brings
// back what the trashing device showed when it trashed, and once synced
// both devices show that.
TEST_F(SyncedTrash, RestoreAfterEditsAndTrashInAnyOrder) {
    busy(0, 5);
    sync(1, 0);
    struct Case {
        const char* name;
        std::vector<std::string> steps;  // "p edit", "q trash", "p restore" or "sync"
    } cases[] = {
        {"q edits over p, p trashes, q restores", {"p edit", "sync", "q edit", "sync", "p trash", "sync", "q restore"}},
        {"q edits over p, q trashes, p restores", {"p edit", "sync", "q edit", "sync", "q trash", "sync", "p restore"}},
        {"q edits over p, q trashes, q restores", {"p edit", "sync", "q edit", "q trash", "q restore", "sync"}},
        {"p edits over q, q trashes, p restores", {"q edit", "sync", "p edit", "sync", "q trash", "sync", "p restore"}},
        {"edits on both, unsynced, then merged and trashed",
         {"p edit", "q edit", "sync", "p trash", "sync", "q restore"}},
        {"trashed, restored, edited and trashed again",
         {"q edit", "sync", "p trash", "sync", "q restore", "q edit", "sync", "p trash", "sync", "q restore"}},
        {"restored, edited elsewhere, trashed again",
         {"p edit", "sync", "q trash", "sync", "p restore", "sync", "q edit", "sync", "p trash", "sync", "q restore"}},
        {"two edits in a row, then the other device trashes",
         {"p edit", "sync", "q edit", "q edit", "sync", "p trash", "sync", "q restore"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x_ = new_uuid_v4();
        log(1, "first");
        sync(1, 0);
        std::string trashed;  // what the trashing device showed
        for (const std::string& step : c.steps) {
            const std::size_t d = step[0] == 'p' ? 0 : 1;
            const std::string what = step.substr(2);
            if (step == "sync") {
                sync(1, 0);
            } else if (what == "edit") {
                edit(d, step + " " + std::to_string(++n));
            } else if (what == "trash") {
                const Shown before = shown(d);
                ASSERT_FALSE(before.deleted);
                ASSERT_FALSE(before.comments.empty());
                trashed = before.comments.front();
                trash(d);
            } else {
                ASSERT_EQ(what, "restore");
                EXPECT_EQ(in_trash(d), trashed);
                restore(d);
                EXPECT_EQ(shown(d), (Shown{{trashed}, false}));
            }
        }
        sync(1, 0);
        EXPECT_EQ(shown(0), (Shown{{trashed}, false}));
        EXPECT_EQ(shown(1), shown(0));
    }
}

}  // namespace
}  // namespace korvale::handlers
