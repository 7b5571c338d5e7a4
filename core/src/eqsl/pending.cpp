/*
 * Decides which contacts an eQSL send would take, and either lists or merely counts them. Both
 * answers run through each_pending, so the number shown and the contacts selected follow the same
 * rules. The public functions differ only in where the views come from: read from the store, or
 * handed in by the caller. The accounts are read from the store in either case, once per call.
 */
#include "eqsl/pending.hpp"

#include <algorithm>
#include <set>
#include <tuple>

#include "base/text.hpp"
#include "logbooks/view_queries.hpp"

namespace korvale::eqsl {

namespace {

// A missing field counts as not sent, and so does any other value: " y " is sent, "Yes" is not.
bool marked_sent(const model::Qso& contact) {
    const auto it = contact.fields.find("EQSL_QSL_SENT");
    if (it == contact.fields.end()) return false;
    const std::string_view value = text::trim(it->second);
    return value == "Y" || value == "y";
}

}  // namespace

// Applied to both the station callsign and the account's user name, so "sp-1234 " and "SP1234"
// meet in the key "SP1234".
std::string eqsl_account_key(std::string_view callsign) {
    std::string key = text::ascii_upper(text::trim(callsign));
    std::erase(key, '-');
    return key;
}

std::optional<std::pair<std::string, Account>> find_eqsl_account(const Accounts& accounts, std::string_view callsign) {
    const std::string key = eqsl_account_key(callsign);
    // Two user names may share a key. With "SP-1234" and "SP1234" both stored, "SP-1234" wins, as
    // "-" sorts before digits.
    for (const auto& [user, account] : accounts)
        if (eqsl_account_key(user) == key) return std::pair{user, account};
    return std::nullopt;
}

namespace {

// Calls take(view, contact) for each contact a send would take, in view
// order, and counts those it would leave for want of an account.
template <class Views, class Take>
std::uint64_t each_pending(const Views& views, const Accounts& accounts, const std::optional<std::vector<Uuid>>& ids,
                           Take&& take) {
    // Stays empty when no ids are given, which means no filter; a list that is given but empty
    // yields an empty set and so skips every view. Repeated ids fall together.
    std::optional<std::set<Uuid>> chosen;
    if (ids) chosen.emplace(ids->begin(), ids->end());
    std::uint64_t other_station = 0;
    for (const auto& v : views) {
        const model::QsoView& view = model::view_of(v);
        if (chosen && !chosen->contains(view.id)) continue;
        const model::Qso* contact = model::current_qso(view);
        // Comes before the account test, so a contact already sent is in neither number. Of five
        // views, one without a current contact, one sent and one without an account, two are taken
        // and other_station is 1.
        if (!contact || marked_sent(*contact)) continue;
        if (!find_eqsl_account(accounts, contact->station_callsign)) {
            ++other_station;
            continue;
        }
        take(view, *contact);
    }
    return other_station;
}

// Copies no contact and sorts nothing, so it costs less than selecting and measuring the list.
template <class Views>
EqslWaiting count_waiting(store::Store& store, const Views& views, const std::optional<std::vector<Uuid>>& ids) {
    EqslWaiting out;
    out.other_station = each_pending(views, load_eqsl_accounts(store.connection), ids,
                                     [&](const model::QsoView&, const model::Qso&) { ++out.waiting; });
    return out;
}

template <class Views>
PendingContacts select_pending(store::Store& store, const Views& views, const std::optional<std::vector<Uuid>>& ids) {
    PendingContacts out;
    out.other_station = each_pending(views, load_eqsl_accounts(store.connection), ids,
                                     [&](const model::QsoView& view, const model::Qso& contact) {
                                         // The contact is copied, so the result does not depend on
                                         // the views staying alive. The heads come from all
                                         // variants, not just the one the contact was taken from.
                                         EqslPending pending{{}, view.id, contact};
                                         for (const model::Variant& variant : view.variants)
                                             pending.heads.push_back(variant.head.text());
                                         out.contacts.push_back(std::move(pending));
                                     });
    // Equal starts by id: the store reads the views in id order, a cache in
    // the order it read them.
    std::ranges::sort(out.contacts, [](const EqslPending& a, const EqslPending& b) {
        // The sort is not stable, so without the id equal starts could come out in a different
        // order from one call to the next.
        return std::tie(a.contact.start_utc, a.id) < std::tie(b.contact.start_utc, b.id);
    });
    return out;
}

}  // namespace

PendingContacts eqsl_pending_contacts(store::Store& store, const std::optional<std::vector<Uuid>>& ids) {
    return select_pending(store, logbooks::current_qso_views(store), ids);
}

// The views must come from the same logbook as store, whose accounts they are matched with.
PendingContacts eqsl_pending_contacts(store::Store& store, std::span<const model::SharedView> views,
                                      const std::optional<std::vector<Uuid>>& ids) {
    return select_pending(store, views, ids);
}

EqslWaiting eqsl_waiting(store::Store& store, const std::optional<std::vector<Uuid>>& ids) {
    return count_waiting(store, logbooks::current_qso_views(store), ids);
}

EqslWaiting eqsl_waiting(store::Store& store, std::span<const model::SharedView> views,
                         const std::optional<std::vector<Uuid>>& ids) {
    return count_waiting(store, views, ids);
}

}  // namespace korvale::eqsl
