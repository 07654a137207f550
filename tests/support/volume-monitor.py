#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Plays a desktop's volume monitor (GNOME's gvfs-udisks2-volume-monitor does
the same): as soon as a mount point appears, it stats the mount point and
lists it, from a thread of its own per mount, so that a share that does not
answer holds only that thread. Runs until it is ended.

    volume-monitor.py [LOG]

The kernel signals every change of the mount table on /proc/self/mountinfo
with POLLPRI. Each mount point looked into is written to LOG (default: none),
with what the look gave, so that a run can show that the monitor saw the
tests' mounts."""

import os
import re
import select
import sys
import threading


def mount_points():
    points = set()
    with open("/proc/self/mountinfo", "rb") as table:
        for line in table:
            # Blanks and backslashes in a mount point are written as octal escapes.
            point = re.sub(rb"\\([0-7]{3})", lambda m: bytes([int(m.group(1), 8)]), line.split(b" ")[4])
            points.add(os.fsdecode(point))
    return points


def look_into(point, log, lock):
    try:
        os.stat(point)
        seen = "%d entries" % len(os.listdir(point))
    except OSError as error:
        seen = error.strerror
    if log:
        with lock:
            log.write("%s: %s\n" % (point, seen))
            log.flush()


def main():
    log = open(sys.argv[1], "a", encoding="utf-8") if len(sys.argv) > 1 else None
    lock = threading.Lock()
    known = mount_points()
    with open("/proc/self/mountinfo", "rb") as table:
        poller = select.poll()
        poller.register(table, select.POLLPRI | select.POLLERR)
        while True:
            poller.poll()
            table.seek(0)
            table.read()
            now = mount_points()
            for point in sorted(now - known):
                threading.Thread(target=look_into, args=(point, log, lock), daemon=True).start()
            known = now


if __name__ == "__main__":
    main()
