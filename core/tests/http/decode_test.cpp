#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <optional>
#include <set>
#include <string>

#include "http/client.hpp"
#include "http/labels.hpp"

namespace korvale::http {
namespace {

TEST(DecodeBody, CharsetAndByteOrderMarkPickTheEncoding) {
    struct Case {
        const char* name;
        std::optional<std::string_view> content_type;
        std::string_view bytes;
        std::string_view text;
    };
    const Case cases[] = {
        {"no header, UTF-8", std::nullopt, "Zażółć", "Zażółć"},
        {"no header, invalid UTF-8", std::nullopt, "a\xFF\xC3z", "a\uFFFD\uFFFDz"},
        {"ISO-8859-2", "text/xml; charset=ISO-8859-2", "\xA3\xF3\xB1\xBF", "Łóąż"},
        {"windows-1250 after an unknown label", "text/xml; charset=bogus; charset=windows-1250", "\xA3\xB9\x9C", "Łąś"},
        {"quoted label", "text/xml; charset=\"utf-8\"", "\xC5\x81", "Ł"},
        {"spaced and upper-case parameter", "text/xml ;\tCHARSET = \"\"latin2\"\" ", "\xA3", "Ł"},
        {"latin1 is windows-1252", "text/plain; charset=latin1", "\x80", "€"},
        {"a charset in the media type does not count", "charset=latin2", "\xC5\x81", "Ł"},
        {"parameter without =", "text/plain; charset; charset=latin2", "\xA3", "Ł"},
        {"non-ASCII header is ignored", "text/xml; charset=latin2; x=\xC3\xA9", "\xC5\x81", "Ł"},
        {"control character in the header is ignored", "text/xml; charset=latin2\r", "\xC5\x81", "Ł"},
        {"KOI8-R", "text/plain; charset=koi8-r", "\xF0\xD2\xC9", "При"},
        {"UTF-16LE by label", "text/plain; charset=utf-16", std::string_view("A\0\x42\x01", 4), "Ał"},
        {"UTF-16BE by label with a lone surrogate", "text/plain; charset=utf-16be", std::string_view("\xD8\x00\0A", 4),
         "\uFFFDA"},
        {"UTF-16 with an odd byte", "text/plain; charset=utf-16le", std::string_view("A\0B", 3), "A\uFFFD"},
        {"replacement label", "text/plain; charset=iso-2022-kr", "abc", "\uFFFD"},
        {"replacement label, empty body", "text/plain; charset=iso-2022-kr", "", ""},
        {"x-user-defined", "text/plain; charset=x-user-defined", "a\x80\xFF", "a\uF780\uF7FF"},
        {"FF FE wins over the header", "text/xml; charset=ISO-8859-2", std::string_view("\xFF\xFEZ\0\x7C\x01", 6),
         "Zż"},
        {"FE FF", std::nullopt, std::string_view("\xFE\xFF\0Z", 4), "Z"},
        {"UTF-8 mark dropped", "text/xml; charset=windows-1250", "\xEF\xBB\xBF\xC5\x81", "Ł"},
        {"mark only", std::nullopt, "\xEF\xBB\xBF", ""},
        {"unassigned ISO-8859-3 byte", "text/plain; charset=iso-8859-3",
         "a\xA5"
         "b",
         "a\uFFFDb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_body(c.content_type, c.bytes), c.text);
    }
}

// One answer in each encoding a charset label can name, by one of its
// labels: Latin, Cyrillic, Greek, Arabic, Hebrew, Thai and East Asian letters.
TEST(DecodeBody, EachEncodingDecodesItsLetters) {
    struct Case {
        const char* label;
        std::string_view bytes;
        std::string_view text;
    };
    const Case cases[] = {
        {"866", "\xC1\xE2\xF3", "┴тє"},                                       // ibm-866
        {"csisolatin2", "\xC1\xE2\xF3", "Áâó"},                               // ISO-8859-2
        {"csisolatin3", "\xC1\xE2\xF3", "Áâó"},                               // ISO-8859-3
        {"csisolatin4", "\xC1\xE2\xF3", "Áâķ"},                               // ISO-8859-4
        {"csisolatincyrillic", "\xC1\xE2\xF3", "Стѓ"},                        // ISO-8859-5
        {"arabic", "\xC7\xC8", "اب"},                                         // ISO-8859-6
        {"csisolatingreek", "\xC1\xE2\xF3", "Αβσ"},                           // ISO-8859-7
        {"csiso88598e", "\xE0\xE1", "אב"},                                    // ISO-8859-8
        {"csisolatin6", "\xC1\xE2\xF3", "Áâó"},                               // iso-8859_10-1998
        {"iso-8859-13", "\xC1\xE2\xF3", "Įāó"},                               // ISO-8859-13
        {"iso-8859-14", "\xC1\xE2\xF3", "Áâó"},                               // iso-8859_14-1998
        {"csisolatin9", "\xC1\xE2\xF3", "Áâó"},                               // ISO-8859-15
        {"cskoi8r", "\xC1\xE2\xF3", "аБС"},                                   // KOI8-R
        {"koi8-ru", "\xC1\xE2\xF3", "аБС"},                                   // KOI8-U
        {"csmacintosh", "\xC1\xE2\xF3", "¡‚Û"},                               // macintosh
        {"dos-874", "\xA1\xA2", "กข"},                                        // windows-874
        {"cp1250", "\xC1\xE2\xF3", "Áâó"},                                    // windows-1250
        {"cp1251", "\xC1\xE2\xF3", "Бву"},                                    // windows-1251
        {"ansi_x3.4-1968", "\xC1\xE2\xF3", "Áâó"},                            // windows-1252
        {"cp1253", "\xC1\xE2\xF3", "Αβσ"},                                    // windows-1253
        {"cp1254", "\xC1\xE2\xF3", "Áâó"},                                    // windows-1254
        {"cp1255", "\xE0\xE1", "אב"},                                         // windows-1255
        {"cp1256", "\xC7\xC8", "اب"},                                         // windows-1256
        {"cp1257", "\xC1\xE2\xF3", "Įāó"},                                    // windows-1257
        {"cp1258", "\xC1\xE2\xF3", "Áâó"},                                    // windows-1258
        {"x-mac-cyrillic", "\xC1\xE2\xF3", "Ѕву"},                            // x-mac-cyrillic
        {"chinese", "\xC8\xD5\xB1\xBE", "日本"},                              // GBK
        {"gb18030", "\xC8\xD5\xB1\xBE", "日本"},                              // gb18030
        {"big5", "\xA4\xE9\xA5\xBB", "日本"},                                 // Big5-HKSCS
        {"cseucpkdfmtjapanese", "\xC6\xFC\xCB\xDC", "日本"},                  // EUC-JP
        {"csiso2022jp", "\x1B\x24\x42\x46\x7C\x4B\x5C\x1B\x28\x42", "日本"},  // ISO-2022-JP
        {"csshiftjis", "\x93\xFA\x96\x7B", "日本"},                           // windows-31j
        {"cseuckr", "\xC7\xD1\xB1\xB9", "한국"},                              // windows-949
        {"iso-8859-16", "\xA1\xAA\xDE\xF5\x80\x41", "ĄȘȚő\u0080A"},           // ISO-8859-16
    };
    std::set<std::string_view> covered;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto encoding = encoding_for_label(c.label);
        ASSERT_TRUE(encoding);
        covered.insert(*encoding);
        EXPECT_EQ(decode_body("text/xml; charset=" + std::string(c.label), c.bytes), c.text);
    }
    for (const auto& entry : encoding_labels()) {
        const bool decoded_apart = entry.converter == "UTF-8" || entry.converter.starts_with("UTF-16") ||
                                   entry.converter == kReplacementEncoding || entry.converter == kUserDefinedEncoding;
        if (!decoded_apart) {
            EXPECT_TRUE(covered.contains(entry.converter)) << entry.converter;
        }
    }
}

TEST(DecodeBody, EveryLabelHasAConverter) {
    for (const auto& entry : encoding_labels()) {
        SCOPED_TRACE(std::string(entry.label));
        for (char c : entry.label) EXPECT_FALSE(c >= 'A' && c <= 'Z');
        if (entry.converter == kReplacementEncoding || entry.converter == kUserDefinedEncoding ||
            entry.converter == kLatin10Encoding)
            continue;
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(std::string(entry.converter).c_str(), &status);
        EXPECT_TRUE(U_SUCCESS(status) && converter) << entry.converter;
        if (converter) ucnv_close(converter);
    }
    EXPECT_EQ(encoding_for_label(" Windows-1250\t"), "windows-1250");
    EXPECT_EQ(encoding_for_label("utf-7"), std::nullopt);
}

TEST(StatusText, StandardPhraseOrUnknown) {
    EXPECT_EQ(status_text(404), "404 Not Found");
    EXPECT_EQ(status_text(302), "302 Found");
    EXPECT_EQ(status_text(200), "200 OK");
    EXPECT_EQ(status_text(599), "599 <unknown status code>");
    EXPECT_EQ(reason_phrase(599), "");
    EXPECT_EQ(reason_phrase(503), "Service Unavailable");
}

}  // namespace
}  // namespace korvale::http
