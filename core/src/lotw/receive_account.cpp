/*
 * Reads the stored account map, giving an empty one when the setting is absent.
 */
#include "lotw/receive_account.hpp"

#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::lotw {

Accounts load_lotw_accounts(store::Connection& connection) {
    return store::load_meta<Accounts>(connection, store::meta_key::lotw_accounts).value_or(Accounts{});
}

}  // namespace korvale::lotw
