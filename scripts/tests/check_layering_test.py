#!/usr/bin/python3
"""Runs scripts/check-layering over small trees built in a temporary folder.

Each case starts from one clean tree that keeps every rule, plants a change,
and expects the exit status and the fault lines it names.
    scripts/tests/check_layering_test.py [-v]
"""

import os
import unittest

from planted_trees import PlantedTrees, load_checker

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check-layering")

# base <- json <- model <- store, and a nested module base/extra.
CLEAN = {
    "core/src/base/module.cmake": "korvale_module(base LAYER ground\n  LIBS fmt::fmt)\n",
    "core/src/base/error.hpp": "#pragma once\n#include <string>\n",
    "core/src/base/error.cpp": '#include "base/error.hpp"\n#include "error.hpp"\n',
    "core/src/base/extra/module.cmake": "korvale_module(extra DIR base/extra LAYER ground DEPS base)\n",
    "core/src/base/extra/extra.hpp": '#include "base/error.hpp"\n',
    "core/src/json/module.cmake": "# the JSON kit\nkorvale_module(json LAYER ground DEPS base)  # nothing else\n",
    "core/src/json/json.hpp": '#include "base/error.hpp"\n',
    "core/src/model/module.cmake": "korvale_module(model LAYER records\n  DEPS base json\n  LIBS Threads::Threads)\n",
    "core/src/model/qso.cpp": (
        '#include "model/qso.hpp"\n'
        '// #include "store/store.hpp" is a comment\n'
        '#include "json/json.hpp"\n'
        '#include <vector>\n'
        '#include "generated/table.hpp"\n'
    ),
    "core/src/model/qso.hpp": '#pragma once\n#include "base/error.hpp"\n',
    "core/src/store/module.cmake": 'korvale_module(store LAYER storage DEPS model "json" base LIBS SQLite::SQLite3)\n',
    "core/src/http/module.cmake": "korvale_module(http\n  LAYER kits\n  DEPS base)\n",
    "core/src/http/client.hpp": '#include "base/error.hpp"\n',
    "core/src/store/store.hpp": '#include "model/qso.hpp"\n#include "json/json.hpp"\n#  include "base/error.hpp"\n',
    "core/tests/support/error_of.hpp": '#include "base/error.hpp"\n',
    "core/tests/support/main.cpp": '#include "support/error_of.hpp"\n',
    "core/tests/support/books.hpp": '#include "store/store.hpp"\n',
    "core/tests/model/qso_test.cpp": (
        '#include "model/qso.hpp"\n#include "base/error.hpp"\n#include "fixtures.hpp"\n'
        '#include "support/error_of.hpp"\n'
    ),
    "core/tests/model/fixtures.hpp": '#include "json/json.hpp"\n',
    # A store test reaches base and json only through model; its own
    # support header shares a name with the shared support folder.
    "core/tests/store/store_test.cpp": (
        '#include "store/store.hpp"\n#include "base/error.hpp"\n#include "support/temp.hpp"\n'
        '#include "support/books.hpp"\n#include "store/support/temp.hpp"\n'
    ),
    "core/tests/store/support/temp.hpp": '#include "support/error_of.hpp"\n#include "model/qso.hpp"\n',
    "core/tests/vectors/readme.txt": '#include "store/store.hpp"\n',
    "core/bench/store_bench.cpp": '#include "store/store.hpp"\n#include "store/support/temp.hpp"\n',
    "desktop/src/shell/commands.hpp": '#include "store/store.hpp"\n',
    "desktop/src/app/main.cpp": '#include "shell/commands.hpp"\n',
    # Only the table whose columns start "layer | modules" is the layer table.
    # The sideways table comes first, so rows added at the end join the layer table.
    "docs/architecture.md": (
        "# Architecture\n\n| modules | build on | why |\n|---|---|---|\n| `json`, `extra` | `base` | errors |\n\n"
        "| area | folder |\n|---|---|\n| contacts | `nowhere` |\n\n"
        "| layer | modules | what lives there |\n|---|---|---|\n"
        "| ground | `base`, `extra` (nested), `json` | the kits of everything |\n"
        "| kits | `http` | the client |\n| records | `model` | contacts |\n| storage | `store` | the database |\n"
    ),
}

DOCUMENT = CLEAN["docs/architecture.md"]

# The request entry over three handler modules: what the areas share, and
# two areas, one with a module of its own inside it.
AREAS = {
    "core/src/handlers/module.cmake": "korvale_module(handlers LAYER requests DEPS store)\n",
    "core/src/handlers/reply.hpp": '#include "store/store.hpp"\n',
    "core/src/handlers/contacts/module.cmake": "korvale_module(handlers_contacts DIR handlers/contacts LAYER requests "
                                               "DEPS handlers)\n",
    "core/src/handlers/contacts/rows.hpp": '#include "handlers/reply.hpp"\n',
    "core/src/handlers/files/module.cmake": "korvale_module(handlers_files DIR handlers/files LAYER requests "
                                            "DEPS handlers)\n",
    "core/src/handlers/files/import.hpp": '#include "handlers/reply.hpp"\n',
    "core/src/handlers/files/extra/module.cmake": "korvale_module(handlers_extra DIR handlers/files/extra "
                                                  "LAYER requests DEPS handlers)\n",
    "core/src/handlers/files/extra/names.hpp": '#include "handlers/reply.hpp"\n',
    "core/src/dispatch/module.cmake": "korvale_module(dispatch LAYER requests DEPS handlers handlers_contacts "
                                      "handlers_files handlers_extra)\n",
    "core/src/dispatch/arms_contacts.hpp": '#include "handlers/contacts/rows.hpp"\n#include "handlers/reply.hpp"\n',
    "core/src/dispatch/arms_files.cpp": (
        '#include "handlers/files/import.hpp"\n#include "handlers/files/extra/names.hpp"\n'
        '#include "handlers/reply.hpp"\n'),
    "core/src/dispatch/dispatch.cpp": '#include "handlers/contacts/rows.hpp"\n#include "handlers/files/import.hpp"\n',
    "docs/architecture.md": DOCUMENT + (
        "| requests | `handlers`, `handlers_contacts`, `handlers_files`, `handlers_extra`, `dispatch` | |\n\n"
        "| modules | build on |\n|---|---|\n"
        "| `handlers_contacts`, `handlers_files`, `handlers_extra`, `dispatch` | `handlers` |\n"
        "| `dispatch` | `handlers_contacts`, `handlers_files`, `handlers_extra` |\n"),
}


# name, planted files, the faults that must be reported (each a fault line's
# start), and texts that other faults reported with them may contain.
FAULTS = [
    ("an upper module", {"core/src/model/qso.hpp": '#pragma once\n#include "store/store.hpp"\n'},
     ['core/src/model/qso.hpp:2: module model includes "store/store.hpp" of module store; '
      "store is not in the DEPS of model (base json) in core/src/model/module.cmake"]),
    ("a module declared only by a dependency", {"core/src/store/module.cmake": "korvale_module(store LAYER storage DEPS model)\n"},
     ['core/src/store/store.hpp:2: module store includes "json/json.hpp" of module json; '
      "json is not in the DEPS of store (model)",
      'core/src/store/store.hpp:3: module store includes "base/error.hpp" of module base']),
    ("a relative path into another module", {"core/src/json/json.cpp": '#include "../model/qso.hpp"\n'},
     ['core/src/json/json.cpp:1: module json includes "../model/qso.hpp" of module model']),
    ("an angle include of a module", {"core/src/json/json.cpp": "#include <model/qso.hpp>\n"},
     ["core/src/json/json.cpp:1: module json includes <model/qso.hpp> of module model"]),
    ("the outer folder of a nested module", {"core/src/base/error.cpp": '#include "base/extra/extra.hpp"\n'},
     ['core/src/base/error.cpp:1: module base includes "base/extra/extra.hpp" of module extra']),
    ("a test beyond its module's reach", {"core/tests/model/qso_test.cpp": '#include "store/store.hpp"\n'},
     ['core/tests/model/qso_test.cpp:1: a test of module model includes "store/store.hpp" of module store; '
      "model's tests may include only what model reaches through DEPS and TEST_DEPS (base json model)"]),
    # TEST_DEPS widen what the tests reach, within the module's layer.
    ("a test fixture's module linked, but above the layer",
     {"core/tests/model/qso_test.cpp": '#include "store/store.hpp"\n',
      "core/src/model/module.cmake": "korvale_module(model LAYER records DEPS base json TEST_DEPS store)\n"},
     ["core/src/model/module.cmake:1: the tests of module model (records) link store of the higher layer storage; "
      "TEST_DEPS stay within the layer"]),
    # The composition root reaches every area; a test of one area that
    # builds its sessions may take the root's headers and fixtures, and no
    # other area's through it.
    ("a test reaching another area through the composition root",
     {"core/src/area_a/module.cmake": "korvale_module(area_a LAYER requests DEPS store TEST_DEPS root)\n",
      "core/src/area_a/a.hpp": '#include "store/store.hpp"\n',
      "core/src/area_b/module.cmake": "korvale_module(area_b LAYER requests DEPS http)\n",
      "core/src/area_b/b.hpp": '#include "http/client.hpp"\n',
      "core/src/root/module.cmake": "korvale_module(root LAYER composition DEPS area_a area_b)\n",
      "core/src/root/root.hpp": '#include "area_a/a.hpp"\n#include "area_b/b.hpp"\n',
      "core/tests/root/support/fixture.hpp": '#include "area_b/b.hpp"\n',
      "core/tests/area_a/a_test.cpp": (
          '#include "area_a/a.hpp"\n#include "root/support/fixture.hpp"\n#include "root/root.hpp"\n'
          '#include "area_b/b.hpp"\n#include "http/client.hpp"\n#include "support/error_of.hpp"\n'),
      "docs/architecture.md": DOCUMENT + "| requests | `area_a`, `area_b` | the areas |\n| composition | `root` | |\n"},
     ['core/tests/area_a/a_test.cpp:4: a test of module area_a includes "area_b/b.hpp" of module area_b; '
      "area_a's tests may include only what area_a reaches through DEPS and TEST_DEPS "
      "(area_a base json model root store); root lends its own headers and fixtures, not what it reaches",
      'core/tests/area_a/a_test.cpp:5: a test of module area_a includes "http/client.hpp" of module http']),
    ("a TEST_DEPS entry that names no module",
     {"core/src/json/module.cmake": "korvale_module(json LAYER ground DEPS base\n  TEST_DEPS bsae)\n"},
     ['core/src/json/module.cmake:2: TEST_DEPS of module json name "bsae", which is no module']),
    ("a TESTS_IN entry that names no module",
     {"core/src/json/module.cmake": "korvale_module(json LAYER ground DEPS base\n  TESTS_IN bsae)\n"},
     ['core/src/json/module.cmake:2: TESTS_IN of module json names "bsae", which is no other module']),
    ("a test's own header beyond its reach", {"core/tests/json/fixtures.hpp": '#include "model/qso.hpp"\n',
                                              "core/tests/json/json_test.cpp": '#include "fixtures.hpp"\n'},
     ['core/tests/json/fixtures.hpp:1: a test of module json includes "model/qso.hpp" of module model']),
    ("another module's test support", {"core/tests/model/qso_test.cpp": '#include "store/support/temp.hpp"\n'},
     ['core/tests/model/qso_test.cpp:1: a test of module model includes "store/support/temp.hpp" of module store']),
    ("shared support read through from a test", {"core/tests/model/qso_test.cpp": '\n#include "support/books.hpp"\n'},
     ['core/tests/support/books.hpp:1: a test of module model includes "store/store.hpp" of module store '
      "(through core/tests/model/qso_test.cpp:2)"]),
    ("a shared support source", {"core/tests/support/main.cpp": '#include "json/json.hpp"\n'},
     ['core/tests/support/main.cpp:1: shared test support includes "json/json.hpp" of module json; '
      "it is built into every module's tests, and all of them reach only: base"]),
    ("the desktop, from a module", {"core/src/model/qso.cpp": '#include "shell/commands.hpp"\n'},
     ['core/src/model/qso.cpp:1: module model includes "shell/commands.hpp", a desktop header; '
      "the core never includes the desktop"]),
    ("the desktop, from a benchmark", {"core/bench/store_bench.cpp": '#include "app/window.hpp"\n'},
     ['core/bench/store_bench.cpp:1: core code includes "app/window.hpp", a desktop header']),
    # A cycle across layers points up somewhere, too.
    ("a cycle", {"core/src/json/module.cmake": "korvale_module(json LAYER ground DEPS base store)\n"},
     ["core/src/json/module.cmake:1: DEPS form a cycle: json -> store -> json",
      "core/src/json/module.cmake:1: module json (ground) depends on store of the higher layer storage"]),
    ("a longer cycle", {"core/src/a/module.cmake": "korvale_module(a LAYER kits DEPS b base)\n",
                        "core/src/b/module.cmake": "korvale_module(b LAYER kits DEPS c)\n",
                        "core/src/c/module.cmake": "korvale_module(c LAYER kits DEPS a json)\n"},
     ["core/src/a/module.cmake:1: DEPS form a cycle: a -> b -> c -> a"],
     ["the layer table does not list module", "of its own layer kits, a sideways edge"]),
    ("a module depending on itself", {"core/src/json/module.cmake": "korvale_module(json LAYER ground DEPS base json)\n"},
     ["core/src/json/module.cmake:1: DEPS form a cycle: json -> json"]),
    ("a DEPS entry that names no module",
     {"core/src/model/module.cmake": "korvale_module(model LAYER records\n  DEPS base\n       jsno)\n"},
     ['core/src/model/module.cmake:3: DEPS of module model name "jsno", which is no module (did you mean json?)',
      'core/src/model/qso.cpp:3: module model includes "json/json.hpp" of module json'],
     ['includes "json/json.hpp" of module json']),
    ("a module.cmake without its call", {"core/src/json/module.cmake": "# korvale_module(json DEPS base)\n"},
     ["core/src/json/module.cmake: no korvale_module(...) call",
      "core/src/json/json.hpp: in core/src but in no module's folder",
      'core/src/model/module.cmake:2: DEPS of module model name "json", which is no module'],
     ["which is no module"]),
    ("a file in no module", {"core/src/loose.hpp": "#pragma once\n"},
     ["core/src/loose.hpp: in core/src but in no module's folder (no module.cmake above it)"]),
    # Layers: a dependency points down or sideways (json and extra on base
    # in the clean tree), never up.
    ("a dependency on a higher layer", {"core/src/http/module.cmake": "korvale_module(http LAYER kits\n  DEPS base model)\n"},
     ["core/src/http/module.cmake:2: module http (kits) depends on model of the higher layer records; "
      "DEPS point down or sideways, never up"]),
    ("a module moved below its dependencies", {"core/src/store/module.cmake": "korvale_module(store LAYER kits DEPS model json base)\n"},
     ["core/src/store/module.cmake:1: module store (kits) depends on model of the higher layer records",
      "docs/architecture.md:16: the layer table lists store under storage, but core/src/store/module.cmake "
      "names the layer kits"]),
    ("a module without a layer", {"core/src/json/module.cmake": "korvale_module(json DEPS base)\n"},
     ["core/src/json/module.cmake:1: module json names no LAYER (one of: ground kits records storage subsystems "
      "runtime requests composition)"]),
    ("an unknown layer", {"core/src/json/module.cmake": "korvale_module(json\n LAYER grund DEPS base)\n"},
     ['core/src/json/module.cmake:2: module json: LAYER "grund" is no layer (did you mean ground?)']),
    ("two layers", {"core/src/json/module.cmake": "korvale_module(json LAYER ground kits DEPS base)\n"},
     ["core/src/json/module.cmake:1: module json names more than one LAYER"]),
    # The document's layer table follows the module.cmake files.
    ("a module the document leaves out", {"docs/architecture.md": DOCUMENT.replace("| `http` |", "| |")},
     ["docs/architecture.md: the layer table does not list module http (layer kits)"]),
    ("a module the document puts in another layer",
     {"docs/architecture.md": DOCUMENT.replace("`base`, `extra` (nested), `json`", "`base`, `extra`")
                                      .replace("`model`", "`model`, `json`")},
     ["docs/architecture.md:15: the layer table lists json under records, but core/src/json/module.cmake "
      "names the layer ground"]),
    ("a module the document lists twice", {"docs/architecture.md": DOCUMENT.replace("`model`", "`model`, `http`")},
     ["docs/architecture.md:15: the layer table lists http twice (also on line 14)"]),
    ("a name in the document that is no module", {"docs/architecture.md": DOCUMENT + "| runtime | `sesion` | |\n"},
     ['docs/architecture.md:17: the layer table lists "sesion" under runtime, which is no module']),
    ("a layer in the document that is no layer", {"docs/architecture.md": DOCUMENT + "| middle | | |\n"},
     ['docs/architecture.md:17: the layer table names "middle", which is no layer']),
    # Sideways edges: json and extra on base are listed; nothing else is.
    ("a sideways edge the document does not list",
     {"core/src/json/module.cmake": "korvale_module(json LAYER ground\n  DEPS base extra)\n"},
     ["core/src/json/module.cmake:2: module json depends on extra of its own layer ground, a sideways edge that no "
      'sideways table of docs/architecture.md lists (columns "modules | build on")']),
    ("a sideways table naming no module",
     {"docs/architecture.md": DOCUMENT.replace("| `json`, `extra` | `base` |", "| `json`, `extar` | `base` |")},
     ['docs/architecture.md:5: the sideways table names "extar", which is no module',
      "core/src/base/extra/module.cmake:1: module extra depends on base of its own layer ground"]),
    ("a sideways table listing a pair of two layers",
     {"docs/architecture.md": DOCUMENT.replace("| `json`, `extra` | `base` |", "| `json`, `extra`, `model` | `base` |")},
     ["docs/architecture.md:5: the sideways table lists model (records) on base (ground), which are not of one layer"]),
    # The request entry names its queries in the store module instead of
    # holding them; split and raw literals count too.
    ("SQL text in the request entry",
     {"core/src/dispatch/module.cmake": "korvale_module(dispatch LAYER requests DEPS store)\n",
      "core/src/dispatch/snapshot.cpp": (
          '#include "store/store.hpp"\n'
          "bool joined(Connection& c) {\n"
          '    return query_row(c, "SELECT EXISTS(SELECT 1 "\n'
          '                        "FROM meta WHERE id=\'context\')");\n'
          "}\n"
          'void keep(Connection& c) { run(c, R"sql(INSERT OR REPLACE INTO meta(id, value) VALUES(?1, ?2))sql"); }\n'
          'void start(Connection& c) { run(c, "BEGIN IMMEDIATE"); }\n'),
      "docs/architecture.md": DOCUMENT + "| requests | `dispatch` | the request entry |\n"},
     ['core/src/dispatch/snapshot.cpp:3: module dispatch holds SQL text "SELECT EXISTS(SELECT 1 FROM meta WHERE '
      "id='context')\"; the request entry hands each request to its area's arm, and its queries are named "
      "functions of the store module that it calls",
      'core/src/dispatch/snapshot.cpp:6: module dispatch holds SQL text "INSERT OR REPLACE INTO meta(id, value) '
      'VALUES(?1, ?2)"',
      'core/src/dispatch/snapshot.cpp:7: module dispatch holds SQL text "BEGIN IMMEDIATE"']),
    # Each area's arms answer with that area's handlers.
    ("the arms of one area including another area's handler",
     dict(AREAS, **{"core/src/dispatch/arms_contacts.hpp": (
         '#include "handlers/contacts/rows.hpp"\n#include "handlers/files/import.hpp"\n')}),
     ['core/src/dispatch/arms_contacts.hpp:2: the arms of contacts include "handlers/files/import.hpp" of the files '
      "area; they answer with the handlers of handlers/contacts/ (and what the areas share in handlers/)"]),
    ("a document without the layer table",
     {"docs/architecture.md": DOCUMENT.replace("| layer | modules |", "| tier | modules |")},
     ['docs/architecture.md: no layer table (a table whose columns start "layer | modules")']),
]


class CheckLayering(PlantedTrees, unittest.TestCase):
    CHECKER, MODULE, NAME = CHECKER, load_checker(CHECKER, "check_layering"), "check-layering"
    CLEAN, FAULTS = CLEAN, FAULTS

    def test_the_program_exits_with_its_verdict(self):
        self.assertEqual(self.program(), (0, ""))
        with self.planted({"core/src/json/json.cpp": '#include "store/store.hpp"\n'}):
            code, err = self.program()
        self.assertEqual(code, 1)
        self.assertIn('json.cpp:1: module json includes "store/store.hpp" of module store', err)

    def test_test_deps_widen_what_the_tests_reach(self):
        with self.planted({"core/tests/json/json_test.cpp": '#include "base/extra/extra.hpp"\n',
                           "core/src/json/module.cmake": "korvale_module(json LAYER ground DEPS base TEST_DEPS extra)\n"}):
            self.assertEqual(self.check(), (0, ""))

    def test_test_deps_may_name_the_composition_root_above(self):
        with self.planted({"core/src/root/module.cmake": "korvale_module(root LAYER composition DEPS store)\n",
                           "core/src/root/root.hpp": '#include "store/store.hpp"\n',
                           "core/tests/model/root_test.cpp": '#include "root/root.hpp"\n',
                           "core/src/model/module.cmake": "korvale_module(model LAYER records DEPS base json "
                                                          "TEST_DEPS root)\n",
                           "docs/architecture.md": DOCUMENT + "| composition | `root` | the sessions |\n"}):
            self.assertEqual(self.check(), (0, ""))

    def test_the_request_entry_may_call_the_store_and_hold_texts_that_only_look_like_sql(self):
        with self.planted({"core/src/dispatch/module.cmake": "korvale_module(dispatch LAYER requests DEPS store)\n",
                           "core/src/dispatch/snapshot.cpp": (
                               '#include "store/store.hpp"\n'
                               "// once asked SELECT EXISTS(SELECT 1 FROM meta WHERE id='context') itself\n"
                               "/* INSERT INTO meta VALUES(1) */\n"
                               "bool joined(Connection& c) { return store::has_context(c); }\n"
                               'const char* kPick = "Select the file to import";\n'
                               "const char kQuote = '\"'; const char* kMethod = \"DELETE\";\n"
                               'const char* kNote = "UPDATE the station first";\n'),
                           "core/src/store/metadata.cpp": 'bool has_context() { return ask("SELECT 1 FROM meta"); }\n',
                           "docs/architecture.md": DOCUMENT + "| requests | `dispatch` | the request entry |\n"}):
            self.assertEqual(self.check(), (0, ""))

    def test_the_arms_may_include_their_own_areas_handlers_and_what_the_areas_share(self):
        with self.planted(AREAS):
            self.assertEqual(self.check(), (0, ""))

    def test_a_listed_sideways_edge_passes_in_either_table(self):
        with self.planted({"core/src/json/module.cmake": "korvale_module(json LAYER ground DEPS base extra)\n",
                           "docs/architecture.md": DOCUMENT + "\n| Modules | Build on |\n|---|---|\n| `json` | `extra` |\n"}):
            self.assertEqual(self.check(), (0, ""))

    def test_a_missing_document_is_a_fault(self):
        os.remove(os.path.join(self.root, "docs", "architecture.md"))
        code, err = self.check()
        self.assertEqual(code, 1)
        self.assertIn("docs/architecture.md: missing; it holds the layer table of every module", err)

    def test_a_tree_without_core_is_refused(self):
        code, err = self.check(os.path.join(self.root, "desktop"))
        self.assertEqual(code, 2)
        self.assertIn("is missing", err)


if __name__ == "__main__":
    unittest.main()
