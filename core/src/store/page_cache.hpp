#pragma once
// A read that passes each page of a table once gains nothing from a large
// page cache; grown, the cache would leave its pages as holes between the
// heap blocks kept once the connection closes, and a fresh connection's
// cache takes new memory from the system for every page. The size is put
// back afterwards for whatever the caller reads next.
#include <cstdint>
#include <string>

#include "store/sqlite.hpp"

namespace korvale::store {

class SmallPageCache {
public:
    explicit SmallPageCache(Connection& connection) : connection_(connection) {
        Statement size(connection_, "PRAGMA cache_size");
        if (size.step()) kept_ = size.integer(0);
        connection_.execute_batch("PRAGMA cache_size=-1024");
    }
    ~SmallPageCache() {
        try {
            connection_.execute_batch("PRAGMA cache_size=" + std::to_string(kept_));
        } catch (...) {  // the cache keeps the small size: only slower
        }
    }
    SmallPageCache(const SmallPageCache&) = delete;
    SmallPageCache& operator=(const SmallPageCache&) = delete;

private:
    Connection& connection_;
    std::int64_t kept_ = -2000;
};

// Reads that jump between many pages of a large table (the rows of many
// state buckets, looked up through the id index) cost a system call per
// page read through the file; while this lives, the connection reads the
// database file through a memory map instead. Set and put back outside
// any transaction.
class MappedReads {
public:
    explicit MappedReads(Connection& connection) : connection_(connection) {
        Statement size(connection_, "PRAGMA mmap_size");
        if (size.step()) kept_ = size.integer(0);
        connection_.execute_batch("PRAGMA mmap_size=" + std::to_string(kMapBytes));
    }
    ~MappedReads() {
        try {
            connection_.execute_batch("PRAGMA mmap_size=" + std::to_string(kept_));
        } catch (...) {  // the map stays until the connection closes: harmless
        }
    }
    MappedReads(const MappedReads&) = delete;
    MappedReads& operator=(const MappedReads&) = delete;

private:
    static constexpr std::int64_t kMapBytes = std::int64_t{1} << 30;
    Connection& connection_;
    std::int64_t kept_ = 0;
};

}  // namespace korvale::store
