"""What the checkers' tests share: a clean tree written into a temporary
folder, faults planted in it and taken out again, and the checker run over
it, in this process or as a program."""

import contextlib
import importlib.machinery
import importlib.util
import io
import os
import subprocess
import sys
import tempfile


def load_checker(path, name):
    """The checker program at path (a script without .py) as a module."""
    loader = importlib.machinery.SourceFileLoader(name, path)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(name, loader))
    loader.exec_module(module)
    return module


def write(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)


class PlantedTrees:
    """Tests over CLEAN, mixed into a unittest.TestCase; CHECKER is the checker's path, MODULE the checker
    loaded, NAME the checker's name in its summary line and FAULTS the cases:
    (name, planted files, fault line starts that must be reported, and
    optionally texts that other faults reported with them may contain)."""

    CHECKER = MODULE = NAME = None
    CLEAN = {}
    FAULTS = []

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.root = folder.name
        write(self.root, self.CLEAN)

    @contextlib.contextmanager
    def planted(self, files):
        """The clean tree with files planted, put back afterwards."""
        write(self.root, files)
        try:
            yield
        finally:
            for path in files:
                os.remove(os.path.join(self.root, path))
            write(self.root, {p: self.CLEAN[p] for p in files if p in self.CLEAN})

    def check(self, root=None):
        """The checker's exit status and standard error, run in this process."""
        err = io.StringIO()
        with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
            code = self.MODULE.Checker(root or self.root).run()
        return code, err.getvalue()

    def program(self):
        done = subprocess.run([sys.executable, self.CHECKER, self.root], capture_output=True, text=True, timeout=20)
        return done.returncode, done.stderr

    def test_a_clean_tree_passes(self):
        self.assertEqual(self.check(), (0, ""))

    def test_each_planted_fault_is_named(self):
        for name, changes, must, *others in self.FAULTS:
            with self.subTest(name):
                with self.planted(changes):
                    code, err = self.check()
                err = err.replace(self.root + os.sep, "")
                self.assertEqual(code, 1, err)
                *faults, summary = err.splitlines()
                self.assertEqual(summary, f"{self.NAME}: {len(faults)} layering fault(s); "
                                          f"see the rules in scripts/{self.NAME}")
                for text in must:
                    self.assertTrue(any(f.startswith(text) for f in faults), f"no fault {text!r} in\n{err}")
                allowed = must + (others[0] if others else [])
                for f in faults:
                    self.assertTrue(any(f.startswith(t) or t in f for t in allowed), f"unexpected fault {f!r}")
