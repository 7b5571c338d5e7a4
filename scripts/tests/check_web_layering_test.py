#!/usr/bin/python3
"""Runs scripts/check-web-layering over small front ends built in a temporary folder.

Each case starts from one clean tree that keeps every rule, plants a change,
and expects the exit status and the fault lines it names.
    scripts/tests/check_web_layering_test.py [-v]
"""

import os
import unittest

from planted_trees import PlantedTrees, load_checker

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check-web-layering")

S = "web/src/"
# One file or two in each layer, each importing the layer below it in one of
# the forms the checker reads.
CLEAN = {
    S + "main.tsx": "import { Shell } from './app/Shell';\nimport './styles/base.css';\nimport { applyTheme } from './theme';\n",
    S + "theme.ts": "import { isDesktopShell } from './host';\nimport { readStorage } from './storage';\n"
                    "export const t = () => import('./bridge/window');\n",
    S + "theme.test.ts": "import { applyTheme } from './theme';\nimport { Icon } from './components/Icon';\n",
    S + "host.ts": "export type { CommandName } from './generated/records';\n",
    S + "app/Shell.tsx": "import { WorkScreen } from '../views/work/WorkScreen';\nimport { Icon } from '../components/Icon';\n",
    S + "views/work/WorkScreen.tsx": (
        "// import { Shell } from '../../app/Shell';\n"
        "/* import { LogScreen } from '../log/LogScreen'; */\n"
        "import {\n  countryName,\n  type Country,\n} from '../shared/countries';\n"
        "import { rules } from './rules';\nimport type { Entry } from '../../generated/records';\n"
        "import { useDismiss } from '../../hooks/useDismiss';\nimport React from 'react';\n"
        "const text = \"import x from '../log/LogScreen'\";\n"
    ),
    S + "views/work/rules.ts": "import { formatLocator } from '../../geo/locator';\n",
    S + "views/work/work.test.tsx": "import { qsoRecord } from '../shared/fixtures';\nimport { installFakeShell } from '../../test-host';\n",
    S + "views/log/LogScreen.tsx": "import { countryName } from '../shared/countries';\nimport { ModalDialog } from '../../components/ModalDialog';\n",
    S + "views/shared/countries.ts": "import { DXCC } from '../../generated/dxcc';\nimport { translate } from '../../i18n';\n",
    S + "views/shared/fixtures.ts": "export const qsoRecord = {};\n",
    S + "components/Icon.tsx": "import { translate } from '../i18n';\n",
    S + "components/ModalDialog.tsx": "import { Icon } from './Icon';\nimport { useDismiss } from '../hooks/useDismiss';\n",
    S + "hooks/useDismiss.ts": "import { useEffect } from 'react';\nimport { desktopRequest } from '../bridge';\n",
    S + "bridge/index.ts": "export * from './calls';\nimport { invokeCommand } from '../host';\n",
    S + "bridge/calls.ts": "import { translate } from '../i18n';\n",
    S + "bridge/window.ts": "import type { Theme } from '../generated/records';\n",
    S + "bridge/bridge.test.ts": "import { translate } from '../i18n';\n",
    S + "test-host.ts": "import type { ShellHost } from './host';\n",
    S + "i18n/index.ts": "import { readStorage } from '../storage';\nimport { texts } from './texts';\n",
    S + "i18n/texts.ts": "export const texts = {};\n",
    # A test of the texts reads the bridge's error table.
    S + "i18n/i18n.test.ts": "import { ERROR_TEXTS } from '../bridge/errors';\n",
    S + "bridge/errors.ts": "import { translate } from '../i18n';\n",
    S + "storage/index.ts": "export const readStorage = () => null;\n",
    S + "geo/locator.ts": "export const formatLocator = (t: string) => t;\n",
    S + "styles/base.css": "body {}\n",
}


# name, planted files, the faults that must be reported (each a fault line's
# start), and texts that other faults reported with them may contain.
FAULTS = [
    ("a view importing the shell", {S + "views/work/rules.ts": "import { Shell } from '../../app/Shell';\n"},
     ["web/src/views/work/rules.ts:1: imports '../../app/Shell' of app/; views never import the shell"],
     ["import cycle"]),
    ("a view importing another screen", {S + "views/work/rules.ts": "\nimport { LogScreen } from '../log/LogScreen';\n"},
     ["web/src/views/work/rules.ts:2: imports '../log/LogScreen' of the screen views/log/; "
      "what two screens share goes to views/shared/"]),
    ("a view's test importing another screen", {S + "views/work/work.test.tsx": "import { x } from '../log/LogScreen';\n"},
     ["web/src/views/work/work.test.tsx:1: imports '../log/LogScreen' of the screen views/log/"]),
    ("a shared component importing a view",
     {S + "components/Icon.tsx": "import {\n  WorkScreen,\n} from '../views/work/WorkScreen';\n"},
     ["web/src/components/Icon.tsx:3: imports '../views/work/WorkScreen' of views, a layer above components; "
      "imports point down: entry > app > views > components > hooks > bridge > i18n > storage > geo > generated > maps > styles"],
     ["import cycle"]),
    ("a type-only import upwards", {S + "bridge/calls.ts": "import type { Entry } from '../views/work/rules';\n"},
     ["web/src/bridge/calls.ts:1: imports '../views/work/rules' of views, a layer above bridge"]),
    ("a re-export upwards", {S + "i18n/texts.ts": "export { useDismiss } from '../hooks/useDismiss';\n"},
     ["web/src/i18n/texts.ts:1: imports '../hooks/useDismiss' of hooks, a layer above i18n"],
     ["import cycle"]),
    ("a dynamic import upwards", {S + "storage/index.ts": "export const t = () => import('../i18n');\n"},
     ["web/src/storage/index.ts:1: imports '../i18n' of i18n, a layer above storage"],
     ["import cycle"]),
    ("a side-effect import upwards", {S + "geo/locator.ts": "import '../components/Icon';\n"},
     ["web/src/geo/locator.ts:1: imports '../components/Icon' of components, a layer above geo"]),
    ("two ground layers", {S + "geo/locator.ts": "import { readStorage } from '../storage';\n"},
     ["web/src/geo/locator.ts:1: imports '../storage' of storage/; the ground layers"]),
    ("a top-level file in its layer", {S + "host.ts": "import { translate } from './i18n';\nimport { x } from './hooks/useDismiss';\n"},
     ["web/src/host.ts:2: imports './hooks/useDismiss' of hooks, a layer above bridge"],
     ["import cycle"]),
    ("a test importing the shell", {S + "components/Icon.test.tsx": "import { Shell } from '../app/Shell';\n"},
     ["web/src/components/Icon.test.tsx:1: imports '../app/Shell' of app, a layer above components"]),
    ("an import of no file", {S + "bridge/calls.ts": "import { translate } from '../i18n/missing';\n"},
     ["web/src/bridge/calls.ts:1: imports '../i18n/missing', which names no file"]),
    ("a file in no layer", {S + "util/strings.ts": "export const x = 1;\n"},
     ["web/src/util/strings.ts:0: in no layer"]),
    ("a cycle inside a layer", {S + "i18n/texts.ts": "import { readStorage } from './index';\n"},
     ["web/src/i18n/index.ts:2: import cycle: i18n/index.ts -> i18n/texts.ts -> i18n/index.ts"]),
    ("a cycle of types in a screen",
     {S + "views/work/rules.ts": "import type { X } from './storage';\n",
      S + "views/work/storage.ts": "import type { Y } from './equipment';\n",
      S + "views/work/equipment.ts": "import { rules } from './rules';\n"},
     ["web/src/views/work/equipment.ts:1: import cycle: views/work/equipment.ts -> views/work/rules.ts -> "
      "views/work/storage.ts -> views/work/equipment.ts"]),
]


class CheckWebLayering(PlantedTrees, unittest.TestCase):
    CHECKER, MODULE, NAME = CHECKER, load_checker(CHECKER, "check_web_layering"), "check-web-layering"
    CLEAN, FAULTS = CLEAN, FAULTS

    def test_the_program_exits_with_its_verdict(self):
        self.assertEqual(self.program(), (0, ""))
        with self.planted({S + "i18n/texts.ts": "import { Icon } from '../components/Icon';\n"}):
            code, err = self.program()
        self.assertEqual(code, 1)
        self.assertIn("web/src/i18n/texts.ts:1: imports '../components/Icon' of components, a layer above i18n", err)

    def test_a_tree_without_web_src_is_refused(self):
        code, err = self.check(os.path.join(self.root, "web", "src", "geo"))
        self.assertEqual(code, 2)
        self.assertIn("is missing", err)


if __name__ == "__main__":
    unittest.main()
