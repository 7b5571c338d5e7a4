#pragma once
// A founded logbook's store with secure storage in memory, and program
// templates, for the tests of signing and installing programs.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/messages.hpp"
#include "logbooks/store.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/store.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::programs::testing {

// A template of one format, id and version, with scoring.
inline std::string program_template(std::string_view format = "darered/2", std::string_view id = "dxcc-mixed",
                                    unsigned version = 3) {
    return "format: " + std::string(format) + "\nid: " + std::string(id) +
           "\nname: DXCC Mixed\nversion: " + std::to_string(version) +
           "\nrole: hunter\nscoring:\n  points: 1\n  unique_by: [dxcc]\nrequirements:\n  minimum_score: 100\n";
}

class ProgramStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_message_language(1);
        store_ = logbooks::init_store(dir_.path() / "book", "shack", true, identities_.store);
    }
    void TearDown() override { set_message_language(0); }

    std::int64_t rows(std::string_view table) {
        store::Statement s(store_.connection, "SELECT count(*) FROM " + std::string(table));
        s.step();
        return s.integer(0);
    }
    std::optional<std::string> meta(std::string_view key) {
        return store::load_json_text_by_id(store_.connection, store::Table::meta, key);
    }

    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities identities_;
    store::Store store_;
};

}  // namespace korvale::programs::testing
