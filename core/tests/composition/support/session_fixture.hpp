#pragma once
// A session over a logbook founded in a temporary folder, with a counter of
// the change notices it sends.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.hpp"
#include "composition/session_services.hpp"
#include "contact_cache/contact_cache.hpp"
#include "logbooks/store.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "session/session.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::handlers::testing {

class SessionTest : public ::testing::Test {
public:
    void SetUp() override {
        set_message_language(1);
        logbooks::init_store(folder(), "shack", true, identities_.store);
        session_ = std::make_shared<composition::HandledSession>(folder(), identities_.store);
        session_->install_change_callback([this] { ++changes_; });
    }
    void TearDown() override { set_message_language(0); }

    std::filesystem::path folder() const { return dir_.path() / "book"; }
    session::Session& session() { return *session_; }
    store::Store open() { return session::open_joined_store(*session_); }
    int changes() const { return changes_.load(); }

    // A new contact under a new id.
    Uuid log(model::Qso q) {
        store::Store s = open();
        const Uuid id = new_uuid_v4();
        logbooks::write_qso_change(s, id, model::put_change(std::move(q)), {});
        return id;
    }
    // A change of the contact over its current heads.
    void write(const Uuid& id, model::Change change) {
        store::Store s = open();
        std::vector<std::string> heads;
        for (const auto& v : logbooks::load_qso_view(s, id).variants) heads.push_back(v.head);
        logbooks::write_qso_change(s, id, std::move(change), heads);
    }

    // Puts a record of the log without any contact in the session, so that
    // a request reading the log from the store instead of the session's
    // record shows; gives the whole record back, to publish again.
    std::shared_ptr<const contact_cache::ContactCache> publish_record_without_contacts() {
        store::Store s = open();
        auto& slot = session().slot<contact_cache::ContactCacheSlot>();
        auto whole = contact_cache::cached_contacts(slot, s);
        auto without = std::make_shared<contact_cache::ContactCache>(*whole);
        without->contacts = std::make_shared<const std::vector<contact_cache::SharedView>>();
        // Without positions either, so that a write meanwhile refreshes it
        // with the changed views alone.
        without->index = std::make_shared<const FlatMap<Uuid, std::size_t>>();
        without->texts = nullptr;
        slot.publish(without);
        return whole;
    }

protected:
    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities identities_;
    std::shared_ptr<session::Session> session_;
    std::atomic<int> changes_{0};
};

}  // namespace korvale::handlers::testing
