#pragma once
// Another program on this computer (a second korvale, a copy of the data
// folder being made) opening a store with SQLite, answering one count and
// closing it again: its close is what deletes the write-ahead log when it
// finds no other connection holding the file.
#include <filesystem>
#include <string>

#include "support/peer_process.hpp"

namespace korvale::testing_support {

// The count `sql` answers in the database file, as text; "error" when it
// could not be read.
inline std::string count_in_another_program(const std::filesystem::path& file, const std::string& sql) {
    static const std::string kCount =
        "import sqlite3, sys\n"
        "try:\n"
        "    con = sqlite3.connect(sys.argv[1])\n"
        "    print(con.execute(sys.argv[2]).fetchone()[0])\n"
        "    con.close()\n"
        "except Exception:\n"
        "    print('error')\n";
    PeerProcess python("/usr/bin/python3", {"-c", kCount, file.string(), sql});
    return python.result();
}

}  // namespace korvale::testing_support
