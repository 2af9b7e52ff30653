#!/usr/bin/python3
"""The demo under a real screen reader: Orca, keyboard only, its speech written out as it speaks.

Run as `orca_test.py DEMO_PROGRAM`. Starts everything it needs in a temporary folder and ends it by PID: an X server
(`Xvfb -displayfd`), a private session bus (on which the accessibility bus starts on demand), speech-dispatcher on a
socket of its own with a voice that makes no sound, the demo, and Orca with a private home. Orca's settings there turn
off what this walk does not need (key echo, braille, sounds) and add a handler to Orca's own speech log that writes
each utterance to a file the moment Orca hands it to speech-dispatcher. Orca allows one of it per user and would end
any other, so it runs in a PID namespace of its own where it sees no other Orca (a user's own screen reader is never
touched). Keys go in through XTest to the demo's window, which holds the input focus (there is no window manager).

Exits 77 (skipped) when Orca, speech-dispatcher, Xvfb, dbus-daemon, gdbus, unshare or the AT-SPI bindings are missing.
"""

import ctypes
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_test as bus  # noqa: E402  (the walk's tables and helpers; it skips without the AT-SPI bindings)

for tool, package in (("orca", "orca"), ("speech-dispatcher", "speech-dispatcher"), ("Xvfb", "xvfb"),
                      ("dbus-daemon", "dbus-daemon"), ("gdbus", "libglib2.0-bin"), ("unshare", "util-linux")):
    if shutil.which(tool) is None:
        print(f"SKIPPED: {tool} is not installed (Debian package {package})")
        sys.exit(77)

DEMO = None
# Orca speaks a focus change within a second on an idle machine; a loaded one can delay it by many.
SPEECH_WAIT_S = 30
START_WAIT_S = 120
TITLE = b"Tarnwell QM4 Configuration Tool (demo)"
# Orca runs alone in a PID namespace, as the same user; unshare ends it when unshare itself ends.
ISOLATE = ["unshare", "--user", "--map-current-user", "--pid", "--fork", "--mount-proc", "--kill-child"]
_probe = subprocess.run(ISOLATE + ["true"], stderr=subprocess.PIPE, text=True)
if _probe.returncode != 0:
    print(f"SKIPPED: no PID namespace for Orca here (user namespaces off?): {_probe.stderr.strip()}")
    sys.exit(77)

# How Orca names each role when it speaks a control that takes the focus.
ROLE_WORDS = {
    "push button": "push button",
    "check box": "check box",
    "combo box": "combo box",
    "slider": "slider",
    "text": "text",
    "radio button": "radio button",
    "page tab": "tab",
    "spin button": "spin button",
}

# Loaded by Orca from its settings folder at start-up: what it needs to speak, and every utterance to a file, one JSON
# string a line, from the log Orca keeps of its speech.
CUSTOMIZATIONS = """
import json, logging
from orca import settings

settings.enableKeyEcho = False          # typed characters are spoken from the text the control inserts
settings.enableEchoByCharacter = True
settings.enableBraille = False
settings.enableSound = False
settings.enableMouseReview = False
settings.enableFlashMessages = False
settings.presentToolTips = False
settings.speakProgressBarUpdates = False


class _Utterances(logging.Handler):
    def __init__(self, path):
        super().__init__()
        self.file = open(path, "a", encoding="utf-8")

    def emit(self, record):
        self.file.write(json.dumps(record.getMessage()) + "\\n")
        self.file.flush()


logging.getLogger("speech").addHandler(_Utterances(%r))
"""


def read_line(fd):
    """One line a server writes to the descriptor it was given, which it does once it is ready."""
    data = b""
    while not data.endswith(b"\n"):
        chunk = os.read(fd, 256)
        if not chunk:
            break
        data += chunk
    os.close(fd)
    return data.decode().strip()


def registry_answers():
    try:
        return bus.Atspi.get_desktop(0).get_child_count() >= 0
    except bus.GLib.Error:
        return False


class Keyboard:
    """Focus and keys through Xlib and XTest, loaded with ctypes."""

    XK = {"Tab": 0xFF09, "space": 0x20, "Control_L": 0xFFE3}

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 4
        self.x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        self.x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        self.x.XRaiseWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x.XOpenDisplay(display.encode())
        assert self.display, f"cannot open {display}"

    def close(self):
        self.x.XCloseDisplay(self.display)

    def find_window(self, title):
        root = self.x.XDefaultRootWindow(self.display)
        parent, top = ctypes.c_ulong(), ctypes.c_ulong()
        kids, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        self.x.XQueryTree(
            self.display, root, ctypes.byref(top), ctypes.byref(parent), ctypes.byref(kids), ctypes.byref(count)
        )
        for i in range(count.value):
            name = ctypes.c_char_p()
            if self.x.XFetchName(self.display, kids[i], ctypes.byref(name)) and name.value == title:
                return kids[i]
        return None

    def focus(self, window):
        self.x.XRaiseWindow(self.display, window)
        self.x.XSetInputFocus(self.display, window, 2, 0)  # RevertToParent, CurrentTime
        self.x.XSync(self.display, 0)

    def press(self, *names):
        """Presses the keys in order and lets them go in reverse, as a chord."""
        codes = [self.x.XKeysymToKeycode(self.display, self.XK.get(n) or self.x.XStringToKeysym(n.encode()))
                 for n in names]
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x.XSync(self.display, 0)


class Speech:
    """Orca's utterances, in order, as its speech log handler writes them."""

    PREFIX = "SPEECH OUTPUT: '"

    def __init__(self, path, orca):
        self.path = path
        self.orca = orca
        self.heard = []
        self.offset = 0

    def poll(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except FileNotFoundError:
            return self.heard
        end = data.rfind(b"\n") + 1  # a line being written is read once it is whole
        self.offset += end
        for line in data[:end].decode("utf-8", "replace").splitlines():
            message = json.loads(line)
            if message.startswith(self.PREFIX):  # "SPEECH OUTPUT: 'text'" maybe followed by the voice
                self.heard.append(message[len(self.PREFIX):message.rindex("'")])
        return self.heard

    def mark(self):
        return len(self.poll())

    def since(self, mark):
        return " | ".join(self.poll()[mark:])

    def wait(self, predicate, what, mark=0, timeout=SPEECH_WAIT_S):
        """Waits until what Orca said after `mark` satisfies predicate (given the utterances joined); returns it."""
        end = time.monotonic() + timeout
        while True:
            said = self.since(mark)
            if predicate(said):
                return said
            if self.orca.poll() is not None:
                raise AssertionError(f"Orca ended (exit code {self.orca.returncode}) before it said {what}; "
                                     f"it said: {said!r}")
            if time.monotonic() > end:
                raise AssertionError(f"Orca did not say {what} within {timeout} s; it said: {said!r}")
            time.sleep(0.05)


class Desktop:
    """The servers, the demo and Orca, started in order, each awaited by its own signal, ended by PID."""

    def __init__(self):
        self.processes = []
        self.tmp = tempfile.mkdtemp(prefix="qm4-orca-")
        self.home = os.path.join(self.tmp, "home")
        run = os.path.join(self.tmp, "run")
        os.mkdir(run, 0o700)
        os.mkdir(self.home)
        self.env = dict(
            os.environ,
            XDG_RUNTIME_DIR=run,
            HOME=self.home,
            XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
            XDG_DATA_HOME=os.path.join(self.home, ".local/share"),
            XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
            XDG_STATE_HOME=os.path.join(self.home, ".local/state"),
            TMPDIR=self.tmp,
            LANG="C.UTF-8",
            NO_AT_BRIDGE="0",
        )
        for name in ("WAYLAND_DISPLAY", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM",
                     "SPEECHD_ADDRESS", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"):
            self.env.pop(name, None)

    def start(self, args, env=None, **kwargs):
        process = subprocess.Popen(args, env=env or self.env, stdin=subprocess.DEVNULL, **kwargs)
        for stream in (kwargs.get("stdout"), kwargs.get("stderr")):
            if hasattr(stream, "close"):
                stream.close()  # the process has its own copy of a log file
        self.processes.append(process)
        return process

    def log(self, name):
        return open(os.path.join(self.tmp, name), "wb")

    def start_servers(self):
        read, write = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                   pass_fds=[write], stderr=self.log("xvfb.log"))
        os.close(write)
        self.env["DISPLAY"] = ":" + read_line(read)

        read, write = os.pipe()
        self.start(["dbus-daemon", "--session", "--nofork", f"--print-address={write}"], pass_fds=[write],
                   stderr=self.log("dbus.log"))
        os.close(write)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = read_line(read)

        # speech-dispatcher with its configuration, socket, pid file and logs here, and one voice: a generic module
        # whose synthesizer is `true`, so it needs no sound card and makes no sound.
        config = os.path.join(self.tmp, "speechd")
        os.makedirs(os.path.join(config, "modules"))
        with open(os.path.join(config, "speechd.conf"), "w") as f:
            f.write('AudioOutputMethod "alsa"\nAudioALSADevice "null"\nDisableAutoSpawn\n'
                    'AddModule "silent" "sd_generic" "silent.conf"\nDefaultModule silent\n')
        with open(os.path.join(config, "modules", "silent.conf"), "w") as f:
            f.write('GenericExecuteSynth "true"\nAddVoice "en" "MALE1" "silent"\n')
        path = os.path.join(self.tmp, "speechd.sock")
        self.start(["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", config,
                    "--communication-method", "unix_socket", "--socket-path", path,
                    "--pid-file", os.path.join(self.tmp, "speechd.pid"), "--log-dir", self.tmp],
                   stdout=self.log("speechd.out"), stderr=subprocess.STDOUT)
        self.env["SPEECHD_ADDRESS"] = f"unix_socket:{path}"

        def answers():
            with socket.socket(socket.AF_UNIX) as client:
                try:
                    client.connect(path)
                except OSError:
                    return False
                return True

        bus.wait_for(answers, "speech-dispatcher to take connections", 60)

    def accessibility_bus(self):
        """The address of the accessibility bus once the session bus has it running, else nothing."""
        call = ["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                "--method", "org.a11y.Bus.GetAddress", "--timeout", "20"]
        asked = subprocess.run(call, env=self.env, capture_output=True, text=True)
        return asked.returncode == 0 and "unix:" in asked.stdout

    def tails(self):
        """The last lines each server and program wrote, for a failure to show."""
        said = []
        for name in ("demo.log", "orca.log", "speechd.out", "dbus.log"):
            try:
                with open(os.path.join(self.tmp, name), errors="replace") as f:
                    said.append(f"--- {name}:\n" + "".join(f.readlines()[-15:]))
            except FileNotFoundError:
                pass
        return "\n".join(said)

    def start_orca(self):
        """Starts Orca with its private settings; returns its process and the file its utterances go to."""
        prefs = os.path.join(self.env["XDG_DATA_HOME"], "orca")
        os.makedirs(prefs)
        speech = os.path.join(self.tmp, "speech.jsonl")
        with open(os.path.join(prefs, "orca-customizations.py"), "w") as f:
            f.write(CUSTOMIZATIONS % speech)
        orca = self.start(ISOLATE + ["orca"], stdout=self.log("orca.log"), stderr=subprocess.STDOUT)
        return orca, speech

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)


class OrcaTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()
        try:
            cls.start(cls.desktop)
        except BaseException:
            print(cls.desktop.tails())
            cls.desktop.stop()
            raise

    @classmethod
    def start(cls, desktop):
        desktop.start_servers()
        # This process walks the accessibility tree on the same session bus.
        os.environ.update({k: desktop.env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})
        # The accessibility bus and its registry up before the demo asks for them: the demo asks once, and on a loaded
        # machine the bus that the session bus starts on demand may come too late for it.
        bus.wait_for(desktop.accessibility_bus, "the accessibility bus to answer", START_WAIT_S)
        bus.wait_for(registry_answers, "the accessibility registry", START_WAIT_S)
        demo_env = dict(desktop.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        cls.demo = desktop.start([DEMO], env=demo_env, stderr=desktop.log("demo.log"))
        cls.app = bus.wait_for(lambda: cls.demo.poll() is not None or cls.find_app(),
                               "the demo on the accessibility bus", START_WAIT_S)
        if cls.demo.poll() is not None:
            raise AssertionError(f"the demo ended with exit code {cls.demo.returncode}")
        cls.window = bus.wait_for(lambda: bus.find(cls.app, bus.Atspi.Role.DIALOG), "the main window", START_WAIT_S)
        bus.wait_for(lambda: bus.find(cls.window, bus.Atspi.Role.LABEL, "Mouse connected."), "the start-up read",
                     START_WAIT_S)

        orca, path = desktop.start_orca()
        cls.speech = Speech(path, orca)
        cls.speech.wait(lambda s: "Screen reader on" in s, "that it is on", timeout=START_WAIT_S)

        # The control that has the focus, as the bus announces it to every screen reader.
        cls.focus = {"node": None, "count": 0}

        def on_focus(event):
            if event.detail1 == 1:
                cls.focus["node"] = event.source
                cls.focus["count"] += 1

        cls.listener = bus.Atspi.EventListener.new(on_focus)
        cls.listener.register("object:state-changed:focused")

        cls.keys = Keyboard(desktop.env["DISPLAY"])
        frame = bus.wait_for(lambda: cls.keys.find_window(TITLE), "the demo's X window")
        mark = cls.speech.mark()
        cls.keys.focus(frame)
        cls.speech.wait(lambda s: "Tarnwell QM4 Configuration Tool" in s, "the window's title", mark, START_WAIT_S)

    @classmethod
    def tearDownClass(cls):
        if os.environ.get("QM4_ORCA_TRANSCRIPT"):
            print("Orca said:\n  " + "\n  ".join(cls.speech.poll()))
        cls.listener.deregister("object:state-changed:focused")
        cls.keys.close()
        cls.desktop.stop()

    @classmethod
    def find_app(cls):
        for app in bus.children(bus.Atspi.get_desktop(0)):
            if app.get_process_id() == cls.demo.pid:
                return app
        return None

    @staticmethod
    def value_of(node):
        """What a sighted user reads off the control, as Orca should speak it."""
        role = node.get_role_name()
        if role == "check box":
            return "checked" if bus.has(node, bus.Atspi.StateType.CHECKED) else "not checked"
        if role == "radio button":
            return "selected" if bus.has(node, bus.Atspi.StateType.CHECKED) else "not selected"
        if role == "combo box":
            return node.get_name()
        if role in ("slider", "spin button"):
            return str(int(node.get_value_iface().get_current_value()))
        if role == "text":  # the line at the caret, all of a box of one line
            text = node.get_text_iface()
            line = text.get_text_at_offset(text.get_caret_offset(), bus.Atspi.TextBoundaryType.LINE_START)
            return line.content.rstrip("\n")
        return ""

    def expected_words(self, node):
        role = node.get_role_name()
        value = self.value_of(node)
        if role == "text" and len(value) > 1 and (node.get_state_set().contains(bus.Atspi.StateType.EDITABLE)):
            # Qt 6.4 gives an edit box's text attribute runs of no length; Orca cuts the line it speaks at the runs
            # and loses the last character. Each character typed into a box is heard whole (see the CPI edit).
            value = value[:-1]
        return [bus.spoken_name(node), ROLE_WORDS.get(role, role), value]

    def spoken_in_full(self, node, mark):
        """Waits until Orca said the control's name, role and value after `mark`; returns what it said. Fails
        naming the control and what Orca said."""
        words = self.expected_words(node)

        def complete(said):
            # Whole words only: a value of 40 is not heard in "1 to 40000".
            return all(re.search(rf"(?<!\w){re.escape(word)}(?!\w)", said) for word in words if word)

        what = f"{node.get_role_name()} {words[0]!r} with its role {words[1]!r} and value {words[2]!r}"
        return self.speech.wait(complete, what, mark)

    def move_focus(self, act):
        """Does `act` (a key press or a grab of the focus); returns the control that took the focus and the mark of
        Orca's speech before it."""
        count = self.focus["count"]
        mark = self.speech.mark()
        act()
        bus.wait_for(lambda: self.focus["count"] > count, "a control to take the focus", SPEECH_WAIT_S)
        return self.focus["node"], mark

    def enabled(self, controls):
        """The (role, spoken name) of the controls of a page that Tab can reach: shown and turned on."""
        reachable = set()
        for node in bus.walk(self.window):
            key = (node.get_role_name(), bus.spoken_name(node))
            if key in controls and bus.has(node, bus.Atspi.StateType.SHOWING) and bus.has(
                    node, bus.Atspi.StateType.SENSITIVE):
                reachable.add(key)
        return reachable

    def show_page(self, title):
        """Shows a page through its tab's Press action, as a screen reader's user may, and waits for its first
        control to show."""
        bus.act(bus.find(self.window, bus.Atspi.Role.PAGE_TAB, title), "Press")
        controls = dict(bus.TABS)[title]
        role, name = controls[0]
        return bus.wait_for(
            lambda: next((n for n in bus.walk(self.window) if (n.get_role_name(), bus.spoken_name(n)) == (role, name)
                          and bus.has(n, bus.Atspi.StateType.SHOWING)), None), f"the page {title}")

    def grab(self, node):
        """Moves the focus to a control through its SetFocus action (what a component's GrabFocus runs)."""
        bus.act(node, "SetFocus")

    def test_tab_speaks_every_control_with_its_name_role_and_value(self):
        # Each control that Orca does not speak in full costs a whole wait: past a few, the rest are not walked.
        unheard = []
        for title, controls in bus.TABS:
            if len(unheard) >= 3:
                self.fail(f"stopped after {len(unheard)} controls Orca did not speak in full: {unheard}")
            with self.subTest(page=title):
                self.show_page(title)
                # A control that takes the focus when asked and does not have it yet (else no event would tell).
                first = next(n for n in bus.walk(self.window) if (n.get_role_name(), bus.spoken_name(n)) in controls
                             and bus.has(n, bus.Atspi.StateType.SHOWING) and not bus.has(n, bus.Atspi.StateType.FOCUSED)
                             and "SetFocus" in bus.action_names(n))
                wanted = self.enabled(controls)
                node, mark = self.move_focus(lambda: self.grab(first))
                said = {}
                # From the page's first control round the window's Tab chain until each control of it spoke once.
                for _ in range(len(bus.COMMON) + len(bus.PANEL) + len(controls) + 2):
                    key = (node.get_role_name(), bus.spoken_name(node))
                    if key not in said:
                        said[key] = None
                        with self.subTest(control=key):
                            try:
                                said[key] = self.spoken_in_full(node, mark)
                            except AssertionError:
                                unheard.append(key)
                                raise
                    if len(unheard) >= 3:
                        break
                    if wanted <= set(said):
                        break
                    node, mark = self.move_focus(lambda: self.keys.press("Tab"))
                self.assertEqual(wanted - set(said), set(), f"Tab never reached these on {title}")

    def test_a_cpi_edit_and_apply_are_spoken(self):
        self.show_page("Basic")
        box = bus.find(self.window, bus.Atspi.Role.TEXT, "CPI 1 X")
        node, mark = self.move_focus(lambda: self.grab(box))
        self.spoken_in_full(node, mark)
        self.keys.press("Control_L", "a")
        for digit in "1234":
            mark = self.speech.mark()
            self.keys.press(digit)
            self.speech.wait(lambda s: digit in s, f"the digit {digit} typed into CPI 1 X", mark)

        apply = bus.find(self.window, bus.Atspi.Role.PUSH_BUTTON, "APPLY")
        bus.wait_for(lambda: bus.has(apply, bus.Atspi.StateType.SENSITIVE), "APPLY to turn on after the edit")
        # On round the window's Tab chain to APPLY, which the edit turned on.
        for _ in range(len(bus.COMMON) + len(bus.PANEL) + len(bus.BASIC) + 2):
            node, mark = self.move_focus(lambda: self.keys.press("Tab"))
            if node.get_name() == "APPLY":
                break
        else:
            self.fail("Tab never reached APPLY")
        said = self.spoken_in_full(node, mark)
        self.assertNotIn("grayed", said)  # the edit is pending, so the button can be pressed

        mark = self.speech.mark()
        self.keys.press("space")
        # The write switches APPLY off; the focus goes to the status line, which says how the write ended.
        said = self.speech.wait(lambda s: "Mouse connected." in s, "the status line after APPLY", mark)
        panel = bus.find(self.app, bus.Atspi.Role.PANEL, "QM4 virtual mouse")
        block = bus.find(panel, bus.Atspi.Role.TEXT, "Block the mouse holds")
        text = block.get_text_iface()
        bus.wait_for(lambda: re.search(r"^cpi\[0\] +x 1234 ", text.get_text(0, -1), re.MULTILINE),
                     "the mouse to hold 1234 CPI", SPEECH_WAIT_S)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: orca_test.py DEMO_PROGRAM [unittest options]")
    DEMO = sys.argv.pop(1)
    unittest.main(verbosity=2)
