#!/usr/bin/env python3
"""Every file a CMake file of the project reads while it configures
(file(READ) or file(STRINGS)) must be one whose change configures again:
otherwise `cmake --build` goes on building from the old contents.

Usage: configure_inputs_test.py SOURCE_ROOT BUILD_DIR (a Ninja build)."""
import os
import re
import sys

READ_CALL = re.compile(r'file\(\s*(?:READ|STRINGS)\s+"?([^"\s)]+)"?', re.IGNORECASE)
SET_CALL = re.compile(r'set\(\s*(\w+)\s+"([^"]*)"', re.IGNORECASE)
VARIABLE = re.compile(r"\$\{(\w+)\}")
SKIPPED_FOLDERS = {"node_modules", ".git", "fixture"}


def cmake_files(root):
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = [s for s in subfolders if s not in SKIPPED_FOLDERS and not s.startswith("build")]
        for name in files:
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                yield os.path.join(folder, name)


def expand(text, variables):
    for _ in range(10):
        expanded = VARIABLE.sub(lambda m: variables.get(m.group(1), m.group(0)), text)
        if expanded == text:
            break
        text = expanded
    return text


def files_read(root):
    project = os.path.join(root, "desktop", "qev-desk")
    found = []
    for path in cmake_files(root):
        text = open(path, encoding="utf-8").read()
        variables = {
            "PROJECT_SOURCE_DIR": root,
            "CMAKE_SOURCE_DIR": root,
            "QEV_PROJECT_DIR": project,
            "CMAKE_CURRENT_SOURCE_DIR": os.path.dirname(path),
            "CMAKE_CURRENT_LIST_DIR": os.path.dirname(path),
        }
        for name, value in SET_CALL.findall(text):
            variables.setdefault(name, value)
        for argument in READ_CALL.findall(text):
            target = expand(argument, variables)
            if "${" in target:
                sys.exit(f"{path}: cannot tell which file file() reads: {argument}")
            found.append((path, os.path.normpath(target)))
    return found


def configure_dependencies(build_dir):
    text = open(os.path.join(build_dir, "build.ninja"), encoding="utf-8").read().replace("$\n", " ")
    for line in text.splitlines():
        if line.startswith("build build.ninja") and "RERUN_CMAKE" in line:
            return {os.path.normpath(part.replace("$ ", " ")) for part in re.split(r"(?<!\$) ", line)}
    sys.exit("build.ninja has no rule that configures again")


def main():
    root, build_dir = map(os.path.realpath, sys.argv[1:3])
    reads = files_read(root)
    if not reads:
        sys.exit("found no file() read at all: the scan is broken")
    dependencies = configure_dependencies(build_dir)
    stale = [(cmake, target) for cmake, target in reads if target not in dependencies]
    for cmake, target in stale:
        print(f"{os.path.relpath(cmake, root)} reads {os.path.relpath(target, root)}, "
              "but changing it does not configure again (add it to CMAKE_CONFIGURE_DEPENDS)")
    if stale:
        sys.exit(1)
    print(f"{len(reads)} configure-time reads, each configures again when its file changes")


if __name__ == "__main__":
    main()
