// TQSL's station locations read from a station_data file the test writes,
// and the program found from the saved path and the default places.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "lotw/locations.hpp"
#include "lotw/tqsl.hpp"
#include "store/support/temp_folder.hpp"
#include "support/scoped_env.hpp"

namespace korvale::lotw {
namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;

void write_file(const fs::path& p, const std::string& text = "#!/bin/sh\n") {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

TEST(TqslStationData, OnlyTheFiveEntitiesAreDecodedAndAmpersandLast) {
    // The third row fixes the order: were &amp; decoded first, "&amp;lt;" would become "&lt;" and
    // then "<". Numeric, upper-case and other named entities stay as they are.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Home &amp; Away", "Home & Away"},
        {"&lt;b&gt; &quot;x&quot; &apos;y&apos;", "<b> \"x\" 'y'"},
        {"&amp;lt;", "&lt;"},  // decoded once: &amp; comes last
        {"&#38; &AMP; &nbsp;", "&#38; &AMP; &nbsp;"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(xml_unescape(in), out) << in;
}

TEST(TqslStationData, ListsNamedElementsWithACallInFileOrder) {
    // Elements with a missing or empty name are left out, and so is one without a CALL element,
    // but an empty CALL is kept with an empty call. Names keep their spaces and may repeat, while
    // calls are trimmed and put in upper case. The last element lacks its closing quote and tags:
    // the name then ends at ">" and the call at the end of the text.
    const std::string file = R"(<?xml version="1.0"?>
<StationDataFile>
 <StationData name="Home &amp; Away"><CALL> sp5abc </CALL><DXCC>269</DXCC></StationData>
 <StationData><CALL>SP5NONAME</CALL></StationData>
 <StationData name="No call"><DXCC>269</DXCC></StationData>
 <StationData name=""><CALL>SP5EMPTY</CALL></StationData>
 <StationData name=" Portable "><CALL></CALL></StationData>
 <StationData name="Home &amp; Away"><CALL>SP5ABC/P</CALL></StationData>
 <StationData name="Open><CALL>n0call
)";
    EXPECT_EQ(parse_tqsl_station_data(file),
              (std::vector<StationLocation>{
                  {"Home & Away", "SP5ABC"}, {" Portable ", ""}, {"Home & Away", "SP5ABC/P"}, {"Open", "N0CALL"}}));
    // A CALL outside a StationData element does not count.
    EXPECT_TRUE(parse_tqsl_station_data("no elements <CALL>X</CALL>").empty());
}

TEST(TqslStationData, ReadFromTheFolderTheEnvironmentNames) {
    // Each folder holds a location with its own letter, so the letter read back tells which folder
    // was used.
    store::testing::TempFolder dir;
    write_file(dir.path() / "tq" / "station_data", R"(<StationData name="A"><CALL>Q1ABC</CALL></StationData>)");
    write_file(dir.path() / "app" / "TrustedQSL" / "station_data",
               R"(<StationData name="B"><CALL>Q1ABC</CALL></StationData>)");
    write_file(dir.path() / "home" / ".tqsl" / "station_data",
               R"(<StationData name="C"><CALL>Q1ABC</CALL></StationData>)");
    const auto names = [] {
        std::string out;
        for (const StationLocation& l : read_tqsl_station_data()) out += l.name;
        return out;
    };
    // Set during the whole test, so the home folder is there as a candidate even while the other
    // variables decide.
    ScopedEnv home("HOME", (dir.path() / "home").string());
    {
        ScopedEnv tqsl("TQSLDIR", (dir.path() / "tq").string());
        ScopedEnv app("APPDATA", (dir.path() / "app").string());
        // TQSLDIR names the folder itself and goes before APPDATA, where a TrustedQSL folder is
        // looked for.
        EXPECT_EQ(names(), "A");
    }
    {
        ScopedEnv tqsl("TQSLDIR", "");  // empty counts as unset
        ScopedEnv app("APPDATA", (dir.path() / "app").string());
        EXPECT_EQ(names(), "B");
        ScopedEnv missing("APPDATA", (dir.path() / "nowhere").string());
        // The file under HOME exists here and is still not read: once a variable has chosen the
        // folder, the next place is not tried.
        EXPECT_EQ(names(), "");  // a folder without the file: no locations, no error
    }
    ::unsetenv("TQSLDIR");
    ::unsetenv("APPDATA");
    EXPECT_EQ(names(), "C");
    // The element would be listed but for the byte 0xff, which can't occur in UTF-8.
    write_file(dir.path() / "home" / ".tqsl" / "station_data", "<StationData name=\"\xff\"><CALL>X</CALL>");
    EXPECT_EQ(names(), "");  // not UTF-8 text
}

TEST(TqslProgram, SavedPathFirstThenProgramFilesThenPath) {
    store::testing::TempFolder dir;
    const fs::path& d = dir.path();
    write_file(d / "x86" / "TrustedQSL" / "tqsl.exe");
    write_file(d / "pf" / "TrustedQSL" / "tqsl.exe");
    write_file(d / "TQSL.app" / "Contents" / "MacOS" / "tqsl");
    write_file(d / "bin" / "tqsl");
    // A folder bearing the program's name, which the search must not take for the program.
    fs::create_directories(d / "folder" / "tqsl");
    // Puts the decoy folder and a relative entry ahead of the one entry that holds the file.
    ScopedEnv path("PATH", (d / "folder").string() + ":relative:" + (d / "bin").string());
    ScopedEnv x86("ProgramFiles(x86)", (d / "x86").string());
    ScopedEnv pf("ProgramFiles", (d / "pf").string());

    EXPECT_EQ(find_tqsl("  " + (d / "bin" / "tqsl").string() + " "), d / "bin" / "tqsl");
    // A saved application bundle stands for the program inside it.
    EXPECT_EQ(find_tqsl((d / "TQSL.app").string()), d / "TQSL.app" / "Contents" / "MacOS" / "tqsl");
    // A saved path that names nothing gives no program, the defaults untried.
    EXPECT_EQ(find_tqsl((d / "gone" / "tqsl").string()), std::nullopt);
    // A plain folder is no program, even with something called tqsl in it.
    EXPECT_EQ(find_tqsl((d / "folder").string()), std::nullopt);

    // A blank path counts as none saved, so the default places are tried in order. Removing each
    // hit in turn brings out the next.
    EXPECT_EQ(find_tqsl(" "), d / "x86" / "TrustedQSL" / "tqsl.exe");
    fs::remove(d / "x86" / "TrustedQSL" / "tqsl.exe");
    EXPECT_EQ(find_tqsl(""), d / "pf" / "TrustedQSL" / "tqsl.exe");
    ::unsetenv("ProgramFiles");
    // On PATH: folders and relative entries are passed over.
    EXPECT_EQ(find_tqsl(""), d / "bin" / "tqsl");
    ScopedEnv none("PATH", (d / "folder").string());
    EXPECT_EQ(find_tqsl(""), std::nullopt);
}

TEST(TqslProgram, UploadArgumentsKeepTheLocationAsChosen) {
    // The location goes as one argument, its spaces and "&" untouched and without quoting, right
    // after -l; the file comes last.
    EXPECT_EQ(tqsl_upload_args(" Home & Away ", "/tmp/korvale-lotw-x.adi"),
              (std::vector<std::string>{"-d", "-q", "-u", "-a", "compliant", "-l", " Home & Away ",
                                        "/tmp/korvale-lotw-x.adi"}));
}

}  // namespace
}  // namespace korvale::lotw
