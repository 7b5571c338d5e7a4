// Three devices of one logbook make random edits and sync pairwise, in
// random schedules, over encrypted sessions in memory. At the end of every
// schedule the members hold one state hash and the same views, and every
// device's views equal a full rebuild of its events. Now and then one device
// syncs with both others at once, as the sync workers do. Every sync between
// members ends agreed: a round that ends with the states apart (one side's
// state changed under it) is run again.
//
// The seeds come from a fixed start, so every run takes the same schedules
// (as far as syncs at once keep their order). KORVALE_SYNC_SEED moves the
// start; KORVALE_SYNC_SCHEDULES runs more schedules than CI does, such as
// 1000 for a count of failed syncs by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "logbooks/apply.hpp"
#include "logbooks/erase.hpp"
#include "logbooks/membership.hpp"
#include "logbooks/store.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "projection/rebuild.hpp"
#include "store/authorize.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"
#include "support/error_of.hpp"
#include "support/test_seed.hpp"
#include "sync/support/memory_round.hpp"
#include "sync/workers.hpp"

namespace korvale::sync {
namespace {

using testing_support::error_of;

constexpr int kSchedules = 300;  // in CI
constexpr int kSchedulesPerHistory = 25;
constexpr std::uint32_t kFirstSeed = 7357;
constexpr unsigned kThreads = 3;
constexpr int kRoundLimit = 60;  // per schedule; random pairs converge long before

constexpr const char* kStale = "stale or incomplete heads: read QSO and explicitly select current heads";

struct Device {
    std::filesystem::path folder;
    std::optional<store::Store> store;
    Uuid id;
    std::set<int> known;  // the edits this device holds, by number
    bool revoked = false;
};

int schedules() {
    if (const char* more = std::getenv("KORVALE_SYNC_SCHEDULES")) return std::stoi(more);
    return kSchedules;
}

std::string memory_round(Device& from, Device& to) { return testing::memory_round(*from.store, *to.store, to.id); }

// Durability is not under test here; a thousand schedules of small commits
// would mostly wait for the disk.
void without_waiting_for_the_disk(store::Store& s) { s.connection.execute_batch("PRAGMA synchronous=OFF;"); }

std::vector<std::string> column(store::Connection& c, const std::string& sql,
                                std::initializer_list<std::string_view> params = {}) {
    return store::collect_rows(c, sql, params, [](const store::Statement& s) { return s.text(0); });
}

// What every member must hold alike: views, confirmations, current
// settings, and with `hash` the state hash (which takes a transaction of
// its own).
std::vector<std::string> shared_state(store::Store& s, bool hash = true) {
    std::vector<std::string> rows;
    for (const char* sql : {"SELECT 'view ' || id || json || digest || state FROM views ORDER BY id",
                            "SELECT 'confirmation ' || digest || qso || channel || timestamp || device || json "
                            "FROM confirmations ORDER BY digest"}) {
        auto part = column(s.connection, sql);
        rows.insert(rows.end(), part.begin(), part.end());
    }
    rows.push_back("name " + store::logbook_display_name(s.connection));
    for (const auto& [device, name] : store::device_names(s.connection))
        rows.push_back("device " + device.to_string() + " " + name);
    if (hash) rows.push_back("state " + logbooks::sync_state_hash(s));
    return rows;
}

// The derived tables apart from arrival order, before and after a full
// rebuild, which is rolled back. The views' digests stand for the state
// hash, which is made of them and of records a rebuild leaves alone.
void expect_rebuild_agrees(store::Store& s, const std::string& who) {
    auto derived = [&] {
        auto rows = shared_state(s, false);
        auto nodes = column(s.connection,
                            "SELECT digest || device_id || sequence || COALESCE(previous, '-') || entity_id || "
                            "event_id || parents || kind || creation || stub || valid || refused FROM nodes "
                            "ORDER BY digest");
        rows.insert(rows.end(), nodes.begin(), nodes.end());
        return rows;
    };
    const auto incremental = derived();
    store::Transaction tx(s.connection, store::Transaction::Kind::immediate);
    projection::rebuild_projection(s.connection, store::require_context(s), nullptr);
    EXPECT_EQ(derived(), incremental) << who << ": views differ from a full rebuild";
}

class History {
public:
    explicit History(std::uint32_t seed) : rng_(seed), clock_(UtcTime{1'714'557'600, 0}) {
        static const char* const kNames[] = {"a", "b", "c"};
        for (int d = 0; d < 3; ++d) {
            Device& dev = devices_[static_cast<std::size_t>(d)];
            dev.folder = dir_ / kNames[d];
            dev.store.emplace(logbooks::init_store(dev.folder, kNames[d], d == 0, identities_.store));
            dev.id = store::load_identity(dev.store->connection).device.id;
            without_waiting_for_the_disk(*dev.store);
        }
        for (int d = 1; d < 3; ++d) {
            store::Store& s = *devices_[static_cast<std::size_t>(d)].store;
            const auto grants =
                logbooks::enroll_peer(founder(), store::load_identity(s.connection).device, std::nullopt, clock_);
            logbooks::join_collection(s, store::require_context(founder()), grants);
        }
        // Every device learns every grant before the schedules begin.
        for (const auto& [x, y] : {std::pair{1, 0}, std::pair{2, 0}, std::pair{1, 0}})
            EXPECT_EQ(memory_round(device(x), device(y)), "no error");
    }

    // One schedule: random edits among random rounds, then rounds of random
    // pairs until every member holds every edit a member holds, and one
    // state: a member that erased content for a purge that a revocation then
    // leaves out learns so as late as the last delta of a round, and asks
    // for the content in its next one.
    void schedule(int number) {
        const int edits = 1 + roll(3);
        for (int step = 0, made = 0; made < edits; ++step) {
            if (::testing::Test::HasFailure()) return;
            if (step > 0 && roll(4) == 0) {
                random_round();
            } else {
                edit(number);
                ++made;
            }
        }
        for (int rounds = 0; !converged(); ++rounds) {
            ASSERT_LT(rounds, kRoundLimit) << "no convergence";
            random_round(roll(8) != 0 && !same_edits());
            if (::testing::Test::HasFailure()) return;
        }
        // Members hold one state, so a rebuild of one of them, picked at
        // random, stands for all; a revoked device has a state of its own.
        const int rebuilt = roll(3);
        std::optional<std::vector<std::string>> first;
        for (int n = 0; n < 3; ++n) {
            Device& d = device(n);
            const std::string who = d.id.to_string();
            if (d.revoked || n == rebuilt) expect_rebuild_agrees(*d.store, who);
            if (d.revoked) continue;
            const auto state = shared_state(*d.store);
            if (!first)
                first = state;
            else
                EXPECT_EQ(state, *first) << who << " differs from the first member";
        }
    }

private:
    int roll(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
    Device& device(int d) { return devices_[static_cast<std::size_t>(d)]; }
    store::Store& founder() { return *devices_[0].store; }

    bool same_edits() {
        std::set<int> all;
        for (const Device& d : devices_)
            if (!d.revoked) all.insert(d.known.begin(), d.known.end());
        for (const Device& d : devices_)
            if (!d.revoked && d.known != all) return false;
        return true;
    }

    bool converged() {
        if (!same_edits()) return false;
        std::optional<std::string> first;
        for (Device& d : devices_) {
            if (d.revoked) continue;
            const std::string hash = logbooks::sync_state_hash(*d.store);
            if (!first)
                first = hash;
            else if (hash != *first)
                return false;
        }
        return true;
    }

    // A sync between two random devices, in a random direction, or now and
    // then of one member with both others at once; `useful` skips pairs of
    // members that hold the same edits. Members agree; a revoked device
    // fails once either side knows.
    void random_round(bool useful = false) {
        if (roll(6) == 0 && std::none_of(devices_.begin(), devices_.end(), [](const Device& d) { return d.revoked; }))
            return both_at_once(device(roll(3)));
        std::vector<std::pair<int, int>> pairs;
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y)
                if (x != y && (!useful || device(x).known != device(y).known ||
                               ((device(x).revoked || device(y).revoked) && roll(4) == 0)))
                    pairs.emplace_back(x, y);
        if (pairs.empty()) return;
        const auto [x, y] = pairs[static_cast<std::size_t>(roll(static_cast<int>(pairs.size())))];
        Device& from = device(x);
        Device& to = device(y);
        int rounds = 0;
        // A member that hears of a revocation during a round may find then
        // that content it erased is wanted again: that round ends apart, and
        // the next one brings the content.
        const std::string error = testing::memory_sync(*from.store, *to.store, to.id, &rounds);
        seen_["round run again"] += rounds - 1;
        if (!outcome(from, to, error)) return;
        std::set<int> both = from.known;
        both.insert(to.known.begin(), to.known.end());
        from.known = to.known = both;
    }

    // Whether the sync succeeded; a member's failure fails the test.
    bool outcome(Device& from, Device& to, const std::string& error) {
        if (error == "no error") {
            ++seen_["round"];
            return true;
        }
        ++seen_[from.revoked || to.revoked ? "refused round" : "failed member sync"];
        EXPECT_TRUE(from.revoked || to.revoked) << "sync between members failed: " << error << difference(from, to);
        return false;
    }

    // `from` syncs with both other members at once through the sync
    // workers, with a store handle of its own for each of them.
    void both_at_once(Device& from) {
        std::vector<Device*> others;
        for (Device& d : devices_)
            if (&d != &from) others.push_back(&d);
        SyncWork work;
        for (const Device* d : others) work.peers.push_back({d->id, {"127.0.0.1:7357"}});
        work.open_store = [&] {
            store::Store s = logbooks::open_store(from.folder, identities_.store);
            without_waiting_for_the_disk(s);
            return s;
        };
        std::atomic<int> rounds{0};
        work.round = [&](store::Store& s, const Uuid& peer, std::string_view, TransportKind) {
            ++rounds;
            Device& to = *(others[0]->id == peer ? others[0] : others[1]);
            return testing::run_memory_round(s, *to.store, to.id);
        };
        const std::vector<PeerSyncResult> results = sync_peers(work);
        ++seen_["both at once"];
        seen_["round run again"] += rounds - 2;
        // Each other member holds at least what it and `from` held before;
        // `from` holds what every member it agreed with held.
        const std::set<int> before = from.known;
        for (const PeerSyncResult& r : results) {
            Device& to = *others[r.index];
            if (!outcome(from, to, r.error.value_or("no error"))) continue;
            from.known.insert(to.known.begin(), to.known.end());
            to.known.insert(before.begin(), before.end());
        }
    }

    // What two devices hold differently, and how each judged its purges,
    // for the failure message.
    static std::string difference(Device& x, Device& y) {
        auto rows = [](Device& d) {
            auto r = shared_state(*d.store, false);
            for (const char* sql : {"SELECT 'event ' || id || ' ' || json FROM events ORDER BY id",
                                    "SELECT 'node ' || digest || ' ' || kind || ' valid ' || valid || ' refused ' || "
                                    "refused || ' stub ' || stub FROM nodes ORDER BY digest",
                                    "SELECT 'revocation ' || json FROM revocations ORDER BY id",
                                    "SELECT 'setting ' || id FROM settings ORDER BY id"}) {
                auto part = column(d.store->connection, sql);
                r.insert(r.end(), part.begin(), part.end());
            }
            return std::set<std::string>(r.begin(), r.end());
        };
        const auto a = rows(x), b = rows(y);
        std::string out;
        for (Device* d : {&x, &y}) {
            for (const auto& digest : projection::carried_out_purges(d->store->connection))
                out += "\n " + std::string(d == &x ? "caller " : "answering ") + "carried out " + digest;
            for (const auto& row : column(
                     d->store->connection,
                     "SELECT 'purge ' || digest || ' by ' || device_id || ' valid ' || valid || ' refused ' || refused "
                     "|| ' parents ' || parents FROM nodes WHERE kind='purge' ORDER BY digest"))
                out += "\n " + std::string(d == &x ? "caller " : "answering ") + row;
        }
        for (const auto& row : a)
            if (!b.contains(row)) out += "\n only on the caller: " + row;
        for (const auto& row : b)
            if (!a.contains(row)) out += "\n only on the answering side: " + row;
        return out;
    }

    std::vector<Uuid> contacts(store::Store& s) {
        std::vector<Uuid> out;
        for (const auto& id : column(s.connection, "SELECT id FROM views ORDER BY id")) out.push_back(*parse_uuid(id));
        return out;
    }

    static std::vector<std::string> heads_of(const model::QsoView& view) {
        std::vector<std::string> heads;
        for (const auto& v : view.variants) heads.push_back(v.head);
        return heads;
    }

    // Now and then with a confirmation field, which the write turns into
    // confirmation events of its own.
    model::Qso random_qso() {
        model::Qso qso = store::testing::sample_qso(roll(50));
        static const char* const kChannels[] = {"QSL_RCVD", "LOTW_QSL_RCVD", "EQSL_QSL_SENT"};
        if (roll(3) == 0) {
            qso.fields[kChannels[roll(3)]] = roll(2) ? "Y" : "N";
            ++seen_["confirmation field"];
        }
        return qso;
    }

    // One random edit on a random device that may still write; what it
    // changes becomes edit `number`-n, known to that device alone.
    void edit(int number) {
        clock_.advance_seconds(1 + roll(3));
        std::vector<int> writers;
        for (int d = 0; d < 3; ++d)
            if (!device(d).revoked || !knows_own_revocation(device(d))) writers.push_back(d);
        // A revoked device that has not heard of it yet writes every other
        // edit: a uniform pick seldom comes before it hears.
        const auto unaware = std::find_if(writers.begin(), writers.end(), [&](int d) { return device(d).revoked; });
        Device& dev = device(unaware != writers.end() && roll(2) == 0
                                 ? *unaware
                                 : writers[static_cast<std::size_t>(roll(static_cast<int>(writers.size())))]);
        store::Store& s = *dev.store;
        const std::string before = logbooks::sync_state_hash(s);
        const auto ids = contacts(s);
        const int kind = roll(20);
        if (kind == 0 && !revoked_once_ && number > 2) {
            revoke(to_revoke_);
            devices_[0].known.insert(++edits_);
            ++seen_["revocation"];
            return;
        }
        if (dev.revoked) ++seen_["write of a revoked device"];
        if (kind <= 2) {
            store::rename_logbook(s, "log " + std::to_string(roll(5)), clock_);
            ++seen_["logbook name"];
        } else if (kind == 3) {
            store::rename_device(s, "rig " + std::to_string(roll(5)), clock_);
            ++seen_["device name"];
        } else if (ids.empty() || kind <= 7) {
            logbooks::write_qso_change(s, new_uuid_v4(), model::put_change(random_qso()), {}, {}, clock_);
            ++seen_["create"];
        } else {
            // Random picks among many contacts seldom cross or find a
            // conflict: every other edit goes to a contact in conflict when
            // there is one, else to one of the first few, which every device
            // edits.
            std::vector<Uuid> among = ids;
            if (roll(2) == 0) {
                among.clear();
                for (const auto& c :
                     column(s.connection, "SELECT id FROM views WHERE json_extract(json, '$.conflict') ORDER BY id"))
                    among.push_back(*parse_uuid(c));
                if (among.empty())
                    among.assign(ids.begin(), ids.begin() + std::min<std::ptrdiff_t>(3, std::ssize(ids)));
            }
            const Uuid id = among[static_cast<std::size_t>(roll(static_cast<int>(among.size())))];
            const model::QsoView view = logbooks::load_qso_view(s, id);
            const std::vector<std::string> heads = heads_of(view);
            if (roll(8) == 0 && stale_edit(s, id, heads)) {
                EXPECT_EQ(logbooks::sync_state_hash(s), before) << "a refused edit changed the store";
                return;
            }
            model::Change change = model::put_change(random_qso());
            const char* what = "edit";
            if (view.conflict) {
                const bool over_delete = std::any_of(view.variants.begin(), view.variants.end(), [](const auto& v) {
                    return v.change.kind() == model::ChangeKind::delete_;
                });
                if (roll(3) == 0)
                    change = model::delete_change();
                else if (over_delete)
                    change = model::restore_change(random_qso());
                what = "conflict resolution";
            } else if (view.deleted && roll(2) == 0) {
                logbooks::purge(s, {{id, heads}}, clock_);
                change = {};
                what = "purge";
            } else if (view.deleted) {
                change = model::restore_change(random_qso());
                what = "restore";
            } else if (roll(3) == 0) {
                change = model::delete_change();
                what = "trash";
            }
            if (std::string_view(what) != "purge")
                logbooks::write_qso_change(s, id, std::move(change), heads, {}, clock_);
            ++seen_[what];
        }
        if (logbooks::sync_state_hash(s) != before) dev.known.insert(++edits_);
    }

    // An edit from heads this device has moved past is refused; false when
    // the contact has no older version here.
    bool stale_edit(store::Store& s, const Uuid& id, const std::vector<std::string>& heads) {
        const std::string entity = id.to_string();
        auto older = column(
            s.connection, "SELECT digest FROM nodes WHERE entity_id=? AND kind != 'confirm' ORDER BY digest", {entity});
        std::erase_if(older,
                      [&](const std::string& d) { return std::find(heads.begin(), heads.end(), d) != heads.end(); });
        if (older.empty()) return false;
        const std::string stale = older[static_cast<std::size_t>(roll(static_cast<int>(older.size())))];
        EXPECT_EQ(
            error_of([&] { logbooks::write_qso_change(s, id, model::put_change(random_qso()), {stale}, {}, clock_); }),
            kStale);
        ++seen_["stale edit"];
        return true;
    }

    bool knows_own_revocation(Device& d) {
        return store::load_json_text_by_id(d.store->connection, store::Table::revocations, d.id.to_string())
            .has_value();
    }

    // The founder revokes another device: from then on it is no member, and
    // the revocation is an edit the members must share.
    void revoke(int d) {
        logbooks::revoke_device(founder(), device(d).id);
        device(d).revoked = true;
        revoked_once_ = true;
    }

    std::mt19937 rng_;
    FixedClock clock_;
    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities identities_;
    std::array<Device, 3> devices_;
    int edits_ = 0;
    int to_revoke_ = 1 + roll(2);  // the device the founder may revoke
    bool revoked_once_ = false;

public:
    std::map<std::string, int> seen_;  // what the history did, by kind
};

// Histories are independent, so a few run side by side.
TEST(GeneratedSchedules, MembersConvergeOnOneStateAndTheViewsOfAFullRebuild) {
    const std::uint32_t base = testing_support::test_seed("KORVALE_SYNC_SEED", kFirstSeed);
    const int total = schedules();
    const int histories = (total + kSchedulesPerHistory - 1) / kSchedulesPerHistory;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::map<std::string, int> seen;  // under mutex
    auto work = [&] {
        for (int i = next++; i < histories && !::testing::Test::HasFailure(); i = next++) {
            const std::uint32_t seed = base + static_cast<std::uint32_t>(i);
            SCOPED_TRACE("history seed " + std::to_string(seed));
            int n = 0;
            try {
                History history(seed);
                const int length = std::min(kSchedulesPerHistory, total - i * kSchedulesPerHistory);
                for (; n < length && !::testing::Test::HasFailure(); ++n) {
                    SCOPED_TRACE("schedule " + std::to_string(n));
                    history.schedule(n);
                }
                std::lock_guard lock(mutex);
                for (const auto& [kind, count] : history.seen_) seen[kind] += count;
            } catch (const Error& e) {
                ADD_FAILURE() << "schedule " << n << ": " << e.full_text();
            }
        }
    };
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < kThreads; ++t) workers.emplace_back(work);
    for (auto& w : workers) w.join();
    if (::testing::Test::HasFailure()) return;
    // The generator reached every kind of edit and round. Rounds run again
    // are left out: most come from syncs at once, whose order is the
    // machine's.
    for (const char* kind : {"create", "edit", "conflict resolution", "trash", "restore", "purge", "stale edit",
                             "confirmation field", "logbook name", "device name", "revocation",
                             "write of a revoked device", "round", "refused round", "both at once"})
        EXPECT_GT(seen[kind], 0) << kind;
    // The figures a run by hand reports.
    std::cout << "schedules " << total << ", member syncs " << seen["round"] << " (of them both at once "
              << seen["both at once"] << "), failed member syncs " << seen["failed member sync"]
              << ", rounds run again " << seen["round run again"] << std::endl;
}

}  // namespace
}  // namespace korvale::sync
