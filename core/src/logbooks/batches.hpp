#pragma once
// Changes of many contacts at once: signed, projected and committed once,
// all or nothing.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/ids.hpp"
#include "base/time.hpp"
#include "model/change.hpp"
#include "model/confirmation.hpp"
#include "model/qso.hpp"
#include "store/store.hpp"
#include "store/verify.hpp"

namespace korvale::logbooks {

struct Correction {
    Uuid id;
    std::vector<std::string> expected_heads;
    model::Change change;  // put (the corrected contact) or delete (to the trash)
};

struct ServiceConfirmation {
    Uuid id;
    model::Confirmation confirmation;
};

// Corrections and moves to the trash of contacts that are live and not in
// conflict; each entry is compared with the view as it stood when the batch
// began. Returns the number of entries.
std::size_t correct_qsos_batch(store::Store& store, std::vector<Correction> entries, const store::ProgressFn& progress,
                               const Clock& clock = system_clock());

inline constexpr std::size_t kImportChunk = 2048;

// New contacts, each under a new id; the ids in input order. The room is
// checked in events before anything is signed; the projection takes the
// events `chunk` contacts at a time, all in one transaction. The "sign"
// reports come from the worker that signs; "save" from the calling thread.
std::vector<Uuid> import_qsos_batch(store::Store& store, std::vector<model::Qso> contacts,
                                    const store::ProgressFn& progress, const Clock& clock = system_clock(),
                                    std::size_t chunk = kImportChunk);

// The contacts of an import as a reading hands them on, one after another
// in input order to `each`: `contacts` of them, taking `events` events in
// all (creation_event_count).
using ContactSink = std::function<void(model::Qso&&)>;
struct ContactStream {
    std::size_t contacts = 0;
    std::uint64_t events = 0;
    std::function<void(const ContactSink& each)> read;
};

// As import_qsos_batch, the contacts read from the stream on the worker
// that signs them, so that no more than a chunk of them is held at once.
// A stream that hands on another number of contacts than it says fails the
// import.
std::vector<Uuid> import_qsos_stream(store::Store& store, const ContactStream& stream,
                                     const store::ProgressFn& progress, const Clock& clock = system_clock(),
                                     std::size_t chunk = kImportChunk);

// Confirmations a service decided, one per contact; entries whose contact is
// gone, trashed or in conflict, or that change nothing, are skipped. Returns
// the number of confirmation events written.
std::size_t write_qso_changes_for_service(store::Store& store, std::vector<ServiceConfirmation> entries,
                                          const Clock& clock = system_clock());

}  // namespace korvale::logbooks
