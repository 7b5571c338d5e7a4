// korvale-ts-types OUT: writes the TypeScript declarations of the records
// the page reads and sends, and the names of the commands it may call. The
// file is rewritten only when its text changes, so that a rebuild of the
// generator alone does not rebuild the front end.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>

#include "backup/kit.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "crypto/records.hpp"
#include "cty/survey_json.hpp"
#include "dispatch/kind_arms.hpp"
#include "dispatch/snapshot.hpp"
#include "handlers/files/path_grants.hpp"
#include "logbooks/registry.hpp"
#include "model/change_json.hpp"
#include "model/confirmation_json.hpp"
#include "model/entry_json.hpp"
#include "model/operating_json.hpp"
#include "model/qso_json.hpp"
#include "model/view_json.hpp"
#include "programs/gains.hpp"
#include "programs/program.hpp"
#include "requests/request_form.hpp"
#include "shell/command_args.hpp"
#include "shell/commands.hpp"
#include "spotting/spot_list.hpp"
#include "ts_declarations.hpp"

namespace korvale {
namespace {

// The root types, one line each. The records, enumerations and variants they
// refer to are declared with them.
using Roots = std::tuple<model::QsoView, model::Variant, model::Change, model::Qso, model::Reference,
                         model::Confirmation, model::ErasedEvent, model::Band, model::Operating, model::Entry,
                         crypto::Device, crypto::Grant, crypto::Revocation, crypto::RouteRecord, crypto::PublicIdentity,
                         logbooks::LogbookEntry,    // the logbooks command's list
                         logbooks::LogbookSummary,  // logbook_removal
                         handlers::PathChoice,      // the pick commands
                         spotting::SpotList,        // heard
                         spotting::SpotAnswer>;     // spot

std::string declarations() {
    ts_types::Declarations d;
    // Tables of different modules that give their records one name.
    d.rename<model::rig::Preferences>("RigPreferences");
    d.rename<hamlib_client::rig::Status>("RigStatus");
    d.rename<model::rotor::Preferences>("RotorPreferences");
    d.rename<hamlib_client::rotor::Status>("RotorStatus");
    d.rename<wsjtx::Preferences>("WsjtxPreferences");
    d.rename<wsjtx::Status>("WsjtxStatus");
    d.rename<requests::Provider>("LookupProvider");
    d.rename<handlers::SyncOutcome>("SyncResult");
    d.rename<lotw::AccountView>("LotwAccount");
    d.rename<confirmations::EqslAccountView>("EqslAccount");
    d.rename<store::SignedEvent>("SignedEvent");
    d.rename<claim::SignedQsoClaim>("SignedQsoClaim");
    d.rename<claim::SignedGrant>("SignedGrant");
    d.rename<claim::SignedMatchProof>("SignedMatchProof");
    d.rename<claim::SignedPeerLink>("SignedPeerLink");
    d.rename<catalog::Entry>("CatalogEntry");
    d.rename<spotting::SpotOutcome::Status>("SpotStatus");
    [&]<class... T>(std::type_identity<std::tuple<T...>>) { (d.add<T>(), ...); }(std::type_identity<Roots>{});
    // A selection reads either of its two forms.
    d.spell<requests::ContactSelection>(
        "ContactSelection", "{ ids: readonly string[] } | { filter: " + d.form_of<model::LogFilter>() + " }");
    d.add_forms<requests::RequestForm>("RequestForms");
    std::vector<std::pair<std::string, std::string>> replies;
    [&]<class... K>(std::type_identity<requests::KindList<K...>>) {
        const auto add = [&]<class R>(std::string_view kind, std::type_identity<R>) {
            replies.emplace_back(kind, d.type_of<R>());
        };
        (add(K::facts.name, std::type_identity<dispatch::ReplyOf<K>>{}), ...);
    }(std::type_identity<requests::Kinds>{});
    d.add_interface("Replies", replies);
    d.add_literals("CommandName", shell::granted_commands());
    std::vector<std::pair<std::string, std::string>> arguments;
    std::apply(
        [&](const auto&... a) {
            (arguments.emplace_back(a.command, d.type_of<typename std::remove_cvref_t<decltype(a)>::type>()), ...);
        },
        shell::kCommandArguments);
    d.add_interface("CommandArguments", arguments);
    return "// Written by the build (korvale-ts-types) from the back end's field tables. Do not edit.\n\n" + d.text();
}

std::string existing(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace
}  // namespace korvale

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: korvale-ts-types OUT.ts\n", stderr);
        return 2;
    }
    try {
        const std::filesystem::path out = argv[1];
        const std::string text = korvale::declarations();
        if (korvale::existing(out) == text) return 0;
        std::filesystem::create_directories(out.parent_path());
        korvale::files::write_atomic(out, text);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvale: korvale-ts-types: %s\n", e.what());
        return 1;
    }
}
