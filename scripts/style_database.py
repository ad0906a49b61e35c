#!/usr/bin/env python3
"""Writes the compile database that scripts/check-style.sh runs clang-tidy over.

  style_database.py ROOT OUT_FOLDER BUILD_FOLDER...

Takes the entries of the builds' compile_commands.json whose source file lies in ROOT's src/,
tests/, fuzz/ or bench/ (the first build that compiles a file wins, so a file is checked once),
and adapts each command so that clang reads it as the build's compiler did:
- the GCC precompiled header comes in as the text it was made from (clang cannot read GCC's
  binary form), and -Werror is left out, as only the style check is wanted;
- a cross compiler's entries get its target and its C++ library folders, so the mingw build's
  *_win.cpp twins parse as well;
- a *_win.cpp twin that no build compiles (the window's, as long as Qt for Windows is not built)
  is read with the command of a source beside it, for the Windows target.
Prints one line for each .cpp file in those folders that is still left unread.
"""
import hashlib
import json
import os
import shlex
import shutil
import subprocess
import sys

FOLDERS = ("src", "tests", "fuzz", "bench")


def host_machine():
    return subprocess.run(["clang++", "-dumpmachine"], capture_output=True, text=True,
                          check=True).stdout.strip()


def cross_arguments(compiler, cache):
    """The target and C++ library folders of a compiler for another machine, or nothing."""
    if compiler in cache:
        return cache[compiler]
    extra = []
    try:
        machine = subprocess.run([compiler, "-dumpmachine"], capture_output=True, text=True,
                                 check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        machine = ""
    if machine and machine != host_machine() and "mingw" in machine:
        extra.append("--target=" + machine)
        listing = subprocess.run([compiler, "-E", "-x", "c++", "-v", os.devnull],
                                 capture_output=True, text=True).stderr.splitlines()
        inside = False
        for line in listing:
            if line.startswith("#include <...>"):
                inside = True
            elif line.startswith("End of search list"):
                inside = False
            elif inside and "/c++" in line:
                extra.append("-isystem" + os.path.normpath(line.strip()))
    cache[compiler] = extra
    return extra


def header_text(header, directory, out):
    """A copy of a precompiled header's text in a folder without the binary beside it."""
    header = os.path.realpath(os.path.join(directory, header))
    copy = os.path.join(out, "pch", hashlib.sha1(header.encode()).hexdigest(), "cmake_pch.hxx")
    if not os.path.exists(copy):
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        shutil.copyfile(header, copy)
    return copy


def adapted(arguments, directory, out, cache):
    kept = []
    pch_next = False
    for argument in arguments:
        if pch_next:
            pch_next = False
            if argument.endswith("cmake_pch.hxx"):
                argument = header_text(argument, directory, out)
            kept.append(argument)
            continue
        if argument == "-include":
            kept.append(argument)
            pch_next = True
            continue
        if argument == "-Winvalid-pch" or argument.startswith("-Werror"):
            continue
        kept.append(argument)
    return kept[:1] + cross_arguments(kept[0], cache) + ["-Wno-unknown-warning-option"] + kept[1:]


def windows_compiler(cache):
    """The mingw compiler that a build used, or the one on the path, or None."""
    for compiler, extra in cache.items():
        if compiler != "defines" and extra:
            return compiler
    for name in ("x86_64-w64-mingw32-g++-posix", "x86_64-w64-mingw32-g++"):
        found = shutil.which(name)
        if found:
            return found
    return None


def twin_entry(path, root, originals, cache):
    """A Windows twin that no build compiles (the window's, without Qt for Windows), read with
    the command of a Linux source beside it for the Windows target: the brace check needs the
    text parsed, not the program built."""
    compiler = windows_compiler(cache)
    folder = os.path.dirname(path)
    sibling = path[:-len("_win.cpp")] + ".cpp"
    nearby = [p for p in originals if os.path.dirname(p) == folder]
    like = sibling if sibling in originals else (nearby[0] if nearby else None)
    if compiler is None or like is None:
        return None
    directory, arguments = originals[like]
    kept = [a for a in arguments[1:] if not a.startswith("-fsanitize")]
    kept = [path if a == like or os.path.realpath(os.path.join(directory, a)) == like else a
            for a in kept]
    defines = [a for a in cache.get("defines", []) if a not in kept]
    return {"directory": directory, "file": path,
            "arguments": [compiler] + cross_arguments(compiler, cache) + defines +
            ["-Wno-unknown-warning-option"] + kept}


def main():
    root = os.path.realpath(sys.argv[1])
    out = sys.argv[2]
    builds = sys.argv[3:]
    cache = {}
    seen = set()
    entries = []
    originals = {}  # source -> (directory, adapted arguments without the cross arguments)
    for build in builds:
        with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
            database = json.load(f)
        for entry in database:
            path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
            relative = os.path.relpath(path, root)
            if relative.split(os.sep)[0] not in FOLDERS or path in seen:
                continue
            seen.add(path)
            arguments = entry.get("arguments") or shlex.split(entry["command"])
            made = adapted(arguments, entry["directory"], out, cache)
            if cross_arguments(arguments[0], cache):
                # The Windows build's definitions, for the twins read below.
                cache.setdefault("defines", [a for a in arguments if a.startswith("-D")])
            else:
                originals[path] = (entry["directory"], made)
            entries.append({"directory": entry["directory"], "file": path, "arguments": made})
    unchecked = []
    for folder in FOLDERS:
        for base, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                path = os.path.join(base, name)
                if not name.endswith(".cpp") or path in seen:
                    continue
                twin = twin_entry(path, root, originals, cache) if name.endswith("_win.cpp") \
                    else None
                if twin is None:
                    unchecked.append(os.path.relpath(path, root))
                else:
                    entries.append(twin)
    with open(os.path.join(out, "compile_commands.json"), "w", encoding="utf-8") as f:
        json.dump(entries, f, indent=1)
    for path in unchecked:
        print(path)


if __name__ == "__main__":
    main()
