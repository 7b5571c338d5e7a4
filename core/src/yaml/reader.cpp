// Loading a document's events with libyaml, and the cursor, budgets, paths
// and error texts of the reader.
#include "yaml/reader.hpp"

#include <yaml.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>

#include <fmt/format.h>

#include "json/json.hpp"
#include "yaml/scalars.hpp"

namespace korvale::yaml {

// Outside the anonymous namespace, like the text store below: Reader::Document,
// which the header declares, holds both.
struct LibyamlParser {
    yaml_parser_t p;
    LibyamlParser() {
        // A throw from the constructor means that the destructor does not run, so a parser that
        // failed to start is not deleted here.
        if (!yaml_parser_initialize(&p)) throw Error("out of memory");
    }
    ~LibyamlParser() { yaml_parser_delete(&p); }
    // The parser owns raw buffers; a copy would share them, and both destructors would free them.
    LibyamlParser(const LibyamlParser&) = delete;
    LibyamlParser& operator=(const LibyamlParser&) = delete;
};

namespace {

constexpr std::string_view repetition_limit = "repetition limit exceeded";
constexpr std::string_view recursion_limit = "recursion limit exceeded";

// A parsed event owns its value, tag and anchor strings. The guard is set up only after a
// successful parse and frees them on every way out, so whatever must outlive the event has to be
// copied first.
struct EventGuard {
    yaml_event_t* e;
    ~EventGuard() { yaml_event_delete(e); }
};

std::string mark_text(const yaml_mark_t& m) {
    if (m.line != 0 || m.column != 0) return fmt::format("line {} column {}", m.line + 1, m.column + 1);
    return fmt::format("position {}", m.index);
}

// The parser's description of the problem and its position, then the
// construct it was parsing and where that began.
std::string syntax_text(const yaml_parser_t& p) {
    if (p.error == YAML_MEMORY_ERROR || !p.problem) return "out of memory";
    std::string out = p.problem;
    // An error in decoding the bytes sets only an offset and leaves the mark at zero, so the
    // offset is the fallback.
    if (p.problem_mark.line != 0 || p.problem_mark.column != 0)
        out += " at " + mark_text(p.problem_mark);
    else if (p.problem_offset != 0)
        out += fmt::format(" at position {}", p.problem_offset);
    if (p.context) {
        out += ", ";
        out += p.context;
        // When the construct began where the problem is, the position is not given twice.
        const bool same = p.context_mark.line == p.problem_mark.line && p.context_mark.column == p.problem_mark.column;
        if ((p.context_mark.line != 0 || p.context_mark.column != 0) && !same)
            out += " at " + mark_text(p.context_mark);
    }
    return out;
}

Style style_of(yaml_scalar_style_t s) {
    switch (s) {
        case YAML_SINGLE_QUOTED_SCALAR_STYLE: return Style::single_quoted;
        case YAML_DOUBLE_QUOTED_SCALAR_STYLE: return Style::double_quoted;
        case YAML_LITERAL_SCALAR_STYLE: return Style::literal;
        case YAML_FOLDED_SCALAR_STYLE: return Style::folded;
        default: return Style::plain;
    }
}

std::string position_suffix(std::uint32_t line, std::uint32_t column) {
    if (line == 1 && column == 1) return {};
    return fmt::format(" at line {} column {}", line, column);
}

// The parse events the loader below would count for the whole text, read
// with a parser of its own that keeps nothing.
std::size_t count_events(std::string_view text, const Limits& limits) {
    // The checks in this loop must stay in step with those in Document::step, or the limits built
    // on this total would differ from what the loader counts.
    LibyamlParser parser;
    yaml_parser_set_input_string(&parser.p, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    std::size_t count = 0, depth = 0;
    int documents = 0;
    for (;;) {
        yaml_event_t e;
        // A syntax error ends the count with what came before it, just as the loader stops there.
        if (!yaml_parser_parse(&parser.p, &e)) return count;
        EventGuard guard{&e};
        switch (e.type) {
            case YAML_DOCUMENT_START_EVENT:
                if (++documents == 2) return count;
                continue;
            case YAML_STREAM_END_EVENT: return count;
            case YAML_SEQUENCE_START_EVENT:
            case YAML_MAPPING_START_EVENT:
                // Tested before the event is counted, since the loader also gives up on too deep a
                // collection before counting it.
                if (depth > nesting_budget) return count;
                ++depth;
                break;
            case YAML_SEQUENCE_END_EVENT:
            case YAML_MAPPING_END_EVENT: --depth; break;
            case YAML_ALIAS_EVENT:
            case YAML_SCALAR_EVENT: break;
            default: continue;
        }
        // One past the limit is enough to know, so the result is at most max_events + 1.
        if (++count > limits.max_events) return count;
    }
}

}  // namespace

// Scalar texts in blocks that never move, so that the views the reading
// holds stay valid while more of the document is loaded.
class ScalarTextStore {
public:
    // Copies a text and returns where it now stands. No terminating zero is added, so the caller
    // keeps the length beside the pointer.
    const char* keep(const char* data, std::size_t n) {
        if (n == 0) return "";
        // What is left of the old block is given up. With 100 bytes left, a text of 300 opens a
        // block of 65536 and leaves 65236; a text longer than a block gets one of exactly its
        // size.
        if (n > left_) {
            const std::size_t size = std::max(n, block_);
            blocks_.push_back(std::make_unique<char[]>(size));
            next_ = blocks_.back().get();
            left_ = size;
        }
        char* at = next_;
        std::memcpy(at, data, n);
        next_ += n;
        left_ -= n;
        return at;
    }

private:
    static constexpr std::size_t block_ = 64 << 10;
    // Growth of this vector moves the pointers but not the blocks they own, so addresses handed
    // out stay good.
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
};

// A quoted "null" is a string, so the word counts only in plain style. The namespace is spelled
// out because the member hides the free function of the same name.
bool Node::is_null_word() const { return is_plain() && yaml::is_null_word(text); }

// The events are loaded as the reading needs them, so a document that
// fails early is never parsed to its end; only the limits that depend on the
// whole document's size load the rest.
struct Reader::Document {
    // Events from global index `base` on. Without anchors nothing is read
    // twice, so the events behind the cursor are dropped as it moves on.
    std::vector<Event> events;
    // Cursor positions, anchors and targets are all global indices; the place of event i in the
    // vector is i - base.
    std::uint32_t base = 0;
    ScalarTextStore texts;
    // A deque does not move its elements when one is added at the back, so references to earlier
    // tags survive the loading of more.
    std::deque<std::string> tags;
    // Why loading stopped before the stream's end: shown as it stands.
    std::optional<std::string> pending;
    // Counts scalars, aliases and the starts and ends of collections; document and stream events
    // are left out.
    std::size_t parse_events = 0;
    std::size_t text_bytes = 0;
    // Set at the stream's end, at a second document's start and on failure; only a failure also
    // fills `pending`.
    bool done = false;

    Limits limits;
    LibyamlParser parser;
    std::unordered_map<std::string, std::uint32_t> anchors;
    std::unordered_map<std::string, std::uint32_t> tag_ids;
    std::size_t tag_bytes = 0;
    std::size_t tag_budget = 0;
    // Global indices of the collections begun and not yet ended, the innermost last. It gives the
    // depth, and tells an end event which start it belongs to.
    std::vector<std::uint32_t> open;
    int documents = 0;

    Document(std::string_view text, const Limits& l) : text_bytes(text.size()), limits(l), source(text) {
        // libyaml reads straight from the caller's bytes and makes no copy, and `source` is a view
        // too, so the text must outlive the document.
        yaml_parser_set_input_string(&parser.p, reinterpret_cast<const unsigned char*>(text.data()), text.size());
        // The budget is twice the text, but at least 65536 bytes: a text of 50,000 bytes may hold
        // 100,000 bytes of distinct tags, since a short handle can stand for a long prefix.
        tag_budget = std::max<std::size_t>(std::size_t{64} << 10, 2 * text.size());
        events.reserve(std::min<std::size_t>(std::min(l.max_events, text.size() + 16), 1u << 16) + 4);
    }
    // Loads until event i exists or the stream has ended.
    void ensure(std::size_t i) {
        while (!done && end() <= i) step();
    }
    std::uint32_t end() const { return base + static_cast<std::uint32_t>(events.size()); }
    // Valid only for an index from base up to, but not including, end().
    Event& at(std::uint32_t i) { return events[i - base]; }
    void drop_before(std::uint32_t pos) {
        // One anchor is enough to keep everything from then on, since an alias may go back to it.
        // Waiting for 4096 events spreads the cost of moving the rest of the vector to the front.
        if (!anchors.empty() || pos - base < 4096) return;
        events.erase(events.begin(), events.begin() + (pos - base));
        base = pos;
    }
    // The parse events of the whole document, counted by a second parser
    // that keeps nothing, so the limits that depend on the whole document
    // do not make the reader hold all of it.
    std::optional<std::size_t> total;
    std::string_view source;
    std::size_t total_events() {
        // Once loading has ended the loader's own count is final; otherwise the second parser
        // runs, once, and its result is kept.
        if (done) return parse_events;
        if (!total) total = count_events(source, limits);
        return *total;
    }
    void stop(std::string why) {
        // The error is not thrown here: the events loaded before it can still be read, and it
        // comes up only when the cursor gets past them.
        pending = std::move(why);
        done = true;
    }
    std::optional<std::uint32_t> intern_tag(const yaml_char_t* tag);
    void step();
};

std::optional<std::uint32_t> Reader::Document::intern_tag(const yaml_char_t* tag) {
    // Id 0 stands for no tag, and tag number id is tags[id - 1]. An empty result means that the
    // budget is spent.
    if (!tag) return 0;
    std::string t(reinterpret_cast<const char*>(tag));
    if (auto it = tag_ids.find(t); it != tag_ids.end()) return it->second;
    // Only the first use of a tag is charged; a repeat was found above and costs nothing.
    tag_bytes += t.size();
    if (tag_bytes > tag_budget) return std::nullopt;
    tags.push_back(t);
    const auto id = static_cast<std::uint32_t>(tags.size());
    tag_ids.emplace(std::move(t), id);
    return id;
}

void Reader::Document::step() {
    const auto make = [](const yaml_event_t& e, EventKind kind) {
        Event ev(kind);
        ev.line = static_cast<std::uint32_t>(e.start_mark.line + 1);
        ev.column = static_cast<std::uint32_t>(e.start_mark.column + 1);
        return ev;
    };
    const auto define = [&](const yaml_char_t* anchor) {
        // This takes the index of the event pushed last, so it must run after push_back. An anchor
        // used again replaces the earlier one, and aliases already resolved keep their old target.
        if (anchor) anchors[reinterpret_cast<const char*>(anchor)] = end() - 1;
    };
    constexpr std::string_view long_tags = "the document's tags are longer than the reader takes";

    yaml_event_t e;
    if (!yaml_parser_parse(&parser.p, &e)) return stop(syntax_text(parser.p));
    EventGuard guard{&e};
    switch (e.type) {
        case YAML_STREAM_START_EVENT:
        case YAML_NO_EVENT: return;
        case YAML_DOCUMENT_START_EVENT:
            if (++documents == 2) {
                // The start of a second document is kept as an event so that finish() can see it
                // and refuse the text; nothing after it is parsed.
                events.push_back(make(e, EventKind::document_start));
                done = true;
            }
            return;
        case YAML_DOCUMENT_END_EVENT: events.push_back(make(e, EventKind::document_end)); return;
        case YAML_STREAM_END_EVENT:
            if (documents == 0) {
                // Nothing but white space and comments: one document whose
                // root is an empty value.
                events.push_back(Event(EventKind::scalar));
                events.push_back(Event(EventKind::document_end));
            }
            events.push_back(make(e, EventKind::stream_end));
            done = true;
            return;
        case YAML_ALIAS_EVENT: {
            Event ev = make(e, EventKind::alias);
            const auto it = anchors.find(reinterpret_cast<const char*>(e.data.alias.anchor));
            // An unknown anchor is no error yet; enter() reports it if the reading gets to this
            // alias.
            ev.target = it == anchors.end() ? no_target : it->second;
            events.push_back(ev);
            break;
        }
        case YAML_SCALAR_EVENT: {
            Event ev = make(e, EventKind::scalar);
            ev.style = style_of(e.data.scalar.style);
            const auto tag = intern_tag(e.data.scalar.tag);
            if (!tag) return stop(std::string(long_tags));
            ev.tag = *tag;
            // The value is copied because the guard frees the event's own when this step returns.
            ev.text = texts.keep(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length);
            ev.length = static_cast<std::uint32_t>(e.data.scalar.length);
            events.push_back(ev);
            define(e.data.scalar.anchor);
            break;
        }
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT: {
            const bool seq = e.type == YAML_SEQUENCE_START_EVENT;
            Event ev = make(e, seq ? EventKind::sequence_start : EventKind::mapping_start);
            const auto tag = intern_tag(seq ? e.data.sequence_start.tag : e.data.mapping_start.tag);
            if (!tag) return stop(std::string(long_tags));
            ev.tag = *tag;
            // The index of the matching end is not known yet; the end event fills it in.
            ev.target = no_target;
            // Every reading stops at the 129th level; parsing deeper would
            // only grow the parser's stacks.
            if (open.size() > nesting_budget)
                return stop(std::string(recursion_limit) + position_suffix(ev.line, ev.column));
            open.push_back(end());
            events.push_back(ev);
            define(seq ? e.data.sequence_start.anchor : e.data.mapping_start.anchor);
            break;
        }
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT: {
            Event ev = make(e, e.type == YAML_SEQUENCE_END_EVENT ? EventKind::sequence_end : EventKind::mapping_end);
            // end() is here the index that the closing event takes with the push below. A start
            // already dropped behind the cursor has no entry left to fill.
            if (open.back() >= base) at(open.back()).target = end();
            open.pop_back();
            events.push_back(ev);
            break;
        }
    }
    // With a limit of 10, the eleventh event stops the loading. It has been pushed by then, so it
    // can still be read before the error shows.
    if (++parse_events > limits.max_events)
        stop(fmt::format("the document holds more than {} nodes", limits.max_events));
}

Reader::Reader(std::string_view text, const Limits& limits) {
    // Refused by size alone, before a parser is set up.
    if (text.size() > limits.max_text_bytes)
        throw Error(fmt::format("the text is larger than {} bytes", limits.max_text_bytes));
    doc_ = std::make_unique<Document>(text, limits);
}

// Defined here, where Document is a complete type, as the unique_ptr must be able to delete it.
Reader::~Reader() = default;

Reader::Entered::~Entered() {
    // A null reader means that no alias was entered. Otherwise the cursor goes back to just after
    // the alias, also when an exception ends the reading.
    if (r_) {
        r_->pos_ = resume_;
        --r_->replaying_;
    }
}

std::size_t Reader::parse_events() const { return doc_->total_events(); }

const Event& Reader::current() {
    // Nothing is loaded while the cursor stands on a loaded event. The reference returned here
    // does not survive further loading, which may grow or shorten the vector, so callers that go
    // on reading copy the event.
    if (pos_ >= doc_->end()) {
        doc_->drop_before(pos_);
        doc_->ensure(pos_);
        if (pos_ >= doc_->end()) fail_pending();
    }
    return doc_->at(pos_);
}

// Without a stored reason the stream ended normally, and the reading asked for more than it holds.
void Reader::fail_pending() { throw Error(doc_->pending.value_or("unexpected end of the document")); }

void Reader::replayed(std::size_t events, std::size_t bytes) {
    // Events read outside an alias are not charged; they are bounded by the limits of the loading.
    if (replaying_ == 0) return;
    replayed_events_ += events;
    replayed_bytes_ += bytes;
    // What aliases may replay: the count of expansions alone lets a small
    // document expand to billions of nodes, so the events and text bytes
    // they copy are bounded by the document's own size as well.
    const auto over = [&](std::size_t events) {
        return replayed_events_ > std::max<std::size_t>(65536, 2 * events) ||
               replayed_bytes_ > std::max<std::size_t>(std::size_t{1} << 20, 2 * doc_->text_bytes);
    };
    // The count loaded so far can only grow, so staying within it settles the matter cheaply; the
    // whole document is counted only once that is passed. With 50,000 events loaded the bound is
    // 100,000, but a total of 80,000 raises it to 160,000.
    if (over(doc_->parse_events) && (doc_->done || over(doc_->total_events())))
        throw Error(std::string(repetition_limit));
}

// Follows an alias to its target, and does nothing on any other event. The returned object must
// live as long as the target is being read, since its destructor brings the cursor back.
Reader::Entered Reader::enter() {
    const Event e = current();
    if (e.kind != EventKind::alias) return Entered(nullptr, 0);
    if (e.target == no_target) throw Error("unknown anchor" + position_suffix(e.line, e.column));
    ++expansions_;
    // Up to 100 expansions for each parse event: a document of 10 events allows 1000, and the next
    // one fails.
    if (expansions_ > 100 * doc_->parse_events && (doc_->done || expansions_ > 100 * doc_->total_events()))
        throw Error(std::string(repetition_limit));
    // Raised before the call below, which charges nothing while the counter is 0; so the step into
    // the alias counts as well.
    ++replaying_;
    replayed(1, 0);
    const std::uint32_t resume = pos_ + 1;
    // The target is never an alias itself, since only scalars and collections define anchors.
    pos_ = e.target;
    return Entered(this, resume);
}

Node Reader::node() {
    const Event e = current();
    // Looks at the current event without moving. The text is a view into the text store, not a
    // copy.
    Node n{e.kind, e.style, {}, {}, e.line, e.column};
    if (e.kind == EventKind::scalar) n.text = std::string_view(e.text, e.length);
    if (e.tag != 0) n.tag = doc_->tags[e.tag - 1];
    return n;
}

void Reader::advance() {
    // Loads the event, or throws if there is none, so the cursor never steps past what exists.
    current();
    ++pos_;
    replayed(1, 0);
}

// Entering a collection is a step over its start event; the level is taken separately by the
// caller.
void Reader::open() { advance(); }

void Reader::skip() {
    const Event e = current();
    if (e.kind == EventKind::sequence_start || e.kind == EventKind::mapping_start) {
        if (e.target == no_target) {
            const std::uint32_t start = pos_;
            while (doc_->at(start).target == no_target && !doc_->done) doc_->step();
            if (doc_->at(start).target == no_target) fail_pending();
        }
        const std::uint32_t n = e.target - pos_ + 1;
        pos_ = e.target + 1;
        replayed(n, 0);
        return;
    }
    advance();
}

bool Reader::at_end() {
    // True at the end of whichever collection the cursor is in, since a reader that consumes its
    // elements whole meets only its own end event.
    const EventKind k = current().kind;
    return k == EventKind::mapping_end || k == EventKind::sequence_end;
}

std::string Reader::take_text() {
    const Node n = node();
    std::string out(n.text);
    // The bytes are charged too, or aliases to one long text could copy it almost without bound.
    replayed(1, out.size());
    // Moves directly, because advance() would charge this event a second time.
    ++pos_;
    return out;
}

void Reader::take_level() {
    // Levels count down to 0 and are given back as collections close. Aliases add nesting that the
    // loader does not see, so the depth has to be checked in the reading as well.
    if (levels_ == 0) {
        const Event e = current();
        throw Error(std::string(recursion_limit) + position_suffix(e.line, e.column));
    }
    --levels_;
}

std::string Reader::error_text(std::string_view message, std::uint32_t line, std::uint32_t column) const {
    std::string out;
    // Builds the path in front of the message: key "a", element 2, key "b" give "a[2].b: "
    // followed by the message and the position. A key that is not simple shows as "?".
    for (const Step& s : path_) {
        switch (s.kind) {
            case Step::key:
                if (!out.empty()) out += '.';
                out += s.text;
                break;
            case Step::complex_key:
                if (!out.empty()) out += '.';
                out += '?';
                break;
            case Step::element: out += fmt::format("[{}]", s.index); break;
        }
    }
    if (!path_.empty()) out += ": ";
    out += message;
    out += position_suffix(line, column);
    return out;
}

void Reader::fail_at(std::string_view message, std::uint32_t line, std::uint32_t column) {
    throw Error(error_text(message, line, column));
}

void Reader::fail(std::string_view message) {
    // If there is no current event, this throws the loading error instead of the message.
    const Event e = current();
    fail_at(message, e.line, e.column);
}

void Reader::finish() {
    // To be called once the root value has been read, with the cursor on the document's end.
    if (current().kind == EventKind::document_end) ++pos_;
    if (current().kind == EventKind::document_start)
        throw Error("deserializing from YAML containing more than one document is not supported");
}

std::string Reader::describe(const Node& n) {
    switch (n.kind) {
        case EventKind::mapping_start: return "map";
        case EventKind::sequence_start: return "sequence";
        default: break;
    }
    // A quoted or block scalar is a string whatever it holds; only plain text is resolved, so 12
    // is described as "integer `12`" and "12" in quotes as a string.
    if (n.style != Style::plain) return json::describe_string(n.text);
    const Scalar s = resolve_plain(n.text);
    switch (s.kind) {
        case Scalar::Kind::null: return "unit value";
        case Scalar::Kind::boolean: return s.boolean ? "boolean `true`" : "boolean `false`";
        case Scalar::Kind::unsigned_integer: return fmt::format("integer `{}`", s.u);
        case Scalar::Kind::signed_integer: return fmt::format("integer `{}`", s.i);
        case Scalar::Kind::floating: return fmt::format("floating point `{}`", json::describe_float(s.f));
        case Scalar::Kind::string: break;
    }
    return json::describe_string(n.text);
}

// ------------------------------------------------------------ node readings

namespace {
// Callers have followed aliases and ruled out scalars by now, which leaves only these two kinds.
std::string_view kind_word(const Node& n) { return n.kind == EventKind::mapping_start ? "map" : "sequence"; }
}  // namespace

std::string read_yaml_text(Reader& r) {
    // The object is named so that it lives to the end of the function; a temporary would bring the
    // cursor back before the value was read. The readers below do the same.
    auto in = r.enter();
    const Node n = r.node();
    // Every scalar will do, also an unquoted 12, which is taken as the text "12".
    if (!n.is_scalar()) r.fail(json::msg::invalid_type(kind_word(n), "a string"));
    return r.take_text();
}

std::uint64_t read_yaml_unsigned(Reader& r, unsigned bits) {
    auto in = r.enter();
    const Node n = r.node();
    const std::string_view expected = bits == 16 ? "u16" : bits == 32 ? "u32" : "u64";
    std::optional<std::uint64_t> v;
    // Only plain text is tried as a number, so a quoted "5" is a type error.
    if (n.is_plain()) v = parse_unsigned(n.text);
    if (!v) r.fail(json::msg::invalid_type(Reader::describe(n), expected));
    // For 16 bits the largest value is 65535, and 65536 is reported as out of range. A width of 64
    // is left out because shifting by the full width is undefined.
    if (bits < 64 && *v > (std::uint64_t{1} << bits) - 1)
        r.fail(json::msg::invalid_value(fmt::format("integer `{}`", *v), expected));
    // The cursor moves only after the checks, so that fail() gives the position of the value
    // itself.
    r.advance();
    return *v;
}

bool read_yaml_bool(Reader& r) {
    auto in = r.enter();
    const Node n = r.node();
    if (n.is_plain()) {
        const Scalar s = resolve_plain(n.text);
        if (s.kind == Scalar::Kind::boolean) {
            r.advance();
            return s.boolean;
        }
    }
    r.fail(json::msg::invalid_type(Reader::describe(n), "a boolean"));
}

std::pair<std::uint32_t, std::uint32_t> read_yaml_pair(Reader& r) {
    auto in = r.enter();
    const Node n = r.node();
    constexpr std::string_view expected = "an array of length 2";
    if (n.kind != EventKind::sequence_start) r.fail(json::msg::invalid_type(Reader::describe(n), expected));
    // Taken while the cursor is still on the start event, so a recursion error points at the list.
    r.take_level();
    r.open();
    std::uint32_t v[2] = {0, 0};
    for (std::size_t i = 0; i < 2; ++i) {
        // A short list is reported at its start with the length found: [7] gives length 1.
        if (r.at_end()) r.fail_at(json::msg::invalid_length(i, expected), n.line, n.column);
        // The index is on the path only while its element is read, so an error inside names the
        // element.
        r.push_index(i);
        v[i] = static_cast<std::uint32_t>(read_yaml_unsigned(r, 32));
        r.pop();
    }
    std::size_t count = 2;
    // Further elements are counted rather than refused at once, so that the error can give the
    // real length: [7, 8, 9] reports 3.
    while (!r.at_end()) {
        r.skip();
        ++count;
    }
    if (count != 2) r.fail_at(json::msg::invalid_length(count, "sequence of 2 elements"), n.line, n.column);
    r.advance();
    r.give_level();
    return {v[0], v[1]};
}

std::size_t read_yaml_key(Reader& r, const std::string_view* names, std::size_t n) {
    auto in = r.enter();
    const Node k = r.node();
    if (!k.is_scalar()) r.fail(json::msg::invalid_type(kind_word(k), "field identifier"));
    // Only the text is compared, so a quoted key matches as well. A name not found gives n, which
    // is the test below.
    const std::size_t i = static_cast<std::size_t>(std::find(names, names + n, k.text) - names);
    if (i == n) r.fail(json::msg::unknown_field(k.text, names, n));
    r.advance();
    return i;
}

std::size_t read_yaml_enum(Reader& r, const std::string_view* names, std::size_t n) {
    auto in = r.enter();
    const Node v = r.node();
    // A variant is written as its name or as a tag, so !fast means "fast". A standard tag such as
    // !!str arrives in its long form, which does not begin with "!", and leaves the value's text
    // to name the variant.
    const bool tag_form = !v.tag.empty() && v.tag.front() == '!';
    // A tag that is "!" alone names the variant "!".
    const std::string_view name = !tag_form ? v.text : v.tag == "!" ? v.tag : v.tag.substr(1);
    if (!tag_form && !v.is_scalar()) r.fail(json::msg::invalid_type(kind_word(v), "a YAML tag starting with '!'"));
    const std::size_t i = static_cast<std::size_t>(std::find(names, names + n, name) - names);
    if (i == n) r.fail(json::msg::unknown_variant(name, names, n));
    if (tag_form) {
        if (!v.is_scalar()) r.fail(json::msg::invalid_type(kind_word(v), "unit"));
        // In the tag form the name is the whole content, so the value beside it must be empty or a
        // null word.
        if (!(v.is_plain() && (v.text.empty() || v.is_null_word())))
            r.fail(json::msg::invalid_value(Reader::describe(v), "null"));
    }
    r.advance();
    return i;
}

// Consumes the value only when it answers true; on false the cursor has not moved, and the caller
// reads the value as usual. An alias is not followed here.
bool read_yaml_absent(Reader& r) {
    const Node n = r.node();
    if (!n.is_plain()) return false;
    if (n.tag.empty() && (n.text.empty() || n.is_null_word())) {
        r.advance();
        return true;
    }
    if (n.tag == null_tag) {
        if (!n.is_null_word()) r.fail(json::msg::invalid_value(json::describe_string(n.text), "null"));
        r.advance();
        return true;
    }
    // Any other tag says that a value is there, even if its text is a null word.
    return false;
}

// On true the caller is inside the list, and has to step over its end and give the level back. An
// empty value counts as an empty list: it is consumed here, and nothing is left to close.
bool open_yaml_list(Reader& r) {
    const Node n = r.node();
    if (n.kind == EventKind::sequence_start) {
        r.take_level();
        r.open();
        return true;
    }
    if (n.is_empty_value()) {
        r.advance();
        return false;
    }
    r.fail(json::msg::invalid_type(Reader::describe(n), "a sequence"));
}

namespace detail {

bool open_record(Reader& r, const RecordShape& shape, std::uint32_t& line, std::uint32_t& column) {
    const Node n = r.node();
    // The start of the record is handed out because duplicate and missing fields are reported
    // there.
    line = n.line;
    column = n.column;
    if (n.kind == EventKind::mapping_start) {
        r.take_level();
        r.open();
        return true;
    }
    if (n.is_empty_value()) {
        r.advance();
        return false;
    }
    r.fail(json::msg::invalid_type(Reader::describe(n), fmt::format("struct {}", shape.name)));
}

std::size_t record_key(Reader& r, const RecordShape& shape, std::uint64_t& seen, std::uint32_t line,
                       std::uint32_t column, std::string_view& text) {
    // The alias is entered here so that the text comes from its target; read_yaml_key then finds
    // no alias left to follow.
    auto in = r.enter();
    text = r.node().text;
    const std::size_t i = read_yaml_key(r, shape.keys, shape.count);
    // One bit for each key, so a shape can have at most 64 keys. Key 2 has the value 4, and
    // meeting it again finds that bit set.
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (seen & bit) r.fail_at(json::msg::duplicate_field(shape.keys[i]), line, column);
    seen |= bit;
    return i;
}

void close_record(Reader& r, const RecordShape& shape, std::uint64_t seen, bool was_mapping, std::uint32_t line,
                  std::uint32_t column) {
    // A record given as an empty value took no level and has no end event, but its required keys
    // are still checked.
    if (was_mapping) {
        r.advance();
        r.give_level();
    }
    // With required keys 101 and seen keys 001 in binary, 100 is left, so key 2 is missing. If
    // several are, the first in the shape's order is reported.
    const std::uint64_t missing = shape.required_mask & ~seen;
    if (missing == 0) return;
    for (std::size_t i = 0; i < shape.count; ++i)
        if (missing & (std::uint64_t{1} << i)) r.fail_at(json::msg::missing_field(shape.keys[i]), line, column);
}

}  // namespace detail

}  // namespace korvale::yaml
