#!/usr/bin/python3
"""The demo under a real screen reader: Orca, keyboard only, its speech read from its debug output.

Run as `orca_test.py DEMO_PROGRAM`. Starts everything it needs and ends it by PID: an X server (`Xvfb -displayfd`), a
private session bus (on which the accessibility bus starts on demand), speech-dispatcher with a silent voice (a
synthesizer whose sound goes to ALSA's null device), the demo, and Orca with speech on. Keys go in through XTest to
the demo's window, which holds the input focus (there is no window manager). Orca logs every utterance as
`SPEECH OUTPUT: '...'` in its debug file whether or not a synthesizer speaks it.

Exits 77 (skipped) when Orca, speech-dispatcher, Xvfb, dbus-daemon or the AT-SPI bindings are missing.
"""

import ctypes
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_test as bus  # noqa: E402  (the walk's tables and helpers; it skips without the AT-SPI bindings)

for tool in ("orca", "speech-dispatcher", "Xvfb", "dbus-daemon"):
    if shutil.which(tool) is None:
        print(f"SKIPPED: {tool} is not installed (Debian packages orca, speech-dispatcher, xvfb, dbus-daemon)")
        sys.exit(77)

DEMO = None
SPEECH_WAIT_S = 30
TITLE = b"Tarnwell QM4 Configuration Tool (demo)"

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


class Keyboard:
    """Focus and keys through Xlib and XTest, loaded with ctypes."""

    XK = {"Tab": 0xFF09, "ISO_Left_Tab": 0xFE20, "space": 0x20, "Control_L": 0xFFE3, "Shift_L": 0xFFE1}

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
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x.XOpenDisplay(display.encode())
        assert self.display, f"cannot open {display}"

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
        codes = [self.x.XKeysymToKeycode(self.display, self.XK.get(n) or self.x.XStringToKeysym(n.encode())) for n in names]
        for code in codes:
            self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        for code in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x.XSync(self.display, 0)


class Speech:
    """Orca's utterances, in order, from its debug file."""

    # "SPEECH OUTPUT: 'Angle Snapping check box not checked.'{'established': False}"
    LINE = re.compile(r"SPEECH OUTPUT: '(.*?)'\s*(?:\{.*\})?$")

    def __init__(self, path):
        self.path = path
        self.heard = []

    def poll(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return self.heard
        self.heard = [m.group(1) for m in map(self.LINE.search, lines) if m]
        return self.heard

    def wait(self, predicate, what, since=0, timeout=SPEECH_WAIT_S):
        """Waits until an utterance after the first `since` ones satisfies predicate; returns it."""
        end = time.monotonic() + timeout
        while True:
            for said in self.poll()[since:]:
                if predicate(said):
                    return said
            if time.monotonic() > end:
                raise AssertionError(f"Orca never said {what}; it said:\n" + "\n".join(self.heard[since:]))
            time.sleep(0.05)

    def settle(self, since):
        """Waits for the first utterance after `since` other than the key's echo, then for Orca to finish the
        utterances it makes of that event (a focus change is one or a few, in quick succession)."""
        try:
            self.wait(lambda s: s.strip().lower() not in ("tab", "left tab", "space"), "anything", since, 10)
        except AssertionError:
            return self.heard[since:]  # it said nothing of the control: the assertions on it tell
        count = len(self.heard)
        while True:
            time.sleep(0.3)
            if len(self.poll()) == count:
                return self.heard[since:]
            count = len(self.heard)


class Desktop:
    """The servers, the demo and Orca, started in order, each awaited by its own signal, ended by PID."""

    def __init__(self):
        self.processes = []
        self.tmp = tempfile.mkdtemp(prefix="qm4-orca-")
        run = os.path.join(self.tmp, "run")
        home = os.path.join(self.tmp, "home")
        os.mkdir(run, 0o700)
        os.mkdir(home)
        self.env = dict(
            os.environ,
            XDG_RUNTIME_DIR=run,
            HOME=home,
            XDG_CONFIG_HOME=os.path.join(home, ".config"),
            XDG_DATA_HOME=os.path.join(home, ".local/share"),
            XDG_CACHE_HOME=os.path.join(home, ".cache"),
            LANG="C.UTF-8",
        )
        for name in ("WAYLAND_DISPLAY", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM"):
            self.env.pop(name, None)

    def start(self, args, env=None, **kwargs):
        process = subprocess.Popen(args, env=env or self.env, **kwargs)
        self.processes.append(process)
        return process

    def start_servers(self):
        read, write = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                   pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        self.env["DISPLAY"] = ":" + read_line(read)

        read, write = os.pipe()
        self.start(["dbus-daemon", "--session", "--nofork", f"--print-address={write}"], pass_fds=[write],
                   stderr=subprocess.DEVNULL)
        os.close(write)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = read_line(read)

        # A voice that speaks into ALSA's null device: speech-dispatcher refuses to run without a working module.
        config = os.path.join(self.tmp, "speechd")
        os.makedirs(os.path.join(config, "modules"))
        with open(os.path.join(config, "speechd.conf"), "w") as f:
            f.write('AudioOutputMethod "alsa"\nAudioALSADevice "null"\n'
                    'AddModule "silent" "sd_generic" "silent.conf"\nDefaultModule silent\n')
        with open(os.path.join(config, "modules", "silent.conf"), "w") as f:
            f.write('GenericExecuteSynth "true"\nAddVoice "en" "MALE1" "silent"\n')
        self.start(["speech-dispatcher", "-s", "-t", "0", "-C", config], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
        bus.wait_for(lambda: os.path.exists(socket), "speech-dispatcher's socket", 30)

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
            cls.desktop.stop()
            raise

    @classmethod
    def start(cls, desktop):
        desktop.start_servers()
        # This process walks the accessibility tree on the same session bus.
        os.environ.update({k: desktop.env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})
        demo_env = dict(desktop.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        cls.demo = desktop.start([DEMO], env=demo_env, stderr=subprocess.DEVNULL)
        cls.app = bus.wait_for(cls.find_app, "the demo on the accessibility bus", 60)
        cls.window = bus.wait_for(lambda: bus.find(cls.app, bus.Atspi.Role.DIALOG), "the main window", 60)
        bus.wait_for(lambda: bus.find(cls.window, bus.Atspi.Role.LABEL, "Mouse connected."), "the start-up read", 60)

        debug = os.path.join(desktop.tmp, "orca-debug.out")
        desktop.start(["orca", "--replace", "-e", "speech", "--debug-file", debug], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL)
        cls.speech = Speech(debug)
        cls.speech.wait(lambda s: s.startswith("Screen reader on"), "that it is on", timeout=120)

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
        since = len(cls.speech.poll())
        cls.keys.focus(frame)
        cls.speech.wait(lambda s: "Tarnwell QM4 Configuration Tool" in s, "the window's title", since)

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    @classmethod
    def find_app(cls):
        for app in bus.children(bus.Atspi.get_desktop(0)):
            if app.get_process_id() == cls.demo.pid:
                return app
        return None

    def press(self, *keys):
        """Presses keys and returns what Orca said in answer."""
        since = len(self.speech.poll())
        self.keys.press(*keys)
        return " ".join(self.speech.settle(since))

    def tab(self):
        """Presses Tab; returns the control that took the focus and what Orca said of it. Orca may take seconds to
        speak on a loaded machine, so the answer is awaited by the control's name, then until Orca falls quiet."""
        count = self.focus["count"]
        since = len(self.speech.poll())
        self.keys.press("Tab")
        bus.wait_for(lambda: self.focus["count"] > count, "a control to take the focus")
        node = self.focus["node"]
        name = bus.spoken_name(node)
        try:
            self.speech.wait(lambda s: name and name in s, f"the name {name!r}", since)
        except AssertionError:
            pass  # the assertions on the control say what was missing
        return node, " ".join(self.speech.settle(since))

    def value_of(self, node):
        """What a sighted user reads off the control, as Orca should speak it."""
        role = node.get_role_name()
        if role in ("check box", "radio button"):
            checked = bus.has(node, bus.Atspi.StateType.CHECKED)
            return ("checked" if checked else "not checked") if role == "check box" else (
                "selected" if checked else "not selected")
        if role == "combo box":
            return node.get_name()
        if role in ("slider", "spin button"):
            return str(int(node.get_value_iface().get_current_value()))
        if role == "text":
            text = node.get_text_iface()
            return text.get_text(0, text.get_character_count())
        return ""

    def tab_through_page(self, controls):
        """Tabs through the window until every control of the page had the focus (or a round's worth of presses
        went by); returns {(role, name): (what Orca said, the value shown)} for each control that had it."""
        said = {}
        for _ in range(len(bus.COMMON) + len(bus.PANEL) + len(controls) + 4):
            node, utterance = self.tab()
            key = (node.get_role_name(), bus.spoken_name(node))
            said.setdefault(key, (utterance, self.value_of(node)))
            if set(controls) <= set(said):
                break
        return said

    def current_page(self):
        """The index in bus.TABS of the page on show, told by its first control."""
        for index, (_, controls) in enumerate(bus.TABS):
            role, name = controls[0]
            for node in bus.walk(self.window):
                if (node.get_role_name(), bus.spoken_name(node)) == (role, name) and bus.has(
                        node, bus.Atspi.StateType.SHOWING):
                    return index
        return None

    def show_page(self, controls):
        """Shows the page with these controls through its tab's Press action, as a screen reader's user may."""
        wanted = [c for _, c in bus.TABS].index(controls)
        bus.act(bus.find(self.window, bus.Atspi.Role.PAGE_TAB, bus.TABS[wanted][0]), "Press")
        bus.wait_for(lambda: self.current_page() == wanted, f"the page {bus.TABS[wanted][0]}")

    def test_tab_speaks_every_control_with_its_name_role_and_value(self):
        for title, controls in bus.TABS:
            with self.subTest(tab=title):
                self.show_page(controls)
                said = self.tab_through_page(controls)
                for role, name in controls:
                    with self.subTest(control=name):
                        self.assertIn((role, name), said, f"Tab never reached {role} {name!r}")
                        utterance, value = said[(role, name)]
                        self.assertIn(name, utterance)
                        self.assertIn(ROLE_WORDS[role], utterance)
                        self.assertIn(value, utterance)

    def test_a_cpi_edit_and_apply_are_spoken(self):
        self.show_page(bus.BASIC)
        for _ in range(len(bus.COMMON) + len(bus.PANEL) + len(bus.BASIC) + 4):
            node, _ = self.tab()
            if (node.get_role_name(), node.get_name()) == ("text", "CPI 1 X"):
                break
        else:
            self.fail("Tab never reached the box CPI 1 X")
        self.press("Control_L", "a")
        typed = " ".join(self.press(digit) for digit in "1234")
        for digit in "1234":
            self.assertIn(digit, typed)

        for _ in range(len(bus.COMMON) + len(bus.PANEL) + len(bus.BASIC) + 4):
            node, utterance = self.tab()
            if node.get_name() == "APPLY":
                break
        else:
            self.fail("Tab never reached APPLY")
        self.assertIn("APPLY", utterance)
        self.assertIn("push button", utterance)
        self.assertNotIn("grayed", utterance)  # the edit is pending, so the button can be pressed
        answer = self.press("space")
        self.assertTrue(answer.strip())
        panel = bus.find(self.app, bus.Atspi.Role.PANEL, "QM4 virtual mouse")
        block = bus.find(panel, bus.Atspi.Role.TEXT, "Block the mouse holds")
        text = block.get_text_iface()
        bus.wait_for(lambda: "cpi[0]            x 1234" in text.get_text(0, text.get_character_count()),
                     "the mouse to hold 1234 CPI")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: orca_test.py DEMO_PROGRAM [unittest options]")
    DEMO = sys.argv.pop(1)
    unittest.main(verbosity=2)
