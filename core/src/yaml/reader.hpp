#pragma once
// The YAML reading layer: one document of a text held in memory, read on
// libyaml's event parser into records by fixed rules.
//
// The text is parsed once into a compact list of events (kind, scalar style,
// text, resolved tag, alias target, position); the node readings below walk
// that list with a cursor. Every reading keeps the path of the node it reads
// and reports its first problem as a korvale::Error whose text is
//   "<path>: <message> at line L column C"
// (the path left out at the root, the position left out at line 1 column 1).
//
// Hostile documents are bounded in memory and time, not only by the alias
// count: the text's size, the number of parse events, the nesting (128 levels
// for the readings, and parsing stops a little deeper), and the work that
// aliases replay (events and text bytes) all have limits. An alias that would
// pass them gives "repetition limit exceeded", as the count limit does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace korvale::yaml {

// Mappings and sequences nested inside each other along one path.
inline constexpr std::size_t nesting_budget = 128;

struct Limits {
    std::size_t max_text_bytes = std::size_t{16} << 20;
    // Scalars, aliases and the starts and ends of mappings and sequences.
    std::size_t max_events = std::size_t{4} << 20;
};
// The bounds of the readings that take program files and rule texts, and of
// catalog texts.
inline constexpr Limits program_limits{std::size_t{64} << 10, std::size_t{64} << 10};
inline constexpr Limits catalog_limits{std::size_t{16} << 20, std::size_t{4} << 20};

enum class Style : std::uint8_t { plain, single_quoted, double_quoted, literal, folded };

enum class EventKind : std::uint8_t {
    scalar,
    alias,
    sequence_start,
    sequence_end,
    mapping_start,
    mapping_end,
    document_end,
    // A second document starts here; nothing after it is loaded.
    document_start,
    stream_end,
};

struct Event {
    EventKind kind = EventKind::scalar;
    Style style = Style::plain;
    std::uint32_t line = 1;    // 1-based
    std::uint32_t column = 1;  // 1-based
    std::uint32_t length = 0;  // of a scalar's text
    std::uint32_t tag = 0;     // 0: none; else 1 + index into the tag table
    union {
        const char* text;  // scalars
        // Aliases: the anchored event, or no_target. Starts: the matching
        // end, or no_target until it is loaded.
        std::uint32_t target;
    };
    Event() : text(nullptr) {}
    explicit Event(EventKind k) : kind(k), text(nullptr) {}
};
inline constexpr std::uint32_t no_target = 0xffffffffu;

// A node as the rules look at it (an alias already followed).
struct Node {
    EventKind kind;
    Style style;
    std::string_view text;  // scalars
    std::string_view tag;   // as resolved; empty when the node has none
    std::uint32_t line;
    std::uint32_t column;

    bool is_scalar() const { return kind == EventKind::scalar; }
    bool is_plain() const { return is_scalar() && style == Style::plain; }
    // A plain scalar whose text is empty, whatever its tag.
    bool is_empty_value() const { return is_plain() && text.empty(); }
    // "~", "null", "Null", "NULL", plain.
    bool is_null_word() const;
};

// The tag of the YAML null type, as !!null resolves.
inline constexpr std::string_view null_tag = "tag:yaml.org,2002:null";

class Reader {
public:
    explicit Reader(std::string_view text, const Limits& limits = {});
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // While the returned guard lives, the cursor stands at the node the
    // cursor stood at, an alias replaced by its anchored node (counted as
    // one expansion); when it ends after that node has been read, the
    // cursor moves on past the alias.
    class Entered {
    public:
        Entered(Entered&& o) noexcept : r_(o.r_), resume_(o.resume_) { o.r_ = nullptr; }
        Entered(const Entered&) = delete;
        Entered& operator=(const Entered&) = delete;
        ~Entered();

    private:
        friend class Reader;
        Entered(Reader* r, std::uint32_t resume) : r_(r), resume_(resume) {}
        Reader* r_;
        std::uint32_t resume_;
    };
    [[nodiscard]] Entered enter();

    // The node at the cursor (an alias is seen as an alias: enter() first).
    Node node();
    // Moves past the node at the cursor with everything inside it.
    void skip();
    // Moves past a scalar or an end event; counts replayed work.
    void advance();
    // Moves past a mapping or sequence start (after take_level()).
    void open();
    // Whether the cursor stands at the end of the open mapping or sequence.
    bool at_end();
    // The scalar text at the cursor as a copy (replayed text is counted).
    std::string take_text();

    // One level of the nesting budget for the mapping or sequence at the
    // cursor; "recursion limit exceeded" at its position when none is left.
    void take_level();
    void give_level() { ++levels_; }

    // Path steps while a value is read.
    void push_key(std::string_view text) { path_.push_back({Step::key, text, 0}); }
    void push_complex_key() { path_.push_back({Step::complex_key, {}, 0}); }
    void push_index(std::size_t i) { path_.push_back({Step::element, {}, i}); }
    void pop() { path_.pop_back(); }

    // The reader's error at the node at the cursor, under the current path.
    [[noreturn]] void fail(std::string_view message);
    [[noreturn]] void fail_at(std::string_view message, std::uint32_t line, std::uint32_t column);
    // The error text of message at a position under the current path.
    std::string error_text(std::string_view message, std::uint32_t line, std::uint32_t column) const;

    // After the root: a syntax error or a second document ends the reading.
    void finish();

    // What a found node is called in messages: "map", "sequence", "unit
    // value", "boolean `true`", "integer `5`", "floating point `1.5`",
    // "string \"x\"".
    static std::string describe(const Node& n);

    std::size_t parse_events() const;

private:
    struct Step {
        enum Kind { key, complex_key, element } kind;
        std::string_view text;
        std::size_t index;
    };
    struct Document;

    const Event& current();
    void replayed(std::size_t events, std::size_t bytes);
    [[noreturn]] void fail_pending();

    std::unique_ptr<Document> doc_;
    std::uint32_t pos_ = 0;
    std::size_t levels_ = nesting_budget;
    std::size_t expansions_ = 0;
    std::size_t replaying_ = 0;
    std::size_t replayed_events_ = 0;
    std::size_t replayed_bytes_ = 0;
    std::vector<Step> path_;
};

// ------------------------------------------------------------ node readings

std::string read_yaml_text(Reader& r);
// bits: 16, 32 or 64.
std::uint64_t read_yaml_unsigned(Reader& r, unsigned bits);
bool read_yaml_bool(Reader& r);
std::pair<std::uint32_t, std::uint32_t> read_yaml_pair(Reader& r);

// The index of the key in names; "unknown field" otherwise.
std::size_t read_yaml_key(Reader& r, const std::string_view* names, std::size_t n);
// The index of the variant in names, in the plain or the tag form.
std::size_t read_yaml_enum(Reader& r, const std::string_view* names, std::size_t n);

// Looks at the node: a null (as the optional rule takes one) is consumed and
// gives true; anything else is left for the inner read and gives false.
bool read_yaml_absent(Reader& r);
template <class Read>
auto read_yaml_optional(Reader& r, Read&& read) -> std::optional<decltype(read(r))> {
    auto in = r.enter();
    if (read_yaml_absent(r)) return std::nullopt;
    return read(r);
}

// Enters a list: true when the node is a sequence (a level is taken and the
// cursor stands at its first element), false for an empty value (consumed).
bool open_yaml_list(Reader& r);
template <class Read>
auto read_yaml_list(Reader& r, Read&& read) -> std::vector<decltype(read(r))> {
    std::vector<decltype(read(r))> out;
    auto in = r.enter();
    if (!open_yaml_list(r)) return out;
    for (std::size_t i = 0; !r.at_end(); ++i) {
        r.push_index(i);
        out.push_back(read(r));
        r.pop();
    }
    r.advance();
    r.give_level();
    return out;
}

// The shape of a record for read_yaml_record: "struct <name>" in messages,
// its keys in declaration order, and which are required.
struct RecordShape {
    std::string_view name;
    const std::string_view* keys;
    std::size_t count;            // at most 64
    std::uint64_t required_mask;  // bit i: keys[i] is required
};
// Walks the record at the reader: read_value(index) is called with the
// cursor at the value of each key, under the key's path; it must consume
// that value. Returns the mask of the keys met. Refuses repeated keys and
// reports the first missing required key.
template <class ReadValue>
std::uint64_t read_yaml_record(Reader& r, const RecordShape& shape, ReadValue&& read_value);

// ------------------------------------------------------------ implementation

namespace detail {
// Enters the record's node: true when it is a mapping (a level taken, the
// cursor at its first key), false for an empty value (consumed). The node's
// position is stored for the record's own errors.
bool open_record(Reader& r, const RecordShape& shape, std::uint32_t& line, std::uint32_t& column);
// Reads one key, refusing a repeat; gives its index and text (for the path).
std::size_t record_key(Reader& r, const RecordShape& shape, std::uint64_t& seen, std::uint32_t line,
                       std::uint32_t column, std::string_view& text);
void close_record(Reader& r, const RecordShape& shape, std::uint64_t seen, bool was_mapping, std::uint32_t line,
                  std::uint32_t column);
}  // namespace detail

template <class ReadValue>
std::uint64_t read_yaml_record(Reader& r, const RecordShape& shape, ReadValue&& read_value) {
    auto in = r.enter();
    std::uint32_t line = 1, column = 1;
    const bool mapping = detail::open_record(r, shape, line, column);
    std::uint64_t seen = 0;
    if (mapping) {
        while (!r.at_end()) {
            std::string_view text;
            const std::size_t i = detail::record_key(r, shape, seen, line, column, text);
            r.push_key(text);
            read_value(i);
            r.pop();
        }
    }
    detail::close_record(r, shape, seen, mapping, line, column);
    return seen;
}

}  // namespace korvale::yaml
