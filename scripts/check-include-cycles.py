#!/usr/bin/env python3
"""Fails when units of platform/ include each other in a cycle.

A unit is a header and its source (x.h + x.cpp). Unit U depends on unit V when
U's header or source includes V's header ("platform/..." spelled from the
source root). Every group of units that reach each other is listed with one
cycle through it. Usage: check-include-cycles.py [SOURCE_ROOT]
"""

import collections
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def unit_graph(root):
    graph = {}
    for path in sorted((root / "platform").rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        unit = path.relative_to(root).with_suffix("").as_posix()
        edges = graph.setdefault(unit, set())
        for included in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            target = pathlib.PurePosixPath(included)
            if target.parts[:1] == ("platform",) and (root / target).is_file():
                other = target.with_suffix("").as_posix()
                if other != unit:
                    edges.add(other)
    return graph


def reachable(graph, start, allowed):
    """Units of `allowed` reachable from start, each with the unit it was reached from
    (breadth first, so following the parents back is a shortest path)."""
    parents, todo = {start: None}, collections.deque([start])
    while todo:
        unit = todo.popleft()
        for other in sorted(graph[unit]):
            if other in allowed and other not in parents:
                parents[other] = unit
                todo.append(other)
    return parents


def cyclic_groups(graph):
    """The groups of two or more units that all reach each other, each with one cycle."""
    groups, seen = [], set()
    reverse = {v: set() for v in graph}
    for u, edges in graph.items():
        for v in edges:
            reverse[v].add(u)
    for unit in sorted(graph):
        if unit in seen:
            continue
        forward = reachable(graph, unit, graph)
        group = set(forward) & set(reachable(reverse, unit, graph))
        seen |= group
        if len(group) < 2:
            continue
        # A shortest path inside the group to a unit that includes `unit`
        # closes one cycle.
        back = next(v for v in sorted(group) if unit in graph[v])
        parents = reachable(graph, unit, group)
        cycle = [unit]
        while back is not None:
            cycle.insert(1, back)
            back = parents[back] if parents[back] != unit else None
        groups.append((sorted(group), cycle + [unit]))
    return groups


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    graph = unit_graph(root.resolve())
    if not graph:
        print("no units found under " + str(root / "platform"), file=sys.stderr)
        return 2
    groups = cyclic_groups(graph)
    for members, cycle in groups:
        print(f"{len(members)} units of platform/ include each other: " + ", ".join(members))
        print("  for example " + " -> ".join(cycle))
    if groups:
        return 1
    print(f"no include cycle among the {len(graph)} units of platform/")
    return 0


if __name__ == "__main__":
    sys.exit(main())
