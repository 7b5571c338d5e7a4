// A back end that sends contacts of a logbook to a QRZ logbook: arguments
// <logbook folder> <service origin> <authority file> <contact id>...; it
// prints "sending" before the first exchange and "sent" at the end.
#include <iostream>

#include "http/client.hpp"
#include "logbooks/store.hpp"
#include "platform/secure_storage.hpp"
#include "qrz/send.hpp"
#include "support/peer_program.hpp"

int main(int argc, char** argv) {
    using namespace korvale;
    return testing_support::peer_main(argc, argv, [](const std::vector<std::string>& args) {
        if (args.size() < 4) throw Error("usage: send_peer FOLDER ORIGIN CA ID...");
        store::Store store = logbooks::open_store(args[0], platform::system_identity_store());
        const qrz::QrzLogbookService service = qrz::qrz_logbook_service(http::curl_client_trusting(args[2]), args[1]);
        std::vector<Uuid> ids;
        for (std::size_t i = 3; i < args.size(); ++i) ids.push_back(*parse_uuid(args[i]));
        std::cout << "sending" << std::endl;
        const auto rows = qrz::qrz_send_missing(store, service, ids);
        std::cout << "sent " << rows.size() << std::endl;
        return 0;
    });
}
