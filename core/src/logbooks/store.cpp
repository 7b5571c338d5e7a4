#include "logbooks/store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <system_error>

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/files.hpp"
#include "crypto/envelope.hpp"
#include "crypto/identity.hpp"
#include "crypto/keys.hpp"
#include "logbooks/messages.hpp"
#include "projection/rebuild.hpp"
#include "store/authorize.hpp"
#include "store/meta_keys.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/schema.hpp"

namespace korvale::logbooks {
namespace fs = std::filesystem;
using namespace store;

namespace {

fs::path database_path(const fs::path& folder) { return folder / kDatabaseFile; }

// Takes a generated secret text into a wiping buffer and wipes the source.
SecretBytes take_secret(std::string text) {
    SecretBytes out = SecretBytes::from_text(text);
    secure_zero(text.data(), text.size());
    return out;
}

void create_exclusive(const fs::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int code = errno;
        if (code == EEXIST) throw Error(messages::store_already_exists(path.string()), os_error(code));
        throw os_error(code);
    }
    ::close(fd);
}

std::string reason_of(int code) { return std::generic_category().message(code); }

// What stands at the database's path, when it is not a database file that
// SQLite could open: opened as it is, another program's file would read as
// a korvale profile of schema version 0, a folder as no profile at all, and
// a text file as SQLite's "file is not a database". Each refusal names the
// path; nothing is written.
void check_database_file(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        throw Error(messages::store_cannot_be_read(path.string(), ec.message()));
    if (ec || status.type() == fs::file_type::not_found) throw Error("device not initialized; run init");
    if (status.type() == fs::file_type::directory) throw Error(messages::store_is_a_folder(path.string()));
    if (status.type() != fs::file_type::regular) throw Error(messages::store_is_no_file(path.string()));
    if (::access(path.c_str(), R_OK) != 0) throw Error(messages::store_cannot_be_read(path.string(), reason_of(errno)));
}

// The probe's file starts as every SQLite database does. It is read through
// the probe itself, never through a handle of our own: the session's other
// connections to the file stay open meanwhile, and closing any other
// handle of the file would end their locks on it.
void check_database_start(Connection& probe, const fs::path& path) {
    static constexpr std::string_view kHeader{"SQLite format 3\0", 16};
    std::string head;
    try {
        head = probe.read_file_start(kHeader.size());
    } catch (const Error& e) {
        throw Error(messages::store_cannot_be_read(path.string(), e.message()));
    }
    if (head.empty()) throw Error(messages::store_is_empty(path.string()));
    if (head != kHeader) throw Error(messages::store_is_no_database(path.string()));
}

// A read-only connection for the checks before the store opens; SQLite
// opens the file at once and reads nothing of it until a statement does.
Connection open_probe(const fs::path& path) {
    try {
        return open_connection(path, Connection::Mode::read_only);
    } catch (const Error& e) {
        throw Error(messages::store_cannot_be_read(path.string(), e.message()));
    }
}

// Every korvale store, of any schema version, keeps its records in table
// meta, keyed by id with each record's json; a database without one belongs
// to another program, whatever its user_version says. A table named meta
// is common enough in other programs that its name alone proves nothing.
bool has_meta_table(Connection& probe) {
    Statement s(probe, "SELECT COUNT(*) FROM pragma_table_info('meta') WHERE name IN ('id', 'json')");
    return s.step() && s.count(0) == 2;
}

// The store is opened read-write, and SQLite writes its write-ahead log
// beside the file: a file or folder that refuses writes would fail there
// with "unable to open database file" or "attempt to write a readonly
// database", naming neither.
void check_writable(const fs::path& path, const fs::path& folder) {
    if (::access(path.c_str(), W_OK) != 0)
        throw Error(messages::store_cannot_be_written(path.string(), reason_of(errno)));
    // With both of the log's files there to be written, SQLite needs no new
    // file in the folder.
    const auto writable = [&](std::string_view name) { return ::access((folder / name).c_str(), W_OK) == 0; };
    const bool sidecars = writable(kDatabaseFiles[1]) && writable(kDatabaseFiles[2]);
    if (!sidecars && ::access(folder.c_str(), W_OK) != 0)
        throw Error(messages::store_folder_cannot_be_written(folder.string(), reason_of(errno)));
}

// Removes the entry and the four database files after a failed creation;
// each removal that fails wraps the error so far.
Error clean_up_creation(Error error, const fs::path& folder, platform::IdentityStore& identities,
                        const std::optional<Uuid>& stored_secret) {
    if (stored_secret) {
        try {
            identities.remove(*stored_secret);
        } catch (...) {
            error = Error(
                fmt::format("initialization failed; remove orphan secure-storage entry {}", stored_secret->to_string()),
                error);
        }
    }
    for (const auto name : kDatabaseFiles) {
        const fs::path file = folder / name;
        std::error_code ec;
        if (!fs::remove(file, ec) && ec && ec != std::errc::no_such_file_or_directory) {
            error = Error(fmt::format("could not clean up new profile file {}", file.string()), error);
        }
    }
    return error;
}

}  // namespace

Store open_store(const fs::path& folder, std::shared_ptr<platform::IdentityStore> identity_store) {
    const fs::path path = database_path(folder);
    check_database_file(path);

    int version;
    {
        Connection probe = open_probe(path);
        check_database_start(probe, path);
        version = read_user_version(probe);
        if (!has_meta_table(probe)) throw Error(messages::store_is_another_programs(path.string()));
        if (version > kSchemaVersion) throw Error("database created by a newer version");
        if (version < kOldestMigratableVersion)
            throw Error(
                fmt::format("this profile predates QSO fields moving onto ADIF names (schema v{}, "
                            "expected v{}); signatures cannot survive the rename, so create a new "
                            "profile and pair the devices again",
                            version, kSchemaVersion));
        try {
            load_identity(probe);
        } catch (...) {
            throw Error("invalid or incomplete profile", current_error());
        }
    }

    check_writable(path, folder);
    Connection connection = open_connection(path, Connection::Mode::read_write);
    migrate(connection, version, [](Connection& c) {
        std::optional<Context> context;
        try {
            context = load_context(c);
        } catch (const Error&) {
            // Not joined yet, or an unreadable row: there is nothing to rebuild under.
        }
        if (!context) return;
        // The rebuild writes the views with the columns of their order.
        add_view_order_columns(c);
        projection::rebuild_projection(c, *context, nullptr);
    });
    add_missing_indexes(connection);
    return Store{std::move(identity_store), std::move(connection)};
}

void run_opening_steps(Store& store, std::span<const OpeningStep> steps) {
    for (const OpeningStep& step : steps) {
        if (store::load_json_text_by_id(store.connection, store::Table::meta, step.done_key)) continue;
        step.run(store);
        if (!store::load_json_text_by_id(store.connection, store::Table::meta, step.done_key))
            store::put_meta(store.connection, step.done_key, true);
    }
}

std::pair<Store, Uuid> create_store(const fs::path& folder, std::string_view device_name,
                                    const std::optional<NewCollection>& collection,
                                    std::shared_ptr<platform::IdentityStore> identity_store) {
    if (device_name.empty() || device_name.size() > 64) throw Error("device name must contain 1..64 bytes");
    files::create_private_folders(folder);
    for (const auto name : std::span(kDatabaseFiles).subspan(1)) {
        std::error_code probe;
        if (fs::exists(fs::symlink_status(folder / name, probe)))
            throw Error("existing SQLite sidecar; preserve the profile and use a new data directory");
    }
    const fs::path path = database_path(folder);
    create_exclusive(path);

    std::optional<Uuid> stored_secret;
    std::optional<Connection> connection;
    try {
        const Uuid secret_id = new_uuid_v4();
        connection = open_connection(path, Connection::Mode::read_write);
        connection->execute_batch(kCreationScript);
        connection->execute_batch(kProjectionScript);
        connection->execute_batch(kConfirmationScript);
        add_missing_indexes(*connection);

        crypto::IdentitySecrets secrets{take_secret(crypto::generate_secret_hex()),
                                        take_secret(crypto::generate_secret_hex()), std::nullopt};
        if (collection) secrets.authority_secret = collection->authority_secret;
        const SecretBytes transport = crypto::decode_secret_hex(secrets.transport_secret.text());
        const Uuid device_id = new_uuid_v4();
        crypto::Device device{device_id, std::string(device_name),
                              crypto::public_key_hex_from_secret(secrets.signing_secret.text()),
                              crypto::x25519_public_key_hex(transport)};
        crypto::PublicIdentity identity{device, secret_id, collection.has_value()};

        const SecretBytes stored = crypto::create_identity_entry(*identity_store, secret_id, secrets);
        stored_secret = secret_id;
        crypto::verify_identity_entry(*identity_store, secret_id, stored);

        Transaction tx(*connection, Transaction::Kind::deferred);
        put_meta(*connection, meta_key::identity, identity);
        projection::renew_views_version(*connection);
        if (collection) {
            Context context{collection->collection,
                            crypto::public_key_hex_from_secret(collection->authority_secret.text())};
            put_meta(*connection, meta_key::context, context);
            auto grant = crypto::sign_envelope(crypto::Grant{collection->collection, device},
                                               collection->authority_secret.text(), crypto::tag::grant);
            write_section_record(*connection, Table::grants, device_id.to_string(), grant);
        }
        tx.commit();
        return {Store{std::move(identity_store), std::move(*connection)}, secret_id};
    } catch (...) {
        Error error = current_error();
        connection.reset();
        throw clean_up_creation(std::move(error), folder, *identity_store, stored_secret);
    }
}

Store init_store(const fs::path& folder, std::string_view device_name, bool found_collection,
                 std::shared_ptr<platform::IdentityStore> identity_store) {
    std::optional<NewCollection> collection;
    if (found_collection) collection = NewCollection{new_uuid_v4(), take_secret(crypto::generate_secret_hex())};
    return std::move(create_store(folder, device_name, collection, std::move(identity_store)).first);
}

}  // namespace korvale::logbooks
