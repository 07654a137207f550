#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Plays a desktop's volume monitor (GNOME's gvfs-udisks2-volume-monitor does
the same): as soon as a mount point appears, it stats the mount point and
lists it, and at every later change of the mount table it stats every mount
point again, as the monitor does when it reads its list of mounts afresh.
Each look runs on a thread of its own, so that a share that does not answer
holds only that thread (and a mount still held is not looked into again).
Runs until it is ended.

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


def look_into(point, listing, log, lock, looking):
    try:
        os.stat(point)
        seen = "%d entries" % len(os.listdir(point)) if listing else "stat"
    except OSError as error:
        seen = error.strerror
    with lock:
        looking.discard(point)
        if log:
            log.write("%s: %s\n" % (point, seen))
            log.flush()


def main():
    log = open(sys.argv[1], "a", encoding="utf-8") if len(sys.argv) > 1 else None
    lock = threading.Lock()
    looking = set()  # mount points whose look has not answered yet
    known = mount_points()
    with open("/proc/self/mountinfo", "rb") as table:
        poller = select.poll()
        poller.register(table, select.POLLPRI | select.POLLERR)
        while True:
            poller.poll()
            table.seek(0)
            table.read()
            now = mount_points()
            for point in sorted(now):
                with lock:
                    if point in looking:
                        continue
                    looking.add(point)
                listing = point not in known
                threading.Thread(target=look_into, args=(point, listing, log, lock, looking), daemon=True).start()
            known = now


if __name__ == "__main__":
    main()
