#pragma once
// The number a query such as SELECT COUNT(*) gives.
#include <cstdint>

#include "store/sqlite.hpp"
#include "store/store.hpp"

namespace korvale::store::testing {

inline std::int64_t count(Store& s, const char* sql) {
    Statement st(s.connection, sql);
    st.step();
    return st.integer(0);
}

}  // namespace korvale::store::testing
