"""Output power on a headless wlroots compositor, which cannot power its outputs down (wlroots 0.15
refuses to disable a headless output: sway logs "Failed to commit output" and tells no one).

PowerProxy stands between the program and the compositor, passing every byte and file descriptor
through, and reports the outputs the test names as off in zwlr_output_power_v1's mode event: what
a compositor on real monitors sends after `output * dpms off`. take_power asks the compositor for
an output's power object as another program (wlopm, a shell) would."""

import array
import os
import socket
import struct
import threading

from harness import DEADLINE
from virtual_pointer import VirtualPointer, _uints, _string

MANAGER = "zwlr_output_power_manager_v1"
# Message numbers, in the protocols' order.
GET_REGISTRY, DELETE_ID = 1, 1  # wl_display request, event
BIND, GLOBAL = 0, 0  # wl_registry request, event
GET_OUTPUT_POWER = 0  # zwlr_output_power_manager_v1 request: new_id, wl_output
MODE, FAILED = 0, 1  # zwlr_output_power_v1 events
MODE_OFF = 0
MAX_FDS = 28  # libwayland's own limit per message buffer


def _string_at(body, at):
    (length,) = struct.unpack_from("=I", body, at)
    text = body[at + 4:at + 4 + length - 1].decode()
    return text, at + 4 + length + (-length % 4)


class _Wire:
    """What the proxy knows of one client's objects."""

    def __init__(self, proxy):
        self.proxy = proxy
        self.registries, self.managers = set(), set()
        self.output_names = []  # the wl_output globals, in the order the compositor lists them
        self.outputs = {}  # wl_output id -> its place in that order
        self.powers = {}  # zwlr_output_power_v1 id -> wl_output id

    def request(self, obj, opcode, body):
        if obj == 1 and opcode == GET_REGISTRY:
            self.registries.add(struct.unpack_from("=I", body)[0])
        elif obj in self.registries and opcode == BIND:
            (name,) = struct.unpack_from("=I", body)
            interface, at = _string_at(body, 4)
            _, new_id = struct.unpack_from("=II", body, at)
            if interface == "wl_output" and name in self.output_names:
                self.outputs[new_id] = self.output_names.index(name)
            elif interface == MANAGER:
                self.managers.add(new_id)
        elif obj in self.managers and opcode == GET_OUTPUT_POWER:
            power, output = struct.unpack_from("=II", body)
            self.powers[power] = output
            self.proxy.asked += 1
        return body

    def event(self, obj, opcode, body):
        if obj == 1 and opcode == DELETE_ID:
            gone = struct.unpack_from("=I", body)[0]
            self.registries.discard(gone)
            self.managers.discard(gone)
            self.outputs.pop(gone, None)
            self.powers.pop(gone, None)
        elif obj in self.registries and opcode == GLOBAL:
            (name,) = struct.unpack_from("=I", body)
            interface = _string_at(body, 4)[0]
            if interface == MANAGER and self.proxy.hide_manager:
                return None
            if interface == "wl_output" and name not in self.output_names:
                self.output_names.append(name)
        elif obj in self.powers and opcode == MODE:
            if self.outputs.get(self.powers[obj]) in self.proxy.off:
                return _uints(MODE_OFF)
        return body


class PowerProxy:
    """A Wayland socket at path that leads to upstream; the outputs whose places in the compositor's
    list of wl_output globals are in off read as off."""

    def __init__(self, scratch, upstream):
        self.upstream = upstream
        self.path = scratch.path("wayland-proxy")
        self.off = set()
        self.hide_manager = False  # as a compositor without the protocol
        self.asked = 0  # get_output_power requests seen
        self.lock = threading.Lock()
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        self.listener.listen(8)
        self.open = []
        threading.Thread(target=self._accept, daemon=True).start()
        scratch.on_exit(self.close)

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.upstream)
            self.open += [client, server]
            wire = _Wire(self)
            threading.Thread(target=self._pass, args=(client, server, wire.request), daemon=True).start()
            threading.Thread(target=self._pass, args=(server, client, wire.event), daemon=True).start()

    def _pass(self, source, sink, look):
        pending, fds = b"", []
        try:
            while True:
                data, ancillary, _, _ = source.recvmsg(65536, socket.CMSG_SPACE(MAX_FDS * 4))
                if not data:
                    break
                for level, kind, payload in ancillary:
                    if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
                        fds += array.array("i", payload[:len(payload) - len(payload) % 4])
                pending += data
                out = []
                while len(pending) >= 8:
                    obj, header = struct.unpack_from("=II", pending)
                    size = header >> 16
                    if len(pending) < size:
                        break
                    with self.lock:
                        body = look(obj, header & 0xFFFF, pending[8:size])
                    if body is not None:  # None drops the message
                        out.append(pending[:8] + body)
                    pending = pending[size:]
                if not out:
                    continue
                # Descriptors go no later than the bytes of the message that carries them.
                sink.sendmsg([b"".join(out)], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", fds))]
                             if fds else [])
                for fd in fds:
                    os.close(fd)
                fds = []
        except OSError:
            pass
        for end in (source, sink):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def close(self):
        self.listener.close()
        for end in self.open:
            end.close()


class _Client(VirtualPointer):
    def __init__(self, path, timeout=DEADLINE):  # the pointer's wire, without its pointer
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        self.sock.connect(path)
        self.buffer = b""
        self.next_id = 2
        self.registry = self._new_id()
        self._send(1, GET_REGISTRY, _uints(self.registry))
        self.globals = []
        self._round_trip(lambda obj, op, body: obj == self.registry and op == GLOBAL and self._global(body))

    def _global(self, body):
        (name,) = struct.unpack_from("=I", body)
        interface, at = _string_at(body, 4)
        self.globals.append((name, interface))

    def bind(self, interface, index=0):
        name = [n for n, i in self.globals if i == interface][index]
        new = self._new_id()
        self._send(self.registry, BIND, _uints(name) + _string(interface) + _uints(1, new))
        return new


def take_power(path, output_index=0, keep=False):
    """Asks for the power object of the compositor's output_index-th wl_output as another program
    would: its mode, or "failed" where the compositor refused it (another client holds it). With
    keep, also the connection, which holds the object until it is closed."""
    client = _Client(path)
    try:
        manager = client.bind(MANAGER)
        output = client.bind("wl_output", output_index)
        power = client._new_id()
        client._send(manager, GET_OUTPUT_POWER, _uints(power, output))
        answers = []
        client._round_trip(lambda obj, op, body: obj == power and answers.append(
            "failed" if op == FAILED else ("off", "on")[struct.unpack_from("=I", body)[0]]))
        answer = answers[0] if answers else None
    finally:
        if not keep:
            client.close()
    return (answer, client) if keep else answer
