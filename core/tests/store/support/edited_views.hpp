#pragma once
// Tests that stand up a state the projection never writes (a conflict, an
// empty view) edit table views with SQL; a stored view is believed only
// while its digest matches its text, so the edit then signs its rows again.
#include <string>
#include <utility>
#include <vector>

#include "base/hash.hpp"
#include "store/sqlite.hpp"

namespace korvale::store::testing {

inline void edit_views(Connection& connection, const std::string& sql) {
    connection.execute_batch(sql);
    std::vector<std::pair<std::string, std::string>> rows;
    {
        Statement read(connection, "SELECT id, json FROM views");
        while (read.step()) rows.emplace_back(read.text(0), sha256_hex(read.text(1)));
    }
    Statement write(connection, "UPDATE views SET digest=? WHERE id=?");
    for (const auto& [id, digest] : rows) {
        write.reset();
        write.bind(1, std::string_view(digest));
        write.bind(2, std::string_view(id));
        write.step();
    }
}

}  // namespace korvale::store::testing
