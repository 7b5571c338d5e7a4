#pragma once
// The bytes of an imported file turned into text: UTF-8 by default, or one
// of five national code pages the user names after seeing samples. Nothing
// is guessed: a wrong guess would quietly rewrite callsigns and notes.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "json/value.hpp"
#include "model/qso.hpp"

namespace korvale::adif {

// The code pages an import can be told to read, by their exact names.
inline constexpr std::string_view kNationalEncodings[] = {"windows-1250", "iso-8859-2", "windows-1252", "windows-1257",
                                                          "windows-1251"};

// Larger files are refused before they are read. The biggest real logs are
// tens of megabytes; this leaves room for ten times that, and keeps a wrongly
// picked disk image or video from being read and decoded while the import
// dialog cannot be closed.
inline constexpr std::size_t kMaxImportBytes = 256u << 20;

// A file that is not UTF-8 when no encoding was named. Its own type, so that
// a dry run can answer "needs an encoding" instead of failing.
class NotUtf8 : public Error {
public:
    explicit NotUtf8(std::string path);
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

// Decodes bytes with the named code page's published table; a byte the
// table leaves undefined is "the file is not valid {name} text", an unknown
// name "unsupported encoding {name}". No byte-order mark handling.
std::string decode_national_text(std::string_view bytes, std::string_view encoding);

// The text of a file's bytes: with an empty encoding or "utf-8" (any case)
// one leading byte-order mark is dropped and the rest must be UTF-8 (else
// NotUtf8 naming path); otherwise decode_national_text. Bytes that are not
// UTF-8 and hold a zero byte are "{path} is not a text file: ...", whatever
// the encoding.
std::string decode_import_text(std::string bytes, std::string_view path, std::string_view encoding);

// Reads the file (at most kMaxImportBytes; "cannot read {path}" wrapping the
// system's error) and decodes it as decode_import_text does.
std::string read_import_text(std::string_view path, std::string_view encoding);

// Appends to samples the distinct texts of the value that hold non-ASCII
// characters, trimmed and cut to 48 characters, until samples holds limit
// texts. Arrays in order, objects by member name bytes.
void collect_non_ascii_samples(const json::Value& value, std::vector<std::string>& samples, std::size_t limit);

// Samples from the JSON forms of the contacts, in contact order, so that the
// user can see how national letters read under the chosen encoding.
std::vector<std::string> encoding_samples(std::span<const model::Qso> contacts, std::size_t limit);
// The same one contact at a time, the next in contact order.
void add_encoding_samples(const model::Qso& contact, std::vector<std::string>& samples, std::size_t limit);

}  // namespace korvale::adif
