#!/usr/bin/env python3
"""The rules checker (check_rules.py) on small trees: a clean one passes, and each rule
broken once fails the check with a finding that names the file and the line, when the
rule runs alone as when all of them do, while the other rules still pass."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "check_rules.py")
CLANG_FORMAT = os.path.join(HERE, "..", ".clang-format")
RULES = ("includes", "units", "conditionals", "file_calls", "loops", "format")

# A tree that keeps every rule: a layer including one below it (and a unit of its own below
# it), a unit of the record layer
# including one below it and a header every unit may include, the Env's own unit making
# a file call, a test reading a file through a unit that serves only tests, that unit
# including the demo suite and removing a folder, a generated file with a conditional, and
# code whose comments and strings only name what the rules look for.
CLEAN = {
    "platform/runtime/text.h": """\
// Texts.
#pragma once

namespace runtime {

int Length();

}  // namespace runtime
""",
    "platform/runtime/env_posix.cpp": """\
#include <fcntl.h>

int OpenForReading(const char* path) { return open(path, O_RDONLY); }
""",
    "platform/files/flat_file.cpp": """\
#include "platform/files/errors.h"
#include "platform/runtime/text.h"

namespace files {

int Size() { return runtime::Length(); }

}  // namespace files
""",
    "platform/files/file_hold.cpp": """\
#include "platform/files/lock_file.h"
""",
    "app/run_log.cpp": """\
#include "app/screen.h"

// The log is opened by the Env, never with fopen(path, "w") or a std::ofstream here.
const char* kNote = "#if and std::filesystem::remove(path) are only text here";
""",
    "app/run_log_test.cpp": """\
#include <fstream>

#include "app/testing/suite_folder.h"

bool Exists(const char* path) { return std::ifstream(path).good(); }
""",
    "app/testing/suite_folder.cpp": """\
#include <filesystem>

#include "app/run_log.h"
#include "tools/demo_suite.h"

void Clear(const char* path) { std::filesystem::remove_all(path); }
""",
    "catalogue/generated/tables.h": """\
#pragma once
#if 1
#endif
""",
}

# (rule, file added to the clean tree, its text, what the finding says)
BROKEN = (
    ("includes", "platform/files/lock_file.cpp",
     '#include "app/screen.h"\n',
     "platform/files/lock_file.cpp:1: [includes] includes app/screen.h, of the layer app"),
    ("includes", "app/pausa.cpp",
     '#include "app/testing/suite_folder.h"\n',
     "app/pausa.cpp:1: [includes] includes app/testing/suite_folder.h, of the layer app_testing"),
    ("units", "platform/files/lock_file.cpp",
     '#include "platform/files/keyed_file.h"\n',
     "platform/files/lock_file.cpp:1: [units] includes platform/files/keyed_file.h, which the unit "
     "lock_file may not include"),
    ("units", "platform/files/spare.cpp",
     "int Spare();\n",
     "platform/files/spare.cpp:1: [units] the unit spare has no row in the record layer's order"),
    ("conditionals", "platform/runtime/host.cpp",
     "int Host();\n\n#ifdef _WIN32\nint Host() { return 1; }\n#endif\n",
     "platform/runtime/host.cpp:3: [conditionals] #ifdef in hand-written code"),
    ("file_calls", "app/backup.cpp",
     "#include <filesystem>\n\nvoid Drop(const char* path) { std::filesystem::remove(path); }\n",
     "app/backup.cpp:3: [file_calls] file call std::filesystem::remove"),
    ("loops", "app/screen.cpp",
     '#include "app/run_log.h"\n',
     "app/run_log.cpp:1: [loops] includes app/screen, and the units app/run_log, app/screen "
     "include each other round"),
    ("format", "platform/runtime/twice.h",
     "int  Twice( int x ){return 2*x;}\n",
     "platform/runtime/twice.h:1: [format] not laid out as .clang-format says"),
)


def write_tree(root, files):
    shutil.copy(CLANG_FORMAT, os.path.join(root, ".clang-format"))
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


def check(root, rules=()):
    args = [sys.executable, CHECKER, "--root", root]
    for rule in rules:
        args += ["--rule", rule]
    return subprocess.run(args, capture_output=True, text=True)


class CheckRulesTest(unittest.TestCase):
    def test_a_clean_tree_passes_every_rule(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, CLEAN)
            result = check(root)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn("0 findings", result.stdout)

    def test_each_broken_rule_fails_the_check_naming_the_file_and_line(self):
        for rule, path, text, finding in BROKEN:
            with self.subTest(rule=rule), tempfile.TemporaryDirectory() as root:
                write_tree(root, {**CLEAN, path: text})
                for rules in ((), (rule,)):
                    result = check(root, rules)
                    self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                    self.assertIn(finding, result.stdout)
                others = check(root, [r for r in RULES if r != rule])
                self.assertEqual(others.returncode, 0, others.stdout + others.stderr)


if __name__ == "__main__":
    unittest.main()
