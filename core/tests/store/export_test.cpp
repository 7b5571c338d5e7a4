/*
 * Checks that export_bundle gathers the stored grants, events and settings into a Bundle that
 * decodes to the records written. The test fills a fresh database directly through the row
 * helpers, exports it and compares the sections.
 */
#include "store/export.hpp"

#include <gtest/gtest.h>

#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "support/fresh_db.hpp"
#include "support/logbook.hpp"

namespace korvale::store {
namespace {

class Export : public testing::FreshDatabase {};

TEST_F(Export, CarriesTheReplicatedStateOnly) {
    testing::Logbook book;
    book.add_device();
    auto created = book.append(0, EventType::qso_created, new_uuid_v4(), model::put_change(testing::sample_qso()));
    write_section_record(c_, Table::grants, book.set.grants[0].body.device.id.to_string(), book.set.grants[0]);
    write_digest_keyed(c_, Table::events, json::to_canonical(created.event));
    // The signature is just "s", and the setting is still exported: exporting does not verify it.
    write_section_json(c_, Table::settings, std::string(64, 'a'),
                       R"({"body":{"key":"listener"},"signature":"s","signer":"k"})");
    put_meta(c_, "context", book.context());
    Bundle b = export_bundle(c_);
    ASSERT_EQ(b.grants.size(), 1u);
    EXPECT_EQ(b.grants[0], book.set.grants[0]);
    ASSERT_EQ(b.events.size(), 1u);
    EXPECT_EQ(b.events[0], created.event);
    EXPECT_EQ(b.settings.size(), 1u);
    EXPECT_TRUE(b.presets.empty());
    // The export must leave no transaction open on the caller's connection.
    EXPECT_FALSE(c_.in_transaction());
}

}  // namespace
}  // namespace korvale::store
