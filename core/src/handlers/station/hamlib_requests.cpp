/*
 * Answers the requests about radio and rotator control: saving settings and launches, listing
 * models, testing connections and sending tune or turn commands. The handlers that save follow one
 * path: clean and validate the request, write the meta row, then have the session's station
 * workers apply the result, so the workers do not run on settings that were refused. Rig settings
 * are applied while the store is still open, since that call takes it, whereas rotor settings are
 * applied after the store's scope has ended. Commands to a device load the stored settings anew
 * each time and talk to the device with the store closed.
 */
#include "handlers/station/hamlib_requests.hpp"

#include <algorithm>
#include <filesystem>

#include "base/text.hpp"
#include "hamlib_client/rig_client.hpp"
#include "hamlib_client/rotor_client.hpp"
#include "hamlib_daemons/connection_test.hpp"
#include "hamlib_daemons/daemon_programs.hpp"
#include "hamlib_daemons/model_list.hpp"
#include "hamlib_daemons/serial_ports.hpp"
#include "handlers/station/hamlib_workers.hpp"
#include "handlers/station/station_workers.hpp"
#include "handlers/station_status.hpp"
#include "store/meta_keys.hpp"
#include "store/presets.hpp"
#include "store/rows.hpp"

namespace korvale::handlers {

namespace fs = std::filesystem;
namespace meta_key = store::meta_key;

namespace {

constexpr Message kRigAddress{"Podaj adres i port rigctld.", "Enter the rigctld address and port."};
constexpr Message kRotorAddress{"Podaj adres i port rotctld.", "Enter the rotctld address and port."};
constexpr Message kNoPrograms{"W tym folderze nie ma rigctld ani rotctld.",
                              "There is no rigctld or rotctld in this folder."};
constexpr Message kTuningOff{"Przestrajanie radia jest wyłączone w ustawieniach radia.",
                             "Tuning the radio is off in the radio settings."};
constexpr Message kRotorOff{"Rotor jest wyłączony w Ustawieniach.", "The rotator is switched off in Settings."};
constexpr Message kChooseController{"Wybierz model i port sterownika rotora.", "Choose the controller model and port."};

model::rig::Preferences load_rig(store::Store& store) {
    return store::load_meta<model::rig::Preferences>(store.connection, meta_key::rig)
        .value_or(model::rig::default_hamlib_settings());
}

model::rotor::Preferences load_rotor(store::Store& store) {
    return store::load_meta<model::rotor::Preferences>(store.connection, meta_key::rotor)
        .value_or(model::rotor::default_rotor_settings());
}

// Null when the session's workers are of another kind, so callers test the result before using the
// model cache or the polling state.
std::shared_ptr<HamlibStationWorkers> hamlib_workers(session::Session& session) {
    return std::dynamic_pointer_cast<HamlibStationWorkers>(session.slot<StationWorkersSlot>().workers());
}

// Turns a validator's returned error into the exception that the handlers report failures with.
void check(std::expected<void, Error> result) {
    if (!result) throw result.error();
}

model::Launch trimmed(model::Launch launch) {
    launch.device = std::string(text::trim(launch.device));
    return launch;
}

// Inside the folder: its path begins with the folder's.
bool program_inside(model::HamlibTool tool, const fs::path& folder) {
    // Finding a program is not enough, because the one found may lie outside the folder that was
    // asked about.
    const auto found = hamlib_daemons::locate_hamlib_program(tool, folder.string());
    if (!found) return false;
    auto f = folder.begin();
    auto p = found->begin();
    // Compares whole path components, not characters: /opt/ham does not contain
    // /opt/hamlib/rigctld, although the text of one begins with the other.
    for (; f != folder.end(); ++f, ++p)
        if (p == found->end() || *p != *f) return false;
    return true;
}

// Braces evaluate from left to right, so confirmed() is read before unconfirmed is moved out of
// the same object.
SentReply sent_reply(hamlib_client::Sent sent) { return {sent.confirmed(), std::move(sent.unconfirmed)}; }

// The common gate of turn, stop and park: each is refused while the rotator is switched off. The
// inner scope closes the store before the caller starts talking to the device.
model::rotor::Preferences enabled_rotor_settings(session::Session& session) {
    model::rotor::Preferences settings;
    {
        store::Store store = open_joined_store(session);
        settings = load_rotor(store);
    }
    if (!settings.enabled) throw Error(tr(kRotorOff));
    return settings;
}

}  // namespace

void store_rig_settings(session::Session& session, const requests::Rig& request) {
    model::rig::Preferences settings = request.preferences;
    settings.host = std::string(text::trim(settings.host));
    std::vector<model::rig::Radio> kept;
    // Takes each radio by value, so trimming leaves the request untouched. A row without a name or
    // host is dropped silently, not reported.
    for (auto radio : settings.radios) {
        radio.name = std::string(text::trim(radio.name));
        radio.host = std::string(text::trim(radio.host));
        if (!radio.name.empty() && !radio.host.empty()) kept.push_back(std::move(radio));
    }
    settings.radios = std::move(kept);
    // Runs after the filter, so a blank row with port 0 does no harm while a named radio with port
    // 0 fails the whole request. The main address is required even when the settings are not
    // enabled.
    if (settings.host.empty() || settings.port == 0 ||
        std::any_of(settings.radios.begin(), settings.radios.end(), [](const auto& r) { return r.port == 0; }))
        throw Error(tr(kRigAddress));
    store::Store store = open_joined_store(session);
    store::put_meta(store.connection, meta_key::rig, settings);
    session.slot<StationWorkersSlot>().workers()->apply_rig_settings(session, store, settings);
}

void store_hamlib_launch(session::Session& session, const requests::HamlibLaunch& request) {
    // Stays empty when the request carries no launch, which below means removing the stored one.
    std::optional<model::Launch> launch;
    if (request.launch) {
        launch = trimmed(*request.launch);
        check(model::validate_radio_launch(*launch));
    }
    if (request.tool == model::HamlibTool::rotor) {
        model::rotor::Preferences rotor;
        {
            store::Store store = open_joined_store(session);
            // Written even when empty, so that a request without a launch replaces the earlier
            // one.
            store::put_meta(store.connection, meta_key::rotor_launch, launch);
            rotor = load_rotor(store);
        }
        session.slot<StationWorkersSlot>().workers()->apply_rotor_settings(session, rotor);
        return;
    }
    store::Store store = open_joined_store(session);
    const std::string radio(text::trim(request.radio));
    auto launches = store::load_meta<std::vector<model::RadioLaunch>>(store.connection, meta_key::rig_launch)
                        .value_or(std::vector<model::RadioLaunch>{});
    // Names match without regard to ASCII case or outer spaces, so "main" replaces " Main ". All
    // matches go before the new launch is appended, which leaves at most one per radio and puts a
    // replaced one last. An empty name stands for the unnamed launch and matches only that.
    std::erase_if(launches, [&](const auto& l) { return text::ascii_iequals(text::trim(l.radio), radio); });
    if (launch) launches.push_back({radio, *launch});
    store::put_meta(store.connection, meta_key::rig_launch, launches);
    // The rig settings themselves have not changed; they are applied again so that the workers
    // take up the new launches.
    session.slot<StationWorkersSlot>().workers()->apply_rig_settings(session, store, load_rig(store));
}

HamlibModelsReply hamlib_models(session::Session& session, const requests::HamlibModels& request) {
    std::optional<std::string> folder;
    {
        store::Store store = open_joined_store(session);
        folder = load_hamlib_folder(store);
    }
    const auto program = hamlib_daemons::locate_hamlib_program(request.tool, folder);
    // A missing program is an ordinary answer, not an error: the reply carries a hint and the
    // folder, with the program left unset.
    if (!program) {
        HamlibModelsReply reply;
        reply.hint = hamlib_daemons::hamlib_missing_hint(request.tool);
        reply.folder = folder;
        return reply;
    }
    const std::string path = program->string();
    const auto workers = hamlib_workers(session);
    // The cache is keyed by the program's path, so another program gets its own list. Without
    // Hamlib workers there is no cache and the program is asked each time.
    std::optional<hamlib_daemons::ModelList> list = workers ? workers->cached_models(path) : std::nullopt;
    if (!list) {
        list = hamlib_daemons::list_hamlib_models(*program);
        // Must stay ahead of the move of list->models below, or the cache would keep an emptied
        // list.
        if (workers) workers->cache_models(path, *list);
    }
    HamlibModelsReply reply;
    reply.program = path;
    reply.version = list->version;
    reply.models = std::move(list->models);
    reply.folder = folder;
    return reply;
}

void choose_hamlib_folder(session::Session& session, const requests::HamlibFolder& request) {
    // Stays empty when the request names no program; storing it then clears the chosen folder.
    std::optional<std::string> value;
    if (request.program) {
        const fs::path chosen(std::string(text::trim(*request.program)));
        std::error_code ec;
        // Accepts the folder or a file in it: /opt/ham/bin/rigctld gives /opt/ham/bin. With ec a
        // path that cannot be examined does not throw; it counts as a file, and its parent is
        // tried.
        const fs::path folder = fs::is_directory(chosen, ec) ? chosen : chosen.parent_path();
        // One of the two programs is enough, so a folder with only rotctld is accepted.
        if (!program_inside(model::HamlibTool::rig, folder) && !program_inside(model::HamlibTool::rotor, folder))
            throw Error(tr(kNoPrograms));
        value = folder.string();
    }
    model::rotor::Preferences rotor;
    {
        store::Store store = open_joined_store(session);
        store::put_meta(store.connection, meta_key::hamlib_folder, value);
        // Drops the lists gathered under the earlier choice, so the next hamlib_models request
        // asks the program again.
        if (const auto workers = hamlib_workers(session)) workers->clear_models();
        const auto rig = load_rig(store);
        rotor = load_rotor(store);
        // Workers of a device that is switched off are left alone here; the new folder is stored
        // all the same.
        if (rig.enabled) session.slot<StationWorkersSlot>().workers()->apply_rig_settings(session, store, rig);
    }
    if (rotor.enabled) session.slot<StationWorkersSlot>().workers()->apply_rotor_settings(session, rotor);
}

std::vector<hamlib_daemons::SerialPort> serial_ports(session::Session&) { return hamlib_daemons::list_serial_ports(); }

RigTestReply rig_test(session::Session& session, const requests::RigTest& request) {
    model::Launch launch = trimmed(request.launch);
    // Set before validation and only on this copy, so a launch can be tried while it is switched
    // off. Nothing is stored.
    launch.enabled = true;
    check(model::validate_radio_launch(launch));
    std::optional<std::string> folder;
    {
        store::Store store = open_joined_store(session);
        folder = load_hamlib_folder(store);
    }
    const auto reading = hamlib_daemons::test_radio_connection(launch, folder);
    return {reading.frequency_hz, reading.mode};
}

IdentifyReply rig_identify(const requests::RigIdentify& request) {
    // Asks the address given in the request, not the stored one, so an address can be tried before
    // it is saved.
    const std::string host(text::trim(request.host));
    if (host.empty() || request.port == 0) throw Error(tr(kRigAddress));
    return {hamlib_client::identify_rig(host, request.port)};
}

SentReply rig_tune(session::Session& session, const requests::RigTune& request) {
    model::rig::Preferences settings;
    model::Operating operating;
    {
        store::Store store = open_joined_store(session);
        settings = load_rig(store);
        // Needs both switches: with tune off the radio may still be in use, but it is not to be
        // tuned from here.
        if (!settings.enabled || !settings.tune) throw Error(tr(kTuningOff));
        operating = store::load_operating(store.connection);
    }
    std::optional<std::uint64_t> current;
    // The current frequency only helps to choose the mode, so a status slot that cannot be read
    // leaves it empty and tuning goes on.
    try {
        current = session.slot<StationStatus>().rig.with([](auto& s) { return s.frequency_hz; });
    } catch (const Error&) {
    }
    std::optional<std::string> mode;
    // A blank mode leaves the radio's mode out of the command. Otherwise the requested frequency
    // decides before the current one: a request for 7074000 Hz on a radio at 14200000 Hz is judged
    // by 7074000, and a request without a frequency by 14200000.
    if (!text::trim(request.mode).empty())
        mode = hamlib_client::hamlib_mode_for(request.mode, request.submode,
                                              request.frequency_hz ? request.frequency_hz : current);
    // my_rig comes from the current operating data, so the command goes to the address that the
    // settings give for the radio in use.
    const auto address = hamlib_radio_address(settings, operating.my_rig);
    return sent_reply(hamlib_client::tune_rig(address.host, address.port, request.frequency_hz, mode,
                                              &session.slot<StationStatus>().rig_sends));
}

void store_rotor_settings(session::Session& session, const requests::Rotor& request) {
    model::rotor::Preferences next = request.preferences;
    next.host = std::string(text::trim(next.host));
    check(model::rotor::validate_rotor_preferences(next));
    bool restart;
    {
        store::Store store = open_joined_store(session);
        // Read before the write below, since afterwards there would be nothing left to compare
        // with.
        const auto old = load_rotor(store);
        const auto workers = hamlib_workers(session);
        const bool running = workers && workers->rotor_polling();
        // Covers the fields that matter to the connection and its range. A change of parking or
        // antennas alone does not count and leaves the polling undisturbed.
        const bool same = old.enabled == next.enabled && old.host == next.host && old.port == next.port &&
                          old.connection == next.connection && old.min_az == next.min_az && old.max_az == next.max_az;
        // Unchanged settings avoid a restart if polling runs or the rotator is off. Enabled and
        // unchanged but not polling does restart, so saving again can revive a rotator that has
        // stopped.
        restart = !((running || !next.enabled) && same);
        store::put_meta(store.connection, meta_key::rotor, next);
    }
    if (restart) session.slot<StationWorkersSlot>().workers()->apply_rotor_settings(session, next);
}

void configure_rotor(session::Session& session, const requests::ConfigureRotor& request) {
    const auto& c = request.configuration;
    model::rotor::Preferences settings;
    {
        store::Store store = open_joined_store(session);
        // Covers the read as well as the writes, so no other writer can slip in between. Launch
        // and settings are committed together: a check that throws on the way keeps both as they
        // were.
        store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
        // Starts from the stored settings, so the enabled switch, parking and antennas survive a
        // new configuration.
        settings = load_rotor(store);
        settings.connection = c.connection;
        settings.host = std::string(text::trim(c.host));
        settings.port = c.port;
        // Only a local controller brings its own limits and launch; for other connections the
        // stored limits stay and the launch row is not touched.
        if (c.connection == model::rotor::RotorConnection::local) {
            settings.min_az = c.min_az;
            settings.max_az = c.max_az;
            if (!c.launch) throw Error(tr(kChooseController));
            model::Launch launch = trimmed(*c.launch);
            launch.enabled = true;
            check(model::validate_radio_launch(launch));
            // Wrapped in an optional so that the row has the same form as the one
            // store_hamlib_launch writes.
            store::put_meta(store.connection, meta_key::rotor_launch, std::optional(launch));
        }
        check(model::rotor::validate_rotor_preferences(settings));
        store::put_meta(store.connection, meta_key::rotor, settings);
        tx.commit();
    }
    session.slot<StationWorkersSlot>().workers()->apply_rotor_settings(session, settings);
}

void rotor_options(session::Session& session, const requests::RotorOptions& request) {
    // Each group is optional and an absent one keeps its stored values, but a request with none of
    // them is refused before the store is opened.
    if (!request.enabled && !request.parking && !request.antennas) throw Error("no rotor options supplied");
    model::rotor::Preferences settings;
    bool enabled_changed = false;
    {
        store::Store store = open_joined_store(session);
        store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
        settings = load_rotor(store);
        if (request.enabled) {
            // Must compare before the next line overwrites the old value.
            enabled_changed = settings.enabled != *request.enabled;
            settings.enabled = *request.enabled;
        }
        if (request.parking) {
            settings.park_azimuth = request.parking->azimuth;
            settings.park_on_exit = request.parking->on_exit;
        }
        if (request.antennas) {
            std::vector<std::string> names;
            for (const auto& a : *request.antennas) {
                const std::string t(text::trim(a));
                // Drops blanks and a repeat of the name kept just before: "Yagi", " Yagi ", "",
                // "Loop" becomes "Yagi", "Loop". The order is kept, and a repeat further on stays.
                if (!t.empty() && (names.empty() || names.back() != t)) names.push_back(t);
            }
            settings.antennas = std::move(names);
        }
        // Checks the merged settings, so new values must also fit the stored ones they join; a
        // failure leaves before the commit.
        check(model::rotor::validate_rotor_preferences(settings));
        store::put_meta(store.connection, meta_key::rotor, settings);
        tx.commit();
    }
    // New parking or antenna values alone are stored without a call to the workers.
    if (enabled_changed) session.slot<StationWorkersSlot>().workers()->apply_rotor_settings(session, settings);
}

IdentifyReply rotor_identify(const requests::RotorIdentify& request) {
    const std::string host(text::trim(request.host));
    if (host.empty() || request.port == 0) throw Error(tr(kRotorAddress));
    // Reads the controller's limits but passes on only its name.
    return {hamlib_client::read_rotor_limits(host, request.port).name};
}

SentReply rotor_turn(session::Session& session, const requests::RotorTurn& request) {
    // The settings are loaded first, so a rotator that is switched off throws before anything is
    // sent.
    return sent_reply(hamlib_client::turn_rotor(enabled_rotor_settings(session), request.bearing,
                                                session.slot<StationStatus>().rotor));
}

void rotor_stop(session::Session& session) {
    hamlib_client::stop_rotor(enabled_rotor_settings(session), session.slot<StationStatus>().rotor);
}

SentReply rotor_park(session::Session& session) {
    // Hands over the whole settings, including the park azimuth that rotor_options stored, so the
    // request itself needs no bearing.
    return sent_reply(hamlib_client::park_rotor(enabled_rotor_settings(session), session.slot<StationStatus>().rotor));
}

}  // namespace korvale::handlers

KORVALE_JSON_INSTANTIATE_VALUE(korvale::handlers::HamlibModelsReply)
KORVALE_JSON_INSTANTIATE_VALUE(korvale::handlers::RigTestReply)
KORVALE_JSON_INSTANTIATE_VALUE(korvale::handlers::IdentifyReply)
KORVALE_JSON_INSTANTIATE_VALUE(korvale::handlers::SentReply)
