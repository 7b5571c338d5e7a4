#pragma once
// A real logbook of an operator's contacts for the request benchmarks (the
// generated log, or the file named with --log), written once per process
// by a child process, with its session open.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "adif/support/generated_contacts.hpp"
#include "composition/session_services.hpp"
#include "contact_cache/contact_cache.hpp"
#include "dispatch/dispatch.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/store.hpp"
#include "logbooks/write.hpp"
#include "session/session.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"
#include "support/real_log.hpp"

namespace korvale::bench {

// What body writes to its end of a pipe, run in a child process; the child
// fails when body throws or answers false.
inline std::string output_of_child(const std::function<bool(int)>& body) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        close(pipe_ends[0]);
        int status = 1;
        try {
            if (body(pipe_ends[1])) status = 0;
        } catch (...) {
        }
        _exit(status);
    }
    close(pipe_ends[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the child process failed");
    return out;
}

struct Logbook {
    store::testing::TempFolder dir;
    store::testing::MemoryIdentities storage;
    std::shared_ptr<session::Session> session;
    std::vector<Uuid> ids;
    std::uint64_t edits = 0;

    using Contacts = std::function<std::vector<model::Qso>(std::size_t)>;

    explicit Logbook(std::size_t contacts, const Contacts& make = operators) {
        const auto folder = dir.path() / "book";
        { store::Store s = logbooks::init_store(folder, "shack", true, storage.store); }
        if (contacts > 0) ids = imported_elsewhere(folder, contacts, make);
        session = std::make_shared<composition::HandledSession>(folder, storage.store);
    }

    // An operator's log up to a fixed day, so that every run reads the same.
    static std::vector<model::Qso> operators(std::size_t contacts) { return bench::operators_log(contacts); }

    // The generated log written by a child process, so that what writing
    // it took (and the heap it left in pieces) is not counted as the open
    // log's; the child sends back the ids.
    std::vector<Uuid> imported_elsewhere(const std::filesystem::path& folder, std::size_t contacts,
                                         const Contacts& make) {
        const std::string bytes = output_of_child([&](int out) {
            store::Store s = logbooks::open_store(folder, storage.store);
            const std::vector<model::Qso> log = make(contacts);
            // In batches, as an operator's log grows, and so that a large
            // log does not wait whole in memory.
            constexpr std::size_t kBatch = 10'000;
            bool written = true;
            for (std::size_t from = 0; from < log.size(); from += kBatch) {
                const auto begin = log.begin() + static_cast<std::ptrdiff_t>(from);
                const auto end = log.begin() + static_cast<std::ptrdiff_t>(std::min(log.size(), from + kBatch));
                for (const Uuid& id : logbooks::import_qsos_batch(s, {begin, end}, nullptr))
                    written = written && write(out, id.bytes.data(), id.bytes.size()) == 16;
            }
            return written;
        });
        std::vector<Uuid> ids(bytes.size() / 16);
        for (std::size_t i = 0; i < ids.size(); ++i) std::memcpy(ids[i].bytes.data(), bytes.data() + 16 * i, 16);
        // A named file may hold fewer contacts than asked for.
        if (bytes.size() % 16 != 0 || (contacts > 0 && ids.empty())) throw std::runtime_error("writing the log failed");
        return ids;
    }

    // One contact edited through the save request, a different one each time.
    void change_one() {
        const Uuid& id = ids[(edits * 7919) % ids.size()];
        requests::Save save;
        save.id = id;
        {
            store::Store s = session::open_joined_store(*session);
            const model::QsoView view = logbooks::load_qso_view(s, id);
            save.qso = *view.variants.front().change.contact();
            for (const model::Variant& v : view.variants) save.expected_heads.push_back(v.head);
        }
        save.qso.comment = "edited " + std::to_string(++edits);
        dispatch::run_request(*session, std::move(save));
    }

    // One new contact logged through the save request.
    void log_one() {
        requests::Save save;
        save.qso = fresh.next();
        dispatch::run_request(*session, std::move(save));
    }
    adif::testing::ContactGenerator fresh{7, {.long_texts = false}};

    std::shared_ptr<const contact_cache::ContactCache> cache() {
        store::Store s = session::open_joined_store(*session);
        return contact_cache::cached_contacts(session->slot<contact_cache::ContactCacheSlot>(), s);
    }
};

}  // namespace korvale::bench
