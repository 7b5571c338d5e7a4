/*
 * Collects named TypeScript declarations and prints them as one module text. Each declaring method
 * first reserves its name, which fixes the place in the output, and then fills in the body. Owners
 * are compared by address only, so declaring the same thing twice is harmless while a clash of
 * names throws.
 */
#include "ts_declarations.hpp"

namespace korvale::ts_types {

bool is_identifier(std::string_view s) noexcept {
    // An empty name or one such as 2m is no identifier, so key() puts it in quotes.
    if (s.empty() || (s.front() >= '0' && s.front() <= '9')) return false;
    for (char c : s) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
        if (!ok) return false;
    }
    return true;
}

std::string literal(std::string_view s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

std::string key(std::string_view s) { return is_identifier(s) ? std::string(s) : literal(s); }

bool Declarations::reserve(std::string_view name, const void* owner, std::size_t& slot) {
    if (const auto it = owners_.find(name); it != owners_.end()) {
        // The slot is left unset here, so callers must return without using it.
        if (it->second == owner) return false;
        throw Error("two types are declared as " + std::string(name));
    }
    if (!is_identifier(name)) throw Error(std::string(name) + " is not a TypeScript name");
    owners_.emplace(std::string(name), owner);
    // An index, not a reference: building a body may declare further types and make the vector
    // move. The entry exists before its body does, so a type that refers to itself finds its name
    // taken and stops there.
    slot = declarations_.size();
    declarations_.push_back({std::string(name), {}});
    return true;
}

bool Declarations::declare_type(std::string_view name, const void* owner, std::string_view body) {
    std::size_t slot = 0;
    if (!reserve(name, owner, slot)) return false;
    declarations_[slot].body = "type " + std::string(name) + " = " + std::string(body);
    return true;
}

std::string Declarations::union_of(const std::vector<std::string>& forms) {
    // Callers end their text with "=", so a single form brings its own space and several forms
    // start on new lines, each after a bar.
    if (forms.empty()) return " never";
    if (forms.size() == 1) return " " + forms.front();
    std::string out;
    for (const auto& f : forms) out += "\n  | " + f;
    return out;
}

void Declarations::add_literals(std::string_view name, std::span<const std::string_view> values) {
    std::size_t slot = 0;
    // The array's address is its identity: the same array again is ignored, another one under this
    // name throws.
    if (!reserve(name, values.data(), slot)) return;
    std::vector<std::string> literals;
    for (auto v : values) literals.push_back(literal(v));
    declarations_[slot].body = "type " + std::string(name) + " =" + union_of(literals);
}

void Declarations::add_interface(std::string_view name,
                                 const std::vector<std::pair<std::string, std::string>>& members) {
    std::size_t slot = 0;
    if (!reserve(name, &members, slot)) return;
    std::string body = "interface " + std::string(name) + " {";
    for (const auto& [member, type] : members) body += "\n  " + key(member) + ": " + type + ";";
    body += members.empty() ? "}" : "\n}";
    declarations_[slot].body = std::move(body);
}

std::string Declarations::text() const {
    std::string out;
    for (const auto& d : declarations_) {
        // Every declaration ends its own line, so the extra newline leaves a blank line between
        // two.
        out += out.empty() ? "export " : "\nexport ";
        out += d.body;
        out += d.body.starts_with("type ") ? ";\n" : "\n";
    }
    return out;
}

}  // namespace korvale::ts_types
