#pragma once
// The name of a contact's extra field. Every contact of a log carries
// several and a log uses few distinct names, so each distinct name is kept
// once for the process and a field holds only a pointer to it. A name the
// shared table does not take (very long, or past its room, which a file of
// made-up names could fill) is held by the field itself. It reads, compares
// and converts as its text; names order bytewise.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace korvale::model {

class FieldName {
public:
    FieldName() noexcept;
    FieldName(std::string_view text);
    FieldName(const std::string& text) : FieldName(std::string_view(text)) {}
    FieldName(const char* text) : FieldName(std::string_view(text)) {}
    FieldName(const FieldName& other);
    FieldName(FieldName&& other) noexcept;
    FieldName& operator=(const FieldName& other);
    FieldName& operator=(FieldName&& other) noexcept;
    ~FieldName();

    const std::string& str() const noexcept { return *reinterpret_cast<const std::string*>(bits_ & ~kOwned); }
    operator const std::string&() const noexcept { return str(); }
    operator std::string_view() const noexcept { return str(); }

    const char* data() const noexcept { return str().data(); }
    const char* c_str() const noexcept { return str().c_str(); }
    std::size_t size() const noexcept { return str().size(); }
    std::size_t length() const noexcept { return str().size(); }
    bool empty() const noexcept { return str().empty(); }
    std::string::const_iterator begin() const noexcept { return str().begin(); }
    std::string::const_iterator end() const noexcept { return str().end(); }
    char operator[](std::size_t i) const noexcept { return str()[i]; }
    char front() const noexcept { return str().front(); }
    char back() const noexcept { return str().back(); }
    bool starts_with(std::string_view prefix) const noexcept { return str().starts_with(prefix); }
    bool ends_with(std::string_view suffix) const noexcept { return str().ends_with(suffix); }
    std::string substr(std::size_t pos, std::size_t n = std::string::npos) const { return str().substr(pos, n); }

    // Whether the name is the table's shared one rather than its own copy.
    bool shared() const noexcept { return (bits_ & kOwned) == 0; }

    friend bool operator==(const FieldName& a, const FieldName& b) noexcept {
        return a.bits_ == b.bits_ || a.str() == b.str();
    }
    friend std::strong_ordering operator<=>(const FieldName& a, const FieldName& b) noexcept {
        if (a.bits_ == b.bits_) return std::strong_ordering::equal;
        return std::string_view(a.str()) <=> std::string_view(b.str());
    }
    friend bool operator==(const FieldName& a, std::string_view b) noexcept { return a.str() == b; }
    friend std::strong_ordering operator<=>(const FieldName& a, std::string_view b) noexcept {
        return std::string_view(a.str()) <=> b;
    }
    friend bool operator==(const FieldName& a, const std::string& b) noexcept { return a.str() == b; }
    friend std::strong_ordering operator<=>(const FieldName& a, const std::string& b) noexcept {
        return std::string_view(a.str()) <=> std::string_view(b);
    }
    friend bool operator==(const FieldName& a, const char* b) noexcept { return a.str() == b; }
    friend std::strong_ordering operator<=>(const FieldName& a, const char* b) noexcept {
        return std::string_view(a.str()) <=> std::string_view(b);
    }
    friend std::string operator+(const FieldName& a, std::string_view b) { return a.str() + std::string(b); }
    friend std::string operator+(std::string_view a, const FieldName& b) { return std::string(a) + b.str(); }
    friend std::ostream& operator<<(std::ostream& out, const FieldName& name);

private:
    static constexpr std::uintptr_t kOwned = 1;
    std::uintptr_t bits_;  // the text's address, with kOwned when this name holds it
};

}  // namespace korvale::model

template <>
struct std::hash<korvale::model::FieldName> {
    std::size_t operator()(const korvale::model::FieldName& name) const noexcept {
        return std::hash<std::string_view>{}(name);
    }
};
