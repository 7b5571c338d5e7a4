/*
 * Turns the bytes of an import file into UTF-8 text and picks short samples of non-ASCII text out
 * of contacts. Control runs from read_import_text, which bounds the size and reads the file, to
 * decode_import_text, which either checks the bytes as UTF-8 or passes them to
 * decode_national_text and ICU. Failures leave as exceptions, with NotUtf8 kept apart as the one
 * that naming an encoding can answer. The sampling functions share a caller-owned list, which
 * carries both the limit and the duplicate check from one contact to the next.
 */
#include "adif/import_text.hpp"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

#include "base/files.hpp"
#include "base/text.hpp"
#include "model/qso_json.hpp"

namespace korvale::adif {
namespace {

// Counted in code points, not bytes: a sample can take up to 192 bytes of UTF-8.
constexpr std::size_t kSampleCharacters = 48;

struct ConverterCloser {
    void operator()(UConverter* c) const noexcept { ucnv_close(c); }
};

// The bytes each code page's published mapping leaves undefined. ICU's
// tables give them C1 control characters instead, which would let a file in
// another code page pass as this one; they are refused before decoding.
struct Holes {
    std::string_view encoding;
    std::string_view bytes;
};
constexpr Holes kUndefinedBytes[] = {
    {"windows-1250", "\x81\x83\x88\x90\x98"},
    {"iso-8859-2", ""},
    {"windows-1252", "\x81\x8D\x8F\x90\x9D"},
    {"windows-1257", "\x81\x83\x88\x8A\x8C\x90\x98\x9A\x9C\x9F\xA1\xA5"},
    {"windows-1251", "\x98"},
};
// decode_national_text looks names up in this table, so a page added only to kNationalEncodings
// would be refused as unsupported. The check compares the counts, not the names.
static_assert(std::size(kUndefinedBytes) == std::size(kNationalEncodings));

// "UTF-8" matches, but "utf8" without the hyphen does not and ends up refused as an unsupported
// encoding.
bool is_utf8_name(std::string_view name) { return name.empty() || text::ascii_iequals(name, "utf-8"); }

void walk(const json::Value& value, std::vector<std::string>& samples, std::size_t limit) {
    switch (value.kind()) {
        case json::Value::Kind::array:
            for (const json::Value& item : value.items()) walk(item, samples, limit);
            return;
        case json::Value::Kind::object: {
            // Sorts pointers, because the value is const and its members need not be copied. The
            // samples then do not depend on the order in which members were written.
            std::vector<const json::Member*> members;
            for (const json::Member& m : value.members()) members.push_back(&m);
            std::stable_sort(members.begin(), members.end(),
                             [](const json::Member* a, const json::Member* b) { return a->key < b->key; });
            for (const json::Member* m : members) walk(m->value, samples, limit);
            return;
        }
        case json::Value::Kind::string: {
            const std::string& s = value.as_string();
            if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return;
            const std::string_view trimmed = text::trim(s);
            // end moves by whole code points, so the cut never splits a multi-byte character; a
            // shorter text ends the loop early.
            std::size_t end = 0;
            for (std::size_t n = 0; n < kSampleCharacters && end < trimmed.size(); ++n)
                text::next_code_point(trimmed, end);
            if (samples.size() >= limit) return;
            std::string sample(trimmed.substr(0, end));
            // Compared after the cut: two long notes that share their first 48 characters give one
            // sample.
            if (std::find(samples.begin(), samples.end(), sample) != samples.end()) return;
            samples.push_back(std::move(sample));
            return;
        }
        default: return;
    }
}

}  // namespace

NotUtf8::NotUtf8(std::string path)
    : Error(path +
            " is not UTF-8 text; it was probably written in a national code page such as Windows-1250, and "
            "guessing which one would quietly rewrite callsigns and notes. Re-export it as UTF-8 or name its "
            "encoding."),
      path_(std::move(path)) {}

std::string decode_national_text(std::string_view bytes, std::string_view encoding) {
    // The match is exact, case included: "Windows-1250" is refused. Looking here first also keeps
    // ICU from opening any other converter it knows by name.
    const auto known = std::find_if(std::begin(kUndefinedBytes), std::end(kUndefinedBytes),
                                    [&](const Holes& h) { return h.encoding == encoding; });
    if (known == std::end(kUndefinedBytes)) throw Error("unsupported encoding " + std::string(encoding));
    const std::string name(encoding);
    if (!known->bytes.empty() && bytes.find_first_of(known->bytes) != std::string_view::npos)
        throw Error("the file is not valid " + name + " text");
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status)) throw Error("unsupported encoding " + name);
    // Stop at the first byte the table leaves undefined instead of putting
    // a replacement character in its place; fallback mappings stay off.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFallback(converter.get(), false);
    if (U_FAILURE(status)) throw Error("unsupported encoding " + name);
    // In slices, so that a large file is held once as bytes and once as
    // text, never as UTF-16 as well.
    constexpr std::size_t kSlice = 1 << 16;
    // These pages give one UTF-16 unit per byte, so 70,000 bytes take two passes: 65,536, then
    // 4,464.
    std::u16string units(kSlice, u'\0');
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    const char* source = bytes.data();
    const char* const end = bytes.data() + bytes.size();
    while (true) {
        UChar* const begin = reinterpret_cast<UChar*>(units.data());
        UChar* target = begin;
        ucnv_toUnicode(converter.get(), &target, begin + kSlice, &source, end, nullptr, true, &status);
        // A full slice is the normal end of a pass. The status must be cleared, since ICU calls
        // return at once when handed a failure; source already points at the next unread byte.
        if (status == U_BUFFER_OVERFLOW_ERROR) status = U_ZERO_ERROR;
        if (U_FAILURE(status)) throw Error("the file is not valid " + name + " text");
        const auto count = static_cast<int32_t>(target - begin);
        const std::size_t at = out.size();
        // One UTF-16 unit needs at most three UTF-8 bytes, so a full slice grows out by 196,608
        // bytes; the resize below cuts it back to what was written.
        out.resize(at + static_cast<std::size_t>(count) * 3);
        int32_t length = 0;
        UErrorCode utf8_status = U_ZERO_ERROR;
        u_strToUTF8(out.data() + at, count * 3, &length, begin, count, &utf8_status);
        if (U_FAILURE(utf8_status)) throw Error("the file is not valid " + name + " text");
        out.resize(at + static_cast<std::size_t>(length));
        // Tested after the pass, so empty input goes through once and returns empty text.
        if (source == end) break;
    }
    return out;
}

std::string decode_import_text(std::string bytes, std::string_view path, std::string_view encoding) {
    // No text in any of these encodings holds a zero byte; without this a
    // picture would be offered code pages to read it with. A UTF-8 text
    // keeps reading as it always did.
    const auto not_text = [&] {
        return Error(std::string(path) +
                     " is not a text file: it holds zero bytes, as pictures, archives and UTF-16 texts do");
    };
    const bool zero_bytes = bytes.find('\0') != std::string::npos;
    if (!is_utf8_name(encoding)) {
        if (zero_bytes) throw not_text();
        return decode_national_text(bytes, encoding);
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    if (!text::is_valid_utf8(bytes)) {
        // Decided before NotUtf8, which would lead the user to choose an encoding for something
        // that is not text.
        if (zero_bytes) throw not_text();
        throw NotUtf8(std::string(path));
    }
    return bytes;
}

std::string read_import_text(std::string_view path, std::string_view encoding) {
    const std::filesystem::path file(path);
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // Exactly 256 MiB still passes. When the size cannot be had, the read below goes ahead under
    // the same cap and reports its own error.
    if (!ec && size > kMaxImportBytes)
        throw Error(std::string(path) +
                    " is larger than 256 MiB, the most an import reads; check that this is the log you meant, "
                    "or split it into smaller files");
    std::string bytes;
    try {
        bytes = files::read_capped(file, kMaxImportBytes);
    } catch (const files::HeldFile&) {
        throw;
    } catch (const Error& e) {
        throw Error("cannot read " + std::string(path), e);
    }
    // Outside the try block, so NotUtf8 and decoding errors reach the caller unwrapped, not as
    // "cannot read".
    return decode_import_text(std::move(bytes), path, encoding);
}

void collect_non_ascii_samples(const json::Value& value, std::vector<std::string>& samples, std::size_t limit) {
    if (samples.size() >= limit) return;
    walk(value, samples, limit);
}

void add_encoding_samples(const model::Qso& contact, std::vector<std::string>& samples, std::size_t limit) {
    // Tested here as well, before the contact's whole JSON form is built for nothing.
    if (samples.size() >= limit) return;
    // A contact without a JSON form gives no samples.
    try {
        collect_non_ascii_samples(json::to_value(contact), samples, limit);
    } catch (const Error&) {
    }
}

std::vector<std::string> encoding_samples(std::span<const model::Qso> contacts, std::size_t limit) {
    std::vector<std::string> samples;
    for (const model::Qso& q : contacts) {
        // The list is shared by all contacts, so a text repeated in several of them counts once
        // towards the limit.
        if (samples.size() >= limit) break;
        add_encoding_samples(q, samples, limit);
    }
    return samples;
}

}  // namespace korvale::adif
