#!/usr/bin/env python3
"""The saverpack command lines that the manual page and the README show
parse as a shell parses them, into the arguments meant: every option that
takes a value has one, the --sign command is one argument with {} in it,
and a quote inside a quoted argument is escaped. And the payload offset
that their inspect examples show is the built installer's length, which
saverpack writes there.
  doc_examples_test.py MANUAL_PAGE README INSTALLER_EXE"""
import os
import re
import shlex
import sys

# The options of saverpack scr and mod that take a value.
VALUED = {"--name", "-o", "--output", "--publisher", "--package-version", "--installer", "--sign"}
FLAGS = {"--force", "--help", "-h", "--version"}


def man_commands(text):
    """The example lines of .nf blocks that run saverpack, with roff's
    escapes turned back into the characters they print."""
    commands, block, inside = [], "", False
    for line in text.splitlines():
        if line.startswith(".nf"):
            inside, block = True, ""
        elif line.startswith(".fi"):
            inside = False
        elif inside:
            block += line + "\n"
            if not line.endswith("\\e"):
                commands.append(block)
                block = ""
    out = []
    for command in commands:
        for roff, shown in (("\\-", "-"), ("\\(dq", '"'), ("\\(en", "-"), ("\\e", "\\")):
            command = command.replace(roff, shown)
        if command.lstrip().startswith("saverpack "):
            out.append(command)
    return out


def readme_commands(text):
    """The indented lines of the README that run saverpack, with their
    continuation lines."""
    out, command = [], None
    for line in text.splitlines():
        if command is not None:
            command += line + "\n"
            if not line.endswith("\\"):
                out.append(command)
                command = None
        elif re.match(r"^ {4,}saverpack \S", line):
            if line.endswith("\\"):
                command = line + "\n"
            else:
                out.append(line)
    return out


def problems(command):
    try:
        # A backslash at a line's end continues the line (inside the
        # --sign command's quotes, the shell that runs it continues it).
        words = shlex.split(command.replace("\\\n", " "), comments=True)
    except ValueError as error:
        return ["does not parse: %s" % error]
    found = []
    if words[0] != "saverpack":
        found.append("does not begin with saverpack")
    at = 2 if len(words) > 1 and words[1] in ("scr", "mod", "inspect", "help") else 1
    while at < len(words):
        word = words[at]
        name = word.split("=", 1)[0]
        if name in VALUED and "=" not in word:
            if at + 1 >= len(words) or (words[at + 1].startswith("-") and words[at + 1] != "-"):
                found.append("%s has no value" % word)
            elif word == "--sign" and "{}" not in words[at + 1]:
                found.append("the --sign command %r is not one argument with {}" % words[at + 1])
            at += 2
            continue
        if word.startswith("-") and name not in VALUED and name not in FLAGS:
            found.append("%r is no option of saverpack (a quote ended too early?)" % word)
        at += 1
    return found


def main():
    manual, readme = (open(path, encoding="utf-8").read() for path in sys.argv[1:3])
    installer_size = os.path.getsize(sys.argv[3])
    failed = False
    for source, text in (("saverpack.1", manual), ("README.md", readme)):
        offsets = [int(found) for found in re.findall(r"payload offset: (\d+)", text)]
        if not offsets or any(offset != installer_size for offset in offsets):
            print("%s: its inspect example shows payload offset %s, but the installer is %d bytes long: run "
                  "saverpack inspect on a package of this build and copy what it shows" %
                  (source, offsets, installer_size))
            failed = True
    for source, commands in (("saverpack.1", man_commands(manual)), ("README.md", readme_commands(readme))):
        if not any("--sign" in command for command in commands):
            print("%s: no --sign example found: the test no longer reads its examples" % source)
            failed = True
        for command in commands:
            for problem in problems(command):
                print("%s: %s\n  %s" % (source, problem, command.strip()))
                failed = True
    sys.exit(1 if failed else 0)


main()
