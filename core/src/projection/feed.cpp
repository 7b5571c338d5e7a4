#include "projection/feed.hpp"

#include <algorithm>
#include <array>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/text.hpp"
#include "json/json.hpp"
#include "model/view_json.hpp"
#include "projection/confirmations.hpp"
#include "store/meta_keys.hpp"
#include "store/parallel.hpp"
#include "store/rows.hpp"

namespace korvale::projection {

std::optional<model::QsoView> read_view_row(std::string_view json, std::string_view digest) {
    // The digest's text written on the stack: every row of a whole read
    // passes here.
    const Digest d = sha256(json);
    std::array<char, 2 * sizeof d> hex;
    hex_encode_to(ByteView(d), hex.data());
    if (std::string_view(hex.data(), hex.size()) != digest) return std::nullopt;
    try {
        return json::from_text<model::QsoView>(json);
    } catch (const Error&) {
        return std::nullopt;
    }
}

namespace {

// A row's text column as stored; a damaged file may hold no valid UTF-8
// there, which is damage like any other.
std::string raw_text(const store::Statement& rows, int column) {
    try {
        return rows.text(column);
    } catch (const Error&) {
        return {};
    }
}

// The same for bytes read unchecked.
std::string_view checked_text(std::string_view text) { return text::is_valid_utf8(text) ? text : std::string_view(); }

}  // namespace

ViewChanges views_changed_since(store::Connection& connection, std::int64_t cursor,
                                const store::Parallelism& parallelism, ViewDigests* digests, std::size_t expected) {
    std::optional<store::Transaction> snapshot;
    if (!connection.in_transaction()) snapshot.emplace(connection, store::Transaction::Kind::deferred);
    ViewChanges out;
    out.views.reserve(expected);
    out.version = store::load_meta<Uuid>(connection, store::meta_key::views_version);
    out.cursor = cursor;
    // Checking and decoding a row costs several times reading it: workers
    // decode one batch while the next is read, and the batch bounds the raw
    // texts held beside the views.
    using RawRow = store::RowTexts<3>;  // id, json, digest, checked on the workers
    struct Read {
        std::optional<model::QsoView> view;
        std::string damaged;  // the id of a row that holds no view
    };
    {
        store::Statement rows(connection, "SELECT id, json, digest, changed FROM views WHERE changed > ?");
        rows.bind(1, cursor);
        // The buffers of rows already decoded take the next rows' bytes: a
        // fresh one for each row was made here and freed on a worker, from
        // another thread's arena.
        std::vector<std::string> spare;
        store::pipelined_chunks<RawRow, Read>(
            [&](RawRow& row) {
                if (!rows.step()) return false;
                if (!spare.empty()) {
                    row.bytes = std::move(spare.back());
                    spare.pop_back();
                }
                row.read(rows, true);  // a column that is no text leaves the row damaged
                if (digests) digests->add(rows, 0, 2);
                out.cursor = std::max(out.cursor, rows.integer(3));
                return true;
            },
            [](RawRow& row) {
                Read read{read_view_row(checked_text(row.at(1)), checked_text(row.at(2))), {}};
                if (!read.view) read.damaged = checked_text(row.at(0));
                return read;
            },
            [&](RawRow& row, Read& read) {
                spare.push_back(std::move(row.bytes));
                if (read.view)
                    out.views.push_back(std::move(*read.view));
                else
                    out.damaged.push_back(std::move(read.damaged));
            },
            8192, parallelism);
    }
    if (snapshot) snapshot->commit();
    return out;
}

std::vector<std::string> damaged_views(store::Connection& connection) {
    std::vector<std::string> out;
    store::Statement rows(connection, "SELECT id, json, digest FROM views ORDER BY id");
    while (rows.step())
        if (!read_view_row(raw_text(rows, 1), raw_text(rows, 2))) out.push_back(raw_text(rows, 0));
    return out;
}

namespace {

// Texts hashed each followed by a zero byte, in runs: a digest updated
// text by text costs more in its calls than in the hashing.
class HashedRun {
public:
    explicit HashedRun(Sha256 hash = {}) : hash_(std::move(hash)) { run_.reserve(kRun + 256); }
    void add(std::string_view text) {
        run_.append(text).push_back('\0');
        if (run_.size() >= kRun) flush();
    }
    Sha256 part() && {
        flush();
        return std::move(hash_);
    }

private:
    static constexpr std::size_t kRun = 1 << 16;
    void flush() {
        hash_.update(run_);
        run_.clear();
    }
    Sha256 hash_;
    std::string run_;
};

}  // namespace

void ViewDigests::add(const store::Statement& row, int id_column, int digest_column) {
    if (!whole_) return;
    std::string_view id, digest;
    try {
        id = row.raw_text(id_column);
        digest = row.raw_text(digest_column);
    } catch (const Error&) {
        whole_ = false;
        return;
    }
    if (!text::is_valid_utf8(id) || !text::is_valid_utf8(digest)) {
        whole_ = false;
        return;
    }
    rows_.push_back({texts_.size(), static_cast<std::uint32_t>(id.size()), static_cast<std::uint32_t>(digest.size())});
    texts_.append(id).append(digest);
}

std::optional<Sha256> ViewDigests::hashed() {
    const std::string texts = std::move(texts_);
    std::vector<Row> rows = std::move(rows_);
    texts_.clear();
    rows_.clear();
    if (!whole_) return std::nullopt;
    const auto id_of = [&](const Row& r) { return std::string_view(texts).substr(r.at, r.id_size); };
    // Ids are unique and compare as their bytes, as the column's collation does.
    std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return id_of(a) < id_of(b); });
    HashedRun hash;
    for (const Row& r : rows) {
        hash.add(id_of(r));
        hash.add(std::string_view(texts).substr(r.at + r.id_size, r.digest_size));
    }
    return std::move(hash).part();
}

std::string log_digest(store::Connection& connection) {
    std::optional<store::Transaction> snapshot;
    if (!connection.in_transaction()) snapshot.emplace(connection, store::Transaction::Kind::deferred);
    // The rows in storage order, sorted in memory: walking the id index
    // seeks into the table once for every row, several times the whole scan.
    ViewDigests rows;
    {
        store::Statement views(connection, "SELECT id, digest FROM views");
        while (views.step()) {
            store::check_text(views.raw_text(0), 0);
            store::check_text(views.raw_text(1), 1);
            rows.add(views, 0, 1);
        }
    }
    std::string digest = log_digest(connection, *rows.hashed());
    if (snapshot) snapshot->commit();
    return digest;
}

std::string log_digest(store::Connection& connection, Sha256 views_part) {
    std::optional<store::Transaction> snapshot;
    if (!connection.in_transaction()) snapshot.emplace(connection, store::Transaction::Kind::deferred);
    HashedRun hash(std::move(views_part));
    {
        store::Statement digests(connection, "SELECT digest FROM confirmations ORDER BY digest");
        while (digests.step()) {
            const std::string_view digest = digests.raw_text(0);
            store::check_text(digest, 0);
            hash.add(digest);
        }
    }
    if (snapshot) snapshot->commit();
    const Digest d = std::move(hash).part().finish();
    return hex_encode(ByteView(d));
}

namespace {
constexpr const char* kHeldEvents =
    "SELECT n.digest, e.json FROM nodes n JOIN events e ON e.id = n.digest WHERE n.entity_id=? AND n.stub=0";
}  // namespace

std::vector<store::SignedEvent> qso_event_json(store::Connection& connection, const Uuid& contact) {
    const std::string id = contact.to_string();
    return store::collect_rows(connection, kHeldEvents, {id}, [](const store::Statement& s) {
        return json::from_text<store::SignedEvent>(s.text(1));
    });
}

std::map<std::string, store::SignedEvent, std::less<>> qso_events_by_digest(store::Connection& connection,
                                                                            const Uuid& contact) {
    std::map<std::string, store::SignedEvent, std::less<>> out;
    store::Statement rows(connection, kHeldEvents);
    store::bind_texts(rows, {contact.to_string()});
    while (rows.step()) out.emplace(rows.text(0), json::from_text<store::SignedEvent>(rows.text(1)));
    return out;
}

std::array<std::int64_t, 3> view_state_counts(store::Connection& connection) {
    std::array<std::int64_t, 3> counts{};
    store::Statement s(connection, "SELECT state, COUNT(*) FROM views GROUP BY state");
    while (s.step()) {
        const std::int64_t state = s.integer(0);
        if (state >= 0 && state <= 2) counts[static_cast<std::size_t>(state)] = s.integer(1);
    }
    return counts;
}

}  // namespace korvale::projection
