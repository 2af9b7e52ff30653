#!/usr/bin/python3
"""The demo as a screen reader meets it: through the AT-SPI bus, from another process.

Run as `scripts/with-xvfb dbus-run-session atspi_test.py DEMO_PROGRAM`: the session bus starts the accessibility bus on
demand (at-spi2-core), the demo registers on it (QT_LINUX_ACCESSIBILITY_ALWAYS_ON), and this process walks the tree,
presses controls through their actions and listens for events, as a screen reader does. Exits 77 (skipped) when the
Python bindings are not installed.
"""

import os
import re
import subprocess
import sys
import time
import unittest
import warnings

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
except (ImportError, ValueError) as error:
    print(f"SKIPPED: the AT-SPI Python bindings are missing ({error}); install python3-pyatspi")
    sys.exit(77)
if not os.path.exists("/usr/share/dbus-1/services/org.a11y.Bus.service"):
    print("SKIPPED: the session bus cannot start the accessibility bus; install at-spi2-core")
    sys.exit(77)

DEMO = None
WAIT_S = 10

# Every control that takes the focus (disabled ones too: a screen reader still reads them) on each tab and on the
# demo's panel, as (role, spoken name). A combo box's name on the bus is its current item; a screen reader speaks the
# label it is labelled by, which is what the table holds for it.
COMMON = [
    ("push button", "Factory Reset"),
    ("push button", "Profiles…"),
    ("push button", "Export…"),
    ("push button", "Import…"),
    ("filler", "Settings pages"),
    ("page tab", "Basic"),
    ("page tab", "Advanced Sensor"),
    ("page tab", "Buttons"),
    ("page tab", "Button Mapping"),
    ("push button", "APPLY"),
]
BASIC = [
    ("combo box", "Polling Rate"),
    ("check box", "Angle Snapping"),
    ("check box", "Disable LED on Lift-Off"),
    ("combo box", "LOD"),
    ("combo box", "CPI Levels"),
    ("check box", "X/Y Settings"),
] + [
    item
    for level in range(1, 5)
    for item in [("radio button", f"CPI {level}")]
    + [(role, f"CPI {level} {axis}") for axis in "XY" for role in ("slider", "text")]
]
ADVANCED = [
    ("combo box", "CPI Downshift Tuning"),
    ("combo box", "Smoothing Tuning"),
    ("check box", "Motion Sync"),
    ("check box", "Force max Sensor fps"),
    ("slider", "Sensor Angle Tuning"),
    ("text", "Sensor Angle Tuning"),
]
BUTTONS = (
    [("check box", "Slamclick Filter")]
    + [
        (role, f"{button} Button Multiclick Filter")
        for button in ("Left", "Right", "Middle", "Forward", "Back")
        for role in ("slider", "text")
    ]
    + [("combo box", "Left Button SPDT"), ("combo box", "Right Button SPDT")]
    + [
        (
            "check box",
            "I understand that the Multiclick Filter is not a traditional debounce slider, lower values don't affect"
            " click latency.",
        )
    ]
)
MAPPING = [("check box", "Left-handed Mode")] + [
    ("push button", f"{slot}: {function}")
    for slot, function in [
        ("Right Button", "RIGHT CLICK"),
        ("Middle Button", "MIDDLE CLICK"),
        ("Forward Button", "FORWARD"),
        ("Back Button", "BACK"),
        ("Wheel Up", "SCROLL UP"),
        ("Wheel Down", "SCROLL DOWN"),
    ]
]
PANEL = [
    ("push button", "Unplug"),
    ("push button", "Press the CPI button"),
    ("combo box", "Polling rate:"),
    ("spin button", "Busy polls:"),
    ("push button", "Busy next command"),
    ("check box", "Stuck busy"),
    ("spin button", "Failing calls:"),
    ("combo box", "Kind of failure:"),
    ("push button", "Fail next calls"),
    ("check box", "Refuse writes"),
    ("text", "Block the mouse holds"),
    ("push button", "Refresh"),
]
TABS = [("Basic", BASIC), ("Advanced Sensor", ADVANCED), ("Buttons", BUTTONS), ("Button Mapping", MAPPING)]


def wait_for(predicate, what, timeout=WAIT_S):
    """Polls until predicate returns something true, running the main loop meanwhile; fails the test past timeout."""
    end = time.monotonic() + timeout
    context = GLib.MainContext.default()
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}")
        while context.pending():
            context.iteration(False)
        time.sleep(0.05)


def children(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield child


def walk(node):
    yield node
    # A combo box's list is its own popup, walked only when it is open.
    if node.get_role() == Atspi.Role.COMBO_BOX:
        return
    for child in children(node):
        yield from walk(child)


def has(node, state):
    return node.get_state_set().contains(state)


def labels_of(node):
    names = []
    for relation in node.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            names += [relation.get_target(i).get_name() for i in range(relation.get_n_targets())]
    return names


def spoken_name(node):
    """What a screen reader calls a control: a combo box by the first label it is labelled by, others by name."""
    if node.get_role() == Atspi.Role.COMBO_BOX:
        labels = labels_of(node)
        return labels[0] if labels else ""
    return node.get_name()


def focusable(window):
    """The (role, spoken name) of every control of a window that is shown and can take the keyboard focus."""
    return sorted(
        (node.get_role_name(), spoken_name(node))
        for node in walk(window)
        if node is not window and has(node, Atspi.StateType.FOCUSABLE) and has(node, Atspi.StateType.SHOWING)
    )


def action_names(node):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        return [node.get_action_name(i) for i in range(node.get_n_actions())]


def act(node, action):
    """Runs a named action of a node, as a screen reader's command does."""
    names = action_names(node)
    if action not in names:
        raise AssertionError(f"{node.get_role_name()} {node.get_name()!r} offers no {action!r}, only {names}")
    node.do_action(names.index(action))


def find(root, role, name=None, showing=True):
    for node in walk(root):
        if node.get_role() == role and (name is None or node.get_name() == name):
            if not showing or has(node, Atspi.StateType.SHOWING):
                return node
    return None


class DemoOnTheBus(unittest.TestCase):
    """Starts the demo for each test and finds its windows on the accessibility bus."""

    def setUp(self):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        self.demo = subprocess.Popen([DEMO], env=env)
        self.addCleanup(self.stop_demo)
        # Start-up on a machine busy with other builds can take far longer than any later step.
        self.app = wait_for(self.find_app, "the demo on the accessibility bus", 60)
        self.window = wait_for(lambda: find(self.app, Atspi.Role.DIALOG), "the main window")
        # Beside the tool in the demo's one window, a named panel to a screen reader.
        self.panel = wait_for(lambda: find(self.app, Atspi.Role.PANEL, "QM4 virtual mouse"), "the demo panel")
        # The start-up read is shown: the status line says the mouse is there.
        wait_for(lambda: find(self.window, Atspi.Role.LABEL, "Mouse connected."), "the start-up read", 60)

    def stop_demo(self):
        self.demo.terminate()
        self.demo.wait(10)

    def find_app(self):
        desktop = Atspi.get_desktop(0)
        for app in children(desktop):
            if app.get_process_id() == self.demo.pid:
                return app
        return None

    def show_tab(self, title):
        act(wait_for(lambda: find(self.window, Atspi.Role.PAGE_TAB, title), f"the tab {title}"), "Press")


class ControlsTest(DemoOnTheBus):
    def test_every_focusable_control_has_its_name_and_role(self):
        for title, controls in TABS:
            with self.subTest(tab=title):
                self.show_tab(title)
                expected = sorted(COMMON + controls + [("page tab list", title)])
                # The page's controls show once its tab is on show.
                try:
                    wait_for(lambda: focusable(self.window) == expected, f"the controls of {title}", 3)
                except AssertionError:
                    pass  # the comparison below says what differs
                self.assertEqual(focusable(self.window), expected)
        with self.subTest(window="demo panel"):
            self.assertEqual(focusable(self.panel), sorted(PANEL))

    def test_hidden_controls_have_names_too(self):
        # Controls that only some mice or states show (Read Again, Ripple Control, ...) are named before they show.
        for root in (self.window, self.panel):
            for node in walk(root):
                if has(node, Atspi.StateType.FOCUSABLE):
                    self.assertTrue(spoken_name(node).strip(), f"{node.get_role_name()} without a name")


    def test_scroll_bars_have_names(self):
        bars = [node for node in walk(self.app) if node.get_role() == Atspi.Role.SCROLL_BAR]
        self.assertTrue(bars, "no scroll bar on the bus")
        for bar in bars:
            self.assertTrue(bar.get_name().strip(), "a scroll bar without a name")


class ButtonMappingMenuTest(DemoOnTheBus):
    """A popup menu is no child of the application on the bus: a screen reader learns of it from its events."""

    def setUp(self):
        super().setUp()
        self.shown_menus = []

        def on_showing(event):
            if event.detail1 == 1 and event.source.get_role() == Atspi.Role.POPUP_MENU:
                self.shown_menus.append(event.source)

        listener = Atspi.EventListener.new(on_showing)
        listener.register("object:state-changed:showing")
        self.addCleanup(listener.deregister, "object:state-changed:showing")

    def open_menu(self, node, action, what):
        """Acts on a node and returns the menu that shows (its event may come while the action's call is waiting)."""
        count = len(self.shown_menus)
        act(node, action)
        return wait_for(lambda: self.shown_menus[count:], what)[0]

    def test_a_slot_menu_offers_every_group_and_chooses_a_function(self):
        self.show_tab("Button Mapping")
        slot = find(self.window, Atspi.Role.PUSH_BUTTON, "Right Button: RIGHT CLICK")
        menu = self.open_menu(slot, "Press", "the functions menu")
        self.assertEqual(menu.get_name(), "Functions for Right Button")
        items = [(item.get_role_name(), item.get_name()) for item in children(menu)]
        self.assertEqual(
            items,
            [
                ("menu item", "MOUSE"),
                ("menu item", "KEYBOARD KEY"),
                ("menu item", "CPI"),
                ("menu item", "MEDIA"),
                ("menu item", "DISABLE"),
            ],
        )

        submenu = self.open_menu(find(menu, Atspi.Role.MENU_ITEM, "MOUSE"), "ShowMenu", "the MOUSE menu")
        functions = [item.get_name() for item in children(submenu)]
        self.assertTrue({"LEFT CLICK", "RIGHT CLICK", "FORWARD", "BACK"} <= set(functions), functions)
        act(find(submenu, Atspi.Role.MENU_ITEM, "FORWARD"), "Press")
        wait_for(lambda: find(self.window, Atspi.Role.PUSH_BUTTON, "Right Button: FORWARD"), "the chosen function")


class ToggleTest(DemoOnTheBus):
    """A check box toggled through its accessible action reaches the tool as a click does."""

    def sensitive(self, role, name):
        node = find(self.window, role, name)
        return node is not None and has(node, Atspi.StateType.SENSITIVE)

    def test_toggle_actions_reach_the_tool_both_ways(self):
        ack = BUTTONS[-1][1]
        cases = [
            # (tab, check box, what the tick turns on)
            ("Basic", "Angle Snapping", (Atspi.Role.PUSH_BUTTON, "APPLY")),
            ("Basic", "Disable LED on Lift-Off", (Atspi.Role.PUSH_BUTTON, "APPLY")),
            ("Advanced Sensor", "Motion Sync", (Atspi.Role.PUSH_BUTTON, "APPLY")),
            ("Buttons", ack, (Atspi.Role.SLIDER, "Left Button Multiclick Filter")),
        ]
        for title, name, unlocked in cases:
            with self.subTest(check_box=name):
                self.show_tab(title)
                box = wait_for(lambda: find(self.window, Atspi.Role.CHECK_BOX, name), f"the check box {name}")
                checked = has(box, Atspi.StateType.CHECKED)
                self.assertFalse(self.sensitive(*unlocked), f"{unlocked[1]} is on before the tick")
                act(box, "Toggle")
                wait_for(lambda: has(box, Atspi.StateType.CHECKED) != checked, f"{name} to change")
                wait_for(lambda: self.sensitive(*unlocked), f"{unlocked[1]} to turn on")
                act(box, "Toggle")
                wait_for(lambda: has(box, Atspi.StateType.CHECKED) == checked, f"{name} to change back")
                wait_for(lambda: not self.sensitive(*unlocked), f"{unlocked[1]} to turn off again")


class LevelRadioTest(DemoOnTheBus):
    """A level radio pressed through its accessible action switches the mouse's level, as a click does."""

    def block_text(self):
        act(find(self.panel, Atspi.Role.PUSH_BUTTON, "Refresh"), "Press")
        block = find(self.panel, Atspi.Role.TEXT, "Block the mouse holds")
        return block.get_text(0, block.get_character_count())

    def test_pressing_a_level_radio_switches_the_mouses_level(self):
        for name, level in [("CPI 3", 2), ("CPI 1", 0)]:
            with self.subTest(radio=name):
                radio = find(self.window, Atspi.Role.RADIO_BUTTON, name)
                act(radio, "Press")
                wait_for(lambda: has(radio, Atspi.StateType.CHECKED), f"{name} to be checked")
                wait_for(
                    lambda: re.search(rf"^activeCpiLevel +{level}$", self.block_text(), re.M),
                    f"the mouse at level {level}",
                )
                checked = [
                    node.get_name()
                    for node in walk(self.window)
                    if node.get_role() == Atspi.Role.RADIO_BUTTON and has(node, Atspi.StateType.CHECKED)
                ]
                self.assertEqual(checked, [name])
                # A level pressed while the last switch is still being written is refused, as a click is.
                wait_for(lambda: find(self.window, Atspi.Role.LABEL, "Mouse connected."), "the switch to end")


class StatusEventTest(DemoOnTheBus):
    def test_a_change_of_the_status_line_arrives_as_an_event(self):
        status = find(self.window, Atspi.Role.LABEL, "Mouse connected.")
        heard = []

        def on_event(event):
            if event.source == status:
                heard.append((event.type, event.source.get_name()))

        listener = Atspi.EventListener.new(on_event)
        listener.register("object:property-change:accessible-name")
        self.addCleanup(listener.deregister, "object:property-change:accessible-name")
        act(find(self.panel, Atspi.Role.PUSH_BUTTON, "Unplug"), "Press")
        wait_for(lambda: heard, "a name change of the status line")
        self.assertEqual(heard[-1][0], "object:property-change:accessible-name")
        self.assertNotEqual(heard[-1][1], "Mouse connected.")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: atspi_test.py DEMO_PROGRAM [unittest options]")
    DEMO = sys.argv.pop(1)
    unittest.main(verbosity=2)
