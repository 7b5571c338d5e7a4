// The room of a logbook: two million events. Slow, since the log is filled
// up to its limit first.
#include <gtest/gtest.h>

#include "logbooks/batches.hpp"
#include "logbooks/events.hpp"
#include "logbooks/support/open_logbook.hpp"
#include "store/support/errors.hpp"

namespace korvale::logbooks {
namespace {

using store::testing::full_error_of;
using testing::sample_qso;
using Batches = testing::OpenLogbook;

// Both room tests: the entries before signing, the queued events after.
TEST_F(Batches, TheLogHoldsTwoMillionEventsAndNotOneMore) {
    // Nodes of another device that stand only for their number.
    s().connection.execute_batch(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 1999998) "
        "INSERT INTO nodes(digest,device_id,sequence,previous,entity_id,event_id,parents,kind,creation,stub,valid,"
        "refused,ord) SELECT printf('%064d', i), 'other', i, NULL, printf('e%d', i), printf('v%d', i), '[]', "
        "'confirm', 0, 1, 1, 0, -i FROM n;");
    const std::string full = "the log cannot hold that many events";
    EXPECT_EQ(full_error_of([&] {
                  import_qsos_batch(s(), {sample_qso(0), sample_qso(1), sample_qso(2)}, nullptr);
              }),
              full);
    model::Qso confirmed = sample_qso(1);
    confirmed.fields["QSL_RCVD"] = "Y";
    EXPECT_EQ(full_error_of([&] { import_qsos_batch(s(), {sample_qso(0), confirmed}, nullptr); }), full);
    // The room the import dialog compares with its new contacts, at the edge.
    EXPECT_EQ(contact_room(std::vector{sample_qso(0), confirmed}, remaining_event_capacity(s().connection)), 1u);
    EXPECT_EQ(contact_room(std::vector{sample_qso(0), sample_qso(1)}, remaining_event_capacity(s().connection)), 2u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM events"), 0);
    EXPECT_EQ(import_qsos_batch(s(), {sample_qso(0), sample_qso(1)}, nullptr).size(), 2u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nodes"), 2'000'000);
}

}  // namespace
}  // namespace korvale::logbooks
