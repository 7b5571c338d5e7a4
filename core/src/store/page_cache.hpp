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

}  // namespace korvale::store
