#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A small in-memory FUSE file system whose calls a test can hold.

Usage: blockingfs.py MOUNTPOINT OWNER_PID

Line-based JSON on stdin. The first line is the tree: a list of paths
relative to the root, folders ending in "/"; missing parent folders are made.
Each later line is a command that is answered with {"ack": id}:
    {"id": n, "cmd": "block", "path": "/a", "ops": ["readdir", ...]}
    {"id": n, "cmd": "release", "path": "/a"}
A blocked operation on that path waits until the path is released, then
answers normally. Operations: "readdir" (listing a folder), "lookup" (the
attributes of the path, asked by every path walk through it), "write"
(anything that changes the path or an entry of the folder at the path) and
"statfs" (the file system's sizes, asked on the path the kernel names).

On stdout, besides the acks: {"ready": true} once the kernel is connected,
{"held": op, "path": p} when a call starts waiting, and {"freed": op,
"path": p} when it goes on. End of stdin (the test is done or died) aborts
the connection, detaches the mount and ends the process at once, even while
calls are held. The process is killed when the thread that started it ends.
"""

import ctypes
import errno
import json
import os
import signal
import stat
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations

FSNAME_PREFIX = "norvale-blockingfs-"
MNT_DETACH = 2
PR_SET_PDEATHSIG = 1


class Node:
    def __init__(self, mode, data=b""):
        now = time.time_ns()
        self.mode = mode
        self.uid = os.getuid()
        self.gid = os.getgid()
        self.data = bytearray(data)
        self.links = 1
        self.times = [now, now, now]  # atime, mtime, ctime


class Output:
    def __init__(self):
        self._lock = threading.Lock()

    def send(self, message):
        with self._lock:
            sys.stdout.write(json.dumps(message) + "\n")
            sys.stdout.flush()


class Gates:
    """Which (operation, path) pairs hold their callers, and the waiting."""

    def __init__(self, output):
        self._output = output
        self._cond = threading.Condition()
        self._blocked = {}  # (op, path) -> generation
        self._generation = 0

    def block(self, path, ops):
        with self._cond:
            self._generation += 1
            for op in ops:
                self._blocked[(op, path)] = self._generation

    def release(self, path):
        with self._cond:
            for key in [k for k in self._blocked if k[1] == path]:
                del self._blocked[key]
            self._cond.notify_all()

    def pass_(self, op, path):
        with self._cond:
            key = (op, path)
            if key not in self._blocked:
                return
            generation = self._blocked[key]
            self._output.send({"held": op, "path": path})
            while self._blocked.get(key) == generation:
                self._cond.wait()
        self._output.send({"freed": op, "path": path})


def parent_of(path):
    return os.path.dirname(path) or "/"


class BlockingFs(Operations):
    use_ns = True

    def __init__(self, tree, gates, output):
        self.nodes = {"/": Node(stat.S_IFDIR | 0o755)}
        self.gates = gates
        self.output = output
        for entry in tree:
            path = "/" + entry.strip("/")
            self._make_parents(path)
            if entry.endswith("/"):
                self.nodes[path] = Node(stat.S_IFDIR | 0o755)
            else:
                name = os.path.basename(path)
                self.nodes[path] = Node(stat.S_IFREG | 0o644, (name + "\n").encode())

    def _make_parents(self, path):
        parent = parent_of(path)
        if parent not in self.nodes:
            self._make_parents(parent)
            self.nodes[parent] = Node(stat.S_IFDIR | 0o755)

    def _node(self, path):
        node = self.nodes.get(path)
        if node is None:
            raise FuseOSError(errno.ENOENT)
        return node

    def _changing(self, path):
        self.gates.pass_("write", path)
        self.gates.pass_("write", parent_of(path))

    @staticmethod
    def _join(folder, name):
        return folder.rstrip("/") + "/" + name

    def _children(self, path):
        prefix = self._join(path, "")
        return [p[len(prefix):] for p in self.nodes
                if p != "/" and p.startswith(prefix) and "/" not in p[len(prefix):]]

    def init(self, path):
        self.output.send({"ready": True})

    def getattr(self, path, fh=None):
        self.gates.pass_("lookup", path)
        node = self._node(path)
        if stat.S_ISDIR(node.mode):
            size = 4096
            nlink = 2 + sum(1 for child in self._children(path)
                            if stat.S_ISDIR(self.nodes[self._join(path, child)].mode))
        else:
            size = len(node.data)
            nlink = node.links
        return {"st_mode": node.mode, "st_uid": node.uid, "st_gid": node.gid,
                "st_size": size, "st_nlink": nlink, "st_atime": node.times[0],
                "st_mtime": node.times[1], "st_ctime": node.times[2]}

    def readdir(self, path, fh):
        self.gates.pass_("readdir", path)
        self._node(path)
        return [".", ".."] + self._children(path)

    def statfs(self, path):
        self.gates.pass_("statfs", path)
        return {"f_bsize": 4096, "f_frsize": 4096, "f_blocks": 25600,
                "f_bfree": 12800, "f_bavail": 12800, "f_files": 1000,
                "f_ffree": 900, "f_favail": 900, "f_namemax": 255}

    def open(self, path, flags):
        self._node(path)
        if flags & os.O_TRUNC:
            self.truncate(path, 0)
        return 0

    def read(self, path, size, offset, fh):
        return bytes(self._node(path).data[offset:offset + size])

    def readlink(self, path):
        return self._node(path).data.decode()

    def create(self, path, mode, fi=None):
        self._changing(path)
        self.nodes[path] = Node(stat.S_IFREG | (mode & 0o7777))
        return 0

    def mkdir(self, path, mode):
        self._changing(path)
        self.nodes[path] = Node(stat.S_IFDIR | (mode & 0o7777))

    def symlink(self, target, source):
        self._changing(target)
        self.nodes[target] = Node(stat.S_IFLNK | 0o777, source.encode())

    def link(self, target, source):
        self._changing(target)
        node = self._node(source)
        node.links += 1
        self.nodes[target] = node

    def write(self, path, data, offset, fh):
        self._changing(path)
        node = self._node(path)
        end = offset + len(data)
        if len(node.data) < end:
            node.data.extend(b"\0" * (end - len(node.data)))
        node.data[offset:end] = data
        node.times[1] = node.times[2] = time.time_ns()
        return len(data)

    def truncate(self, path, length, fh=None):
        self._changing(path)
        node = self._node(path)
        del node.data[length:]
        node.data.extend(b"\0" * (length - len(node.data)))
        node.times[1] = node.times[2] = time.time_ns()

    def chmod(self, path, mode):
        self._changing(path)
        node = self._node(path)
        node.mode = stat.S_IFMT(node.mode) | (mode & 0o7777)

    def chown(self, path, uid, gid):
        self._changing(path)
        node = self._node(path)
        if uid != -1:
            node.uid = uid
        if gid != -1:
            node.gid = gid

    def utimens(self, path, times=None):
        self._changing(path)
        node = self._node(path)
        now = time.time_ns()
        node.times[0], node.times[1] = times if times else (now, now)

    def unlink(self, path):
        self._changing(path)
        node = self.nodes.pop(path, None)
        if node is None:
            raise FuseOSError(errno.ENOENT)
        node.links -= 1

    def rmdir(self, path):
        self._changing(path)
        self._node(path)
        if self._children(path):
            raise FuseOSError(errno.ENOTEMPTY)
        del self.nodes[path]

    def rename(self, old, new):
        self._changing(old)
        self._changing(new)
        node = self._node(old)
        if stat.S_ISDIR(node.mode):
            moved = [p for p in self.nodes if p == old or p.startswith(old + "/")]
            for p in moved:
                self.nodes[new + p[len(old):]] = self.nodes.pop(p)
        else:
            replaced = self.nodes.get(new)
            if replaced is not None:
                replaced.links -= 1
            self.nodes[new] = self.nodes.pop(old)


def connection_of(mountpoint):
    """The number of the kernel's connection serving mountpoint, or None."""
    escaped = mountpoint
    for char, code in (("\\", "\\134"), (" ", "\\040"), ("\t", "\\011"), ("\n", "\\012")):
        escaped = escaped.replace(char, code)
    with open("/proc/self/mountinfo", encoding="utf-8", errors="surrogateescape") as f:
        for line in f:
            fields = line.split()
            source = fields[fields.index("-") + 2]
            if fields[4] == escaped and source.startswith(FSNAME_PREFIX):
                return int(fields[2].split(":")[1])
    return None


# Set once the server ends itself: the FUSE loop, which the abort ends, must
# leave the unmount to tear_down() (libfuse skips it on an aborted connection).
tearing_down = threading.Event()


def tear_down(mountpoint):
    """Ends the connection so held callers get an error, and detaches the mount."""
    tearing_down.set()
    connection = connection_of(mountpoint)
    if connection is not None:
        try:
            with open("/sys/fs/fuse/connections/%d/abort" % connection, "w") as f:
                f.write("1")
        except OSError:
            pass
    libc = ctypes.CDLL(None, use_errno=True)
    libc.umount2(mountpoint.encode(), MNT_DETACH)
    os._exit(0)


def serve_commands(gates, output, mountpoint):
    try:
        for line in sys.stdin:
            command = json.loads(line)
            if command["cmd"] == "block":
                gates.block(command["path"], command["ops"])
            elif command["cmd"] == "release":
                gates.release(command["path"])
            output.send({"ack": command["id"]})
    finally:
        tear_down(mountpoint)


def main():
    mountpoint, owner = sys.argv[1], sys.argv[2]
    # A test killed while one of its calls is held cannot end, so it never
    # closes stdin: end with it, which also ends the connection and its call.
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
    tree = json.loads(sys.stdin.readline())
    output = Output()
    gates = Gates(output)
    threading.Thread(target=serve_commands, args=(gates, output, mountpoint),
                     daemon=True).start()
    FUSE(BlockingFs(tree, gates, output), mountpoint, foreground=True,
         fsname=FSNAME_PREFIX + owner, subtype="norvale-blockingfs",
         allow_other=True, default_permissions=True,
         entry_timeout=0, attr_timeout=0, negative_timeout=0)
    if tearing_down.is_set():
        # tear_down() unmounts and ends the process.
        threading.Event().wait()
    # The mount went away without the test asking (or never came): say so.
    os._exit(1)


if __name__ == "__main__":
    main()
