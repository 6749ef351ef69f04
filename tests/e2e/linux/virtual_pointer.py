"""A pointer for a wlroots compositor, through its virtual-pointer protocol, spoken on the wire:
Debian has no tool for it. VirtualPointer(socket) then move/to/click/wheel; each call returns once
the compositor has handled it (a wl_display.sync round trip)."""

import socket
import struct
import time

from harness import DEADLINE

MANAGER = "zwlr_virtual_pointer_manager_v1"
BTN_LEFT = 0x110
# Request numbers of zwlr_virtual_pointer_v1, in the protocol's order.
MOTION, MOTION_ABSOLUTE, BUTTON, AXIS, FRAME = range(5)


def _uints(*values):
    return struct.pack(f"={len(values)}I", *values)


def _fixed(value):
    return struct.pack("=i", round(value * 256))


def _string(text):
    data = text.encode() + b"\0"
    return _uints(len(data)) + data + b"\0" * (-len(data) % 4)


class VirtualPointer:
    def __init__(self, path, timeout=DEADLINE):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        self.sock.connect(path)
        self.buffer = b""
        self.next_id = 2
        registry = self._new_id()
        self._send(1, 1, _uints(registry))  # wl_display.get_registry
        globals_seen = {}
        self._round_trip(lambda obj, op, body: obj == registry and op == 0 and self._note_global(body, globals_seen))
        if MANAGER not in globals_seen:
            raise RuntimeError(f"the compositor offers no {MANAGER}")
        name, _ = globals_seen[MANAGER]
        manager = self._new_id()
        self._send(registry, 0, _uints(name) + _string(MANAGER) + _uints(1, manager))  # wl_registry.bind
        self.pointer = self._new_id()
        self._send(manager, 0, _uints(0, self.pointer))  # create_virtual_pointer(default seat)
        self._round_trip()

    @staticmethod
    def _note_global(body, found):
        name, length = struct.unpack("=II", body[:8])
        interface = body[8:8 + length - 1].decode()
        (version,) = struct.unpack("=I", body[8 + length + (-length % 4):][:4])
        found[interface] = (name, version)

    def _new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def _send(self, obj, opcode, body=b""):
        self.sock.sendall(_uints(obj, ((8 + len(body)) << 16) | opcode) + body)

    def _read(self):
        while len(self.buffer) < 8 or len(self.buffer) < (struct.unpack("=II", self.buffer[:8])[1] >> 16):
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("the compositor closed the connection")
            self.buffer += chunk
        obj, header = struct.unpack("=II", self.buffer[:8])
        size = header >> 16
        body, self.buffer = self.buffer[8:size], self.buffer[size:]
        return obj, header & 0xFFFF, body

    def _round_trip(self, on_event=lambda obj, op, body: None):
        callback = self._new_id()
        self._send(1, 0, _uints(callback))  # wl_display.sync
        while True:
            obj, opcode, body = self._read()
            if obj == 1 and opcode == 0:
                raise RuntimeError(f"protocol error: {body!r}")
            if obj == callback and opcode == 0:
                return
            on_event(obj, opcode, body)

    @staticmethod
    def _time():
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    def _frame(self):
        self._send(self.pointer, FRAME)
        self._round_trip()

    def move(self, dx, dy):
        self._send(self.pointer, MOTION, _uints(self._time()) + _fixed(dx) + _fixed(dy))
        self._frame()

    def to(self, x, y, width, height):
        """To x, y of the whole layout, width x height."""
        self._send(self.pointer, MOTION_ABSOLUTE, _uints(self._time(), x, y, width, height))
        self._frame()

    def click(self, button=BTN_LEFT):
        for state in (1, 0):
            self._send(self.pointer, BUTTON, _uints(self._time(), button, state))
            self._frame()

    def wheel(self, steps=1):
        self._send(self.pointer, AXIS, _uints(self._time(), 0) + _fixed(15.0 * steps))  # vertical
        self._frame()

    def close(self):
        self.sock.close()
