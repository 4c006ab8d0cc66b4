#!/usr/bin/env python3
"""The include check on small trees of its own: cycles that run through a
header without a source of its own or through a function defined outside
its header's unit, forbidden folder arrows (an include, a definition, a
link), a folder the README's table lacks, and the list of what is tolerated
for now."""

import importlib.util
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-include-cycles.py"
loader_spec = importlib.util.spec_from_file_location("check_include_cycles", SCRIPT)
checker = importlib.util.module_from_spec(loader_spec)
loader_spec.loader.exec_module(checker)

README = """# platform/

| folder        | what it holds      | may use |
|---------------|--------------------|---------|
| `core/posix/` | descriptors        | (nothing) |
| `core/disk/`  | drives, the walk   | posix   |
| `qt/`         | the back end       | core    |
"""

# A tree that keeps to the rules: the walk's hooks are declared in a header
# of their own and defined by the engine, which nothing below includes; a
# source of no header of its own defines a function of io.h.
CLEAN = {
    "platform/core/posix/io.h": "#pragma once\nint ReadSome(int fd);\nint ReadMore(int fd);\n",
    "platform/core/posix/more_io.cpp": '#include "platform/core/posix/io.h"\n'
    "int ReadMore(int fd) { return ReadSome(fd); }\n",
    "platform/core/posix/io.cpp": '#include "platform/core/posix/io.h"\n'
    "namespace platform {\nint ReadSome(int fd) { return fd; }\n}  // namespace platform\n",
    "platform/core/disk/walk.h": '#pragma once\n#include "platform/core/posix/io.h"\n'
    "void Walk();\n",
    "platform/core/disk/walk.cpp": '#include "platform/core/disk/walk.h"\nvoid Walk() {}\n',
    "platform/core/disk/hooks.h": "#pragma once\nnamespace platform {\n"
    "struct Prepared {\n  int fd = -1;\n};\n"
    "Prepared TakePrepared(int parent,\n                      int name);\n"
    "class Cursor {\n public:\n  explicit Cursor(int at = {});\n  int Next() const;\n};\n"
    "}  // namespace platform\n",
    "platform/core/disk/engine.h": "#pragma once\nvoid StartEngine();\n",
    "platform/core/disk/engine.cpp": '#include "platform/core/disk/engine.h"\n'
    '#include "platform/core/disk/hooks.h"\n#include "platform/core/disk/walk.h"\n'
    "namespace platform {\nnamespace {\nint Helper() { return 0; }\n}  // namespace\n"
    "Prepared TakePrepared(int parent, int name) {\n  return Prepared{parent + name};\n}\n"
    "Cursor::Cursor(int at) {}\nint Cursor::Next() const { return Helper(); }\n"
    "}  // namespace platform\nvoid StartEngine() { Walk(); }\n",
    "platform/qt/peer.cpp": '#include "platform/core/disk/walk.h"\n',
    "platform/CMakeLists.txt":
    "target_link_libraries(seekpad_core_disk PUBLIC seekpad_core_posix)\n"
    "target_link_libraries(seekpad_platform_qt PUBLIC seekpad_core_disk PRIVATE Qt6::Widgets)\n",
}
# A link the posix row does not allow.
POSIX_LINKS_DISK = "target_link_libraries(seekpad_core_posix PUBLIC seekpad_core_disk)\n"


CASES = [
    # (label, files, known includes, expected problem texts; none: passes)
    ("a tree that keeps to the rules", CLEAN, set(), []),
    (
        "a cycle through a free function of a header without a source",
        CLEAN
        | {
            "platform/core/disk/walk.cpp": '#include "platform/core/disk/walk.h"\n'
            '#include "platform/core/disk/hooks.h"\n'
            "void Walk() { TakePrepared(1, 2); }\n"
        },
        set(),
        ["2 units of platform/ depend on each other",
         "platform/core/disk/engine (with hooks.h) -> platform/core/disk/walk"],
    ),
    (
        "a cycle through a member function of a header without a source",
        CLEAN
        | {
            "platform/core/disk/hooks.h": "#pragma once\n"
            "class Cursor {\n public:\n  int Next();\n};\n",
            "platform/core/disk/engine.cpp": '#include "platform/core/disk/hooks.h"\n'
            '#include "platform/core/disk/walk.h"\nint Cursor::Next() { return 0; }\n',
            "platform/core/disk/walk.cpp": '#include "platform/core/disk/hooks.h"\n',
        },
        set(),
        ["platform/core/disk/engine (with hooks.h) -> platform/core/disk/walk"],
    ),
    (
        "a cycle through a function that another unit defines",
        CLEAN
        | {
            "platform/core/disk/walk.h": CLEAN["platform/core/disk/walk.h"] + "void Hook();\n",
            "platform/core/disk/engine.cpp": CLEAN["platform/core/disk/engine.cpp"]
            + "void Hook() {}\n",
        },
        set(),
        ["platform/core/disk/engine (with hooks.h) -> platform/core/disk/walk"],
    ),
    (
        "a folder that uses one its row does not list",
        CLEAN | {"platform/core/posix/home.cpp": '#include "platform/core/disk/engine.h"\n'},
        set(),
        ["platform/core/posix/home.cpp includes platform/core/disk/engine.h: platform/core/posix/"
         " may not use platform/core/disk/ (platform/README.md lets it use nothing)"],
    ),
    (
        "the core using the back end",
        CLEAN | {"platform/qt/view.h": "#pragma once\n",
                 "platform/core/disk/show.cpp": '#include "platform/qt/view.h"\n'},
        set(),
        ["platform/core/disk/show.cpp includes platform/qt/view.h"],
    ),
    (
        "a function of the core that the back end defines",
        CLEAN
        | {
            "platform/core/disk/open.h": "#pragma once\nvoid OpenBackEnd();\nvoid Open();\n",
            "platform/core/disk/open.cpp": "void Open() {}\n",
            "platform/qt/back_end.cpp": "void OpenBackEnd() {}\n",
        },
        set(),
        ["platform/qt/back_end.cpp defines OpenBackEnd of platform/core/disk/open.h:"
         " platform/core/disk/ may not use platform/qt/"],
    ),
    (
        "a library that links one its folder may not use",
        CLEAN | {"platform/CMakeLists.txt": CLEAN["platform/CMakeLists.txt"] + POSIX_LINKS_DISK},
        set(),
        ["platform/CMakeLists.txt links seekpad_core_posix to seekpad_core_disk:"
         " platform/core/posix/ may not use platform/core/disk/"],
    ),
    (
        "a folder the table lacks",
        CLEAN | {"platform/core/shell/open.cpp": '#include "platform/core/disk/walk.h"\n'},
        set(),
        ["platform/core/shell/ is not in the table of platform/README.md"],
    ),
    (
        "a forbidden include, definition and link, and an include that closes a cycle,"
        " tolerated for now",
        CLEAN
        | {
            "platform/CMakeLists.txt": CLEAN["platform/CMakeLists.txt"] + POSIX_LINKS_DISK,
            # Counted with open.h, back_end.cpp would close a cycle through view.h.
            "platform/core/disk/open.h": "#pragma once\nvoid OpenBackEnd();\nvoid Open();\n",
            "platform/core/disk/open.cpp": "void Open() {}\n",
            "platform/qt/view.h": '#pragma once\n#include "platform/core/disk/open.h"\n',
            "platform/qt/back_end.cpp": '#include "platform/qt/view.h"\nvoid OpenBackEnd() {}\n',
            "platform/core/posix/io.cpp": CLEAN["platform/core/posix/io.cpp"]
            + '#include "platform/core/disk/walk.h"\n',
            "platform/core/disk/walk.cpp": '#include "platform/core/disk/hooks.h"\n',
        },
        {
            ("platform/core/posix/io.cpp", "platform/core/disk/walk.h"),
            ("platform/core/disk/walk.cpp", "platform/core/disk/hooks.h"),
            ("seekpad_core_posix", "seekpad_core_disk"),
            ("platform/core/disk/open.h", "platform/qt/back_end.cpp"),
        },
        [],
    ),
]


def write_tree(root, files):
    (root / "platform").mkdir()
    (root / "platform" / "README.md").write_text(README)
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


class IncludeCheck(unittest.TestCase):
    def test_cases(self):
        for label, files, known, expected in CASES:
            with self.subTest(label), tempfile.TemporaryDirectory() as directory:
                root = pathlib.Path(directory)
                write_tree(root, files)
                problems, notes, _ = checker.check(root, known)
                report = "\n".join(problems)
                if not expected:
                    self.assertEqual(problems, [])
                for text in expected:
                    self.assertIn(text, report)
                for user, used in known:
                    if not user.startswith("platform/"):
                        entry = f"{user} links {used}"
                    elif used.endswith(".cpp"):
                        entry = f"{used} defines functions of {user}"
                    else:
                        entry = f"{user} includes {used}"
                    self.assertIn(f"tolerated for now: {entry}", notes)

    def test_entries_that_break_nothing_any_more_are_named_but_pass(self):
        with tempfile.TemporaryDirectory() as directory:
            root = pathlib.Path(directory)
            write_tree(root, CLEAN)
            gone = {
                ("platform/core/disk/walk.cpp", "platform/core/disk/hooks.h"),
                ("seekpad_core_posix", "seekpad_core_disk"),
                # Present, but the table allows it.
                ("seekpad_core_disk", "seekpad_core_posix"),
            }
            problems, notes, _ = checker.check(root, gone)
            self.assertEqual(problems, [])
            self.assertCountEqual(notes, [
                "no longer needed, delete from KNOWN_VIOLATIONS: platform/core/disk/walk.cpp"
                " includes platform/core/disk/hooks.h",
                "no longer needed, delete from KNOWN_VIOLATIONS: seekpad_core_posix links"
                " seekpad_core_disk",
                "no longer needed, delete from KNOWN_VIOLATIONS: seekpad_core_disk links"
                " seekpad_core_posix",
            ])

    def test_the_script_fails_with_status_one_and_names_the_cycle(self):
        label, files, _, expected = CASES[1]
        with tempfile.TemporaryDirectory() as directory:
            write_tree(pathlib.Path(directory), files)
            run = subprocess.run([sys.executable, str(SCRIPT), directory],
                                 capture_output=True, text=True, check=False)
            self.assertEqual(run.returncode, 1, label)
            self.assertIn(expected[1], run.stdout)


if __name__ == "__main__":
    unittest.main()
