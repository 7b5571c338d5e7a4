#pragma once
// Tests that stand up a state the projection never writes (a conflict, an
// empty view) edit table views with SQL; a stored view is believed only
// while its digest matches its text, so the edit then signs its rows again,
// and makes their order columns from the texts as a writer would.
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/hash.hpp"
#include "base/ids.hpp"
#include "store/schema.hpp"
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
    fill_view_order_columns(connection);
}

// Two states of the trash that count for nothing: the trashed contact
// `conflicted` put in conflict, and a new view `erased` in the trash
// without any variant.
inline void add_trash_of_no_content(Connection& connection, const Uuid& conflicted, const Uuid& erased) {
    edit_views(
        connection,
        fmt::format(
            R"(UPDATE views SET json=replace(json,'"conflict":false','"conflict":true'), state=2 WHERE id='{0}';)"
            R"(INSERT INTO views(id,json,state) VALUES ('{1}','{{"id":"{1}","deleted":true,"conflict":false,"variants":[]}}',1))",
            conflicted.to_string(), erased.to_string()));
}

}  // namespace korvale::store::testing
