/*
 * Turns the raw bytes of an answer into UTF-8 text in two steps: choosing a converter name, then
 * decoding with it. The label table supplies the names, and they are all that links the two steps.
 * decode_with compares the name with UTF-8 and with three markers for encodings handled here, and
 * gives the others to ICU. ICU produces UTF-16, which is joined into code points and appended as
 * UTF-8. A converter that cannot be opened or used falls back to lossy UTF-8, and no state is kept
 * between calls.
 */
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.hpp"
#include "http/client.hpp"
#include "http/labels.hpp"

namespace korvale::http {

namespace {

// Every label of the WHATWG Encoding Standard whose encoding ICU carries,
// with the ICU converter that decodes it. Labels are lower-case.
constexpr EncodingLabel kLabels[] = {
    // UTF-8
    {"unicode-1-1-utf-8", "UTF-8"},
    {"unicode11utf8", "UTF-8"},
    {"unicode20utf8", "UTF-8"},
    {"utf-8", "UTF-8"},
    {"utf8", "UTF-8"},
    {"x-unicode20utf8", "UTF-8"},
    // IBM866
    {"866", "ibm-866"},
    {"cp866", "ibm-866"},
    {"csibm866", "ibm-866"},
    {"ibm866", "ibm-866"},
    // ISO-8859-2
    {"csisolatin2", "ISO-8859-2"},
    {"iso-8859-2", "ISO-8859-2"},
    {"iso-ir-101", "ISO-8859-2"},
    {"iso8859-2", "ISO-8859-2"},
    {"iso88592", "ISO-8859-2"},
    {"iso_8859-2", "ISO-8859-2"},
    {"iso_8859-2:1987", "ISO-8859-2"},
    {"l2", "ISO-8859-2"},
    {"latin2", "ISO-8859-2"},
    // ISO-8859-3
    {"csisolatin3", "ISO-8859-3"},
    {"iso-8859-3", "ISO-8859-3"},
    {"iso-ir-109", "ISO-8859-3"},
    {"iso8859-3", "ISO-8859-3"},
    {"iso88593", "ISO-8859-3"},
    {"iso_8859-3", "ISO-8859-3"},
    {"iso_8859-3:1988", "ISO-8859-3"},
    {"l3", "ISO-8859-3"},
    {"latin3", "ISO-8859-3"},
    // ISO-8859-4
    {"csisolatin4", "ISO-8859-4"},
    {"iso-8859-4", "ISO-8859-4"},
    {"iso-ir-110", "ISO-8859-4"},
    {"iso8859-4", "ISO-8859-4"},
    {"iso88594", "ISO-8859-4"},
    {"iso_8859-4", "ISO-8859-4"},
    {"iso_8859-4:1988", "ISO-8859-4"},
    {"l4", "ISO-8859-4"},
    {"latin4", "ISO-8859-4"},
    // ISO-8859-5
    {"csisolatincyrillic", "ISO-8859-5"},
    {"cyrillic", "ISO-8859-5"},
    {"iso-8859-5", "ISO-8859-5"},
    {"iso-ir-144", "ISO-8859-5"},
    {"iso8859-5", "ISO-8859-5"},
    {"iso88595", "ISO-8859-5"},
    {"iso_8859-5", "ISO-8859-5"},
    {"iso_8859-5:1988", "ISO-8859-5"},
    // ISO-8859-6
    {"arabic", "ISO-8859-6"},
    {"asmo-708", "ISO-8859-6"},
    {"csiso88596e", "ISO-8859-6"},
    {"csiso88596i", "ISO-8859-6"},
    {"csisolatinarabic", "ISO-8859-6"},
    {"ecma-114", "ISO-8859-6"},
    {"iso-8859-6", "ISO-8859-6"},
    {"iso-8859-6-e", "ISO-8859-6"},
    {"iso-8859-6-i", "ISO-8859-6"},
    {"iso-ir-127", "ISO-8859-6"},
    {"iso8859-6", "ISO-8859-6"},
    {"iso88596", "ISO-8859-6"},
    {"iso_8859-6", "ISO-8859-6"},
    {"iso_8859-6:1987", "ISO-8859-6"},
    // ISO-8859-7
    {"csisolatingreek", "ISO-8859-7"},
    {"ecma-118", "ISO-8859-7"},
    {"elot_928", "ISO-8859-7"},
    {"greek", "ISO-8859-7"},
    {"greek8", "ISO-8859-7"},
    {"iso-8859-7", "ISO-8859-7"},
    {"iso-ir-126", "ISO-8859-7"},
    {"iso8859-7", "ISO-8859-7"},
    {"iso88597", "ISO-8859-7"},
    {"iso_8859-7", "ISO-8859-7"},
    {"iso_8859-7:1987", "ISO-8859-7"},
    {"sun_eu_greek", "ISO-8859-7"},
    // ISO-8859-8 and ISO-8859-8-I decode alike
    {"csiso88598e", "ISO-8859-8"},
    {"csisolatinhebrew", "ISO-8859-8"},
    {"hebrew", "ISO-8859-8"},
    {"iso-8859-8", "ISO-8859-8"},
    {"iso-8859-8-e", "ISO-8859-8"},
    {"iso-ir-138", "ISO-8859-8"},
    {"iso8859-8", "ISO-8859-8"},
    {"iso88598", "ISO-8859-8"},
    {"iso_8859-8", "ISO-8859-8"},
    {"iso_8859-8:1988", "ISO-8859-8"},
    {"visual", "ISO-8859-8"},
    {"csiso88598i", "ISO-8859-8"},
    {"iso-8859-8-i", "ISO-8859-8"},
    {"logical", "ISO-8859-8"},
    // ISO-8859-10
    {"csisolatin6", "iso-8859_10-1998"},
    {"iso-8859-10", "iso-8859_10-1998"},
    {"iso-ir-157", "iso-8859_10-1998"},
    {"iso8859-10", "iso-8859_10-1998"},
    {"iso885910", "iso-8859_10-1998"},
    {"l6", "iso-8859_10-1998"},
    {"latin6", "iso-8859_10-1998"},
    // ISO-8859-13
    {"iso-8859-13", "ISO-8859-13"},
    {"iso8859-13", "ISO-8859-13"},
    {"iso885913", "ISO-8859-13"},
    // ISO-8859-14
    {"iso-8859-14", "iso-8859_14-1998"},
    {"iso8859-14", "iso-8859_14-1998"},
    {"iso885914", "iso-8859_14-1998"},
    // ISO-8859-15
    {"csisolatin9", "ISO-8859-15"},
    {"iso-8859-15", "ISO-8859-15"},
    {"iso8859-15", "ISO-8859-15"},
    {"iso885915", "ISO-8859-15"},
    {"iso_8859-15", "ISO-8859-15"},
    {"l9", "ISO-8859-15"},
    // ISO-8859-16, which ICU's data here lacks, decoded by hand
    {"iso-8859-16", kLatin10Encoding},
    // KOI8-R
    {"cskoi8r", "KOI8-R"},
    {"koi", "KOI8-R"},
    {"koi8", "KOI8-R"},
    {"koi8-r", "KOI8-R"},
    {"koi8_r", "KOI8-R"},
    // KOI8-U
    {"koi8-ru", "KOI8-U"},
    {"koi8-u", "KOI8-U"},
    // macintosh
    {"csmacintosh", "macintosh"},
    {"mac", "macintosh"},
    {"macintosh", "macintosh"},
    {"x-mac-roman", "macintosh"},
    // windows-874
    {"dos-874", "windows-874"},
    {"iso-8859-11", "windows-874"},
    {"iso8859-11", "windows-874"},
    {"iso885911", "windows-874"},
    {"tis-620", "windows-874"},
    {"windows-874", "windows-874"},
    // windows-1250 to windows-1258
    {"cp1250", "windows-1250"},
    {"windows-1250", "windows-1250"},
    {"x-cp1250", "windows-1250"},
    {"cp1251", "windows-1251"},
    {"windows-1251", "windows-1251"},
    {"x-cp1251", "windows-1251"},
    {"ansi_x3.4-1968", "windows-1252"},
    {"ascii", "windows-1252"},
    {"cp1252", "windows-1252"},
    {"cp819", "windows-1252"},
    {"csisolatin1", "windows-1252"},
    {"ibm819", "windows-1252"},
    {"iso-8859-1", "windows-1252"},
    {"iso-ir-100", "windows-1252"},
    {"iso8859-1", "windows-1252"},
    {"iso88591", "windows-1252"},
    {"iso_8859-1", "windows-1252"},
    {"iso_8859-1:1987", "windows-1252"},
    {"l1", "windows-1252"},
    {"latin1", "windows-1252"},
    {"us-ascii", "windows-1252"},
    {"windows-1252", "windows-1252"},
    {"x-cp1252", "windows-1252"},
    {"cp1253", "windows-1253"},
    {"windows-1253", "windows-1253"},
    {"x-cp1253", "windows-1253"},
    {"cp1254", "windows-1254"},
    {"csisolatin5", "windows-1254"},
    {"iso-8859-9", "windows-1254"},
    {"iso-ir-148", "windows-1254"},
    {"iso8859-9", "windows-1254"},
    {"iso88599", "windows-1254"},
    {"iso_8859-9", "windows-1254"},
    {"iso_8859-9:1989", "windows-1254"},
    {"l5", "windows-1254"},
    {"latin5", "windows-1254"},
    {"windows-1254", "windows-1254"},
    {"x-cp1254", "windows-1254"},
    {"cp1255", "windows-1255"},
    {"windows-1255", "windows-1255"},
    {"x-cp1255", "windows-1255"},
    {"cp1256", "windows-1256"},
    {"windows-1256", "windows-1256"},
    {"x-cp1256", "windows-1256"},
    {"cp1257", "windows-1257"},
    {"windows-1257", "windows-1257"},
    {"x-cp1257", "windows-1257"},
    {"cp1258", "windows-1258"},
    {"windows-1258", "windows-1258"},
    {"x-cp1258", "windows-1258"},
    // x-mac-cyrillic
    {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"x-mac-ukrainian", "x-mac-cyrillic"},
    // GBK and gb18030
    {"chinese", "GBK"},
    {"csgb2312", "GBK"},
    {"csiso58gb231280", "GBK"},
    {"gb2312", "GBK"},
    {"gb_2312", "GBK"},
    {"gb_2312-80", "GBK"},
    {"gbk", "GBK"},
    {"iso-ir-58", "GBK"},
    {"x-gbk", "GBK"},
    {"gb18030", "gb18030"},
    // Big5
    {"big5", "Big5-HKSCS"},
    {"big5-hkscs", "Big5-HKSCS"},
    {"cn-big5", "Big5-HKSCS"},
    {"csbig5", "Big5-HKSCS"},
    {"x-x-big5", "Big5-HKSCS"},
    // EUC-JP, ISO-2022-JP, Shift_JIS
    {"cseucpkdfmtjapanese", "EUC-JP"},
    {"euc-jp", "EUC-JP"},
    {"x-euc-jp", "EUC-JP"},
    {"csiso2022jp", "ISO-2022-JP"},
    {"iso-2022-jp", "ISO-2022-JP"},
    {"csshiftjis", "windows-31j"},
    {"ms932", "windows-31j"},
    {"ms_kanji", "windows-31j"},
    {"shift-jis", "windows-31j"},
    {"shift_jis", "windows-31j"},
    {"sjis", "windows-31j"},
    {"windows-31j", "windows-31j"},
    {"x-sjis", "windows-31j"},
    // EUC-KR
    {"cseuckr", "windows-949"},
    {"csksc56011987", "windows-949"},
    {"euc-kr", "windows-949"},
    {"iso-ir-149", "windows-949"},
    {"korean", "windows-949"},
    {"ks_c_5601-1987", "windows-949"},
    {"ks_c_5601-1989", "windows-949"},
    {"ksc5601", "windows-949"},
    {"ksc_5601", "windows-949"},
    {"windows-949", "windows-949"},
    // The encodings that must never be decoded as what they claim: one U+FFFD.
    {"csiso2022kr", kReplacementEncoding},
    {"hz-gb-2312", kReplacementEncoding},
    {"iso-2022-cn", kReplacementEncoding},
    {"iso-2022-cn-ext", kReplacementEncoding},
    {"iso-2022-kr", kReplacementEncoding},
    {"replacement", kReplacementEncoding},
    // UTF-16
    {"unicodefffe", "UTF-16BE"},
    {"utf-16be", "UTF-16BE"},
    {"csunicode", "UTF-16LE"},
    {"iso-10646-ucs-2", "UTF-16LE"},
    {"ucs-2", "UTF-16LE"},
    {"unicode", "UTF-16LE"},
    {"unicodefeff", "UTF-16LE"},
    {"utf-16", "UTF-16LE"},
    {"utf-16le", "UTF-16LE"},
    // x-user-defined, decoded by hand
    {"x-user-defined", kUserDefinedEncoding},
};

// A WHATWG decoder writes U+FFFD for every byte sequence it cannot map;
// ICU's default writes U+001A for some single-byte tables.
void substitute_replacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                            UConverterCallbackReason reason, UErrorCode* status) {
    // ICU orders its reasons so that unassigned, illegal and irregular sequences come first. The
    // later ones are notices about the converter itself, for which nothing may be written.
    if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
    *status = U_ZERO_ERROR;
    const UChar replacement = 0xFFFD;
    // ICU calls in with the error already set in `status`. It had to be cleared first, since this
    // write does nothing on a failing status and the conversion would stop at the bad sequence.
    // One UTF-16 unit is written, attributed to source offset 0 of the sequence.
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, status);
}

// ISO-8859-16 from 0xA0 on; below that it is ASCII and the C1 controls.
constexpr char16_t kLatin10High[96] = {
    0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB, 0x0179, 0x00AD,
    0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7, 0x017E, 0x010D, 0x0219, 0x00BB,
    0x0152, 0x0153, 0x0178, 0x017C, 0x00C0, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9,
    0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A,
    0x0170, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107,
    0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF,
};

// Lets unique_ptr close the converter on each way out of decode_with, the early fallbacks
// included.
struct ConverterCloser {
    void operator()(UConverter* c) const noexcept { ucnv_close(c); }
};

// Expects a converter name from the table, not a charset label: "latin1" must already have become
// "windows-1252". The hand-decoded names have to be handled before ucnv_open, because they are
// markers of this program and not ICU converters.
std::string decode_with(std::string_view converter_name, std::string_view bytes) {
    if (converter_name == "UTF-8") return text::from_utf8_lossy(bytes);
    std::string out;
    if (converter_name == kReplacementEncoding) {
        // The length of the input does not matter: three bytes or three thousand give a single
        // U+FFFD, and an empty body stays empty.
        if (!bytes.empty()) text::append_utf8(out, 0xFFFD);
        return out;
    }
    if (converter_name == kUserDefinedEncoding) {
        // ASCII passes through and the upper half moves to the private use area: 0x41 stays
        // U+0041, 0x80 becomes U+F780 and 0xFF becomes U+F7FF. No byte is lost, so the original
        // can be computed back from the text.
        for (unsigned char b : bytes) text::append_utf8(out, b < 0x80 ? char32_t{b} : char32_t{0xF780u + (b - 0x80u)});
        return out;
    }
    if (converter_name == kLatin10Encoding) {
        // The table starts at 0xA0, so the index is the byte less 0xA0: 0xA4 reads entry 4,
        // U+20AC, the euro sign. Its 96 entries reach exactly to 0xFF.
        for (unsigned char b : bytes) text::append_utf8(out, b < 0xA0 ? char32_t{b} : char32_t{kLatin10High[b - 0xA0]});
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    // ICU needs a zero-terminated name, which a string_view does not promise; the temporary string
    // lasts until ucnv_open returns.
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(std::string(converter_name).c_str(), &status));
    // Depends on the ICU data present at run time: a converter missing there degrades the text to
    // lossy UTF-8 instead of failing the call.
    if (U_FAILURE(status) || !converter) return text::from_utf8_lossy(bytes);
    // Installed before the measuring pass, so that both passes substitute alike and the measured
    // length fits the second one.
    ucnv_setToUCallBack(converter.get(), substitute_replacement, nullptr, nullptr, nullptr, &status);
    // Measure first, then convert: a converter's output length is not bounded by its input's.
    const auto length =
        ucnv_toUChars(converter.get(), nullptr, 0, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    // With no room in the target, ICU reports a buffer overflow together with the length it needs,
    // so that status is the normal result here. An empty input gives length 0 and merely a
    // warning. Real failures go to the fallback.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return text::from_utf8_lossy(bytes);
    // The extra unit leaves room for the terminating zero that ICU writes; it is not part of
    // `length`, so the loop below does not emit it.
    std::vector<UChar> units(static_cast<std::size_t>(length) + 1);
    // The overflow from measuring is still in `status`, and ICU functions return at once when
    // handed a failing status. Without this reset the second pass would convert nothing and
    // `units` would stay all zeros.
    status = U_ZERO_ERROR;
    // ucnv_toUChars resets the converter before it starts, so shift states left by the measuring
    // pass do not leak into this one.
    ucnv_toUChars(converter.get(), units.data(), static_cast<int32_t>(units.size()), bytes.data(),
                  static_cast<int32_t>(bytes.size()), &status);
    // Joins surrogate pairs before encoding, since UTF-8 has no form for a lone half. The check of
    // i + 1 against `length` keeps a high half at the very end from being paired with the
    // terminator.
    for (std::size_t i = 0; i < static_cast<std::size_t>(length); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < static_cast<std::size_t>(length) && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // For example 0xD83D 0xDE00: 0x3D shifted left by 10 is 0xF400, the low half adds
            // 0x200, and with 0x10000 the sum is U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t{units[i + 1]} - 0xDC00);
            // The low half was used up by the pair; without this step the next turn would see it
            // as a lone surrogate and add a U+FFFD.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Reached by a low half with no high half before it, or a high half with no low half
            // after it.
            c = 0xFFFD;
        }
        text::append_utf8(out, c);
    }
    return out;
}

}  // namespace

// The table has static storage, so the span stays valid for the whole run of the program.
std::span<const EncodingLabel> encoding_labels() { return kLabels; }

// Table labels are lower-case, so only the input is folded: " Latin1 " is trimmed and lowered to
// "latin1" and gives "windows-1252". A new table entry with an upper-case letter could never
// match. The scan is linear and the first match wins.
std::optional<std::string_view> encoding_for_label(std::string_view label) {
    const auto lower = text::ascii_lower(text::trim(label));
    for (const auto& entry : kLabels)
        if (entry.label == lower) return entry.converter;
    return std::nullopt;
}

// Finds the first charset parameter whose label is known, not simply the first one: in "text/html;
// charset=foo; charset=utf-8" the unknown foo is passed over and UTF-8 is returned. A single byte
// outside tab and 32..126 discards the whole header value, even when it stands outside the charset
// parameter.
std::optional<std::string_view> charset_of(std::string_view content_type) {
    for (unsigned char c : content_type)
        if (c != '\t' && (c < 32 || c > 126)) return std::nullopt;
    // What precedes the first semicolon is the media type and is never examined; a value without a
    // semicolon gives none.
    std::size_t start = content_type.find(';');
    while (start != std::string_view::npos) {
        const std::size_t end = content_type.find(';', start + 1);
        // The piece between two semicolons, or up to the end for the last one. In "text/html;
        // charset=utf-8" the semicolon is at 9 and the piece is " charset=utf-8"; its leading
        // space is trimmed from the name below.
        const auto parameter = content_type.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
        // Advanced before the checks, because each `continue` goes straight back to the loop
        // condition; moved further down, a parameter without "=" would loop forever.
        start = end;
        const auto equals = parameter.find('=');
        if (equals == std::string_view::npos) continue;
        if (!text::ascii_iequals(text::trim(parameter.substr(0, equals)), "charset")) continue;
        // Spaces go first and quotes after, so both "utf-8" in quotes and the bare word reach the
        // lookup alike. Quotes are stripped from each end on their own, so an unpaired one does no
        // harm.
        auto value = text::trim(parameter.substr(equals + 1));
        while (value.starts_with('"')) value.remove_prefix(1);
        while (value.ends_with('"')) value.remove_suffix(1);
        if (auto encoding = encoding_for_label(value)) return encoding;
    }
    return std::nullopt;
}

std::string decode_body(std::optional<std::string_view> content_type, std::string_view bytes) {
    // The mark is checked before the header, so a body that starts with EF BB BF is read as UTF-8
    // even when the Content-Type says otherwise. Each branch cuts off exactly its own mark, 3
    // bytes here and 2 for the UTF-16 forms, so the mark does not appear in the text.
    if (bytes.starts_with("\xEF\xBB\xBF")) return decode_with("UTF-8", bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE")) return decode_with("UTF-16LE", bytes.substr(2));
    if (bytes.starts_with("\xFE\xFF")) return decode_with("UTF-16BE", bytes.substr(2));
    // A missing Content-Type, one without a charset and one with only unknown labels all end as no
    // encoding and take the UTF-8 default in the next line.
    const auto encoding = content_type ? charset_of(*content_type) : std::nullopt;
    return decode_with(encoding.value_or("UTF-8"), bytes);
}

}  // namespace korvale::http
