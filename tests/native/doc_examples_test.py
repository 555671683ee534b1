#!/usr/bin/env python3
"""Runs the commands that the pages and the manual page show, so that an
example cannot drift from the program.

In the Markdown pages (README.md, CONTRIBUTING.md, docs/*.md) a fenced
block of commands says whether it is run: ```sh run or ```bat run (a
Windows command prompt's lines, run under Wine by `wine cmd /c`), or
```sh no-run / ```bat no-run where the page says why not. A run block may
add status=N (the status it must end with; 0 otherwise), and a ```text
output block right after it is what it must print (standard output and
error together, in order); "..." in an output line stands for any text.
The blocks of one page run in order in one scratch folder that holds the
sample screen saver (ocean_waves.scr), a 4,096-byte module (night_sky.ss)
and a throw-away certificate (cert.pem, key.pem); under Wine, also
saverpack.exe and installer.exe, as the zip has them.

Every saverpack command line, run or not, must parse as a shell parses it
into the arguments meant (each option that takes a value has one, the
--sign command is one argument with {} in it). The manual page's EXAMPLES
are parsed the same way and run on Linux, except a block after a roff
comment `.\\" no-run: <why>`. Every "payload offset:" shown is the built
installer's length.

  doc_examples_test.py linux SOURCE_DIR WORK_DIR INSTALLER_EXE SAMPLE_SCR SAVERPACK
  doc_examples_test.py wine  SOURCE_DIR WORK_DIR INSTALLER_EXE SAMPLE_SCR SAVERPACK_EXE
(wine: WINEPREFIX and a running wineserver come from the caller.)"""
import glob
import os
import re
import shlex
import shutil
import subprocess
import sys

# The options of saverpack scr and mod that take a value.
VALUED = {"--name", "-o", "--output", "--publisher", "--package-version", "--installer", "--sign"}
FLAGS = {"--force", "--help", "-h", "--version"}
SHELLS = {"sh", "bat"}
FENCE = re.compile(r"^```(\S*)(.*)$")


class Block:
    def __init__(self, page, line, lang, flags, text):
        self.page, self.line, self.lang, self.text = page, line, lang, text
        self.run = "run" in flags
        self.no_run = "no-run" in flags
        self.status = 0
        for flag in flags:
            if flag.startswith("status="):
                self.status = int(flag[len("status="):])
        self.output = None

    def where(self):
        return "%s:%d" % (self.page, self.line)


def markdown_blocks(page, text):
    """The fenced blocks of commands, each with the output block after it."""
    blocks, lines, at = [], text.splitlines(), 0
    last = None
    while at < len(lines):
        fence = FENCE.match(lines[at])
        if not fence:
            if lines[at].strip():
                last = None
            at += 1
            continue
        lang, flags, start = fence.group(1), fence.group(2).split(), at + 1
        at = start
        while at < len(lines) and lines[at] != "```":
            at += 1
        body = "\n".join(lines[start:at]) + "\n"
        at += 1
        if lang == "text" and flags == ["output"]:
            if last is None or last.output is not None:
                blocks.append(Block(page, start, "text", [], body))
            else:
                last.output = body
            continue
        block = Block(page, start, lang, flags, body)
        blocks.append(block)
        last = block if block.run else None
    return blocks


def man_blocks(text):
    """The manual page's EXAMPLES .nf blocks, roff's escapes turned back
    into the characters they print; each block is one command or more."""
    blocks, inside, examples, skip, body, start = [], False, False, False, "", 0
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith(".SH"):
            examples = line.strip() == ".SH EXAMPLES"
        elif line.startswith('.\\" no-run:'):
            skip = True
        elif line.startswith(".nf"):
            inside, body, start = True, "", number
        elif line.startswith(".fi"):
            inside = False
            if examples:
                for roff, shown in (("\\-", "-"), ("\\(dq", '"'), ("\\(en", "-"), ("\\e", "\\")):
                    body = body.replace(roff, shown)
                blocks.append(Block("saverpack.1", start, "sh", ["no-run" if skip else "run"], body))
            skip = False
        elif inside:
            body += line + "\n"
    return blocks


def commands_of(block):
    """The saverpack command lines of a block, continuation lines joined."""
    joined = block.text.replace("\\\n", " ") if block.lang == "sh" else block.text
    return [line.strip() for line in joined.splitlines()
            if re.match(r"^(saverpack|saverpack\.exe) ", line.strip())]


def problems(command, lang):
    try:
        lexer = shlex.shlex(command, posix=True, punctuation_chars=True)
        lexer.whitespace_split = True
        words = list(lexer)
    except ValueError as error:
        return ["does not parse: %s" % error]
    # Only saverpack's own words: a pipe or a redirection ends them.
    for at, word in enumerate(words):
        if word and all(c in "|&;<>" for c in word):
            words = words[:at]
            break
    found = []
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
        if word.startswith("-") and name not in VALUED and name not in FLAGS and name != "--codepage":
            found.append("%r is no option of saverpack (a quote ended too early?)" % word)
        at += 1
    return found


def matches(expected, actual):
    """Whether the output lines match, "..." standing for any text."""
    want = [line.rstrip() for line in expected.strip("\n").splitlines()]
    got = [line.rstrip() for line in actual.replace("\r", "").strip("\n").splitlines()]
    if len(want) != len(got):
        return False
    for pattern, line in zip(want, got):
        regex = ".*".join(re.escape(piece) for piece in pattern.split("..."))
        if not re.fullmatch(regex, line):
            return False
    return True


def scratch(work, name, fixtures):
    folder = os.path.join(work, re.sub(r"[^A-Za-z0-9.]+", "-", name))
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for source, target in fixtures:
        shutil.copy(source, os.path.join(folder, target))
    return folder


def run_block(block, folder, mode, environment):
    if mode == "wine":
        script = os.path.join(folder, "example.bat")
        with open(script, "w", newline="\r\n") as file:
            file.write("@echo off\n" + block.text)
        command = ["wine", "cmd", "/c", "example.bat"]
    else:
        command = ["sh", "-e", "-c", block.text]
    # Into a file, not a pipe: Wine's helper processes inherit a pipe and
    # keep it open, so a reader waiting for its end would wait for ever.
    log = os.path.join(folder, "example.log")
    with open(log, "wb") as out:
        status = subprocess.run(command, cwd=folder, env=environment, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.STDOUT, timeout=120).returncode
    with open(log, "rb") as out:
        return status, out.read().decode("utf-8", "replace")


def main():
    mode, source, work, installer, sample, saverpack = sys.argv[1:7]
    os.makedirs(work, exist_ok=True)
    installer_size = os.path.getsize(installer)
    failures = []

    module = os.path.join(work, "night_sky.ss")
    with open(module, "wb") as file:
        file.write(bytes(i % 251 for i in range(4096)))
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                    os.path.join(work, "key.pem"), "-out", os.path.join(work, "cert.pem"),
                    "-subj", "/CN=Example", "-days", "2"], check=True, capture_output=True)
    fixtures = [(sample, "ocean_waves.scr"), (module, "night_sky.ss"),
                (os.path.join(work, "cert.pem"), "cert.pem"), (os.path.join(work, "key.pem"), "key.pem")]
    environment = dict(os.environ, LC_ALL="C.UTF-8")
    if mode == "wine":
        fixtures += [(saverpack, "saverpack.exe"), (installer, "installer.exe")]
    else:
        environment["PATH"] = os.path.dirname(os.path.abspath(saverpack)) + os.pathsep + environment["PATH"]

    pages = [path for path in (os.path.join(source, "README.md"), os.path.join(source, "CONTRIBUTING.md"))
             if os.path.exists(path)]
    pages += sorted(glob.glob(os.path.join(source, "docs", "*.md")))
    sources = []
    for path in pages:
        text = open(path, encoding="utf-8").read()
        sources.append((os.path.relpath(path, source), text, markdown_blocks(os.path.relpath(path, source), text)))
    manual = open(os.path.join(source, "packager", "saverpack.1"), encoding="utf-8").read()
    sources.append(("saverpack.1", manual, man_blocks(manual)))

    ran = 0
    for name, text, blocks in sources:
        for offset in re.findall(r"payload offset: (\d+)", text):
            if int(offset) != installer_size:
                failures.append("%s: it shows payload offset %s, but the installer is %d bytes long: run "
                                "saverpack inspect on a package of this build and copy what it shows"
                                % (name, offset, installer_size))
        folder = None
        for block in blocks:
            if block.lang == "text":
                failures.append("%s: an output block that follows no run block" % block.where())
                continue
            if block.lang not in SHELLS:
                continue
            if block.run == block.no_run:
                failures.append("%s: a ```%s block says neither run nor no-run" % (block.where(), block.lang))
                continue
            for command in commands_of(block):
                for problem in problems(command, block.lang):
                    failures.append("%s: %s\n  %s" % (block.where(), problem, command))
            if not block.run or (block.lang == "bat") != (mode == "wine"):
                continue
            if folder is None:
                folder = scratch(os.path.join(work, mode), name, fixtures)
            status, output = run_block(block, folder, mode, environment)
            ran += 1
            if status != block.status:
                failures.append("%s: ended with status %d, not %d:\n%s\n%s"
                                % (block.where(), status, block.status, block.text, output))
            elif block.output is not None and not matches(block.output, output):
                failures.append("%s: printed\n%s\nbut the page shows\n%s" % (block.where(), output, block.output))
    if ran == 0:
        failures.append("no example was run: the test no longer finds the pages' run blocks")
    for failure in failures:
        print(failure)
    print("%d examples run, %d problems" % (ran, len(failures)))
    sys.exit(1 if failures else 0)


main()
