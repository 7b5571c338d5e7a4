/*
 * Founds a fresh logbook for each test and puts a session over the same folder and identities, so
 * that handlers work through session() while the test reads or prepares the store through open().
 * Messages are in English until TearDown.
 */
#pragma once
// A session over a logbook founded in a temporary folder, with a counter of
// the change notices it sends.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "base/messages.hpp"
#include "handlers/session.hpp"
#include "logbooks/store.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::handlers::testing {

class SessionTest : public ::testing::Test {
public:
    // A derived fixture must call this before it uses session() or open(), since session_ is null
    // until then.
    void SetUp() override {
        set_message_language(1);
        logbooks::init_store(folder(), "shack", true, identities_.store);
        session_ = std::make_shared<handlers::Session>(folder(), identities_.store);
        session_->install_change_callback([this] { ++changes_; });
    }
    void TearDown() override { set_message_language(0); }

    std::filesystem::path folder() const { return dir_.path() / "book"; }
    handlers::Session& session() { return *session_; }
    store::Store open() { return handlers::open_joined_store(*session_); }
    int changes() const { return changes_.load(); }

protected:
    // Declared first and so destroyed last, after the session that works in it.
    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities identities_;
    std::shared_ptr<handlers::Session> session_;
    std::atomic<int> changes_{0};
};

}  // namespace korvale::handlers::testing
