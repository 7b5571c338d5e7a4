#include "model/view.hpp"

namespace korvale::model {

std::vector<SharedView> views_with_ids(std::span<const SharedView> views, const UuidSet& ids) {
    std::vector<SharedView> out;
    if (ids.empty()) return out;
    for (const SharedView& v : views)
        if (ids.contains(v->id)) out.push_back(v);
    return out;
}

std::vector<std::string> live_contact_bands(std::span<const QsoView> views) {
    std::vector<std::string> out;
    for (const QsoView& v : views)
        if (const Qso* q = current_qso(v)) out.push_back(q->band);
    return out;
}

}  // namespace korvale::model
