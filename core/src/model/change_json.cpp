#include "model/change_json.hpp"

namespace korvale::model {
namespace {

Change read_text(std::string_view text, bool check_utf8) {
    Change out;
    try {
        json::TextReader r(text, check_utf8);
        json::detail::TextSource s(r);
        read_into(s, out);
        r.end();
    } catch (json::Failure& f) {
        json::detail::throw_error(std::move(f));
    }
    return out;
}

json::Value tree(const Change& change, bool sorted) {
    json::ValueEmitter e(sorted);
    write_from(e, change);
    return e.take();
}

}  // namespace

Change read_change_json(std::string_view text) { return read_text(text, false); }
Change read_change_bytes(ByteView bytes) { return read_text(as_chars(bytes), true); }

Change read_change_buffered(const json::Value& value) {
    Change out;
    try {
        json::detail::BufferedSource s(value);
        read_into(s, out);
    } catch (json::Failure& f) {
        json::detail::throw_error(std::move(f));
    }
    return out;
}

void write_change_json(const Change& change, std::string& out) {
    json::CompactEmitter<std::string> e(out);
    write_from(e, change);
}

std::optional<std::size_t> change_compact_size(const Change& change, std::size_t budget) {
    json::CountingSink sink(budget);
    try {
        json::CompactEmitter<json::CountingSink> e(sink);
        write_from(e, change);
    } catch (json::CountingSink::Exceeded&) {
        return std::nullopt;
    }
    return sink.count();
}

json::Value change_to_value(const Change& change) { return tree(change, true); }
std::string change_canonical(const Change& change) { return json::write_canonical(tree(change, false)); }

}  // namespace korvale::model
