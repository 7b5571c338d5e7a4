/*
 * Builds an ADIF file for each station callsign, has the TQSL service upload it, and turns the
 * exit code and error output into a verdict. lotw_send drives this: it finds the program, asks for
 * the waiting contacts, then for each callsign with a location writes a temporary file, runs the
 * service and judges the outcome. Verdicts that vouch for the contacts add corrections to a shared
 * list, which is stored only after the last callsign or after an Error. The record writers below
 * it work on raw pointers, so the room they need is counted before any byte is written.
 */
#include "lotw/upload.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "adif/writer.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/messages.hpp"
#include "base/text.hpp"
#include "logbooks/batches.hpp"
#include "lotw/settings.hpp"
#include "store/sqlite.hpp"

namespace korvale::lotw {

namespace fs = std::filesystem;

namespace {

constexpr Message kNotFound{
    "Nie znaleziono TQSL. Zainstaluj go ze strony ARRL albo wskaż program w Ustawieniach → Potwierdzenia → LoTW.",
    "TQSL was not found. Install it from the ARRL website or choose the program in Settings → Confirmations → LoTW."};
constexpr Message kStopped{
    "TQSL przerwał — może czeka na hasło certyfikatu albo potwierdzenie; wyślij raz z samego TQSL",
    "TQSL stopped — it may be waiting for the certificate's password or a question; send once from TQSL itself"};
constexpr Message kRejected{"LoTW odrzucił plik", "LoTW rejected the file"};
constexpr Message kUnexpected{"nieoczekiwana odpowiedź serwera LoTW", "unexpected answer from the LoTW server"};
constexpr Message kFile{"TQSL nie mógł odczytać albo zapisać pliku", "TQSL could not read or write the file"};
constexpr Message kCommand{"TQSL nie zrozumiał polecenia — sprawdź nazwę lokalizacji stacji",
                           "TQSL did not understand the command — check the station location's name"};
constexpr Message kOffline{"brak połączenia z LoTW", "no connection to LoTW"};
constexpr Message kTqslError{"Błąd TQSL", "TQSL error"};
constexpr Message kLeftOut{
    "TQSL pominął łączności — wysłane już wcześniej, spoza dat certyfikatu albo bez ważnego certyfikatu; żadnej nie "
    "oznaczono jako wysłanej",
    "TQSL left contacts out — uploaded before, outside the certificate's dates or without a valid certificate; none "
    "was marked as sent"};

// Written together with kLotwSentField on each marked contact, as eight digits without dashes.
constexpr std::string_view kSentDate = "LOTW_QSLSDATE";

// Codes 0, 8 and 9 are settled by judge_tqsl_outcome before it comes here. The default also takes
// programs killed by a signal, whose codes are 128 and up.
const Message& exit_message(std::int32_t code) {
    switch (code) {
        case 1: return kStopped;
        case 2: return kRejected;
        case 3: return kUnexpected;
        case 6:
        case 7: return kFile;
        case 10: return kCommand;
        case 11: return kOffline;
        default: return kTqslError;
    }
}

// The views point into text, which must outlive the result. A final newline yields one more empty
// line, and so does an empty text: "a\n" gives "a" and "". Callers therefore have to cope with
// blank lines.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t at = 0; at <= text.size();) {
        // With no newline left, find gives npos and min turns it into the end of the text. The
        // next start is then one past the size, which ends the loop.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// " (line)" for TQSL's first line that says something: not blank, and not
// the version banner every run begins with.
std::string detail(std::string_view standard_error) {
    for (std::string_view line : lines_of(standard_error)) {
        const std::string_view t = text::trim(line);
        if (t.empty() || t.starts_with("TQSL Version")) continue;
        return " (" + std::string(t) + ")";
    }
    // With nothing telling in the output the message stands alone, without empty brackets.
    return {};
}

// The number written just before `marker` in line, if any.
std::optional<std::uint64_t> count_before(std::string_view line, std::string_view marker) {
    const auto at = line.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view head = text::trim_end(line.substr(0, at));
    // Walks back over the digits that end the head. For "Attempting to upload 12 QSOs" and the
    // marker " QSOs", the head ends in "12" and start stops at the "1", giving 12.
    std::size_t start = head.size();
    while (start > 0 && head[start - 1] >= '0' && head[start - 1] <= '9') --start;
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(head.data() + start, head.data() + head.size(), n);
    // No digits before the marker, or a number too large for 64 bits, counts as no number rather
    // than as zero or a cut-off value.
    if (ec != std::errc() || start == head.size()) return std::nullopt;
    return n;
}

// The contacts TQSL's output accounts for: uploaded in this run plus found
// already uploaded before.
std::uint64_t accounted_contacts(std::string_view standard_error) {
    std::uint64_t n = 0;
    for (std::string_view line : lines_of(standard_error)) {
        // The singular line spells its count as a word, so it has no digits to read. It does not
        // hold " QSOs" either, so the next test cannot count it a second time.
        if (line.find("Attempting to upload one QSO") != std::string_view::npos) ++n;
        if (auto uploading = count_before(line, " QSOs")) {
            if (line.find("Attempting to upload") != std::string_view::npos) n += *uploading;
        }
        // Read separately from the uploads and added to them: 3 uploading and 2 uploaded before
        // account for 5 contacts.
        if (auto before = count_before(line, " QSO records were already uploaded")) n += *before;
    }
    return n;
}

std::string without(std::string_view s, char c) {
    std::string out;
    for (char x : s)
        if (x != c) out += x;
    return out;
}

// The tagged field at p, nothing for an empty value; the caller made room.
char* put_field(char* p, std::string_view name, std::string_view value) {
    if (value.empty()) return p;
    *p++ = '<';
    p = std::copy(name.begin(), name.end(), p);
    *p++ = ':';
    p = std::to_chars(p, p + 20, value.size()).ptr;
    *p++ = '>';
    return std::copy(value.begin(), value.end(), p);
}

// The characters of s other than c as a tagged field.
char* put_without(char* p, std::string_view name, std::string_view s, char c) {
    std::array<char, 10> kept;
    std::size_t n = 0;
    for (char x : s)
        if (x != c) kept[n++] = x;
    return put_field(p, name, {kept.data(), n});
}

// The optional fields LoTW matches on, in the file's order.
constexpr std::array<std::string_view, 3> kOptional{"PROP_MODE", "SAT_NAME", "BAND_RX"};

// Every record's tags, lengths, date, time and frequency fit in this; the
// values of variable length come on top.
constexpr std::size_t kRecordRoom = 200;

// Appends one record to out in two steps: it adds up an upper bound for the record's size, then
// writes straight into the string's storage. A field written in the second step must have its room
// counted in the first.
void write_record(std::string& out, const model::Qso& q) {
    // One pass over the extra fields, lengths compared before bytes: most
    // contacts have none of these.
    std::array<const std::string*, kOptional.size()> optional{};
    std::size_t room = kRecordRoom + q.call.size() + q.band.size() + q.mode.size() + q.submode.size();
    for (const auto& [name, value] : q.fields)
        for (std::size_t i = 0; i < kOptional.size(); ++i)
            if (name == kOptional[i]) {
                optional[i] = &value;
                // The 24 covers the brackets, the colon and the up to 20 digits that put_field
                // allows for the length.
                room += name.size() + value.size() + 24;
            }
    const std::size_t at = out.size();
    // The bytes before at are kept by the resize, so the record goes after the earlier ones. The
    // room asked for is only an upper bound; the size returned from the lambda cuts the string
    // back to what was written.
    out.resize_and_overwrite(at + room, [&](char* base, std::size_t) {
        char* p = put_field(base + at, "CALL", q.call);
        const std::string_view start = q.start_utc;
        // A start too short for a date or a time loses just that field; the rest of the record is
        // still written. The time begins at position 11, after the date and its separator.
        if (start.size() >= 10) p = put_without(p, "QSO_DATE", start.substr(0, 10), '-');
        if (start.size() >= 19) p = put_without(p, "TIME_ON", start.substr(11, 8), ':');
        p = put_field(p, "BAND", q.band);
        p = put_field(p, "MODE", q.mode);
        p = put_field(p, "SUBMODE", q.submode);
        if (q.frequency_hz) {
            std::array<char, adif::kFreqMhzRoom> freq;
            p = put_field(p, "FREQ", adif::adif_freq_mhz(*q.frequency_hz, freq));
        }
        for (std::size_t i = 0; i < kOptional.size(); ++i)
            if (optional[i]) p = put_field(p, kOptional[i], *optional[i]);
        p = std::copy_n("<EOR>\n", 6, p);
        return static_cast<std::size_t>(p - base);
    });
}

// The random UUID keeps runs apart in the shared temporary folder.
fs::path new_upload_path() {
    return fs::temp_directory_path() / ("korvale-lotw-" + new_uuid_v4().to_string() + ".adi");
}

}  // namespace

std::string lotw_upload_file(const std::vector<WaitingContact>& contacts) {
    // The 7 is the byte length of the program's name and has to change with it.
    std::string out = "korvale → LoTW\n<PROGRAMID:7>korvale<EOH>\n";
    // One allocation for the file, unless a contact has the optional fields.
    std::size_t size = out.size();
    for (const WaitingContact& c : contacts) {
        const model::Qso& q = c.qso;
        size += kRecordRoom + q.call.size() + q.band.size() + q.mode.size() + q.submode.size();
    }
    out.reserve(size);
    // Each contact's start and extra fields lie apart from it in memory:
    // they are asked for a few contacts ahead, so that their reading
    // overlaps the writing of the records before.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        // The last eight contacts have nothing that far ahead, hence the bound check before the
        // index is used.
        if (i + kAhead < contacts.size()) model::prefetch_qso(contacts[i + kAhead].qso, model::QsoPart::lists);
        write_record(out, contacts[i].qso);
    }
    return out;
}

TqslVerdict judge_tqsl_outcome(const LotwUploadOutcome& outcome, std::size_t contacts) {
    const std::int32_t code = outcome.exit_code;
    if (code == 0) return {true, false, std::nullopt};
    if (code == 8 || code == 9) {
        // Equality is required, not "at least": with 5 contacts, 3 uploaded and 1 found from
        // before give 4, and none is marked.
        if (accounted_contacts(outcome.standard_error) == contacts) return {true, true, std::nullopt};
        return {false, true, tr(kLeftOut) + detail(outcome.standard_error)};
    }
    return {false, false, tr(exit_message(code)) + detail(outcome.standard_error)};
}

std::vector<LotwSendRow> lotw_send(store::Store& store, const TqslService& service,
                                   const std::map<std::string, std::string>& locations, const std::string& date,
                                   const store::ProgressFn& progress, const std::optional<model::UuidSet>& ids) {
    // The lambda holds store and ids by reference, which is fine because it is called before this
    // call returns.
    return lotw_send(store, service, locations, date, progress, [&] { return lotw_waiting_contacts(store, ids); });
}

std::vector<LotwSendRow> lotw_send(store::Store& store, const TqslService& service,
                                   const std::map<std::string, std::string>& locations, const std::string& date,
                                   const store::ProgressFn& progress, const WaitingSource& waiting_contacts) {
    const Upload upload = load_lotw_upload(store.connection);
    const std::optional<fs::path> program = find_tqsl(upload.tqsl);
    if (!program) throw Error(tr(kNotFound));
    const std::string sent_date = without(date, '-');
    const WaitingContacts waiting = waiting_contacts();

    std::vector<LotwSendRow> rows;
    std::map<std::string, std::string> used;
    std::vector<logbooks::Correction> marks;
    // Nothing is stored until every callsign was tried; the settings are read
    // again under the write lock so a change made meanwhile stays.
    const auto keep = [&] {
        {
            store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
            Upload now = load_lotw_upload(store.connection);
            // Only the callsigns of this run are overwritten; other locations stay as they are now
            // in the store.
            for (const auto& [call, location] : used) now.locations[call] = location;
            save_lotw_upload(store.connection, now);
            tx.commit();
        }
        // Runs after the inner block has closed the settings transaction. The list is moved out,
        // so keep is meant to run once per request.
        if (!marks.empty()) logbooks::correct_qsos_batch(store, std::move(marks), progress);
    };

    try {
        for (const auto& [call, contacts] : waiting) {
            const auto chosen = locations.find(call);
            if (chosen == locations.end() || text::trim(chosen->second).empty()) continue;
            const std::string& location = chosen->second;
            // Noted before the upload, so the choice is remembered even when this callsign's run
            // fails.
            used[call] = location;

            const fs::path file = new_upload_path();
            // A false result means the path was taken; the request stops rather than overwrite a
            // file it did not make.
            if (!files::write_new_synced(file, lotw_upload_file(contacts)))
                throw Error(file.string() + ": already exists");
            LotwUploadOutcome outcome;
            try {
                outcome = service.tqsl_upload(*program, location, file);
            } catch (...) {
                // The error_code form of remove does not throw for a failed removal, so the
                // service's own exception is the one that travels on.
                std::error_code ignored;
                fs::remove(file, ignored);
                throw;
            }
            std::error_code ignored;
            fs::remove(file, ignored);

            const TqslVerdict verdict = judge_tqsl_outcome(outcome, contacts.size());
            LotwSendRow row{call, location, 0, verdict.skipped, verdict.error};
            if (verdict.marked) {
                for (const WaitingContact& c : contacts) {
                    // The correction is made on a copy, and the contact keeps its id and the heads
                    // it was read with.
                    model::Qso corrected = c.qso;
                    corrected.fields[std::string(kLotwSentField)] = "Y";
                    corrected.fields[std::string(kSentDate)] = sent_date;
                    marks.push_back({c.id, c.heads, model::put_change(std::move(corrected))});
                }
                // Counts every contact of the callsign, also those TQSL reported as uploaded
                // before.
                row.sent = contacts.size();
            }
            rows.push_back(std::move(row));
        }
    } catch (const Error&) {
        // What TQSL took before the failure is marked; the failure is still
        // the request's answer.
        try {
            keep();
        } catch (const Error&) {
        }
        throw;
    }
    keep();
    return rows;
}

}  // namespace korvale::lotw
