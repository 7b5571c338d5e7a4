#include "export/package_files.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <set>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

#include "adif/writer.hpp"
#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/threads.hpp"
#include "export/messages.hpp"
#include "export/recipes.hpp"
#include "store/parallel.hpp"

namespace korvale::exports {
namespace {

// The stem from the group's values, numbered until its lower-case form is
// new in this package.
std::string file_name(const model::ExportRule& rule, const std::vector<std::string>& key, std::set<std::string>& used) {
    std::string call, reference;
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < rule.group_by.size(); ++i) {
        switch (rule.group_by[i]) {
            case model::GroupBy::station_call: call = file_name_slug(key[i]); break;
            case model::GroupBy::local_reference: reference = file_name_slug(key[i]); break;
            case model::GroupBy::utc_date: {
                std::string date = key[i];
                std::erase(date, '-');
                parts.push_back(std::move(date));
                break;
            }
            case model::GroupBy::activity: parts.push_back(file_name_slug(key[i])); break;
        }
    }
    std::string stem = call.empty() ? "QSO" : call;
    if (!reference.empty()) stem += "@" + reference;
    for (const auto& p : parts)
        if (!p.empty()) stem += "-" + p;
    // Slugs are ASCII, so bytes are characters here.
    if (stem.size() > kMaxStem) stem.resize(kMaxStem);
    for (std::size_t n = 1;; ++n) {
        std::string name = n == 1 ? stem + ".adi" : stem + "-" + std::to_string(n) + ".adi";
        std::string lower = name;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (used.insert(std::move(lower)).second) return name;
    }
}

// A log is mostly kept in time order, and its views lie in memory as they
// were read, so a file's members come nearly in order: a few (contacts that
// share a start second, contacts edited or added late) stand out of it.
// Those are moved back into place one by one, until the moves reach one per
// member; past that a sort does the rest.
template <class Less>
void sort_nearly_sorted(std::vector<Member>& members, Less less) {
    std::size_t budget = members.size();
    for (std::size_t i = 1; i < members.size(); ++i) {
        if (!less(members[i], members[i - 1])) continue;
        const Member item = members[i];
        std::size_t j = i;
        for (; j > 0 && budget > 0 && less(item, members[j - 1]); --j, --budget) members[j] = members[j - 1];
        members[j] = item;
        if (budget == 0) {
            std::sort(members.begin(), members.end(), less);
            return;
        }
    }
}

// Maps the pages that lie wholly between from and to, ready to be written:
// one call for a stretch of a new file costs far less than the fault of
// every page the copy would meet. Where the system cannot, the pages come
// as they are met.
void map_for_writing(char* from, char* to) noexcept {
#ifdef MADV_POPULATE_WRITE
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(to) & ~(page - 1);
    if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)from;
    (void)to;
#endif
}

// The file's text, head and records in member order, of size bytes in
// all, and its digest. A long file is hashed on a second thread a batch
// behind the copying, so that neither waits for the other to finish.
Digest copy_and_hash(std::string& text, std::string_view head, const std::vector<Member>& members, std::size_t size) {
    constexpr std::size_t kBatch = 65536;
    constexpr std::size_t kHashApartFrom = 16 * kBatch;
    constexpr std::size_t kMapAhead = 16 * kBatch;
    Sha256 hash;
    std::atomic<std::size_t> copied{0};
    std::exception_ptr hash_failure;
    const auto hash_behind = [&](const char* out) {
        try {
            std::size_t hashed = 0;
            while (hashed < size) {
                std::size_t ready = copied.load(std::memory_order_acquire);
                while (ready - hashed < kBatch && ready < size) {
                    copied.wait(ready, std::memory_order_acquire);
                    ready = copied.load(std::memory_order_acquire);
                }
                hash.update(std::string_view(out + hashed, ready - hashed));
                hashed = ready;
            }
        } catch (...) {
            hash_failure = std::current_exception();
        }
    };
    text.resize_and_overwrite(size, [&](char* out, std::size_t) {
        // Nothing may throw out of here: without a second thread the
        // copy is hashed once it is whole.
        std::thread hasher;
        if (size >= kHashApartFrom) {
            try {
                hasher = spawn_named("export-hash", [&] { hash_behind(out); });
            } catch (...) {
                // No thread: the copy is hashed once it is whole, below.
            }
        }
        std::memcpy(out, head.data(), head.size());
        std::size_t at = head.size(), published = 0, mapped = size < kHashApartFrom ? size : 0;
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i + kAhead < members.size()) prefetch(members[i + kAhead].adif.data());
            const std::string_view record = members[i].adif;
            if (at + record.size() > mapped) {
                const std::size_t to = std::min(size, at + record.size() + kMapAhead);
                map_for_writing(out + mapped, out + to);
                mapped = to;
            }
            std::memcpy(out + at, record.data(), record.size());
            at += record.size();
            if (hasher.joinable() && at - published >= kBatch) {
                published = at;
                copied.store(at, std::memory_order_release);
                copied.notify_one();
            }
        }
        copied.store(at, std::memory_order_release);
        if (hasher.joinable()) {
            copied.notify_one();
            hasher.join();
        } else {
            hash_behind(out);
        }
        return size;
    });
    if (hash_failure) std::rethrow_exception(hash_failure);
    return hash.finish();
}

}  // namespace

void write_package_files(PreparedExport& out, std::vector<Group>& groups, const model::ExportRule& rule,
                         bool records_past_budget, UtcTime created, unsigned workers) {
    const std::string head = adif::adif_file_head(adif::adif_created_text(created));
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.key < b.key; });
    std::set<std::string> used;
    std::vector<model::ExportFile> files(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        files[g].name = file_name(rule, groups[g].key, used);
        files[g].group = groups[g].key;
        files[g].records = groups[g].members.size();
    }

    // Every record is written by now, so the output's size is known before
    // any file is made.
    std::size_t output = head.size() * groups.size();
    for (const Group& group : groups)
        for (const Member& member : group.members) output += member.adif.size();
    if (records_past_budget || output > kMaxBytes) throw Error(tr(messages::output_too_large));

    // Largest first, so that the last file to start is a short one.
    std::vector<std::size_t> largest_first(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) largest_first[g] = g;
    std::stable_sort(largest_first.begin(), largest_first.end(),
                     [&](std::size_t a, std::size_t b) { return groups[a].members.size() > groups[b].members.size(); });
    std::vector<std::string> texts(groups.size());
    // Sorted, copied and hashed on the workers, one file each at a time.
    const auto write_file = [&](std::size_t at) {
        const std::size_t g = largest_first[at];
        std::vector<Member>& members = groups[g].members;
        const auto by_start = [](const Member& a, const Member& b) {
            // Word by word: the arrays' own comparison calls memcmp.
            for (std::size_t k = 0; k < a.start_key.size(); ++k)
                if (a.start_key[k] != b.start_key[k]) return a.start_key[k] < b.start_key[k];
            if (const int c = a.original->start_utc.compare(b.original->start_utc); c != 0) return c < 0;
            return a.id < b.id;
        };
        sort_nearly_sorted(members, by_start);
        std::size_t size = head.size();
        files[g].source_ids.reserve(members.size());
        for (const Member& member : members) {
            size += member.adif.size();
            files[g].source_ids.push_back(member.id);
        }
        const Digest digest = copy_and_hash(texts[g], head, members, size);
        files[g].digest = hex_encode(ByteView(digest.data(), digest.size()));
    };
    store::for_each_index(groups.size(), write_file, {.threads = workers, .min_items = 2, .min_chunk = 1});
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (out.contents.contains(files[g].name)) throw Error(tr(messages::filename_collision));
        out.contents.emplace(files[g].name, std::move(texts[g]));
        out.manifest.files.push_back(std::move(files[g]));
    }
}

}  // namespace korvale::exports
