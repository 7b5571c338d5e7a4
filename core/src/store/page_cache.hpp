#pragma once
// Connection settings changed for one piece of work.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/sqlite.hpp"

namespace korvale::store {

// A connection setting (a pragma of a whole number, named by the code)
// changed while this lives and put back afterwards. Set and put back
// outside any transaction.
class PragmaWhile {
public:
    PragmaWhile(Connection& connection, std::string_view name, std::int64_t value)
        : connection_(connection), name_(name) {
        Statement current(connection_, "PRAGMA " + name_);
        if (current.step()) kept_ = current.integer(0);
        connection_.execute_batch("PRAGMA " + name_ + "=" + std::to_string(value));
    }
    ~PragmaWhile() {
        if (!kept_) return;
        try {
            connection_.execute_batch("PRAGMA " + name_ + "=" + std::to_string(*kept_));
        } catch (...) {  // the setting stays until the connection closes: only slower or larger
        }
    }
    PragmaWhile(const PragmaWhile&) = delete;
    PragmaWhile& operator=(const PragmaWhile&) = delete;

private:
    Connection& connection_;
    std::string name_;
    std::optional<std::int64_t> kept_;
};

// A read that passes each page of a table once gains nothing from a large
// page cache; grown, the cache would leave its pages as holes between the
// heap blocks kept once the connection closes, and a fresh connection's
// cache takes new memory from the system for every page. The size is put
// back afterwards for whatever the caller reads next.
class SmallPageCache : PragmaWhile {
public:
    explicit SmallPageCache(Connection& connection) : PragmaWhile(connection, "cache_size", -1024) {}
};

// Long writes that fill index pages with random keys (a large import, a
// first sync) keep more of the store's pages in memory meanwhile, so that
// their inserts do not spill pages to the log and read them back; the
// connection's own size returns after them.
class LargePageCache : PragmaWhile {
public:
    explicit LargePageCache(Connection& connection) : PragmaWhile(connection, "cache_size", -128 * 1024) {}
};

// Reads that jump between many pages of a large table (the rows of many
// state buckets, looked up through the id index) cost a system call per
// page read through the file; while this lives, the connection reads the
// database file through a memory map instead.
class MappedReads : PragmaWhile {
public:
    explicit MappedReads(Connection& connection) : PragmaWhile(connection, "mmap_size", std::int64_t{1} << 30) {}
};

}  // namespace korvale::store
