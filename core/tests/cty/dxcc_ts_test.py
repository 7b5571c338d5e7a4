#!/usr/bin/python3
"""The generator of the front end's DXCC table, run on a small config.xml."""

import os
import subprocess
import sys
import tempfile
import unittest

SRC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "cty")
SCRIPT = os.path.join(SRC, "dxcc_ts.py")
sys.path.insert(0, SRC)
from dxcc_ts import mixed_case  # noqa: E402

CONFIG = """<?xml version="1.0"?>
<tqslconfig>
  <dxcc>
    <entity arrlId="0" deleted="0">-NONE-</entity>
    <entity arrlId="2" deleted="1">ABU AIL ISLANDS (DELETED)</entity>
    <entity arrlId="5" deleted="0">ALAND ISLANDS</entity>
    <entity arrlId="269" deleted="0"> POLAND </entity>
  </dxcc>
</tqslconfig>
""".encode()


class MixedCase(unittest.TestCase):
    def test_names_read_as_people_write_them(self):
        cases = [
            ("POLAND", "Poland"),
            ("FEDERAL REPUBLIC OF GERMANY", "Federal Republic of Germany"),
            ("THE GAMBIA", "The Gambia"),
            ("TRISTAN DA CUNHA & GOUGH ISLANDS", "Tristan da Cunha & Gough Islands"),
            ("GUINEA-BISSAU", "Guinea-Bissau"),
            ("COCOS (KEELING) ISLANDS", "Cocos (Keeling) Islands"),
            ("US VIRGIN ISLANDS", "US Virgin Islands"),
            ("PEOPLE'S DEM REP OF YEMEN", "People's Dem Rep of Yemen"),
        ]
        for name, shown in cases:
            with self.subTest(name=name):
                self.assertEqual(mixed_case(name), shown)


class Generated(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.config = os.path.join(self.dir.name, "config.xml")
        with open(self.config, "wb") as f:
            f.write(CONFIG)
        self.out = os.path.join(self.dir.name, "generated", "dxcc.ts")

    def run_script(self):
        r = subprocess.run([sys.executable, SCRIPT, "--tqsl-config", self.config, "--output", self.out],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.out, encoding="utf-8") as f:
            return f.read()

    def test_entities_as_the_back_end_reads_them_and_names_to_show(self):
        text = self.run_script()
        for row in ['{"code": "0", "name": "-NONE-", "deleted": false}',
                    '{"code": "2", "name": "ABU AIL ISLANDS", "deleted": true}',
                    '{"code": "269", "name": "POLAND", "deleted": false}',
                    '  2: "Abu Ail Islands",', '  5: "Åland Islands",', '  269: "Poland",']:
            self.assertIn(row, text)
        self.assertNotIn("  0: ", text)  # 0 is no entity to show

    def test_an_unchanged_table_is_not_written_again(self):
        self.run_script()
        os.utime(self.out, (1, 1))
        self.run_script()
        self.assertEqual(os.stat(self.out).st_mtime, 1)

    def test_a_missing_list_stops_the_build(self):
        os.remove(self.config)
        r = subprocess.run([sys.executable, SCRIPT, "--tqsl-config", self.config, "--output", self.out],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 1)
        self.assertIn("install the Debian package trustedqsl", r.stderr)
        self.assertFalse(os.path.exists(self.out))


if __name__ == "__main__":
    unittest.main()
