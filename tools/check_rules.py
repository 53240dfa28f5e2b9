#!/usr/bin/env python3
"""The written rules of the code (docs/architecture.md), checked on the tree.

  tools/check_rules.py [--root DIR] [--rule RULE]... [FILE...]

Rules (all of them unless --rule names some):
  includes      a file includes no header of a layer above its own
  units         a unit of the record layer includes no unit above its own
  conditionals  hand-written code holds no #if, #ifdef, #ifndef or #elif
  file_calls    production code reaches files and folders only through the Env
  format        a C++ file is laid out as .clang-format says (clang-format --dry-run)

Without FILEs every C++ file under the root is checked (build folders and hidden ones
left out). Each finding is printed as "path:line: what"; the exit status is 1 when there
is one, 0 otherwise.
"""

import argparse
import fnmatch
import os
import re
import subprocess
import sys

CPP_SUFFIXES = (".cpp", ".h")
SKIPPED_FOLDERS = {"build", "node_modules"}

# Written from catalogue/dictionary.json (tools/gen_catalogue.py), never by hand.
GENERATED = ("catalogue/generated/*",)

# ---- Layers: which layer a file belongs to, and what each may include ----

# First match wins: the class library's window part before its data part.
LAYER_OF_PATH = (
    ("platform/runtime/*", "runtime"),
    ("platform/files/*", "files"),
    ("platform/ui/*", "ui"),
    ("platform/library/window_manager*", "library_windows"),
    ("platform/library/toolbar*", "library_windows"),
    ("platform/library/*", "library_data"),
    ("catalogue/*", "catalogue"),
    ("app/conversion_tables.*", "conversion_tables"),
    ("app/testing/*", "app_testing"),
    ("app/*", "app"),
    ("tools/*", "tools"),
    ("bench/*", "bench"),
    ("scripts/*", "scripts"),
)

# The layers (or single headers) each layer may include besides its own headers; what a
# layer may include, its includers may include too.
MAY_INCLUDE = {
    "runtime": (),
    "files": ("runtime",),
    "ui": ("runtime",),
    "library_data": ("files", "runtime"),
    "library_windows": ("library_data", "ui"),
    "catalogue": ("library_data", "files", "runtime"),
    "conversion_tables": ("catalogue",),
    "app": ("conversion_tables", "library_windows"),
    "app_testing": ("app",),
    "tools": ("conversion_tables", "app/login_rights.h"),
    "bench": ("app", "app_testing", "tools"),
    "scripts": ("runtime",),
}

# What a layer's tests may include besides: the application's tests build the demo suite
# as their data, put the scripts' stand-in commands in place and share the units that
# serve only them (app/testing/), which the program's own units may not include.
TESTS_MAY_INCLUDE = {
    "app": ("app_testing", "tools/demo_suite.h", "scripts/testdata/stand_in.h"),
    "app_testing": ("tools/demo_suite.h", "scripts/testdata/stand_in.h"),
}

# ---- The record layer's units: which may include which ----

# The headers below every unit of platform/files/, which any unit may include: the driver's
# codes, SQLite's, the record layout and the types the keyed file shares with its callers.
# They include no unit of the layer.
FILES_BASE = ("errors", "sqlite_code", "layout", "keyed_file_types")

# The units each production unit of platform/files/ may include besides the base; what a
# unit may include, its includers may include too. A unit is a header and its .cpp.
FILES_UNITS = {
    "keyed_file": ("keyed_file_open", "integrity_check", "key_walk", "pass_marks"),
    "file_check": ("keyed_file_open",),
    "keyed_file_open": ("keyed_file_errors", "stored_layout", "key_encoding"),
    "keyed_file_errors": ("lock_file", "file_header"),
    "pass_marks": ("pass_totals", "id_set"),
    "pass_totals": ("write_group",),
    "write_group": ("commit_groups", "invariant", "sqlite_statement"),
    "key_walk": ("record_statements",),
    "record_statements": ("key_encoding", "sqlite_statement"),
    "integrity_check": ("key_entries", "sqlite_statement"),
    "stored_layout": ("sqlite_statement",),
    "file_hold": ("lock_file",),
    "lock_file": (),
    "file_header": (),
    "sqlite_statement": (),
    "key_encoding": (),
    "key_entries": (),
    "commit_groups": (),
    "invariant": (),
    "id_set": (),
    "flat_file": (),
    "line_file": (),
    "suite_hold": (),
    **{base: () for base in FILES_BASE},
}

# ---- File calls: what touches the disk, and where it may ----

# The Env's own units, and the SQLite VFS of the record files, make the file calls.
SEAM_UNITS = (
    "platform/runtime/env_posix.cpp",
    "platform/runtime/env_windows.cpp",
    "platform/files/*vfs*.cpp",
)

# Production code: the program's and the tools' sources, without their tests, the units
# that serve only tests and the benchmarks.
PRODUCTION = ("app/*", "catalogue/*", "platform/*", "tools/*")
TEST_SUPPORT = (
    "*_test.cpp",
    "*/test_*",
    "*/fault_*",
    "*_fixture.h",
    "*/fixture_*",
    "platform/runtime/exit_42_main.cpp",
    "platform/ui/fltk/fltk_demo.cpp",
    "app/testing/*",
)

_FS = r"(?:std::filesystem|filesystem|fs)::"
_NOT_MEMBER = r"(?<![\w.>:])(?:std::|::)?"
# (name, pattern): one line of code that matches makes a file call.
FILE_CALLS = (
    ("std::filesystem query or change",
     _FS + r"(exists|is_directory|is_regular_file|file_size|space|rename|remove|remove_all"
     r"|create_directory|create_directories|copy|copy_file|last_write_time|status"
     r"|resize_file|permissions)\s*\("),
    ("std::filesystem directory walk", _FS + r"(recursive_directory_iterator|directory_iterator)\b"),
    ("std::filesystem::current_path with an argument", _FS + r"current_path\s*\(\s*[^)\s]"),
    ("file stream", r"\b(?:std::)?(ifstream|ofstream|fstream)\b"),
    ("C file open", _NOT_MEMBER + r"\b(fopen|freopen|_wfopen)\s*\("),
    ("POSIX file call",
     _NOT_MEMBER + r"\b(open|openat|stat|lstat|unlink|rename|mkdir|rmdir|opendir|ftruncate)"
     r"\s*\(\s*[^)\s]"),
    ("Windows file call",
     r"\b(CreateFileW|DeleteFileW|MoveFileExW|CreateDirectoryW|RemoveDirectoryW"
     r"|GetFileAttributes\w*|FindFirstFile\w*)\s*\("),
)

CONDITIONAL = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif|elifdef|elifndef)\b")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def matches(path, patterns):
    return any(fnmatch.fnmatchcase(path, p) for p in patterns)


def layer_of(path):
    for pattern, layer in LAYER_OF_PATH:
        if fnmatch.fnmatchcase(path, pattern):
            return layer
    return None


def allowed_from(layer):
    """The layers and headers that `layer` may include, its own among them."""
    allowed, todo = set(), [layer]
    while todo:
        item = todo.pop()
        if item in allowed:
            continue
        allowed.add(item)
        todo.extend(MAY_INCLUDE.get(item, ()))
    return allowed


def unit_of(path):
    """The record layer's unit of a file or header of platform/files/, else None."""
    folder, name = os.path.split(path)
    return os.path.splitext(name)[0] if folder == "platform/files" else None


def units_allowed_from(unit):
    """The units that `unit` of the record layer may include, its own among them."""
    allowed, todo = set(), [unit]
    while todo:
        item = todo.pop()
        if item not in allowed:
            allowed.add(item)
            todo.extend(FILES_UNITS.get(item, ()))
    return allowed if unit in FILES_BASE else allowed | set(FILES_BASE)


def code_only(text):
    """`text` with its comments and string and character literals blanked out, line for line."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i)
            closing = ")" + text[i + 2:open_paren] + '"'
            end = text.find(closing, open_paren)
            end = n if end < 0 else end + len(closing)
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:end])[2:])
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def check_includes(path, lines, _code):
    own = layer_of(path)
    if own is None:
        return
    allowed = allowed_from(own)
    if matches(path, TEST_SUPPORT):
        allowed |= set(TESTS_MAY_INCLUDE.get(own, ()))
    for number, line in enumerate(lines, 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        header = m.group(1)
        theirs = layer_of(header)
        if theirs is None or theirs in allowed or header in allowed:
            continue
        yield number, f"includes {header}, of the layer {theirs}, which the layer {own} may not include"


def check_units(path, lines, _code):
    own = unit_of(path)
    if own is None or matches(path, TEST_SUPPORT):
        return
    if own not in FILES_UNITS:
        yield 1, f"the unit {own} has no row in the record layer's order (FILES_UNITS)"
        return
    allowed = units_allowed_from(own)
    for number, line in enumerate(lines, 1):
        m = INCLUDE.match(line)
        theirs = unit_of(m.group(1)) if m else None
        if theirs is not None and theirs not in allowed:
            yield number, f"includes {m.group(1)}, which the unit {own} may not include"


def check_loops(root, paths):
    """One finding for each set of units that include each other round (a unit is a header
    and its source, by their path without the ending; a test includes, and is included by,
    nothing that counts), at an include of the first of them that leads round."""
    edges = {}
    for path in paths:
        if path.endswith("_test.cpp"):
            continue
        own = os.path.splitext(path)[0]
        with open(os.path.join(root, path), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                other = os.path.splitext(m.group(1))[0] if m else None
                if other is not None and other != own:
                    edges.setdefault(own, {}).setdefault(other, (path, number))
    for loop in include_loops(edges):
        first = min(loop)
        other = min(u for u in edges[first] if u in loop)
        path, number = edges[first][other]
        yield path, number, (f"includes {other}, and the units {', '.join(sorted(loop))} "
                             "include each other round: one of them must go below the others")


def include_loops(edges):
    """The strongly connected sets of more than one unit (Tarjan's, without recursion)."""
    index, low, on_stack, stack, loops = {}, {}, set(), [], []
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, {}))))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            unit, children = work[-1]
            child = next(children, None)
            if child is None:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[unit])
                if low[unit] == index[unit]:
                    members = set()
                    while True:
                        member = stack.pop()
                        on_stack.discard(member)
                        members.add(member)
                        if member == unit:
                            break
                    if len(members) > 1:
                        loops.append(members)
            elif child not in index:
                index[child] = low[child] = len(index)
                stack.append(child)
                on_stack.add(child)
                work.append((child, iter(sorted(edges.get(child, {})))))
            elif child in on_stack:
                low[unit] = min(low[unit], index[child])
    return loops


def check_conditionals(path, _lines, code):
    if matches(path, GENERATED):
        return
    for number, line in enumerate(code, 1):
        m = CONDITIONAL.match(line)
        if m:
            yield number, f"#{m.group(1)} in hand-written code: a platform's code goes in its own unit"


def check_file_calls(path, _lines, code):
    if not matches(path, PRODUCTION) or matches(path, TEST_SUPPORT) or matches(path, SEAM_UNITS):
        return
    for number, line in enumerate(code, 1):
        if line.lstrip().startswith("#"):
            continue
        for name, pattern in FILE_CALLS:
            m = re.search(pattern, line)
            if m:
                call = re.search(r"[A-Za-z_][\w:]*", m.group(0)).group(0)
                yield number, f"file call {call} ({name}) outside the Env (platform/runtime/env.h)"
                break


PER_FILE_RULES = {
    "includes": check_includes,
    "units": check_units,
    "conditionals": check_conditionals,
    "file_calls": check_file_calls,
}
RULES = tuple(PER_FILE_RULES) + ("loops", "format")


def check_format(root, paths):
    """One finding per file that clang-format would change, at its first change."""
    hand_written = [p for p in paths if not matches(p, GENERATED)]
    if not hand_written:
        return
    result = subprocess.run(
        ["clang-format", "--dry-run", "-Werror", "--style=file"] + hand_written,
        cwd=root, capture_output=True, text=True)
    seen = set()
    for line in result.stderr.splitlines():
        m = re.match(r"(.+?):(\d+):\d+: error: code should be clang-formatted", line)
        if m and m.group(1) not in seen:
            seen.add(m.group(1))
            yield os.path.relpath(os.path.join(root, m.group(1)), root), int(m.group(2)), \
                "not laid out as .clang-format says (clang-format -i fixes it)"
    if result.returncode != 0 and not seen:
        sys.exit(f"clang-format failed: {result.stderr.strip()}")


def cpp_files(root):
    found = []
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if d not in SKIPPED_FOLDERS and not d.startswith("."))
        for name in sorted(files):
            if name.endswith(CPP_SUFFIXES):
                found.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--rule", action="append", choices=RULES)
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    rules = args.rule or list(RULES)
    given = [os.path.relpath(os.path.abspath(f), root).replace(os.sep, "/") for f in args.files]
    # Of the files named, the C++ ones: a change's whole list of files can be passed.
    paths = [p for p in given if p.endswith(CPP_SUFFIXES)] if given else cpp_files(root)

    findings = {rule: [] for rule in rules}
    for path in paths:
        with open(os.path.join(root, path), encoding="utf-8") as f:
            text = f.read()
        lines = text.splitlines()
        code = code_only(text).splitlines()
        for rule in rules:
            if rule in PER_FILE_RULES:
                findings[rule].extend((path, number, what) for number, what in PER_FILE_RULES[rule](path, lines, code))
    if "loops" in rules:
        # A loop runs through files that may not be among those named: the whole tree is read.
        findings["loops"].extend(check_loops(root, cpp_files(root)))
    if "format" in rules:
        findings["format"].extend(check_format(root, paths))

    for rule in rules:
        for path, number, what in findings[rule]:
            print(f"{path}:{number}: [{rule}] {what}")
    total = sum(len(f) for f in findings.values())
    counts = ", ".join(f"{rule} {len(findings[rule])}" for rule in rules)
    print(f"{len(paths)} files checked; {total} findings ({counts})")
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main())
