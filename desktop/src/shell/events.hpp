#pragma once
// Events from the back end to the page. Listeners are what the page
// registered with "plugin:event|listen"; emitting hands each matching
// listener to the host's delivery function, which only queues (the GTK host
// posts to its main loop), so an emitter on any thread never waits for the
// page.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"
#include "shell/reply.hpp"

namespace korvale::shell {

inline constexpr const char* kEventChanged = "korvale-changed";
inline constexpr const char* kEventProgress = "korvale-progress";
inline constexpr const char* kEventAbout = "korvale-about";

// What the page's listener receives: {"event", "id", "payload"}.
struct EventMessage {
    std::string event;
    std::uint64_t id = 0;  // what unlisten names
    json::Value payload;
};
constexpr auto json_record(json::type_t<EventMessage>) {
    return json::record<EventMessage>("EventMessage", json::field("event", &EventMessage::event),
                                      json::field("id", &EventMessage::id),
                                      json::field("payload", &EventMessage::payload));
}

// One message for one listener. Its JSON form, as an event stream carries
// it, is {"handler", "event", "id", "payload"}; the client stays with the
// host.
struct Delivery {
    std::string client;         // the page that registered the listener
    std::uint64_t handler = 0;  // the page's callback id
    EventMessage message;
};
constexpr auto json_record(json::type_t<Delivery>) {
    return json::record<Delivery>("Delivery", json::field("handler", &Delivery::handler),
                                  json::flattened(&Delivery::message));
}

class EventHub {
public:
    using Deliver = std::function<void(Delivery)>;
    explicit EventHub(Deliver deliver) : deliver_(std::move(deliver)) {}

    std::uint64_t listen(std::string client, std::string event, std::uint64_t handler);
    void unlisten(const std::string& client, const std::string& event, std::uint64_t event_id);
    // A page that went away (reload, closed stream) leaves no listeners.
    void forget_client(const std::string& client);
    // Any thread. An event nobody listens to is dropped.
    void emit(const std::string& event, const json::Value& payload);

    std::size_t listener_count() const;

private:
    struct Listener {
        std::string client;
        std::string event;
        std::uint64_t handler;
        std::uint64_t id;
    };
    Deliver deliver_;
    mutable std::mutex mutex_;
    std::vector<Listener> listeners_;
    std::uint64_t next_id_ = 1;
};

}  // namespace korvale::shell

namespace korvale::shell {

// The menu's handler: only the item with the id `about` means anything.
void menu_event(EventHub& events, std::string_view item_id);

}  // namespace korvale::shell
