/*
 * Picks contacts, views, bands and texts out of lists in one pass, appending what matches, so
 * order is kept and an empty list gives an empty result. Contacts come back as pointers and
 * trimmed texts as slices of the input, while cloned views, heads and channels are copies. Where a
 * contact is taken from a view it comes from current_qso, whose null for a deleted or conflicted
 * view makes that view drop out.
 */
#include "model/selections.hpp"

#include "base/text.hpp"
#include "model/bands.hpp"
#include "model/callsign.hpp"
#include "model/contest_id.hpp"

namespace korvale::model {
namespace {

// Serves plain and shared views alike: view_of gives the view itself or the one the shared pointer
// holds, which must not be null. The id pointer refers into the view and not to the loop variable,
// so it lasts as long as the view does.
template <class View>
std::vector<IdQso> current_with_ids(std::span<const View> views) {
    std::vector<IdQso> out;
    for (const View& v : views) {
        const QsoView& view = view_of(v);
        if (const Qso* q = current_qso(view)) out.push_back({&view.id, q});
    }
    return out;
}

}  // namespace

std::vector<IdQso> current_qsos_with_ids(std::span<const QsoView> views) { return current_with_ids(views); }
std::vector<IdQso> current_qsos_with_ids(std::span<const SharedView> views) { return current_with_ids(views); }

std::vector<QsoView> clone_views_on_band(std::span<const QsoView> views, std::string_view band) {
    std::vector<QsoView> out;
    for (const QsoView& v : views)
        if (const Qso* q = current_qso(v); q && same_band(q->band, band)) out.push_back(v);
    return out;
}

std::vector<const Qso*> qsos_started_with(std::span<const SharedView> views, std::string_view prefix) {
    std::vector<const Qso*> out;
    for (const SharedView& v : views)
        if (const Qso* q = current_qso(*v); q && q->start_utc.starts_with(prefix)) out.push_back(q);
    return out;
}

std::vector<const QsoView*> filter_views_with(std::span<const SharedView> views, const ViewPredicate& keep) {
    std::vector<const QsoView*> out;
    for (const SharedView& v : views) {
        // Tested apart from current_qso, whose null would not tell a deleted or conflicted view
        // from a live one without a contact.
        if (!is_live(*v)) continue;
        if (keep(*v, current_qso(*v))) out.push_back(v.get());
    }
    return out;
}

// The number is the position in contacts, not in the result, so skipped entries leave gaps: if the
// second of three starts cannot be read, the positions are 0 and 2.
std::vector<std::pair<Date, std::size_t>> qso_start_dates(std::span<const Qso* const> contacts) {
    std::vector<std::pair<Date, std::size_t>> out;
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const std::string& start = contacts[i]->start_utc;
        if (start.size() < 10) continue;
        // the cut must not split a multi-byte character
        if (start.size() > 10 && (static_cast<unsigned char>(start[10]) & 0xC0) == 0x80) continue;
        // Only the first ten bytes are parsed, so "2024-05-01T10:00:00Z" counts as 2024-05-01
        // whatever follows the date.
        if (const auto date = parse_date(std::string_view(start).substr(0, 10))) out.emplace_back(*date, i);
    }
    return out;
}

std::vector<Channel> confirmed_channels(const Qso& qso, std::span<const std::string> sources,
                                        std::span<const Channel> channels) {
    std::vector<Channel> out;
    for (const Channel c : channels)
        if (qsl_field_received(c, qso, sources)) out.push_back(c);
    return out;
}

// Contacts for which qso_contest_id gives nothing are left out, and an id shared by several
// contacts appears once for each of them.
std::vector<std::pair<std::string, const Qso*>> qsos_by_contest_id(std::span<const Qso> contacts) {
    std::vector<std::pair<std::string, const Qso*>> out;
    for (const Qso& q : contacts)
        if (auto id = qso_contest_id(q)) out.emplace_back(std::move(*id), &q);
    return out;
}

std::vector<std::string_view> lsb_band_names() {
    std::vector<std::string_view> out;
    for (const Band& b : BandTable)
        if (default_sideband("SSB", b.name) == "LSB") out.push_back(b.name);
    return out;
}

std::vector<const TextPair*> pairs_with_second_text(std::span<const TextPair> pairs, std::string_view key) {
    std::vector<const TextPair*> out;
    for (const TextPair& p : pairs)
        if (p.second == key) out.push_back(&p);
    return out;
}

std::vector<std::string> heads_of(const QsoView& view) {
    std::vector<std::string> out;
    out.reserve(view.variants.size());
    for (const Variant& v : view.variants) out.push_back(v.head);
    return out;
}

std::vector<std::string_view> nonempty_trimmed_texts(std::span<const std::string> texts) {
    std::vector<std::string_view> out;
    for (const std::string& t : texts)
        if (const std::string_view s = text::trim(t); !s.empty()) out.push_back(s);
    return out;
}

}  // namespace korvale::model
