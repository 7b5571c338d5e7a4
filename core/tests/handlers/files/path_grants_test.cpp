/*
 * Exercises path grants, which swap a path chosen in a dialog for a token, and the locks around
 * them. Granting stores the path under a new token, and checking a token with its logbook and
 * purpose overwrites it in place with that path or throws a refusal. Most cases drive expiry and
 * eviction through a clock that moves only when told to. The rest use real threads to pin down the
 * order in which a workspace lock admits waiters, and show that an exception thrown while the
 * grant table is held makes later calls on it fail.
 */
#include "handlers/files/path_grants.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "support/error_of.hpp"

namespace korvale::handlers {
namespace {

using testing_support::error_of;

constexpr const char* kChooseAgain = "Choose the file or folder again in the system dialog.";

class Grants : public ::testing::Test {
protected:
    void SetUp() override { set_message_language(1); }
    // Takes the token by value because the check rewrites its argument. Success and refusal both
    // come back as one string, so a case can state either as its expected answer.
    std::string use(std::string token, std::string_view logbook, PathGrantKind kind) {
        // The rewritten field, or the refusal.
        const std::string refusal = error_of([&] { check_path_grant(grants, logbook, kind, token); });
        return refusal == "no error" ? token : refusal;
    }
    FakeMonotonicClock clock;
    // Must stay declared after the clock: members are built in declaration order, and the grants
    // measure age by that same clock.
    PathGrants grants{clock};
};

TEST_F(Grants, ATokenServesOneLogbookOnePurposeForUnderAnHour) {
    const PathChoice choice = grant_path(grants, "main", PathGrantKind::recovery, "/home/op/kit.korvale-kit");
    EXPECT_EQ(choice.path, "/home/op/kit.korvale-kit");
    EXPECT_EQ(choice.selection.size(), 36u);
    EXPECT_EQ(json::to_compact(choice),
              R"({"path":"/home/op/kit.korvale-kit","selection":")" + choice.selection + "\"}");

    struct Case {
        const char* name;
        std::string token;
        const char* logbook;
        PathGrantKind kind;
        std::string answer;
    };
    // The clock stands still through these cases, so each refusal comes from a mismatch and not
    // from age. The unknown token has the same 36-character form as a real one, so it is refused
    // for being absent from the table.
    const Case cases[] = {
        {"same logbook and kind", choice.selection, "main", PathGrantKind::recovery, "/home/op/kit.korvale-kit"},
        {"used again", choice.selection, "main", PathGrantKind::recovery, "/home/op/kit.korvale-kit"},
        {"another logbook", choice.selection, "0b6e3c52-57a8-4ef1-9d7e-3f4f0b3b2a11", PathGrantKind::recovery,
         kChooseAgain},
        {"another purpose", choice.selection, "main", PathGrantKind::backup_file, kChooseAgain},
        {"unknown token", "5b0c1c57-1d6c-4c5e-8a3b-55f0b3a0f2b1", "main", PathGrantKind::recovery, kChooseAgain},
        {"the path itself", "/home/op/kit.korvale-kit", "main", PathGrantKind::recovery, kChooseAgain},
    };
    for (const Case& c : cases) EXPECT_EQ(use(c.token, c.logbook, c.kind), c.answer) << c.name;

    // Together the two steps stop one nanosecond short of 3600 s, where the token still works. One
    // nanosecond more makes exactly an hour, and it is refused.
    clock.advance_seconds(3599);
    clock.advance_ns(999'999'999);
    EXPECT_EQ(use(choice.selection, "main", PathGrantKind::recovery), "/home/op/kit.korvale-kit");
    clock.advance_ns(1);
    EXPECT_EQ(use(choice.selection, "main", PathGrantKind::recovery), kChooseAgain);
    // The refusal is worded in the language set when the token is checked, not when it was
    // granted.
    set_message_language(0);
    EXPECT_EQ(use(choice.selection, "main", PathGrantKind::recovery),
              "Wybierz plik lub folder ponownie w oknie systemowym.");
    set_message_language(1);
    // Refused, but only the next grant removes it.
    EXPECT_EQ(grants.grants.size(), 1u);
    // The size stays at 1 because granting drops the expired entry as it adds its own; otherwise
    // it would be 2.
    grant_path(grants, "main", PathGrantKind::adif, "/tmp/a.adi");
    EXPECT_EQ(grants.grants.size(), 1u);
}

TEST_F(Grants, AFullTableEvictsTheOldestOnly) {
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < kPathGrantLimit; ++i) {
        tokens.push_back(grant_path(grants, "main", PathGrantKind::adif, "/tmp/" + std::to_string(i)).selection);
        // Gives every grant a different age, so that which one is oldest is never a tie.
        clock.advance_ns(1);
    }
    EXPECT_EQ(grants.grants.size(), kPathGrantLimit);
    grant_path(grants, "main", PathGrantKind::adif, "/tmp/new");
    EXPECT_EQ(grants.grants.size(), kPathGrantLimit);
    EXPECT_EQ(use(tokens[0], "main", PathGrantKind::adif), kChooseAgain);
    EXPECT_EQ(use(tokens[1], "main", PathGrantKind::adif), "/tmp/1");
    clear_path_grants(grants);
    EXPECT_EQ(use(tokens[1], "main", PathGrantKind::adif), kChooseAgain);
}

TEST_F(Grants, APathThatIsNotUnicodeIsShownWithReplacementsAndHandedOnAsChosen) {
    const std::filesystem::path odd(std::string("/tmp/log\xff.adi"));
    const PathChoice choice = grant_path(grants, "main", PathGrantKind::adif, odd);
    // The byte FF cannot occur in UTF-8, so the shown path carries U+FFFD (EF BF BD) instead. The
    // table keeps the original bytes, since the replaced name would not find the file.
    EXPECT_EQ(choice.path, "/tmp/log\xEF\xBF\xBD.adi");
    EXPECT_EQ(grants.grants.at(choice.selection).path, odd);
    EXPECT_EQ(use(choice.selection, "main", PathGrantKind::adif), "/tmp/log\xff.adi");
}

// A writer that waits holds back readers that come after it.
TEST(WorkspaceLockOrder, AWaitingWriterGoesBeforeLaterReaders) {
    WorkspaceLock lock;
    // Held by the test's own thread, so the writer has to queue.
    lock.lock_shared();
    std::vector<int> order;
    std::mutex order_mutex;
    auto record = [&](int who) {
        std::lock_guard g(order_mutex);
        order.push_back(who);
    };
    std::thread writer([&] {
        lock.lock();
        record(1);
        lock.unlock();
    });
    // Readers are held back as soon as the writer waits.
    while (lock.try_lock_shared()) {
        // Each successful try is given back at once, as a leftover shared hold would keep the
        // writer out for good.
        lock.unlock_shared();
        std::this_thread::yield();
    }
    std::thread reader([&] {
        lock.lock_shared();
        record(2);
        lock.unlock_shared();
    });
    // Gives the reader time to arrive and, if the lock let it, to overtake the writer. A reader
    // that starts late still records 2 after 1, so a slow machine does not fail the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    lock.unlock_shared();
    writer.join();
    reader.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace korvale::handlers

namespace korvale::handlers {
namespace {

TEST(SelectionLock, OncePoisonedEveryUseFailsTheSameWay) {
    set_message_language(0);  // the text is English in either language
    FakeMonotonicClock clock;
    PathGrants grants{clock};
    const PathChoice choice = grant_path(grants, "log", PathGrantKind::adif, "/tmp/a.adi");
    // The holder's own error reaches the caller unchanged; only the calls after it report the
    // poisoning.
    EXPECT_EQ(testing_support::error_of(
                  [&] { with_selection(grants, [](auto&) -> int { throw Error("a holder failed"); }); }),
              "a holder failed");
    struct Case {
        const char* name;
        std::function<void()> use;
    };
    const Case cases[] = {
        {"lookup",
         [&] {
             std::string token = choice.selection;
             check_path_grant(grants, "log", PathGrantKind::adif, token);
         }},
        {"the next lookup",
         [&] {
             std::string token = choice.selection;
             check_path_grant(grants, "log", PathGrantKind::adif, token);
         }},
        {"grant", [&] { grant_path(grants, "log", PathGrantKind::adif, "/tmp/b.adi"); }},
        {"clearing on a logbook switch", [&] { clear_path_grants(grants); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(testing_support::error_of(c.use), "selection lock poisoned");
        // Released at once: the mutex is free for the next caller.
        std::unique_lock lock(grants.mutex, std::try_to_lock);
        EXPECT_TRUE(lock.owns_lock());
    }
    std::lock_guard lock(grants.mutex);
    // Still the one grant made before the failure: "/tmp/b.adi" was not added and the clearing
    // removed nothing.
    EXPECT_EQ(grants.grants.size(), 1u);  // neither read nor changed
}

// A refused token is an answer, not a failure: the lock stays sound.
TEST(SelectionLock, ARefusalLeavesTheLockSound) {
    set_message_language(1);
    PathGrants grants;
    std::string token = "unknown";
    EXPECT_EQ(testing_support::error_of([&] { check_path_grant(grants, "log", PathGrantKind::adif, token); }),
              "Choose the file or folder again in the system dialog.");
    EXPECT_EQ(testing_support::error_of([&] { clear_path_grants(grants); }), "no error");
}

}  // namespace
}  // namespace korvale::handlers
