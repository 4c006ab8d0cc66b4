#!/usr/bin/python3
"""Uses Seekpad through the accessibility bus (AT-SPI), as a screen reader's
user would: chooses "File contents" with its Toggle action, presses "Find",
reads the results window's entries in order, then presses the main window's
"Cancel". Prints what it reads, one "key: value" line each; every wait is
bounded. Run with DISPLAY and DBUS_SESSION_BUS_ADDRESS of the program's
session; exits 1 with the tree it saw on stderr when something is missing."""

import re
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

RESULTS_CAPTION = re.compile(r"^\d+ Files? Found$|^256 \(Max\) Files Found$")


def fail(message, root=None):
    print(f"atspi_reader: {message}", file=sys.stderr)
    if root is not None:
        dump(root, 0)
    sys.exit(1)


def dump(node, depth):
    try:
        print(f"{'  ' * depth}{node.get_role_name()} '{node.get_name()}'", file=sys.stderr)
        for i in range(node.get_child_count()):
            dump(node.get_child_at_index(i), depth + 1)
    except gi.repository.GLib.Error as error:
        print(f"{'  ' * depth}(gone: {error})", file=sys.stderr)


def wait_for(find, seconds, what, root=None):
    deadline = time.monotonic() + seconds
    while True:
        try:
            found = find()
        except gi.repository.GLib.Error:
            found = None  # An object went away between two questions; ask again.
        if found is not None:
            return found
        if time.monotonic() > deadline:
            fail(f"no {what} after {seconds} s", root() if callable(root) else root)
        time.sleep(0.1)


def children(node):
    node.clear_cache()
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def descendants(node):
    for child in children(node):
        yield child
        yield from descendants(child)


def find_descendant(node, role, name):
    for child in descendants(node):
        if child.get_role() == role and child.get_name() == name:
            return child
    return None


def seekpad():
    for application in children(Atspi.get_desktop(0)):
        for window in children(application):
            if window.get_name() == "Seekpad":
                return application
    return None


def top_level(application, accept):
    for window in children(application):
        if accept(window):
            return window
    return None


def do_action(node, wanted):
    for i in range(node.get_n_actions()):
        # The untranslated name; libatspi 2.46 offers no other call for it.
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            name = node.get_action_name(i)
        if name.lower() == wanted:
            node.do_action(i)
            return
    fail(f"'{node.get_name()}' offers no {wanted} action")


def is_checked(node):
    node.clear_cache()
    return node.get_state_set().contains(Atspi.StateType.CHECKED)


def main():
    desktop = Atspi.get_desktop(0)
    # The program registers on the bus once the bus has come up: allow for it.
    application = wait_for(seekpad, 30, "Seekpad on the bus", desktop)
    main_window = top_level(application, lambda window: window.get_name() == "Seekpad")
    print(f"main: {main_window.get_role_name()}")

    by_name = find_descendant(main_window, Atspi.Role.RADIO_BUTTON, "File name")
    by_contents = find_descendant(main_window, Atspi.Role.RADIO_BUTTON, "File contents")
    if by_name is None or by_contents is None:
        fail("no radio buttons 'File name' and 'File contents'", main_window)
    do_action(by_contents, "toggle")
    wait_for(lambda: True if is_checked(by_contents) else None, 5, "check of File contents")
    print(f"checked: File name {is_checked(by_name)}, File contents {is_checked(by_contents)}")

    find = find_descendant(main_window, Atspi.Role.PUSH_BUTTON, "Find")
    if find is None:
        fail("no Find button", main_window)
    do_action(find, "press")
    results = wait_for(
        lambda: top_level(application, lambda window: RESULTS_CAPTION.match(window.get_name())),
        30,
        "results window",
        application,
    )
    print(f"results: {results.get_role_name()} {results.get_name()}")
    if results.get_role() != Atspi.Role.FRAME:
        fail("the search found nothing", results)
    found_files = wait_for(lambda: find_descendant(results, Atspi.Role.LIST, "Found files"), 5,
                           "list 'Found files'", results)
    for entry in children(found_files):
        print(f"entry: {entry.get_name()}")

    cancel = find_descendant(main_window, Atspi.Role.PUSH_BUTTON, "Cancel")
    if cancel is None:
        fail("no Cancel button", main_window)
    do_action(cancel, "press")
    print("done")


if __name__ == "__main__":
    main()
