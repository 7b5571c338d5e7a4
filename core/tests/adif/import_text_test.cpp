#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adif/import_text.hpp"
#include "adif/support/fixtures.hpp"
#include "adif/tokenizer.hpp"
#include "json/json.hpp"
#include "support/error_of.hpp"
#include "support/paths.hpp"

namespace korvale::adif {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using testing::fixture_path;
using testing_support::error_of;
using testing_support::full_error_of;


class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "korvale-adif-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~TempDir() { fs::remove_all(path_); }
    fs::path file(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
        return path_ / name;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Every byte that each code page's published table defines decodes as an
// independent decoder decodes it (fixtures/make_codepages.py), and every byte
// it leaves undefined is refused rather than replaced.
TEST(ImportText, CodePagesFollowTheirPublishedTables) {
    for (std::string_view name : kNationalEncodings) {
        const std::string n(name);
        EXPECT_EQ(decode_national_text(fixture(n + ".defined"), name), fixture(n + ".defined.utf8")) << n;
        std::istringstream undefined(fixture(n + ".undefined"));
        for (std::string hex; undefined >> hex;) {
            const std::string bytes = "SP" + std::string(1, static_cast<char>(std::stoi(hex, nullptr, 16))) + "X";
            EXPECT_EQ(error_of([&] { decode_national_text(bytes, name); }), "the file is not valid " + n + " text")
                << n << " byte " << hex;
        }
        std::string ascii;
        for (int b = 0; b < 0x80; ++b) ascii.push_back(static_cast<char>(b));
        EXPECT_EQ(decode_national_text(ascii, name), ascii) << n;
    }
    // One byte the windows tables leave out, pinned without the fixtures.
    EXPECT_EQ(error_of([] { decode_national_text("\x81", "windows-1252"); }),
              "the file is not valid windows-1252 text");
    EXPECT_EQ(decode_national_text("\xA3\xF3\x64\x9F", "windows-1250"), "Łódź");
    EXPECT_EQ(decode_national_text("\xA3\xF3\x64\xBC", "iso-8859-2"), "Łódź");
}

TEST(ImportText, EncodingNames) {
    EXPECT_EQ(error_of([] { decode_import_text("x", "f.adi", "utf8"); }), "unsupported encoding utf8");
    EXPECT_EQ(error_of([] { decode_import_text("x", "f.adi", "Windows-1250"); }), "unsupported encoding Windows-1250");
    EXPECT_EQ(error_of([] { decode_import_text("x", "f.adi", "cp1250"); }), "unsupported encoding cp1250");
    EXPECT_EQ(decode_import_text("Łódź", "f.adi", "UTF-8"), "Łódź");
    EXPECT_EQ(decode_import_text("Łódź", "f.adi", "utf-8"), "Łódź");
    EXPECT_EQ(decode_import_text("Łódź", "f.adi", ""), "Łódź");
}

TEST(ImportText, Utf8AndTheByteOrderMark) {
    EXPECT_EQ(decode_import_text("\xEF\xBB\xBF<CALL:1>A", "f.adi", ""), "<CALL:1>A");
    // Only one mark is dropped, and none for a named code page.
    EXPECT_EQ(decode_import_text("\xEF\xBB\xBF\xEF\xBB\xBFx", "f.adi", "utf-8"), "\xEF\xBB\xBFx");
    EXPECT_EQ(decode_national_text("\xEF\xBB\xBF", "windows-1252"), "ï»¿");
    try {
        decode_import_text("\xA3\xF3\x64\x9F", "C:/logi/stary.adi", "");
        FAIL() << "no error";
    } catch (const NotUtf8& e) {
        EXPECT_EQ(e.path(), "C:/logi/stary.adi");
        EXPECT_EQ(e.full_text(),
                  "C:/logi/stary.adi is not UTF-8 text; it was probably written in a national code page such as "
                  "Windows-1250, and guessing which one would quietly rewrite callsigns and notes. Re-export it as "
                  "UTF-8 or name its encoding.");
    }
}

// Zero bytes mark a file that is no text at all: it is said plainly,
// whatever encoding is named, instead of offering code pages to read it.
// A UTF-8 text with a stray zero byte reads as before.
TEST(ImportText, FilesThatAreNoText) {
    const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    const std::string utf16("\xFF\xFE<\0C\0A\0L\0L\0", 12);
    const std::string expected =
        "logo.png is not a text file: it holds zero bytes, as pictures, archives and UTF-16 texts do";
    for (const char* encoding : {"", "utf-8", "windows-1250", "iso-8859-2"}) {
        EXPECT_EQ(error_of([&] { decode_import_text(png, "logo.png", encoding); }), expected) << encoding;
        EXPECT_NE(error_of([&] { decode_import_text(utf16, "log.adi", encoding); }).find("is not a text file"),
                  std::string::npos)
            << encoding;
    }
    EXPECT_EQ(decode_import_text(std::string("<CALL:1>A\0", 10), "f.adi", ""), std::string("<CALL:1>A\0", 10));
    EXPECT_THROW(decode_import_text("\xA3\xF3", "f.adi", ""), NotUtf8);
}

// National exports: refused as UTF-8 (so the import asks for the encoding),
// read whole once it is named, and their samples show the national letters.
TEST(ImportText, NationalExports) {
    struct Case {
        const char* encoding;
        const char* name;
        const char* qth;
        const char* comment;
    };
    const std::vector<Case> cases{
        {"windows-1250", "Łukasz Żółć", "Łódź", "Zielona Góra, pozdrowienia"},
        {"iso-8859-2", "Jiří Šťastný", "Plzeň", "Děkuji za spojení"},
        {"windows-1252", "François Müller", "Besançon", "Grüße aus Köln"},
        {"windows-1257", "Jonas Žukauskas", "Šiauliai", "Ačiū už ryšį"},
        {"windows-1251", "Иван Петров", "Москва", "Спасибо за связь"},
    };
    for (const Case& c : cases) {
        const std::string path = fixture_path(std::string(c.encoding) + ".adi");
        EXPECT_THROW(read_import_text(path, ""), NotUtf8) << c.encoding;
        const AdifRead read = parse_adif_text(read_import_text(path, c.encoding), "");
        EXPECT_TRUE(read.skipped.empty()) << c.encoding;
        EXPECT_TRUE(read.cut_values.empty()) << c.encoding;
        ASSERT_EQ(read.contacts.size(), 2u) << c.encoding;
        EXPECT_EQ(read.header.at("ADIF_VER"), "3.1.4");
        const model::Qso& q = read.contacts[0];
        EXPECT_EQ(q.fields.at("NAME"), c.name) << c.encoding;
        EXPECT_EQ(q.fields.at("QTH"), c.qth) << c.encoding;
        EXPECT_EQ(q.comment, c.comment) << c.encoding;
        EXPECT_EQ(q.frequency_hz, 14'250'000u);
        EXPECT_EQ(read.contacts[1].fields.at("QTH"), c.qth) << c.encoding;
        EXPECT_EQ(read.contacts[1].start_utc, "2024-05-02T08:00:00Z");
        // Comment before fields (NAME, QTH), in the JSON form's key order;
        // the second contact's QTH is already held.
        EXPECT_EQ(encoding_samples(read.contacts, 6), (std::vector<std::string>{c.comment, c.name, c.qth}))
            << c.encoding;
    }
}

TEST(ImportText, ReadingFiles) {
    TempDir dir;
    const fs::path good = dir.file("good.adi", "\xEF\xBB\xBF<CALL:1>A");
    EXPECT_EQ(read_import_text(good.string(), ""), "<CALL:1>A");
    const std::string missing = (dir.path() / "missing.adi").string();
    EXPECT_EQ(error_of([&] { read_import_text(missing, ""); }), "cannot read " + missing);
    EXPECT_NE(full_error_of([&] { read_import_text(missing, ""); }).find("No such file or directory"),
              std::string::npos);
}

// The size is judged before anything is read: the file is sparse, so no
// test reads or writes 256 MiB.
TEST(ImportText, OversizedFileIsRefusedBeforeReading) {
    TempDir dir;
    const fs::path big = dir.file("huge.adi", "");
    fs::resize_file(big, kMaxImportBytes + 1);
    EXPECT_EQ(error_of([&] { read_import_text(big.string(), "windows-1250"); }),
              big.string() +
                  " is larger than 256 MiB, the most an import reads; check that this is the log you meant, or "
                  "split it into smaller files");
    fs::resize_file(big, 4096);
    EXPECT_EQ(read_import_text(big.string(), "").size(), 4096u);
}

TEST(ImportText, Samples) {
    using json::Value;
    std::vector<std::string> samples;
    // ASCII only: nothing.
    collect_non_ascii_samples(json::parse_value(R"({"a":"abc","b":["x",1,null,true]})"), samples, 6);
    EXPECT_TRUE(samples.empty());
    // Trimmed by White_Space, cut to 48 characters, no repeats, names unread.
    const std::string long_text = std::string(54, 'a') + "ł" + "bcdef";
    collect_non_ascii_samples(json::parse_value("{\"z\":\"\\u00a0Łódź\\u00a0\",\"y\":\"" + long_text +
                                                "\",\"ł\":\"plain\",\"x\":\"\\u00a0\",\"w\":\"Łódź\"}"),
                              samples, 6);
    // Members by name bytes: w, x, y, z, then ł.
    EXPECT_EQ(samples, (std::vector<std::string>{"Łódź", "", std::string(48, 'a')}));
    // Two texts equal in their first 48 characters give one sample.
    collect_non_ascii_samples(Value::array({Value(std::string(48, 'b') + "ł1"), Value(std::string(48, 'b') + "ł2")}),
                              samples, 6);
    EXPECT_EQ(samples.size(), 4u);
    // A full list stays as it is.
    collect_non_ascii_samples(Value::array({Value("ą"), Value("ę"), Value("ś")}), samples, 5);
    EXPECT_EQ(samples.size(), 5u);
    EXPECT_EQ(samples.back(), "ą");

    // Seven contacts with seven comments: the first six, in contact order.
    std::vector<model::Qso> contacts(7);
    for (int i = 0; i < 7; ++i) {
        contacts[i].station_callsign = "SP5ABC";
        contacts[i].comment = "zażółć " + std::to_string(i);
    }
    const auto six = encoding_samples(contacts, 6);
    ASSERT_EQ(six.size(), 6u);
    EXPECT_EQ(six.front(), "zażółć 0");
    EXPECT_EQ(six.back(), "zażółć 5");
}

}  // namespace
}  // namespace korvale::adif
