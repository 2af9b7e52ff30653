#!/usr/bin/python3
"""The manual pages as a reader gets them: rendered by groff and man without a warning, indexed by lexgrog, and with
a SYNOPSIS that says what the programs' own --help says.

Run as `man_pages_test.py MAN_DIR QM4CTL QM4_AGENT`. Exits 77 (skipped) when groff, man or lexgrog is missing.
"""

import os
import re
import shutil
import subprocess
import sys
import unittest

MAN_DIR = QM4CTL = QM4_AGENT = None
PAGES = ["qm4ctl.1", "qm4-agent.1", "qm4-config.1"]

for tool in ("groff", "man", "lexgrog"):
    if shutil.which(tool) is None:
        print(f"SKIPPED: {tool} is not installed (Debian packages groff-base and man-db)")
        sys.exit(77)


def run(args, **kwargs):
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MANPAGER="cat", PAGER="cat")
    return subprocess.run(args, capture_output=True, text=True, env=env, timeout=60, **kwargs)


def page(name):
    return os.path.join(MAN_DIR, name)


def rendered(name):
    result = run(["man", "--warnings", "-l", page(name)])
    assert result.returncode == 0, result.stderr
    return result.stdout


def section(text, title):
    """The lines of a rendered section, without their indentation."""
    match = re.search(rf"^{title}\n(.*?)(?=^\S)", text, re.M | re.S)
    assert match, f"no section {title}"
    return [line.strip() for line in match.group(1).splitlines() if line.strip()]


def help_text(program, words):
    result = run([program, *words, "--help"])
    assert result.returncode == 0, f"{words} --help: {result.stderr}"
    return result.stdout


def help_block(text, heading):
    """The entries of one block of CLI11's help ("Options:", "Subcommands:"), by their first word."""
    match = re.search(rf"^{heading}:\n(.*?)(?:\n\n|\Z)", text, re.M | re.S)
    return [line.split()[0] for line in match.group(1).splitlines()] if match else []


def help_options(text):
    options = set()
    for entry in help_block(text, "Options"):
        for name in entry.split(","):
            name = name.split("[")[0]
            if name.startswith("--") and name != "--help":
                options.add(name.removesuffix("{}"))
    return options


def synopsis_options(words):
    words = [part for word in words for part in word.split("|")]
    options = {w.strip("[]()").split("[")[0] for w in words if w.strip("[(").startswith("--")}
    return options - {"--help"}


class RenderTest(unittest.TestCase):
    def test_groff_renders_every_page_without_a_warning(self):
        for name in PAGES:
            with self.subTest(page=name):
                result = run(["groff", "-ww", "-mandoc", "-z", page(name)])
                self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_man_renders_every_page_without_a_warning(self):
        for name in PAGES:
            with self.subTest(page=name):
                result = run(["man", "--warnings", "-l", page(name)])
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertIn("SYNOPSIS", result.stdout)

    def test_lexgrog_reads_each_name_line(self):
        for name in PAGES:
            with self.subTest(page=name):
                result = run(["lexgrog", page(name)])
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                program = name.removesuffix(".1")
                self.assertRegex(result.stdout, rf': "{re.escape(program)} - \S')

    def test_see_also_names_the_other_pages(self):
        for name in PAGES:
            with self.subTest(page=name):
                see_also = " ".join(section(rendered(name), "SEE ALSO"))
                for other in PAGES:
                    if other != name:
                        self.assertIn(f"{other.removesuffix('.1')}(1)", see_also)

    def test_examples_hold_only_commands(self):
        # A heading that slipped into an example block would be shown as something to type.
        source = open(page("qm4ctl.1"), encoding="utf-8").read()
        examples = source.split(".SH EXAMPLES", 1)[1].split(".SH", 1)[0]
        blocks = re.findall(r"^\.EX\n(.*?)^\.EE", examples, re.M | re.S)
        self.assertTrue(blocks)
        for block in blocks:
            for line in block.splitlines():
                self.assertTrue(line.startswith("qm4ctl "), line)


class SynopsisTest(unittest.TestCase):
    def test_qm4ctl_synopsis_lists_each_command_as_its_help_does(self):
        lines = section(rendered("qm4ctl.1"), "SYNOPSIS")
        self.assertTrue(all(line.startswith("qm4ctl") for line in lines), lines)
        # The general forms come first, then one line for each command.
        general = [line for line in lines if re.match(r"qm4ctl [-\[(]", line)]
        self.assertEqual(general, lines[: len(general)])
        self.assertEqual(synopsis_options(" ".join(general).split()), help_options(help_text(QM4CTL, [])))
        documented = {}
        for line in lines[len(general) :]:
            words = line.split()[1:]
            path = []
            while words and re.fullmatch(r"[a-z][a-z-]*", words[0]):
                path.append(words.pop(0))
            self.assertNotIn(tuple(path), documented, f"{line}: two lines for one command")
            documented[tuple(path)] = words

        commands = set()
        for top in help_block(help_text(QM4CTL, []), "Subcommands"):
            subcommands = help_block(help_text(QM4CTL, [top]), "Subcommands")
            commands |= {(top, sub) for sub in subcommands} if subcommands else {(top,)}
        self.assertEqual(set(documented), commands)

        for path, words in documented.items():
            with self.subTest(command=" ".join(path)):
                text = help_text(QM4CTL, list(path))
                self.assertEqual(synopsis_options(words), help_options(text))
                usage = re.search(r"^Usage: .*?\[OPTIONS\](.*)$", text, re.M).group(1).split()
                self.assertEqual([w for w in words if not w.strip("[").startswith("--")], usage)

    def test_qm4_agent_synopsis_offers_the_options_of_its_help(self):
        lines = section(rendered("qm4-agent.1"), "SYNOPSIS")
        words = " ".join(lines).replace("|", " ").split()
        self.assertEqual(synopsis_options(words), help_options(help_text(QM4_AGENT, [])))


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit("usage: man_pages_test.py MAN_DIR QM4CTL QM4_AGENT [unittest options]")
    MAN_DIR, QM4CTL, QM4_AGENT = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main(verbosity=2)
