#pragma once
// The read side of the projection: the change feed that view caches
// follow, the digest of the whole log, a contact's stored events and the
// counts of views by state. None of these writes anything.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/hash.hpp"
#include "base/ids.hpp"
#include "model/view.hpp"
#include "store/event.hpp"
#include "store/parallel.hpp"
#include "store/sqlite.hpp"

namespace korvale::projection {

struct ViewChanges {
    std::vector<model::QsoView> views;  // rows stamped after the cursor, in the order read
    std::optional<Uuid> version;        // meta views_version; none when never written
    std::int64_t cursor = 0;            // the larger of the cursor given and the stamps read
    std::vector<std::string> damaged;   // ids of the rows read that are damaged, in the order read
    bool operator==(const ViewChanges&) const = default;
};

// The view a stored row holds, or none when the row is damaged: its text
// does not match its digest, or is no view. Nobody writes a row but the
// projection, so a damaged row was changed outside korvale or by the disk.
std::optional<model::QsoView> read_view_row(std::string_view json, std::string_view digest);

// The rows' ids and digests as a read of every view meets them, for the
// views' part of log_digest: hashing them later spares reading the table
// again for it.
class ViewDigests {
public:
    // A row whose id or digest is no UTF-8 text leaves the part to a read
    // of the table, which says what is wrong.
    void add(const store::Statement& row, int id_column, int digest_column);
    // The views' part of log_digest, hashed in id order; none when a row
    // was left out. Frees what was gathered.
    std::optional<Sha256> hashed();

private:
    struct Row {
        std::size_t at;
        std::uint32_t id_size, digest_size;
    };
    std::string texts_;
    std::vector<Row> rows_;
    bool whole_ = true;
};

// The views written after `cursor`, read with views_version in one deferred
// transaction (opened here unless the caller has one open). Passing the
// returned cursor back yields each later upsert once; a different version
// means rows were removed and the reader must reload everything. Damaged
// rows are left out of the views and named in `damaged`.
// Many rows are decoded on `parallelism`'s workers. `digests`, when given,
// gathers every row read. `expected`, the rows the caller knows are there,
// is the views' room made at once: a whole log's list, kept as it was
// read, then holds no room it grew into and left unused.
ViewChanges views_changed_since(store::Connection& connection, std::int64_t cursor,
                                const store::Parallelism& parallelism = {}, ViewDigests* digests = nullptr,
                                std::size_t expected = 0);

// The ids of every damaged row of table views, in id order.
std::vector<std::string> damaged_views(store::Connection& connection);

// Lower-case hex SHA-256 over every view (id, 0, digest, 0, in id order)
// and then every confirmation digest (text, 0, ascending, each once). An
// empty log gives the SHA-256 of nothing.
std::string log_digest(store::Connection& connection);
// The same with its views' part hashed already, from rows read in a state
// of the views that the caller's read transaction still sees.
std::string log_digest(store::Connection& connection, Sha256 views_part);

// The contact's signed events whose content is still stored (erased ones
// are left out, confirmations are not), in the order the rows come. A row
// that does not decode fails the call.
std::vector<store::SignedEvent> qso_event_json(store::Connection& connection, const Uuid& contact);
// The same events by their digests.
std::map<std::string, store::SignedEvent, std::less<>> qso_events_by_digest(store::Connection& connection,
                                                                            const Uuid& contact);

// The number of views in state 0 (live), 1 (in the trash) and 2 (in
// conflict); rows of any other state are not counted.
std::array<std::int64_t, 3> view_state_counts(store::Connection& connection);

}  // namespace korvale::projection
