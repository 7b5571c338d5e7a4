#include "store/store.hpp"

#include "store/schema.hpp"

namespace korvale::store {

Connection open_connection(const std::filesystem::path& path, Connection::Mode mode) {
    Connection c = Connection::open(path, mode);
    if (mode == Connection::Mode::read_write) c.execute_batch(kConnectionPragmas);
    return c;
}

}  // namespace korvale::store
