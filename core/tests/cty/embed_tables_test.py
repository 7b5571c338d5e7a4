#!/usr/bin/python3
"""The generator of the embedded country data, run on small inputs."""

import ast
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "cty", "embed_tables.py")

CTY = (
    b'SP,Poland,269,EU,15,28,52.28,-18.67,-1.0,SP SQ =SP1ZZ/LH;\r\n'
    b'VE,Canada,1,NA,5,9,44.35,78.75,5.0,VE =VER20230502 =VERSION;\r\n'
    b'XX,Odd "bytes" \\ ?? \xc3\xa9,999,EU,1,2,0,0,0,X1\t12;\n'
)
CONFIG = b"""<?xml version="1.0"?>
<tqslconfig majorversion="11" minorversion="20">
  <dxcc>
    <entity arrlId="0" deleted="0">-NONE-</entity>
    <entity arrlId="2" deleted="1" invalid="1991-03-31 00:00:00">ABU AIL ISLANDS (DELETED)</entity>
    <entity arrlId="4" deleted="0">AGALEGA &amp; SAINT BRANDON ISLANDS</entity>
    <entity arrlId="269" deleted="0" zonemap="28:15"> POLAND </entity>
  </dxcc>
</tqslconfig>
"""


def literal_bytes(source, name):
    """The bytes of the C++ string literal named NAME in the generated source."""
    body = re.search(r"constexpr char " + name + r"\[\] =\s*(.*?);\n", source, re.S).group(1)
    return b"".join(ast.literal_eval("b" + piece.strip()) for piece in body.splitlines())


class EmbedTables(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def write(self, name, data):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def run_script(self, cty=CTY, config=CONFIG, cty_path=None, config_path=None):
        cty_path = cty_path or self.write("cty.csv", cty)
        config_path = config_path or self.write("config.xml", config)
        out = os.path.join(self.dir.name, "out", "embedded.cpp")
        r = subprocess.run([sys.executable, SCRIPT, "--cty", cty_path, "--tqsl-config", config_path, "--output", out],
                           capture_output=True, text=True)
        source = None
        if r.returncode == 0:
            with open(out, encoding="ascii") as f:
                source = f.read()
        return r, source

    def test_embeds_the_country_file_byte_for_byte_with_its_edition(self):
        r, source = self.run_script()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(literal_bytes(source, "kCountryTable"), CTY)
        self.assertEqual(literal_bytes(source, "kEdition"), b"2023-05-02\n")
        self.assertIn("edition 2023-05-02", source)
        self.assertNotIn("??", source)  # no trigraph can form

    def test_dxcc_entities_in_file_order_without_the_deleted_marker(self):
        r, source = self.run_script()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(json.loads(literal_bytes(source, "kDxccEntities")), [
            {"code": "0", "name": "-NONE-", "deleted": False},
            {"code": "2", "name": "ABU AIL ISLANDS", "deleted": True},
            {"code": "4", "name": "AGALEGA & SAINT BRANDON ISLANDS", "deleted": False},
            {"code": "269", "name": "POLAND", "deleted": False},
        ])

    def test_the_same_inputs_give_the_same_source(self):
        first = self.run_script()[1]
        second = self.run_script()[1]
        self.assertIsNotNone(first)
        self.assertEqual(first, second)

    def test_refuses_inputs_it_cannot_use(self):
        no_entities = CONFIG.replace(b"<entity", b"<other").replace(b"</entity>", b"</other>")
        cases = [
            ({"cty_path": os.path.join(self.dir.name, "absent.csv")}, "absent.csv not found: install the Debian package hamradio-files"),
            ({"config_path": os.path.join(self.dir.name, "absent.xml")}, "absent.xml not found: install the Debian package trustedqsl"),
            ({"cty": CTY.replace(b"=VER20230502", b"")}, "names 0 editions"),
            ({"cty": CTY + b"K,USA,291,NA,5,8,0,0,0,K =VER20240101;\n"}, "names 2 editions"),
            ({"cty": CTY.replace(b"20230502", b"20231340")}, "edition 20231340 is no date"),
            ({"cty": CTY + b"\xff\n"}, "is not UTF-8 text"),
            ({"config": b"<tqslconfig><dxcc>"}, "config.xml does not read"),
            ({"config": no_entities}, "holds no <dxcc> entities"),
            ({"config": CONFIG.replace(b'arrlId="4"', b'arrlId="x4"')}, "arrlId 'x4'"),
        ]
        for kwargs, text in cases:
            with self.subTest(text=text):
                r, _ = self.run_script(**kwargs)
                self.assertEqual(r.returncode, 1)
                self.assertIn(text, r.stderr)
                self.assertTrue(r.stderr.startswith("embed_tables: "))


if __name__ == "__main__":
    unittest.main()
