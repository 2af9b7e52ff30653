#!/usr/bin/python3
"""The rule picker as a screen reader's user meets it: "Profiles…", "Add Rule", the offer to save a profile first, and
the application chosen in the picker, all through the AT-SPI bus from another process, on private desktop entries.

Run as `atspi_test.py`'s tests are (an X server and a session bus of its own): picker_atspi_test.py DEMO_PROGRAM.
"""

import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_test  # noqa: E402  (skips with 77 when the bindings are missing)
from atspi_test import Atspi, act, children, find, wait_for  # noqa: E402

ENTRIES = {
    "browser.desktop": "Name=Web Browser\nExec=true\nStartupWMClass=Navigator\n",
    "org.example.Paint.desktop": "Name=Paint\nExec=true\nX-Flatpak=org.example.Paint\n",
    "daemon.desktop": "Name=Settings Daemon\nExec=true\nNoDisplay=true\n",
}


def dialog_named(app, title):
    for window in children(app):
        if window.get_name() == title:
            return window
    return None


class PickerOnTheBus(atspi_test.DemoOnTheBus):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        data = os.path.join(self.folder.name, "data")
        os.makedirs(os.path.join(data, "applications"))
        for name, body in ENTRIES.items():
            with open(os.path.join(data, "applications", name), "w", encoding="utf-8") as entry:
                entry.write("[Desktop Entry]\nType=Application\n" + body)
        self.config = os.path.join(self.folder.name, "config")
        saved = {name: os.environ.get(name) for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS")}
        self.addCleanup(lambda: [os.environ.pop(k, None) if v is None else os.environ.update({k: v}) for k, v in saved.items()])
        os.environ.update(XDG_CONFIG_HOME=self.config, XDG_DATA_HOME=os.path.join(self.folder.name, "home"),
                          XDG_DATA_DIRS=data)
        super().setUp()

    def test_add_rule_saves_a_profile_first_then_takes_the_picked_application(self):
        act(find(self.window, Atspi.Role.PUSH_BUTTON, "Profiles\u2026"), "Press")
        profiles = wait_for(lambda: dialog_named(self.app, "Profiles"), "the Profiles dialog")
        act(wait_for(lambda: find(profiles, Atspi.Role.PUSH_BUTTON, "Add Rule"), "Add Rule"), "Press")

        # No profile yet: the offer, in words, with "Save current as…" on the spot.
        offer = wait_for(lambda: find(self.app, Atspi.Role.PUSH_BUTTON, "Save current as\u2026"), "the offer")
        act(offer, "Press")
        ask = wait_for(lambda: dialog_named(self.app, "Save Profile"), "the name of the profile")
        field = wait_for(lambda: find(ask, Atspi.Role.TEXT), "the name field")
        field.set_text_contents("Games")
        act(find(ask, Atspi.Role.PUSH_BUTTON, "OK"), "Press")

        picker = wait_for(lambda: dialog_named(self.app, "Choose an Application"), "the picker")
        listed = wait_for(lambda: find(picker, Atspi.Role.LIST), "the list of applications")
        names = [item.get_name() for item in children(listed)]
        self.assertEqual(names, ["Installed", "Paint", "Web Browser"])
        # Typing narrows the list and chooses its first application.
        search = find(picker, Atspi.Role.TEXT, "Application")
        search.set_text_contents("web")
        wait_for(lambda: search.get_text(0, -1) == "web", "the typed text")
        act(find(picker, Atspi.Role.PUSH_BUTTON, "Use"), "Press")

        path = os.path.join(self.config, "qm4-config", "rules.json")

        def saved_rules():
            try:
                with open(path, encoding="utf-8") as rules:
                    return json.load(rules)["rules"]
            except (OSError, ValueError):
                return None

        wait_for(saved_rules, "the rules file")
        self.assertEqual(saved_rules(), [{"app": "Navigator", "profile": "Games"}])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: picker_atspi_test.py DEMO_PROGRAM [unittest options]")
    atspi_test.DEMO = sys.argv.pop(1)
    unittest.main(verbosity=2)
