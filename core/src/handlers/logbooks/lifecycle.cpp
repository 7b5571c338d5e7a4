/*
 * Creates a logbook's database and takes a logbook away again. Removal depends on its order: the
 * secret ids are read while the database can still be opened, then the session is closed, the
 * files leave, and the secrets are deleted last. A failure to remove the files therefore leaves
 * the secrets in place. Discarding an unjoined logbook adds one check in front and then takes the
 * same path.
 */
#include "handlers/logbooks/lifecycle.hpp"

#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/ids.hpp"
#include "base/messages.hpp"
#include "base/text.hpp"
#include "json/json.hpp"
#include "logbooks/lookup_accounts.hpp"
#include "logbooks/store.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"

namespace korvale::handlers {

namespace fs = std::filesystem;

namespace {

constexpr Message kPairingInProgress{"parowanie jest w toku; poczekaj na jego wynik",
                                     "pairing is in progress; wait for its outcome"};
constexpr Message kCannotRemoveFiles{
    "nie można usunąć plików dziennika; zamknij inne programy, które go używają, i spróbuj ponownie",
    "cannot remove the logbook's files; close other programs using it and try again"};
constexpr Message kKeysStayed{"dziennik usunięty, ale {} kluczy zostało w systemowym pęku kluczy",
                              "the logbook is removed, but {} keys stayed in the system keychain"};
constexpr Message kAlreadyJoined{"ten komputer należy już do tego dziennika; nie zostanie usunięty",
                                 "this computer already belongs to this logbook; it is not removed"};

// One service account as stored under its user name: only the id of the
// credential-store entry matters here.
struct AccountSecret {
    Uuid secret;
};
// Only "secret" is read; skipping_unknown lets the account's other members pass, so this record
// need not follow their form.
constexpr auto json_record(json::type_t<AccountSecret>) {
    return json::record<AccountSecret>("Account", json::field("secret", &AccountSecret::secret)).skipping_unknown();
}

// With the error_code overload a failed probe does not throw; it counts as no database.
bool has_database(const fs::path& folder) {
    std::error_code ec;
    return fs::exists(folder / logbooks::kDatabaseFile, ec);
}

// Every secret the logbook refers to: this device's identity, the callbook
// accounts, then the QRZ, eQSL and LoTW accounts in user-name order.
std::vector<Uuid> logbook_secret_ids(store::Store& s) {
    std::vector<Uuid> ids{store::load_identity(s.connection).secret_id};
    for (const auto& account : logbooks::load_lookup_accounts(s)) ids.push_back(account.secret);
    for (const auto key :
         {store::meta_key::qrz_logbook_accounts, store::meta_key::eqsl_accounts, store::meta_key::lotw_accounts}) {
        // A service with no stored accounts has no value under its key and adds no ids.
        const auto accounts = store::load_meta<std::map<std::string, AccountSecret>>(s.connection, key);
        if (!accounts) continue;
        for (const auto& entry : *accounts) ids.push_back(entry.second.secret);
    }
    return ids;
}

// Moves every database file there is into a fresh "removed-" folder, then
// deletes that folder. A failed move puts back what had moved (other
// programs may hold the files open), so the files leave together or stay.
void remove_database_files(const fs::path& folder, session::LogbookFiles& files) {
    const fs::path removed = folder / ("removed-" + new_uuid_v4_text());
    std::error_code ec;
    // create_directory returns false with no error set when the folder exists already, so both
    // results are tested and the message covers each.
    if (!fs::create_directory(removed, ec) || ec)
        throw Error(fmt::format("cannot create {}: {}", removed.string(),
                                ec ? ec.message() : std::string("it already exists")));
    std::vector<std::string_view> moved;
    for (const auto name : logbooks::kDatabaseFiles) {
        std::error_code probe;
        if (!fs::exists(fs::symlink_status(folder / name, probe))) continue;
        try {
            files.move(folder / name, removed / name);
        } catch (const Error& failure) {
            // One failed move back is passed over so that the remaining files are still tried. A
            // file that could not return stays in the "removed-" folder, which fs::remove then
            // leaves alone because it is not empty.
            for (const auto back : moved) {
                try {
                    files.move(removed / back, folder / back);
                } catch (const Error&) {
                }
            }
            std::error_code dropped;
            fs::remove(removed, dropped);  // only while empty
            throw Error(tr(kCannotRemoveFiles), failure);
        }
        // Noted only after the move succeeded, so a rollback touches just what really left. If the
        // second file fails, the list holds the first alone.
        moved.push_back(name);
    }
    // By now every file found has left its place. An error here means that the "removed-" folder
    // could not be fully deleted, and nothing is moved back.
    fs::remove_all(removed, ec);
    if (ec) throw Error(fmt::format("cannot remove {}: {}", removed.string(), ec.message()));
}

}  // namespace

std::optional<std::string> optional_nonblank_text(const std::optional<std::string>& text, bool join_device) {
    if (!text || join_device || text::trim(*text).empty()) return std::nullopt;
    return text;
}

void handle_init(session::Session& session, const requests::Init& request) {
    store::Store s =
        logbooks::init_store(session.folder(), text::trim(request.name), !request.join_device, session.store_context());
    if (const auto name = optional_nonblank_text(request.logbook, request.join_device)) store::rename_logbook(s, *name);
    if (!request.join_device && request.listener) store::write_setting(s, store::kListenerKey, "yes");
}

void remove_logbook_files(session::Session& session) {
    const fs::path folder = session.folder();
    // No value means there was no database, which differs from a database without secrets: only
    // the former skips the file removal below.
    std::optional<std::vector<Uuid>> secrets;
    if (has_database(folder)) {
        const bool pairing = session.connection_state().with(
            [](const session::ConnectionState& state) { return state.asking.has_value(); });
        // Thrown before anything is closed or moved, so the logbook stays as it was.
        if (pairing) throw Error(tr(kPairingInProgress));
        // The store lives in this block only, so it is destroyed before the session closes and the
        // files move.
        store::Store s = open_joined_store(session);
        secrets = logbook_secret_ids(s);
    }
    session.close_logbook_session();
    if (secrets) remove_database_files(folder, session.files());
    std::error_code dropped;
    fs::remove(folder, dropped);  // only when nothing else is left in it
    if (!secrets) return;
    std::size_t kept = 0;
    // Each id is tried even after a failure. If one of four cannot be removed, three are gone, and
    // the error reports 1 although the logbook itself has been removed.
    for (const auto& id : *secrets) {
        try {
            session.store_context()->remove(id);
        } catch (const Error&) {
            ++kept;
        }
    }
    if (kept > 0) throw Error(format(kKeysStayed, kept));
}

void discard_unjoined_logbook(session::Session& session) {
    if (has_database(session.folder())) {
        // This store also ends with its block, before remove_logbook_files opens its own. Without
        // a database there is no collection to look for, and the check is skipped.
        store::Store s = open_joined_store(session);
        if (store::has_context(s.connection)) throw Error(tr(kAlreadyJoined));
    }
    remove_logbook_files(session);
}

}  // namespace korvale::handlers
