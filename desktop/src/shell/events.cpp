/*
 * Keeps the page listeners in one list and turns an emitted event into one delivery for each
 * listener of that name. Emitters may be on any thread, so the list and the id counter are touched
 * only under the mutex.
 */
#include "shell/events.hpp"

#include <algorithm>

namespace korvale::shell {

std::uint64_t EventHub::listen(std::string client, std::string event, std::uint64_t handler) {
    std::lock_guard lock(mutex_);
    std::uint64_t id = next_id_++;
    listeners_.push_back(Listener{std::move(client), std::move(event), handler, id});
    return id;
}

void EventHub::unlisten(const std::string& client, const std::string& event, std::uint64_t event_id) {
    std::lock_guard lock(mutex_);
    // All three must match, so a page cannot remove another page's listener by its id; an unknown
    // id removes nothing.
    std::erase_if(listeners_,
                  [&](const Listener& l) { return l.client == client && l.event == event && l.id == event_id; });
}

void EventHub::forget_client(const std::string& client) {
    std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [&](const Listener& l) { return l.client == client; });
}

void EventHub::emit(const std::string& event, const json::Value& payload) {
    std::vector<Delivery> out;
    {
        std::lock_guard lock(mutex_);
        // Matches are copied in order of registration, so a listener removed after this block
        // still gets the message already collected for it.
        for (const auto& l : listeners_) {
            if (l.event == event) out.push_back(Delivery{l.client, l.handler, EventMessage{l.event, l.id, payload}});
        }
    }
    // Outside the lock: a delivery function may itself take locks.
    for (auto& d : out) deliver_(std::move(d));
}

std::size_t EventHub::listener_count() const {
    std::lock_guard lock(mutex_);
    return listeners_.size();
}

}  // namespace korvale::shell

namespace korvale::shell {

void menu_event(EventHub& events, std::string_view item_id) {
    if (item_id == "about") events.emit(kEventAbout, nullptr);
}

}  // namespace korvale::shell
