/*
 * Keeps the summary list and the catalog bodies in meta in step with each other. Installing and
 * removing open an immediate transaction, convert the older list, read the current one, change
 * body and list together, and commit. Reading converts first too, in a transaction of its own that
 * is opened only when an older list exists.
 */
#include "catalog/installed.hpp"

#include <algorithm>

#include "base/error.hpp"
#include "base/text.hpp"
#include "catalog/checks.hpp"
#include "catalog/messages.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::catalog {

namespace {

using store::Connection;
namespace meta_key = store::meta_key;

void require_joined(Connection& connection) {
    if (!store::has_context(connection)) throw Error("device has not joined a collection");
}

std::vector<Summary> read_list(Connection& connection) {
    auto list = store::load_json_by_id(connection, store::Table::meta, meta_key::local_reference_catalogs_v2,
                                       [](std::string_view t) { return read_summary_list(t); });
    return list ? std::move(*list) : std::vector<Summary>{};
}

void write_list(Connection& connection, const std::vector<Summary>& list) {
    store::put_meta(connection, meta_key::local_reference_catalogs_v2, list);
}

bool has_legacy_list(Connection& connection) {
    return store::load_json_text_by_id(connection, store::Table::meta, meta_key::local_reference_catalogs_v1)
        .has_value();
}

// Converts the older list when there is one; a logbook without it takes no
// write lock just to be read.
void convert_legacy(Connection& connection) {
    if (!has_legacy_list(connection)) return;
    store::Transaction tx(connection, store::Transaction::Kind::immediate);
    // Looks for the older list again under the lock, so it does nothing if another connection has
    // converted it since the check above.
    load_catalog_list(connection);
    tx.commit();
}

// The predicate holds a view, so the program text must outlive it.
auto same_program(std::string_view program) {
    return [program](const Summary& s) { return text::ascii_iequals(s.program, program); };
}

}  // namespace

void load_catalog_list(Connection& connection) {
    auto legacy = store::load_json_by_id(connection, store::Table::meta, meta_key::local_reference_catalogs_v1,
                                         [](std::string_view t) { return read_legacy_list(t); });
    if (!legacy) return;
    std::vector<Summary> list = read_list(connection);
    for (const Legacy& item : *legacy) {
        Summary summary = catalog_summary(item.catalog);
        store::put_meta(connection, catalog_key(item.catalog.program), item.catalog);
        // A converted catalog displaces a listed one of the same program; of two such items in the
        // older list the later one stays, as its body was also written last. This must come before
        // summary is moved from, because its program is compared here.
        std::erase_if(list, same_program(summary.program));
        list.push_back(std::move(summary));
    }
    write_list(connection, list);
    // Without this the next call would convert again and overwrite catalogs installed since.
    store::delete_meta(connection, meta_key::local_reference_catalogs_v1);
}

std::vector<Summary> catalogs(store::Store& store) {
    require_joined(store.connection);
    convert_legacy(store.connection);
    return read_list(store.connection);
}

std::optional<Catalog> catalog_for_program(store::Store& store, std::string_view program) {
    // Called for its join check and the conversion; the returned list is not needed.
    catalogs(store);
    return store::load_json_by_id(store.connection, store::Table::meta, catalog_key(program),
                                  [](std::string_view t) { return read_catalog(t); });
}

Catalog install_catalog(store::Store& store, std::string_view text) {
    Connection& connection = store.connection;
    require_joined(connection);
    // Parsed before the transaction opens, so a refused file takes no write lock.
    Catalog catalog = parse_catalog(text);
    Summary summary = catalog_summary(catalog);
    store::Transaction tx(connection, store::Transaction::Kind::immediate);
    load_catalog_list(connection);
    std::vector<Summary> list = read_list(connection);
    const auto it = std::find_if(list.begin(), list.end(), same_program(catalog.program));
    if (it != list.end()) {
        *it = std::move(summary);
    } else {
        // Only a new program meets the limit: with 16 listed, replacing one still works, and a
        // seventeenth throws before the commit.
        if (list.size() >= kMaxCatalogs) throw Error(tr(messages::kLimit));
        list.push_back(std::move(summary));
    }
    store::put_meta(connection, catalog_key(catalog.program), catalog);
    write_list(connection, list);
    tx.commit();
    return catalog;
}

void remove_catalog(store::Store& store, std::string_view program) {
    Connection& connection = store.connection;
    require_joined(connection);
    store::Transaction tx(connection, store::Transaction::Kind::immediate);
    load_catalog_list(connection);
    std::vector<Summary> list = read_list(connection);
    const auto it = std::find_if(list.begin(), list.end(), same_program(program));
    if (it == list.end()) throw Error(std::string(messages::kNoCatalog));
    // Built before the erase, which invalidates the iterator.
    const std::string key = catalog_key(it->program);
    list.erase(it);
    write_list(connection, list);
    store::delete_meta(connection, key);
    tx.commit();
}

}  // namespace korvale::catalog
