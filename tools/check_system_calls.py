#!/usr/bin/env python3
"""Checks that the program and the converter make their system calls on files, descriptors and
devices only through the gate in platform/files/, so that the gate's retries and its fault
injection reach every one of them.

Usage: check_system_calls.py SOURCE_DIR. Prints every direct call and exits 1 when there is one."""
import os
import re
import subprocess
import sys

FOLDERS = ["app", "convert", "platform", "print", "screens", "store", "ui"]
# The gate, and its Windows sibling.
GATES = ["platform/files/", "platform/win/system_calls.cpp"]
CALLS = [
    "open", "openat", "creat", "close", "read", "pread", "readv", "write", "pwrite", "writev",
    "lseek", "rename", "renameat", "unlink", "unlinkat", "mkdir", "rmdir", "fsync", "fdatasync",
    "fcntl", "ioctl", "stat", "lstat", "fstat", "fstatat", "readlink", "getdents64", "ftruncate",
    "truncate", "fallocate", "fchmod", "chmod", "fchown", "chown", "faccessat", "access", "mkstemp",
    "mkostemp", "poll", "ppoll", "select", "dup", "dup2", "dup3", "pipe", "pipe2", "tcsetattr",
    "tcgetattr", "flock", "realpath", "umask", "fopen", "freopen", "fdopen",
    # Windows's own: the Win32 file API and the C library's descriptor calls.
    "CreateFileW", "ReadFile", "WriteFile", "SetFilePointerEx", "FlushFileBuffers", "MoveFileExW",
    "ReplaceFileW", "DeleteFileW", "LockFileEx", "UnlockFileEx", "SetFileInformationByHandle",
    "FindFirstFileW", "CreateDirectoryW", "CopyFileW", "_open", "_read", "_write", "_close", "_pipe",
]
# The file streams open and read files behind the gate's back as well.
STREAM = re.compile(r"(?<![\w.>:<])(?:std::)?([io]?fstream|filebuf)\b")
# Where a direct call is right, and why. Each entry names the file and the calls it may make.
ALLOWED = {
    # The signal handler writes its wake-up byte; it must not touch the gate's state, and the pipe
    # it drains must never be made to fail.
    "platform/input/signals.cpp": {"pipe2", "read", "write"},
    # Below the gate: the trace records every operation, also while the gate fails them, and the
    # loader finds the program's own folder.
    "platform/program/trace.cpp": {"open", "write"},
    "platform/program/module_loader.cpp": {"readlink"},
    # The page's program sets a desktop session's file-creation mask once, before any file is made.
    "app/page_main.cpp": {"umask"},
    # Not a call: the definition of the one call a page's C library lacks, for the gate to call.
    "platform/web/space_reservation.cpp": {"fallocate"},
    # Windows's wake-up pipe of the console's control events, as the POSIX signal handler's.
    "platform/win/signals.cpp": {"_pipe", "_read", "_write"},
    # Before the program starts, as the POSIX launcher does: the data folder and the copies of the
    # driver and fonts in it.
    "platform/win/start_folder.cpp": {"CreateDirectoryW", "CopyFileW"},
}
# The two run-time modules are shared objects of their own over SDL and the print service; the
# window waits on its own events.
ALLOWED_FOLDERS = ["platform/window/", "platform/print_queue/"]

CALL = re.compile(r"(?<![\w.>:])(?:::)?(" + "|".join(CALLS) + r")\s*\(")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
STRING = re.compile(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])\'')


def tracked_sources(root):
    listed = subprocess.run(["git", "-C", root, "ls-files", "--", *FOLDERS], capture_output=True,
                            text=True, check=True).stdout.split()
    return [path for path in listed if path.endswith((".cpp", ".h")) and "/tests/" not in path]


def main(root):
    breaches = []
    for path in tracked_sources(root):
        if any(path.startswith(gate) for gate in GATES) or any(path.startswith(folder) for folder in ALLOWED_FOLDERS):
            continue
        text = open(os.path.join(root, path), encoding="utf-8").read()
        code = STRING.sub('""', COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), text))
        allowed = ALLOWED.get(path, set())
        for number, line in enumerate(code.split("\n"), start=1):
            for call in CALL.findall(line):
                if call not in allowed:
                    breaches.append(f"{path}:{number}: calls {call}() directly; use the gate "
                                    f"(platform/files/system_calls.h)")
            for stream in STREAM.findall(line):
                breaches.append(f"{path}:{number}: uses std::{stream}, which opens files behind the "
                                f"gate; read and write through platform/files/system_calls.h")
    for breach in breaches:
        print(breach)
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
