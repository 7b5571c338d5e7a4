#pragma once
// A record's readers and writers compiled once. A record that many units
// read or write names itself in its header with
//   KORVALE_JSON_EXTERN(korvale::model::Qso)
// and in one source of its own module with
//   KORVALE_JSON_INSTANTIATE(korvale::model::Qso)
// Units that include the header then call that one copy instead of
// compiling the record's field reading and writing again for every source
// and emitter they use. Both stand at namespace scope, with the record's
// name in full. Part of json/json.hpp, not included directly: the macros
// expand where the whole kit is declared.

#define KORVALE_JSON_INSTANCES_(which, T)                                                                       \
    namespace korvale::json::detail {                                                                           \
    which template void read_record<TextSource, T>(TextSource&, T&);                                            \
    which template void read_record<TreeSource<true, true>, T>(TreeSource<true, true>&, T&);                    \
    which template void read_record<TreeSource<false, false>, T>(TreeSource<false, false>&, T&);                \
    which template void read_record<TreeSource<true, false>, T>(TreeSource<true, false>&, T&);                  \
    which template void write_record<CompactEmitter<std::string>, T>(CompactEmitter<std::string>&, const T&);   \
    which template void write_record<CompactEmitter<CountingSink>, T>(CompactEmitter<CountingSink>&, const T&); \
    which template void write_record<PrettyEmitter<std::string>, T>(PrettyEmitter<std::string>&, const T&);     \
    which template void write_record<CanonicalEmitter, T>(CanonicalEmitter&, const T&);                         \
    which template void write_record<SortedEmitter, T>(SortedEmitter&, const T&);                               \
    which template void write_record<ValueEmitter, T>(ValueEmitter&, const T&);                                 \
    }

#define KORVALE_JSON_EXTERN(T) KORVALE_JSON_INSTANCES_(extern, T)
#define KORVALE_JSON_INSTANTIATE(T) KORVALE_JSON_INSTANCES_(, T)

// Only the JSON-value writer, for a record that is only ever answered as a
// value (a request's reply): its readers and text writers are not compiled
// at all unless a unit asks for them.
#define KORVALE_JSON_VALUE_WRITER_(which, T)                                    \
    namespace korvale::json::detail {                                           \
    which template void write_record<ValueEmitter, T>(ValueEmitter&, const T&); \
    }

#define KORVALE_JSON_EXTERN_VALUE(T) KORVALE_JSON_VALUE_WRITER_(extern, T)
#define KORVALE_JSON_INSTANTIATE_VALUE(T) KORVALE_JSON_VALUE_WRITER_(, T)
