#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "model/dedup_key.hpp"

namespace korvale::model {
namespace {

using testing::qso_on;
using testing::valid_qso;

TEST(QsoDedupKey, StationCallBandModeAndStartOnly) {
    EXPECT_EQ(qso_dedup_key(valid_qso()), "SP5ABC|DL1XYZ|20m|SSB|2024-05-01T10:00:00Z");

    Qso other = valid_qso();
    other.frequency_hz = 14'225'000;
    other.end_utc = "2024-05-01T10:05:00Z";
    other.rst_sent = "59";
    other.comment = "tnx";
    other.fields["NAME"] = "Jan";
    other.band = "20M";
    EXPECT_EQ(qso_dedup_key(other), qso_dedup_key(valid_qso()));

    // Only the band is folded: the rest counts as stored.
    for (auto change :
         {+[](Qso& q) { q.call = "dl1xyz"; }, +[](Qso& q) { q.mode = "ssb"; },
          +[](Qso& q) { q.station_callsign = "SP5ABC/P"; }, +[](Qso& q) { q.start_utc = "2024-05-01T10:00:01Z"; }}) {
        Qso changed = valid_qso();
        change(changed);
        EXPECT_NE(qso_dedup_key(changed), qso_dedup_key(valid_qso())) << qso_dedup_key(changed);
    }
}

// A band is one band however a file writes it: any case, white space
// (Unicode's, not only ASCII's) around it.
TEST(QsoDedupKey, TheBandIsTrimmedAndFolded) {
    for (const char* band : {"20M", "20m ", " 20m", "\t20M\n", "20m\u00A0", "\u200320m"})
        EXPECT_EQ(qso_dedup_key(qso_on(band)), qso_dedup_key(valid_qso())) << band;
    for (const char* band : {"2m", "20 m", "20m.", "", "  "})
        EXPECT_NE(qso_dedup_key(qso_on(band)), qso_dedup_key(valid_qso())) << band;
    EXPECT_EQ(qso_dedup_key(qso_on(" \t ")), "SP5ABC|DL1XYZ||SSB|2024-05-01T10:00:00Z");
}

}  // namespace
}  // namespace korvale::model
