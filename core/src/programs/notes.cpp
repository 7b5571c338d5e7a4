/*
 * Finds references written in contact comments and adds the chosen ones to the contacts. A scan
 * splits each comment into words, draws candidate codes from them and sorts the contact into
 * proposals (one code) or ambiguous (several). It writes nothing: apply_notes takes the picks
 * separately and reads the contacts again. Both sides skip a contact that already has a remote
 * reference of the program.
 */
#include "programs/notes.hpp"

#include <algorithm>

#include "base/error.hpp"
#include "base/text.hpp"
#include "catalog/completion.hpp"
#include "logbooks/events.hpp"
#include "logbooks/view_queries.hpp"
#include "logbooks/write.hpp"
#include "programs/messages.hpp"

namespace korvale::programs {

namespace {

// Both limits count bytes, not characters, so a letter outside ASCII uses up more than one.
constexpr std::size_t kMaxProgramBytes = 128;
constexpr std::size_t kMaxCodeBytes = 128;

// The three marks keep a reference in one piece: "PGA:AB-01/2" is a single word.
bool is_word_char(char32_t c) { return c == '-' || c == '/' || c == ':' || text::is_alphanumeric(c); }

bool has_letter_or_digit(std::string_view s) {
    // next_code_point moves pos forward itself, hence no step in the loop head.
    for (std::size_t pos = 0; pos < s.size();)
        if (text::is_alphanumeric(text::next_code_point(s, pos))) return true;
    return false;
}

// Trailing colons go in either case, leading ones only with front: ":AB01:" becomes "AB01" with it
// and ":AB01" without. The result points into the caller's text.
std::string_view strip_colons(std::string_view s, bool front) {
    while (!s.empty() && s.back() == ':') s.remove_suffix(1);
    while (front && !s.empty() && s.front() == ':') s.remove_prefix(1);
    return s;
}

// A local reference of the same program does not count.
bool has_remote_reference_of(const model::Qso& qso, std::string_view program) {
    return std::any_of(qso.references.begin(), qso.references.end(), [&](const model::Reference& r) {
        return r.side == model::Side::remote && text::ascii_iequals(r.program, program);
    });
}

std::string program_name(std::string_view program) { return text::to_upper(text::trim(program)); }

}  // namespace

std::vector<std::string> comment_words(std::string_view comment) {
    std::vector<std::string> out;
    std::string word;
    for (std::size_t pos = 0; pos < comment.size();) {
        const std::size_t start = pos;
        const char32_t c = text::next_code_point(comment, pos);
        if (is_word_char(c)) {
            word.append(comment.substr(start, pos - start));
        } else if (!word.empty()) {
            // A moved-from string has unspecified content, so it is cleared before the next word
            // is built.
            out.push_back(std::move(word));
            word.clear();
        }
    }
    // A word that runs to the end of the comment has no separator after it to push it.
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

// Codes written with the program's name win, and the catalog is tried only when there are none.
// For "PGA", the comment "pga:ab01 PGA CD02" gives AB01 and CD02 with true; a bare "ab01" gives
// AB01 with false, provided the catalog has it.
std::pair<std::vector<std::string>, bool> note_codes(std::string_view comment, std::string_view program,
                                                     const std::set<std::string>& catalog_codes) {
    const std::vector<std::string> words = comment_words(comment);
    const std::string named = std::string(program) + ":";
    std::vector<std::string> codes;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string upper = text::to_upper(words[i]);
        // The name must be followed by something: "PGA:" alone fails here and is handled below,
        // where the code is the next word.
        if (upper.size() > named.size() && upper.starts_with(named)) {
            codes.push_back(upper.substr(named.size()));
        } else if ((upper == program || upper == named) && i + 1 < words.size()) {
            std::string next = text::to_upper(strip_colons(words[i + 1], false));
            // A repeated name is no code: in "PGA PGA AB01" the first PGA yields nothing and the
            // second yields AB01. The catalog is not asked about a word taken this way.
            if (!next.empty() && next != program && has_letter_or_digit(next)) codes.push_back(std::move(next));
        }
    }
    const bool written = !codes.empty();
    if (!written)
        for (const std::string& w : words) {
            std::string code = text::to_upper(strip_colons(w, true));
            if (catalog_codes.contains(code)) codes.push_back(std::move(code));
        }
    // unique drops only neighbours, so the sort must come first. scan_notes relies on distinct
    // codes: one code written twice is still a clear proposal.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return {std::move(codes), written};
}

NotesScan scan_notes(std::span<const model::QsoView* const> views, std::string_view program,
                     const CatalogLookup& catalogs) {
    NotesScan out;
    out.program = program_name(program);
    const std::string& p = out.program;
    if (p.empty() || p.size() > kMaxProgramBytes) throw Error(name_the_program_message());
    std::set<std::string> codes;
    // Without a catalog the set stays empty, and only codes written with the program's name can be
    // found.
    if (const auto found = catalogs(p)) {
        for (const catalog::Entry& e : found->entries) codes.insert(catalog::entry_key(e.code));
        out.used_catalog = !found->entries.empty();
    }
    for (const model::QsoView* view : views) {
        const model::Qso* qso = model::current_qso(*view);
        if (!qso || text::trim(qso->comment).empty() || has_remote_reference_of(*qso, p)) continue;
        auto [found, written] = note_codes(qso->comment, p, codes);
        if (found.empty()) continue;
        // For an ambiguous contact the code shown is merely the first in sort order: with AB01 and
        // CD02 found, it is AB01.
        NoteProposal proposal{view->id.to_string(), qso->call, qso->start_utc, qso->comment, found.front(), written};
        (found.size() == 1 ? out.proposals : out.ambiguous).push_back(std::move(proposal));
    }
    // The id last, so that the order holds whatever order the views came in.
    const auto by_time = [](const NoteProposal& a, const NoteProposal& b) {
        return std::tie(a.start_utc, a.call, a.qso_id) < std::tie(b.start_utc, b.call, b.qso_id);
    };
    std::sort(out.proposals.begin(), out.proposals.end(), by_time);
    std::sort(out.ambiguous.begin(), out.ambiguous.end(), by_time);
    return out;
}

NotesScan scan_notes(store::Store& store, std::string_view program, const CatalogLookup& catalogs) {
    // The views must stay alive during the scan, which works on pointers to them; the result holds
    // its own strings.
    const std::vector<model::QsoView> views = logbooks::current_qso_views(store);
    return scan_notes(model::view_pointers(views), program, catalogs);
}

std::uint64_t apply_notes(store::Store& store, std::string_view program,
                          std::span<const std::pair<Uuid, std::string>> picks) {
    const std::string p = program_name(program);
    if (picks.size() > kMaxNotePicks) throw Error(too_many_picks_message());
    std::uint64_t written = 0;
    for (const auto& [id, code_text] : picks) {
        const std::string_view code = text::trim(code_text);
        // Picks are checked one at a time, so a bad code can throw after earlier picks were
        // written.
        if (code.empty() || code.size() > kMaxCodeBytes) throw Error(invalid_reference_code_message());
        // Only the picked contact is read, afresh, so a change made meanwhile
        // fails the write's head check instead of being overwritten.
        if (!logbooks::read_view(store.connection, id)) continue;
        const model::QsoView view = logbooks::load_qso_with_confirmations(store, id);
        if (view.conflict) throw Error(resolve_conflict_first_message());
        const model::Qso* current = model::current_qso(view);
        // A skipped pick is no error and is left out of the returned count.
        if (!current || has_remote_reference_of(*current, p)) continue;
        model::Qso qso = *current;
        qso.references.push_back({p, text::to_upper(code), model::Side::remote});
        std::vector<std::string> heads;
        // The heads name the state this change was built on, as read just above.
        for (const model::Variant& v : view.variants) heads.push_back(v.head.text());
        logbooks::write_qso_change(store, id, model::put_change(std::move(qso)), std::move(heads));
        ++written;
    }
    return written;
}

}  // namespace korvale::programs

// Goes with KORVALE_JSON_EXTERN_VALUE in notes.hpp, and stands outside the namespace with the full
// type name as it does there.
KORVALE_JSON_INSTANTIATE_VALUE(korvale::programs::NotesScan)
