/*
 * Looks up one contact's confirmation labels, with a single shared empty list standing in for a
 * contact without any.
 */
#include "handlers/contacts/labels.hpp"


namespace korvale::handlers {

const std::vector<std::string>& labels_of(const ConfirmationLabels& labels, const Uuid& id) {
    static const std::vector<std::string> none;
    const auto it = labels.find(id);
    return it == labels.end() ? none : it->second;
}

}  // namespace korvale::handlers
