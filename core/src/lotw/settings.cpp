/*
 * Loads and saves the LoTW upload settings as one stored value, with empty settings standing in
 * when none are stored.
 */
#include "lotw/settings.hpp"

#include "base/text.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/sqlite.hpp"

namespace korvale::lotw {

Upload load_lotw_upload(store::Connection& connection) {
    return store::load_meta<Upload>(connection, store::meta_key::lotw_upload).value_or(Upload{});
}

void save_lotw_upload(store::Connection& connection, const Upload& upload) {
    store::put_meta(connection, store::meta_key::lotw_upload, upload);
}

void set_tqsl(store::Store& store, std::string_view path) {
    store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
    // Read inside the write transaction because the whole value is put back; an earlier read could
    // overwrite locations saved meanwhile.
    Upload upload = load_lotw_upload(store.connection);
    upload.tqsl = std::string(text::trim(path));
    save_lotw_upload(store.connection, upload);
    tx.commit();
}

}  // namespace korvale::lotw
