/*
 * Writes contacts as the ADIF text eQSL receives and reads the page it answers with. Records are
 * encoded one by one and joined behind a header; the answer is reduced to plain lines, sorted by
 * their wording into counts, refusals and warnings. A final check tells whether those counts cover
 * what was sent, which the sender uses to choose between marking a batch and sending its contacts
 * singly.
 */
#include "eqsl/upload.hpp"

#include <charconv>

#include "adif/writer.hpp"
#include "base/error.hpp"
#include "base/text.hpp"
#include "eqsl/messages.hpp"

namespace korvale::eqsl {

namespace {

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Every "<...>" goes; an unclosed "<" takes the rest, and a stray ">" goes too.
std::string strip_tags(std::string_view s) {
    std::string out;
    bool in_tag = false;
    for (const char c : s) {
        if (in_tag) {
            // Inside a tag a further "<" is dropped like any other character, so "a<b<c>d" gives
            // "ad".
            in_tag = c != '>';
        } else if (c == '<') {
            in_tag = true;
        } else if (c != '>') {
            out += c;
        }
    }
    return out;
}

// The first run of ASCII digits that fits in 64 bits.
std::optional<std::uint64_t> first_number(std::string_view s) {
    std::size_t at = 0;
    while (at < s.size()) {
        if (s[at] < '0' || s[at] > '9') {
            ++at;
            continue;
        }
        // Takes the whole run of digits at once. If it overflows, the search moves past all of it,
        // so the tail of a huge number is never read as a smaller one: twenty nines followed by "
        // 7" give 7.
        std::size_t end = at;
        while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
        std::uint64_t value = 0;
        const auto [ptr, ec] = std::from_chars(s.data() + at, s.data() + end, value);
        if (ec == std::errc() && ptr == s.data() + end) return value;
        at = end;
    }
    return std::nullopt;
}

}  // namespace

std::string eqsl_encode_record(const model::Qso& contact, std::string_view nickname) {
    const std::string date = adif::adif_qso_date(contact.start_utc);
    const std::string time = adif::adif_time_on(contact.start_utc);
    const std::string_view swl = model::extra_field(contact, "SWL");
    // A listener heard the station but had no contact with it, so no received report goes into the
    // record.
    const bool listener_report = swl == "Y" || swl == "y";

    std::string out;
    adif::adif_field(out, "CALL", contact.call);
    adif::adif_field(out, "QSO_DATE", date);
    adif::adif_field(out, "TIME_ON", time);
    adif::adif_field(out, "BAND", contact.band);
    adif::adif_field(out, "MODE", contact.mode);
    adif::adif_field(out, "SUBMODE", contact.submode);
    // The frequency is optional; the field is written only when the contact has one.
    if (contact.frequency_hz) adif::adif_field(out, "FREQ", adif::adif_freq_mhz(*contact.frequency_hz));
    adif::adif_field(out, "RST_SENT", contact.rst_sent);
    if (!listener_report) adif::adif_field(out, "RST_RCVD", contact.rst_rcvd);
    for (const std::string_view name : {"PROP_MODE", "SAT_NAME", "SAT_MODE"})
        adif::adif_field(out, name, model::extra_field(contact, name));
    adif::adif_field(out, "APP_EQSL_QTH_NICKNAME", nickname);
    out += "<EOR>\n";
    return out;
}

std::string eqsl_encode_upload(std::span<const std::string> records) {
    // ADIF takes a file that starts with "<" as having no header, so the line of plain text has to
    // come first. The 7 is the length of "korvale" and must change with the name.
    std::string out = "korvale eQSL upload\n<PROGRAMID:7>korvale<EOH>\n";
    for (const std::string& record : records) out += record;
    return out;
}

UploadReply eqsl_parse_upload_reply(std::string_view reply) {
    std::string text(reply);
    // Breaks become newlines before the tags are stripped; the other way round, the lines would
    // run together and the tests on how a line starts would miss them.
    for (const std::string_view tag : {"<BR>", "<br>", "<br/>"}) replace_all(text, tag, "\n");
    text = strip_tags(text);

    UploadReply out;
    bool understood = false;
    std::size_t at = 0;
    // The last line ends at the end of the text, which puts the position one past it and stops the
    // loop. Empty text makes one pass with an empty line.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text::trim(std::string_view(text).substr(at, end - at));
        at = end + 1;
        if (line.empty()) continue;
        const std::string lower = text::ascii_lower(line);
        // An error line ends the parsing at once, dropping counts already read. The lower-case
        // copy serves the tests, while the message quotes the line as eQSL wrote it.
        if (lower.size() >= 5 && lower.starts_with("error")) {
            if (lower.find("no match on eqsl_user") != std::string::npos || lower.find("password") != std::string::npos)
                throw Error(tr(messages::kLoginRefused));
            throw Error(std::string(messages::kErrorLinePrefix) + std::string(line));
        }
        if (lower.size() >= 7 && lower.starts_with("result:")) {
            // The first number after the prefix is the count added: "Result: 3 out of 4 records
            // added" gives 3. A result line without a number is passed over, and a later one with
            // a number replaces the earlier.
            if (const auto added = first_number(std::string_view(lower).substr(7))) {
                out.added = *added;
                out.result = line;
                understood = true;
            }
            continue;
        }
        if (lower.find("bad record") != std::string::npos || lower.starts_with("warning")) {
            // Duplicate is tested first, so "Bad record: Duplicate" counts as a contact eQSL
            // already holds and not as a refusal.
            if (lower.find("duplicate") != std::string::npos)
                ++out.duplicates;
            else if (lower.find("bad") != std::string::npos)
                out.rejected.emplace_back(line);
            else
                out.warnings.emplace_back(line);
        }
    }
    // Without a readable result line the reply is no proof that anything was taken, so even
    // collected warnings are not returned.
    if (!understood) throw Error(tr(messages::kNotUnderstoodNothingMarked));
    return out;
}

bool accounts_for(const UploadReply& reply, std::size_t sent) {
    // Means added + duplicates >= sent, written so the sum cannot overflow; the subtraction is
    // reached only when added is below sent. For 50 sent and 47 added, 3 duplicates are enough and
    // 2 are not. One refusal fails the check whatever the counts.
    return reply.rejected.empty() && (reply.added >= sent || reply.duplicates >= sent - reply.added);
}

}  // namespace korvale::eqsl
