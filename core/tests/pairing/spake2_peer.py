"""The other side of the SPAKE2 tests, from python3-spake2.

    spake2_peer.py A|B CODE PEER_MESSAGE_HEX [SCALAR_HEX]

Plays side A (identity korvale-joiner-v1) or B (korvale-host-v1) with the
code as password, finishes with the peer's 33-byte message and prints two
lines: its own message and the shared key, in hex. With SCALAR_HEX (32
bytes, little-endian) its secret scalar is that one instead of a random one.
A failure of finish prints "error: " and the exception's class name.
"""
import sys

from spake2 import SPAKE2_A, SPAKE2_B
from spake2.ed25519_basic import bytes_to_scalar

side, code, peer_hex = sys.argv[1:4]
kind = SPAKE2_A if side == "A" else SPAKE2_B
party = kind(code.encode("ascii"), idA=b"korvale-joiner-v1", idB=b"korvale-host-v1")
if len(sys.argv) > 4:
    party._started = True
    party.xy_scalar = bytes_to_scalar(bytes.fromhex(sys.argv[4]))
    party.xy_elem = party.params.group.Base.scalarmult(party.xy_scalar)
    party.compute_outbound_message()
    message = party.side + party.outbound_message
else:
    message = party.start()
print(message.hex())
try:
    print(party.finish(bytes.fromhex(peer_hex)).hex())
except Exception as e:  # the test reads the failure as a line
    print("error: " + type(e).__name__)
