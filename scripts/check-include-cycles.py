#!/usr/bin/env python3
"""Fails when units of platform/ depend on each other in a cycle, or when a
folder of platform/ uses one that platform/README.md does not let it use.

A unit is a header and its source (x.h + x.cpp). A header without a source
of its own belongs to the unit of the source that defines the functions it
declares: whoever includes it needs that source as much as if the header
were its own. Likewise a source without a header of its own belongs to the
unit of the header whose functions it defines. Where several units would
claim one such file they are one unit, so no cycle through any of them is
missed. Unit U depends on unit V when a file of U includes a header of V
("platform/..." spelled from the source root), or when a source of V defines
a function that U's header declares. Every group of units that reach each
other is listed with one cycle through it.

The folders are the rows of the table in platform/README.md and the arrows
its "may use" column, so the table and the check cannot drift; a folder of
platform/ that the table lacks fails too. A folder uses another when one of
its files includes a header of the other, when a source of the other
defines a function that one of its headers declares (the lookup then
happens at link time), and when its library (seekpad_core_<folder>,
seekpad_platform_qt, seekpad_platform_testing) links the other's in
platform/CMakeLists.txt.
Usage: check-include-cycles.py [SOURCE_ROOT]
"""

import collections
import pathlib
import re
import sys

# Includes (a file, a header), definitions (a header, the source that
# defines some of its functions) and links (a library, a library) that break
# the rules today, tolerated until the change that removes them lands: left
# out of the checks, and named as no longer needed once they break nothing.
KNOWN_VIOLATIONS: set[tuple[str, str]] = set()

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)

# --- Which functions a file declares and defines ---------------------------

NOISE = re.compile(
    r"//[^\n]*|/\*.*?\*/"  # comments
    r'|R"([^(\s]*)\(.*?\)\1"'  # raw strings
    r'|"(?:\\.|[^"\\\n])*"'  # strings
    r"|'(?:\\.|[^'\\\n])*'"  # characters
    r"|^[ \t]*#(?:[^\n]*\\\n)*[^\n]*",  # preprocessor lines, continued ones too
    re.DOTALL | re.MULTILINE,
)
TOKEN = re.compile(r"[A-Za-z_]\w*|\d[\w.']*|::|->|&&|[=!<>+\-*/]=|\S")
# Annotations such as Clang's thread-safety macros: no function is named so.
MACRO = re.compile(r"[A-Z][A-Z0-9]*_[A-Z0-9_]*|[A-Z]{3,}")
# What may stand between a parameter list and the end of a declaration.
QUALIFIERS = {"const", "volatile", "noexcept", "override", "final", "&", "&&", "throw"}
NOT_NAMES = {
    "alignas", "decltype", "noexcept", "sizeof", "static_assert", "requires", "throw",
    "__attribute__", "asm", "if", "for", "while", "switch", "return",
}


def tokens_of(text):
    return TOKEN.findall(NOISE.sub(" ", text))


def skip_group(tokens, at):
    """The index after the bracketed group that opens at tokens[at]."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    stack = []
    while at < len(tokens):
        token = tokens[at]
        if token in pairs:
            stack.append(pairs[token])
        elif stack and token == stack[-1]:
            stack.pop()
            if not stack:
                return at + 1
        at += 1
    return at


def function_of(statement, ending):
    """(qualified name, how the parameter list ends) when the statement ending
    at `ending` (";" or "{") declares or defines a function, else None. The
    parameter list is the bracketed group after which only qualifiers,
    a trailing return type, "= 0/default/delete" or (before "{") a
    constructor's initialiser list follow."""
    at = 0
    while at < len(statement):
        token = statement[at]
        if token == "=" and ending == ";" and statement[at - 1 : at] != ["operator"]:
            return None  # a variable with an initialiser
        if token in ("[", "{"):
            at = skip_group(statement, at)
            continue
        if token != "(":
            at += 1
            continue
        end = skip_group(statement, at)
        name = name_before(statement, at)
        if name is not None and tail_fits(statement[end:], ending):
            return name, statement[end:]
        at = end
    return None


def name_before(statement, paren):
    """The possibly qualified name right before statement[paren] ("("), or None."""
    at = paren - 1
    if at < 0:
        return None
    parts = []
    token = statement[at]
    if MACRO.fullmatch(token):
        return None  # GUARDED_BY(lock_) after a field
    if not re.fullmatch(r"[A-Za-z_]\w*", token) or token in NOT_NAMES:
        # operator==, operator() and the like.
        start = at
        while start >= 0 and statement[start] != "operator" and paren - start <= 3:
            start -= 1
        if start < 0 or statement[start] != "operator":
            return None
        parts.append("operator" + "".join(statement[start + 1 : paren]))
        at = start - 1
    elif at > 0 and statement[at - 1] == "operator":
        parts.append("operator " + token)  # a conversion
        at -= 2
    else:
        if at > 0 and statement[at - 1] == "~":
            token, at = "~" + token, at - 1
        parts.append(token)
        at -= 1
    # Qualifiers such as Engine:: or Outer<T>::.
    while at >= 1 and statement[at] == "::":
        at -= 1
        if statement[at] == ">":
            depth = 0
            while at >= 0:
                depth += {">": 1, "<": -1}.get(statement[at], 0)
                if depth == 0:
                    break
                at -= 1
            at -= 1
        if at < 0 or not re.fullmatch(r"[A-Za-z_]\w*", statement[at]):
            break
        parts.insert(0, statement[at])
        at -= 1
    return "::".join(parts)


def tail_fits(tail, ending):
    """Whether what follows a parameter list can end a function's declaration
    (ending ";") or open its body (ending "{")."""
    at = 0
    while at < len(tail):
        token = tail[at]
        if token in QUALIFIERS:
            at += 1
            if at < len(tail) and tail[at] == "(":
                at = skip_group(tail, at)
        elif token == "[":
            at = skip_group(tail, at)  # [[nodiscard]] and the like
        elif MACRO.fullmatch(token) and tail[at + 1 : at + 2] == ["("]:
            at = skip_group(tail, at + 1)  # REQUIRES(lock_) and the like
        elif token == "->":
            return True  # a trailing return type: the rest is a type
        elif token == "=" and ending == ";":
            return tail[at + 1 : at + 2] in (["0"], ["default"], ["delete"])
        elif token == ":" and ending == "{":
            return True  # a constructor's initialiser list
        else:
            return False
    return True


def functions_of(text):
    """(declared, defined, namespaces): the functions a file declares without
    a body, those it defines outside classes and unnamed namespaces, each as
    its name qualified by the classes around it (namespaces left out), and
    the names of the namespaces it opens."""
    tokens = tokens_of(text)
    declared, defined, namespaces = set(), set(), set()
    # Each scope: (kind, name) with kind "namespace", "unnamed" or "class".
    scopes, statement, at = [], [], 0
    while at < len(tokens):
        token = tokens[at]
        at += 1
        if token in ("public", "private", "protected") and at < len(tokens) and tokens[at] == ":":
            at += 1
            continue
        if token == "}":
            if scopes:
                scopes.pop()
            statement = []
            continue
        if token == ";":
            found = function_of(statement, ";")
            # "= 0" and "= delete" declare nothing a source defines; "= default"
            # outside a class is a definition.
            if found and "=" not in found[1] and statement[:1] not in (["using"], ["typedef"]):
                declared.add(qualified(scopes, found[0]))
            elif found and found[1][-1:] == ["default"] and in_namespace(scopes):
                defined.add(qualified(scopes, found[0]))
            statement = []
            continue
        if token == "(":
            # Whole, so that a brace inside (a default argument) opens no scope.
            end = skip_group(tokens, at - 1)
            statement += tokens[at - 1 : end]
            at = end
            continue
        if token != "{":
            statement.append(token)
            continue
        words = [t for t in statement if t not in ("inline", "export")]
        if words[:1] == ["namespace"]:
            names = [t for t in words[1:] if t != "::"]
            scopes.extend([("namespace", n) for n in names] or [("unnamed", "")])
            namespaces.update(names)
            statement = []
            continue
        if words == ["extern"]:  # extern "C" { ... }
            scopes.append(("namespace", ""))
            statement = []
            continue
        # The class key is the last one before a base clause: a template's
        # parameters may hold others ("template <class T> struct Slot").
        head = statement[: statement.index(":")] if ":" in statement else statement
        keys = [i for i, t in enumerate(head) if t in ("class", "struct", "union", "enum")]
        if keys and "(" not in statement and "=" not in statement:
            if "enum" in head:
                at = skip_group(tokens, at - 1)
                statement = []
                continue
            after = head[keys[-1] + 1 :]
            name = next((t for t in after if re.fullmatch(r"[A-Za-z_]\w*", t) and t != "final"), "")
            scopes.append(("class", name))
            statement = []
            continue
        found = function_of(statement, "{")
        at = skip_group(tokens, at - 1)
        if not found:
            # A brace-initialised variable goes on to its ";".
            statement += ["{", "}"]
            continue
        # Bodies in a class or in an unnamed namespace define nothing a
        # header of another file declares.
        if in_namespace(scopes):
            defined.add(qualified(scopes, found[0]))
        if ":" in found[1]:
            # The brace just skipped may be a member's in a constructor's
            # initialiser list: the body is the one after a closing bracket.
            while statement[-1] not in (")", "}"):
                statement.append("}")
                while at < len(tokens) and tokens[at] != "{":
                    end = skip_group(tokens, at) if tokens[at] == "(" else at + 1
                    statement += tokens[at:end]
                    at = end
                at = skip_group(tokens, at)
        statement = []
    return declared, defined, namespaces


def in_namespace(scopes):
    """Whether a definition here can be of a function another file declares."""
    return all(kind == "namespace" for kind, _ in scopes)


def qualified(scopes, name):
    classes = [scope_name for kind, scope_name in scopes if kind == "class"]
    return "::".join(classes + [name])


# --- Units, includes and folders --------------------------------------------


def folder_of(file):
    """The folder of a file as the README's table names it ("core/disk", "qt")."""
    parts = pathlib.PurePosixPath(file).parts[1:-1]
    return "/".join(parts[:2] if parts[:1] == ("core",) else parts[:1])


def read_arrows(root):
    """{folder: set of folders it may use} from platform/README.md's table."""
    readme = root / "platform" / "README.md"
    rows, columns = [], None
    for line in readme.read_text(encoding="utf-8").splitlines():
        if not line.startswith("|"):
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if columns is None:
            columns = [cell.lower() for cell in cells]
        elif cells and cells[0].startswith("`"):
            rows.append(cells)
    if columns is None or "folder" not in columns or "may use" not in columns:
        raise ValueError(f"{readme}: no table with the columns 'folder' and 'may use'")
    folders = {row[columns.index("folder")].strip("`").rstrip("/"): row for row in rows}
    arrows = {}
    for folder, row in folders.items():
        used = set()
        for name in re.split(r"[,\s]+", row[columns.index("may use")].strip("()")):
            if name in ("", "nothing"):
                continue
            matches = {f for f in folders if f == name or f == "core/" + name}
            matches |= {f for f in folders if f.startswith(name + "/")}
            if not matches:
                raise ValueError(
                    f"{readme}: '{folder}' may use '{name}', which is no folder of the table"
                )
            used |= matches
        arrows[folder] = used
    return arrows


LINK = re.compile(r"target_link_libraries\(\s*(\w+)([^)]*)\)")


def library_folder(name):
    """The folder a library of platform/CMakeLists.txt builds, or None."""
    if name.startswith("seekpad_core_"):
        return "core/" + name[len("seekpad_core_") :]
    return {"seekpad_platform_qt": "qt", "seekpad_platform_testing": "testing"}.get(name)


def read_links(root):
    """{(library, library it links)} between the folders' libraries."""
    cmake = root / "platform" / "CMakeLists.txt"
    if not cmake.is_file():
        return set()
    text = re.sub(r"#[^\n]*", "", cmake.read_text(encoding="utf-8"))
    links = set()
    for user, arguments in LINK.findall(text):
        if library_folder(user) is None:
            continue
        for used in re.findall(r"[\w:]+", arguments):
            if used != user and library_folder(used) is not None:
                links.add((user, used))
    return links


def read_tree(root):
    """{file: (text, included files)} for the headers and sources of platform/."""
    files = {}
    for path in sorted((root / "platform").rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        includes = set()
        for included in INCLUDE.findall(text):
            target = pathlib.PurePosixPath(included)
            if target.parts[:1] == ("platform",) and (root / target).is_file():
                includes.add(target.as_posix())
        files[path.relative_to(root).as_posix()] = (text, includes)
    return files


def units_of(files, skipped=frozenset()):
    """({file: unit name}, {(header, source): names}, {(header, source)}): the
    units; every source that defines functions a header declares other than
    the header's own, with their names; and of those the pairs of separate
    units, where the header's unit depends on the source's. A pair in
    `skipped` (tolerated) is neither joined nor a dependence."""
    leader = {file: file for file in files}

    def find(file):
        while leader[file] != file:
            leader[file] = leader[leader[file]]
            file = leader[file]
        return file

    def join(a, b):
        leader[find(a)] = find(b)

    def own_source(header):
        return header[:-2] + ".cpp"

    for file in files:
        if file.endswith(".h") and own_source(file) in files:
            join(file, own_source(file))
    found = {file: functions_of(text) for file, (text, _) in files.items()}
    namespaces = set().union(*(names for _, _, names in found.values()))

    def unqualified(name):
        # A definition may spell out its namespaces (platform::Open).
        parts = name.split("::")
        while len(parts) > 1 and parts[0] in namespaces:
            parts.pop(0)
        return "::".join(parts)

    definers = collections.defaultdict(set)
    for file, (_, defined, _) in found.items():
        if file.endswith(".cpp"):
            for name in defined:
                definers[unqualified(name)].add(file)
    definitions = collections.defaultdict(set)
    for file, (declared, _, _) in found.items():
        if file.endswith(".h"):
            for name in declared:
                for source in definers.get(name, set()) - {own_source(file)}:
                    definitions[(file, source)].add(name)
    # A header without a source of its own goes with the sources that define
    # its functions, and a source without a header of its own with the
    # headers it defines functions of.
    for header, source in set(definitions) - set(skipped):
        if own_source(header) not in files or source[:-4] + ".h" not in files:
            join(header, source)
    depending = {
        (header, source)
        for header, source in set(definitions) - set(skipped)
        if find(header) != find(source)
    }
    members = collections.defaultdict(list)
    for file in files:
        members[find(file)].append(file)
    names = {}
    for group in members.values():
        # Named after its source (its first, where several define a header's
        # functions), with its other files beside.
        sources = sorted(file for file in group if file.endswith(".cpp")) or sorted(group)
        name = sources[0].rsplit(".", 1)[0]
        others = sorted(
            file.rsplit("/", 1)[1] for file in group if file.rsplit(".", 1)[0] != name
        )
        if others:
            name += " (with " + ", ".join(others) + ")"
        for file in group:
            names[file] = name
    return names, definitions, depending


def unit_graph(files, units, depending, tolerated):
    """{unit: the units it depends on}, through includes and definitions."""
    graph = {unit: set() for unit in units.values()}
    edges = {(file, included) for file, (_, includes) in files.items() for included in includes}
    for user, used in (edges | depending) - tolerated:
        if units[used] != units[user]:
            graph[units[user]].add(units[used])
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


def verdict(breaks):
    """What a tolerated entry is told: still needed or not."""
    return "tolerated for now" if breaks else "no longer needed, delete from KNOWN_VIOLATIONS"


def describe(user, used):
    """An entry of KNOWN_VIOLATIONS in words."""
    if not user.startswith("platform/"):
        return f"{user} links {used}"
    if used.endswith(".cpp"):
        return f"{used} defines functions of {user}"
    return f"{user} includes {used}"


def check(root, known=KNOWN_VIOLATIONS):
    """(problems, notes, unit count) for the tree at root."""
    files = read_tree(root)
    if not files:
        return [f"no units found under {root / 'platform'}"], [], 0
    arrows = read_arrows(root)
    problems, notes = [], []
    units, definitions, depending = units_of(files, set(known))
    present = {
        (file, included) for file, included in known if included in files.get(file, ("", ()))[1]
    }
    present |= set(known) & set(definitions)
    for folder in sorted({folder_of(file) for file in files} - set(arrows)):
        problems.append(f"platform/{folder}/ is not in the table of platform/README.md")

    def forbidden(file, included):
        source, target = folder_of(file), folder_of(included)
        return source != target and source in arrows and target not in arrows[source]

    for file, (_, includes) in sorted(files.items()):
        for included in sorted(includes):
            if forbidden(file, included) and (file, included) not in present:
                source, target = folder_of(file), folder_of(included)
                allowed = ", ".join(sorted(arrows[source])) or "nothing"
                problems.append(
                    f"{file} includes {included}: platform/{source}/ may not use"
                    f" platform/{target}/ (platform/README.md lets it use {allowed})"
                )
    for (header, source), names in sorted(definitions.items()):
        if forbidden(header, source) and (header, source) not in present:
            user, used = folder_of(header), folder_of(source)
            allowed = ", ".join(sorted(arrows[user])) or "nothing"
            problems.append(
                f"{source} defines {', '.join(sorted(names))} of {header}: platform/{user}/ may not"
                f" use platform/{used}/ (platform/README.md lets it use {allowed})"
            )
    links = read_links(root)
    known_links = {(user, used) for user, used in known if not user.startswith("platform/")}
    for user, used in sorted(links | known_links):
        source, target = library_folder(user), library_folder(used)
        breaks = (user, used) in links and source in arrows and target not in arrows[source]
        if (user, used) in known_links:
            notes.append(f"{verdict(breaks)}: {describe(user, used)}")
        elif breaks:
            allowed = ", ".join(sorted(arrows[source])) or "nothing"
            problems.append(
                f"platform/CMakeLists.txt links {user} to {used}: platform/{source}/ may not use"
                f" platform/{target}/ (platform/README.md lets it use {allowed})"
            )
    graph = unit_graph(files, units, depending, present)
    for members, cycle in cyclic_groups(graph):
        problems.append(
            f"{len(members)} units of platform/ depend on each other: "
            + ", ".join(members)
            + "\n  for example "
            + " -> ".join(cycle)
        )
    for file, included in sorted(known - known_links):
        closes_cycle = (file, included) in present and units[file] in reachable(
            graph, units[included], graph
        )
        breaks = (file, included) in present and (forbidden(file, included) or closes_cycle)
        notes.append(f"{verdict(breaks)}: {describe(file, included)}")
    return problems, notes, len(set(units.values()))


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    try:
        problems, notes, count = check(root.resolve())
    except (OSError, ValueError) as error:
        print(error, file=sys.stderr)
        return 2
    for note in notes:
        print(note)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(
        f"no include cycle among the {count} units of platform/,"
        " and every include, definition and link keeps to the arrows"
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
