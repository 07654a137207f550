// SPDX-License-Identifier: MIT
// blockingfs_server MOUNTPOINT OWNER_PID: the small in-memory FUSE file system
// of tests/support/BlockingFs.h, on libfuse3.
//
// Line-based JSON on standard input. The first line is the tree: a list of
// paths relative to the root, folders ending in "/"; missing parent folders
// are made. Each later line is a command, answered with {"ack": id}:
//     {"id": n, "cmd": "block", "path": "/a", "ops": ["readdir", ...]}
//     {"id": n, "cmd": "release", "path": "/a", "ops": ["readdir", ...]}
//     {"id": n, "cmd": "fail", "path": "/a", "fault": "flush", "room": 0}
// A blocked call on that path waits until the path is released (for its
// call, or for all calls when "ops" is absent), then answers normally. Calls: "readdir" (listing a folder), "lookup" (the attributes of
// the path, asked by every path walk through it), "write" (anything that
// changes the path or an entry of the folder at the path), "statfs" (the
// file system's sizes, asked on the path the kernel names) and "sync" (an
// fsync, or the flush of a close, of the file at the path or of a file of
// the folder at the path).
// A fault applies to the file at the path, or to every file of the folder at
// the path: "write" (each write fails with EIO), "flush" (each close fails
// with EIO, the data kept), "fsync" (each fsync fails with EIO), "drop"
// (writes are taken but kept aside, as in a write-back cache; the next fsync
// or close drops them and fails with EIO), "short" (each write takes at most
// 7 bytes and says so), "nospace" (writes beyond the ends of the files take
// "room" bytes in all, then fail with ENOSPC, the one that crosses cut short;
// bytes written over a file's own cost nothing; fallocate is not supported)
// and "nospace-fallocate" (the same, and fallocate takes room too, or fails
// with ENOSPC taking none). The files under "short" and the "nospace" faults
// are opened with direct_io, so that each write(2) reaches the server whole
// and its answer reaches the caller as it is. {"cmd": "count", "path": p} is
// answered with {"ack": id, "overwrites": n}: the writes under the "nospace"
// fault of p that landed on bytes their file already held before the first
// write answered ENOSPC (a fallocate that fails does not count).
//
// On standard output, besides the acks: {"ready": true} once the kernel is
// connected, {"held": op, "path": p, "process": pid, "own": b} when a call
// starts waiting and {"freed": op, "path": p, "process": pid, "own": b} when it
// goes on. pid is the calling process (0 for a call the kernel makes on its
// own); own says whether it is OWNER_PID or a process that it started, so that
// a test can tell its own calls from those of a process that looks into every
// new mount, as a desktop's volume monitor does. The end of standard input (the test is done
// or died) aborts the connection, detaches the mount and ends the process at
// once, even while calls are held. The process is killed when the thread that
// started it ends.

#define FUSE_USE_VERSION 31

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fuse.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const std::string SourcePrefix = "norvale-blockingfs-";

struct Node
{
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string data; // a file's bytes, or a link's target
    nlink_t links = 1;
    timespec times[3] = {}; // access, modification, change
    std::vector<std::pair<off_t, std::string>> pending; // writes a "drop" fault keeps aside
};

using NodePtr = std::shared_ptr<Node>;

timespec now()
{
    timespec t;
    ::clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

NodePtr makeNode(mode_t mode, uid_t uid, gid_t gid, std::string data = {})
{
    auto node = std::make_shared<Node>();
    node->mode = mode;
    node->uid = uid;
    node->gid = gid;
    node->data = std::move(data);
    node->times[0] = node->times[1] = node->times[2] = now();
    return node;
}

std::string parentOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string baseName(const std::string &path)
{
    return path.substr(path.rfind('/') + 1);
}

std::string joinPath(const std::string &folder, const std::string &name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Writes one line to standard output, whole, whichever thread asks.
void send(const QJsonObject &message)
{
    static std::mutex lock;
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    const std::lock_guard guard(lock);
    const char *data = line.constData();
    size_t left = size_t(line.size());
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        left -= size_t(written);
    }
}

// The test process that the file system serves (OWNER_PID).
pid_t testProcess = 0;

// A field ("Tgid", "PPid") of the status of a thread or process; 0 when it is
// gone.
pid_t statusField(pid_t id, const std::string &field)
{
    std::ifstream status("/proc/" + std::to_string(id) + "/status");
    const std::string prefix = field + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(prefix))
            return pid_t(std::stol(line.substr(prefix.size())));
    }
    return 0;
}

// The process that made the call being served. FUSE names the calling thread
// (0 for a call the kernel makes on its own), whose status names its process;
// read as the call arrives, while the thread waits for the answer.
pid_t callingProcess()
{
    const pid_t thread = fuse_get_context()->pid;
    return thread > 0 ? statusField(thread, "Tgid") : 0;
}

// Whether process is the test process or one that it started, at any depth.
bool startedByTheTest(pid_t process)
{
    for (pid_t at = process; at > 1; at = statusField(at, "PPid")) {
        if (at == testProcess)
            return true;
    }
    return false;
}

// Which (call, path) pairs hold their callers, and the waiting.
class Gates
{
public:
    void block(const std::string &path, const std::vector<std::string> &ops)
    {
        const std::lock_guard lock(m_mutex);
        ++m_generation;
        for (const std::string &op : ops)
            m_blocked[{op, path}] = m_generation;
    }

    // Every op on path when ops is empty.
    void release(const std::string &path, const std::vector<std::string> &ops)
    {
        const std::lock_guard lock(m_mutex);
        std::erase_if(m_blocked, [&path, &ops](const auto &entry) {
            return entry.first.second == path && (ops.empty() || std::ranges::count(ops, entry.first.first) > 0);
        });
        m_changed.notify_all();
    }

    void pass(const std::string &op, const std::string &path)
    {
        std::unique_lock lock(m_mutex);
        const auto key = std::make_pair(op, path);
        const auto found = m_blocked.find(key);
        if (found == m_blocked.end())
            return;
        const int generation = found->second;
        const pid_t process = callingProcess();
        const QJsonObject caller{{u"path"_s, QString::fromStdString(path)},
                                 {u"process"_s, qint64(process)},
                                 {u"own"_s, startedByTheTest(process)}};
        QJsonObject held = caller;
        held.insert(u"held"_s, QString::fromStdString(op));
        send(held);
        m_changed.wait(lock, [&] {
            const auto it = m_blocked.find(key);
            return it == m_blocked.end() || it->second != generation;
        });
        lock.unlock();
        QJsonObject freed = caller;
        freed.insert(u"freed"_s, QString::fromStdString(op));
        send(freed);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::pair<std::string, std::string>, int> m_blocked; // -> generation of the block
    int m_generation = 0;
};

enum class Fault { None, Write, Flush, Fsync, Drop, Short, NoSpace, NoSpaceFallocate };

// At most this many bytes taken by each write under "short".
constexpr size_t ShortWriteBytes = 7;

struct FaultRule
{
    Fault fault = Fault::None;
    long long room = 0; // bytes that "nospace" still takes
    bool full = false; // a write under "nospace" has been answered ENOSPC
    long long overwrites = 0; // writes over a file's own bytes before that
};

bool isFull(Fault fault)
{
    return fault == Fault::NoSpace || fault == Fault::NoSpaceFallocate;
}

Fault faultNamed(const std::string &name)
{
    static const std::map<std::string, Fault> names{{"write", Fault::Write},
                                                    {"flush", Fault::Flush},
                                                    {"fsync", Fault::Fsync},
                                                    {"drop", Fault::Drop},
                                                    {"short", Fault::Short},
                                                    {"nospace", Fault::NoSpace},
                                                    {"nospace-fallocate", Fault::NoSpaceFallocate}};
    const auto found = names.find(name);
    return found == names.end() ? Fault::None : found->second;
}

// The tree and its faults, behind one lock; the gates are passed before it
// is taken, so that a held call holds nothing else.
struct FileSystem
{
    std::mutex mutex;
    std::map<std::string, NodePtr> nodes;
    std::map<std::string, FaultRule> faults;
    Gates gates;
    std::string mountPoint;
    std::string source; // the name mountinfo gives the file system (fsname)

    NodePtr find(const std::string &path) const
    {
        const auto found = nodes.find(path);
        return found == nodes.end() ? nullptr : found->second;
    }

    std::vector<std::string> children(const std::string &path) const
    {
        const std::string prefix = path == "/" ? "/" : path + "/";
        std::vector<std::string> names;
        for (auto it = nodes.upper_bound(prefix); it != nodes.end() && it->first.starts_with(prefix); ++it) {
            const std::string rest = it->first.substr(prefix.size());
            if (!rest.empty() && rest.find('/') == std::string::npos)
                names.push_back(rest);
        }
        return names;
    }

    void makeParents(const std::string &path)
    {
        const std::string parent = parentOf(path);
        if (nodes.count(parent))
            return;
        makeParents(parent);
        nodes[parent] = makeNode(S_IFDIR | 0755, ::getuid(), ::getgid());
    }

    // The fault of the file at path, or of its folder; null for none.
    FaultRule *faultOf(const std::string &path)
    {
        for (const std::string &key : {path, parentOf(path)}) {
            const auto found = faults.find(key);
            if (found != faults.end())
                return &found->second;
        }
        return nullptr;
    }
};

FileSystem fs;

void changing(const std::string &path)
{
    fs.gates.pass("write", path);
    fs.gates.pass("write", parentOf(path));
}

void touch(Node &node)
{
    node.times[1] = node.times[2] = now();
}

void writeAt(std::string &data, off_t offset, const char *bytes, size_t size)
{
    const size_t end = size_t(offset) + size;
    if (data.size() < end)
        data.resize(end, '\0');
    data.replace(size_t(offset), size, bytes, size);
}

int doGetattr(const char *path, struct stat *st, fuse_file_info *)
{
    fs.gates.pass("lookup", path);
    const std::lock_guard lock(fs.mutex);
    const NodePtr node = fs.find(path);
    if (!node)
        return -ENOENT;
    std::memset(st, 0, sizeof *st);
    st->st_mode = node->mode;
    st->st_uid = node->uid;
    st->st_gid = node->gid;
    if (S_ISDIR(node->mode)) {
        st->st_size = 4096;
        st->st_nlink = 2;
        for (const std::string &child : fs.children(path)) {
            if (S_ISDIR(fs.nodes[joinPath(path, child)]->mode))
                ++st->st_nlink;
        }
    } else {
        st->st_size = off_t(node->data.size());
        st->st_nlink = node->links;
    }
    st->st_atim = node->times[0];
    st->st_mtim = node->times[1];
    st->st_ctim = node->times[2];
    return 0;
}

int doReaddir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t, fuse_file_info *, fuse_readdir_flags)
{
    fs.gates.pass("readdir", path);
    const std::lock_guard lock(fs.mutex);
    if (!fs.find(path))
        return -ENOENT;
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags(0));
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags(0));
    for (const std::string &name : fs.children(path))
        fill(buffer, name.c_str(), nullptr, 0, fuse_fill_dir_flags(0));
    return 0;
}

int doStatfs(const char *path, struct statvfs *st)
{
    fs.gates.pass("statfs", path);
    std::memset(st, 0, sizeof *st);
    st->f_bsize = st->f_frsize = 4096;
    st->f_blocks = 25600;
    st->f_bfree = st->f_bavail = 12800;
    st->f_files = 1000;
    st->f_ffree = st->f_favail = 900;
    st->f_namemax = 255;
    return 0;
}

int doTruncate(const char *path, off_t length, fuse_file_info *)
{
    changing(path);
    const std::lock_guard lock(fs.mutex);
    const NodePtr node = fs.find(path);
    if (!node)
        return -ENOENT;
    node->data.resize(size_t(length), '\0');
    touch(*node);
    return 0;
}

// Whether the writes of the file at path reach the server unsplit and uncached.
bool directIo(const std::string &path)
{
    const FaultRule *rule = fs.faultOf(path);
    return rule && (rule->fault == Fault::Short || isFull(rule->fault));
}

int doOpen(const char *path, fuse_file_info *fi)
{
    if (fi->flags & O_TRUNC) {
        const int truncated = doTruncate(path, 0, fi);
        if (truncated != 0)
            return truncated;
    }
    const std::lock_guard lock(fs.mutex);
    fi->direct_io = directIo(path);
    return fs.find(path) ? 0 : -ENOENT;
}

int doRead(const char *path, char *buffer, size_t size, off_t offset, fuse_file_info *)
{
    const std::lock_guard lock(fs.mutex);
    const NodePtr node = fs.find(path);
    if (!node)
        return -ENOENT;
    if (size_t(offset) >= node->data.size())
        return 0;
    const size_t count = std::min(size, node->data.size() - size_t(offset));
    std::memcpy(buffer, node->data.data() + offset, count);
    return int(count);
}

int doReadlink(const char *path, char *buffer, size_t size)
{
    const std::lock_guard lock(fs.mutex);
    const NodePtr node = fs.find(path);
    if (!node)
        return -ENOENT;
    if (!S_ISLNK(node->mode))
        return -EINVAL;
    const size_t count = std::min(size - 1, node->data.size());
    std::memcpy(buffer, node->data.data(), count);
    buffer[count] = '\0';
    return 0;
}

int addNode(const char *path, mode_t mode, std::string data = {})
{
    changing(path);
    const fuse_context *caller = fuse_get_context();
    const std::lock_guard lock(fs.mutex);
    if (fs.find(path))
        return -EEXIST;
    fs.nodes[path] = makeNode(mode, caller->uid, caller->gid, std::move(data));
    return 0;
}

int doCreate(const char *path, mode_t mode, fuse_file_info *fi)
{
    const int added = addNode(path, S_IFREG | (mode & 07777));
    const std::lock_guard lock(fs.mutex);
    fi->direct_io = directIo(path);
    return added;
}

int doMkdir(const char *path, mode_t mode)
{
    return addNode(path, S_IFDIR | (mode & 07777));
}

int doSymlink(const char *target, const char *path)
{
    return addNode(path, S_IFLNK | 0777, target);
}

int doLink(const char *existing, const char *path)
{
    changing(path);
    const std::lock_guard lock(fs.mutex);
    const NodePtr node = fs.find(existing);
    if (!node)
        return -ENOENT;
    if (fs.find(path))
        return -EEXIST;
    ++node->links;
    fs.nodes[path] = node;
    return 0;
}

int doWrite(const char *path, const char *bytes, size_t size, off_t offset, fuse_file_info *)
{
    changing(path);
    const std::lock_guard lock(fs.mutex);
    const NodePtr node = fs.find(path);
    if (!node)
        return -ENOENT;
    FaultRule *rule = fs.faultOf(path);
    const Fault fault = rule ? rule->fault : Fault::None;
    if (fault == Fault::Write)
        return -EIO;
    if (fault == Fault::Drop) {
        node->pending.emplace_back(offset, std::string(bytes, size));
        return int(size);
    }
    if (fault == Fault::Short)
        size = std::min(size, ShortWriteBytes);
    if (isFull(fault)) {
        // Bytes written over the file's own cost no room, as on a disk.
        const long long owned = std::max(0LL, (long long)node->data.size() - (long long)offset);
        const long long taken = std::max(0LL, (long long)size - owned);
        if (taken > rule->room) {
            size = size_t(std::min((long long)size, owned + rule->room));
            if (size == 0) {
                rule->full = true;
                return -ENOSPC;
            }
        }
        if (owned > 0 && !rule->full)
            ++rule->overwrites;
        rule->room -= std::max(0LL, (long long)size - owned);
    }
    writeAt(node->data, offset, bytes, size);
    touch(*node);
    return int(size);
}

// What a close or an fsync of path answers under its fault.
int settle(const char *path, Fault failing)
{
    fs.gates.pass("sync", path);
    fs.gates.pass("sync", parentOf(path));
    const std::lock_guard lock(fs.mutex);
    const NodePtr node = fs.find(path);
    if (!node)
        return 0;
    if (!node->pending.empty()) {
        node->pending.clear();
        return -EIO;
    }
    const FaultRule *rule = fs.faultOf(path);
    return rule && rule->fault == failing ? -EIO : 0;
}

// Room reserved for a file (mode 0 only) under "nospace-fallocate": all of
// it, or none and ENOSPC. Elsewhere not supported, as on many network file
// systems; the kernel then asks no more on this mount.
int doFallocate(const char *path, int mode, off_t offset, off_t length, fuse_file_info *)
{
    changing(path);
    const std::lock_guard lock(fs.mutex);
    const NodePtr node = fs.find(path);
    if (!node)
        return -ENOENT;
    FaultRule *rule = fs.faultOf(path);
    if (!rule || rule->fault != Fault::NoSpaceFallocate || mode != 0)
        return -EOPNOTSUPP;
    const long long end = (long long)offset + (long long)length;
    const long long taken = std::max(0LL, end - (long long)node->data.size());
    if (taken > rule->room)
        return -ENOSPC;
    rule->room -= taken;
    if (taken > 0)
        node->data.resize(size_t(end), '\0');
    touch(*node);
    return 0;
}

int doFlush(const char *path, fuse_file_info *)
{
    return settle(path, Fault::Flush);
}

int doFsync(const char *path, int, fuse_file_info *)
{
    return settle(path, Fault::Fsync);
}

int doChmod(const char *path, mode_t mode, fuse_file_info *)
{
    changing(path);
    const std::lock_guard lock(fs.mutex);
    const NodePtr node = fs.find(path);
    if (!node)
        return -ENOENT;
    node->mode = (node->mode & S_IFMT) | (mode & 07777);
    node->times[2] = now();
    return 0;
}

int doChown(const char *path, uid_t uid, gid_t gid, fuse_file_info *)
{
    changing(path);
    const std::lock_guard lock(fs.mutex);
    const NodePtr node = fs.find(path);
    if (!node)
        return -ENOENT;
    if (uid != uid_t(-1))
        node->uid = uid;
    if (gid != gid_t(-1))
        node->gid = gid;
    node->times[2] = now();
    return 0;
}

int doUtimens(const char *path, const timespec times[2], fuse_file_info *)
{
    changing(path);
    const std::lock_guard lock(fs.mutex);
    const NodePtr node = fs.find(path);
    if (!node)
        return -ENOENT;
    const timespec current = now();
    for (int i = 0; i < 2; ++i) {
        if (!times || times[i].tv_nsec == UTIME_NOW)
            node->times[i] = current;
        else if (times[i].tv_nsec != UTIME_OMIT)
            node->times[i] = times[i];
    }
    node->times[2] = current;
    return 0;
}

int doUnlink(const char *path)
{
    changing(path);
    const std::lock_guard lock(fs.mutex);
    const auto found = fs.nodes.find(path);
    if (found == fs.nodes.end())
        return -ENOENT;
    --found->second->links;
    fs.nodes.erase(found);
    return 0;
}

int doRmdir(const char *path)
{
    changing(path);
    const std::lock_guard lock(fs.mutex);
    if (!fs.find(path))
        return -ENOENT;
    if (!fs.children(path).empty())
        return -ENOTEMPTY;
    fs.nodes.erase(path);
    return 0;
}

int doRename(const char *from, const char *to, unsigned int flags)
{
    changing(from);
    changing(to);
    const std::lock_guard lock(fs.mutex);
    const std::string old = from;
    const std::string target = to;
    const NodePtr node = fs.find(old);
    if (!node)
        return -ENOENT;
    if (flags & ~unsigned(RENAME_NOREPLACE))
        return -EINVAL;
    const NodePtr replaced = fs.find(target);
    if (replaced && (flags & RENAME_NOREPLACE))
        return -EEXIST;
    if (replaced && S_ISDIR(replaced->mode) && !fs.children(target).empty())
        return -ENOTEMPTY;
    std::vector<std::pair<std::string, NodePtr>> moved;
    for (auto it = fs.nodes.begin(); it != fs.nodes.end();) {
        if (it->first == old || it->first.starts_with(old + "/")) {
            moved.emplace_back(target + it->first.substr(old.size()), it->second);
            it = fs.nodes.erase(it);
        } else {
            ++it;
        }
    }
    if (replaced)
        --replaced->links;
    for (auto &[path, moving] : moved)
        fs.nodes[path] = moving;
    node->times[2] = now();
    return 0;
}

void *doInit(fuse_conn_info *connection, fuse_config *config)
{
    // Every call reaches the server: the kernel keeps no name, attribute or page.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 0;
    // One lookup or listing at a time in a folder, as the tests expect.
    connection->want &= ~unsigned(FUSE_CAP_PARALLEL_DIROPS);
    send({{u"ready"_s, true}});
    return nullptr;
}

fuse_operations operations()
{
    fuse_operations ops{};
    ops.getattr = doGetattr;
    ops.readlink = doReadlink;
    ops.mkdir = doMkdir;
    ops.unlink = doUnlink;
    ops.rmdir = doRmdir;
    ops.symlink = doSymlink;
    ops.rename = doRename;
    ops.link = doLink;
    ops.chmod = doChmod;
    ops.chown = doChown;
    ops.truncate = doTruncate;
    ops.open = doOpen;
    ops.read = doRead;
    ops.write = doWrite;
    ops.statfs = doStatfs;
    ops.flush = doFlush;
    ops.fsync = doFsync;
    ops.readdir = doReaddir;
    ops.init = doInit;
    ops.create = doCreate;
    ops.utimens = doUtimens;
    ops.fallocate = doFallocate;
    return ops;
}

// A mountinfo field as the kernel writes it, with blanks and backslashes escaped.
std::string escapeMountField(const std::string &field)
{
    std::string escaped;
    for (const char c : field) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            char code[5];
            std::snprintf(code, sizeof code, "\\%03o", unsigned(static_cast<unsigned char>(c)));
            escaped += code;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// The number of the kernel's connection that serves mountPoint, or -1.
int connectionOf(const std::string &mountPoint)
{
    FILE *file = std::fopen("/proc/self/mountinfo", "re");
    if (!file)
        return -1;
    const std::string wanted = escapeMountField(mountPoint);
    int connection = -1;
    char *line = nullptr;
    size_t capacity = 0;
    while (connection < 0 && ::getline(&line, &capacity, file) > 0) {
        std::vector<std::string> fields;
        for (char *save = nullptr, *field = ::strtok_r(line, " \n", &save); field;
             field = ::strtok_r(nullptr, " \n", &save))
            fields.emplace_back(field);
        const auto separator = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || separator == fields.end() || fields.end() - separator < 3)
            continue;
        const std::string &device = fields[2];
        if (fields[4] == wanted && separator[2] == escapeMountField(fs.source))
            connection = std::atoi(device.substr(device.find(':') + 1).c_str());
    }
    std::free(line);
    std::fclose(file);
    return connection;
}

// Ends the connection so that held callers get an error, detaches the mount
// and ends the process: libfuse does not unmount an aborted connection.
std::atomic<bool> tearingDown{false};

[[noreturn]] void tearDown()
{
    tearingDown = true;
    const int connection = connectionOf(fs.mountPoint);
    if (connection >= 0) {
        const std::string abortFile = "/sys/fs/fuse/connections/" + std::to_string(connection) + "/abort";
        if (FILE *file = std::fopen(abortFile.c_str(), "we")) {
            std::fputs("1", file);
            std::fclose(file);
        }
    }
    // Only root may unmount; a user's own mount goes through fusermount3.
    if (::umount2(fs.mountPoint.c_str(), MNT_DETACH) != 0 && ::geteuid() != 0) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::execlp("fusermount3", "fusermount3", "-u", "-z", fs.mountPoint.c_str(), nullptr);
            ::_exit(127);
        }
        if (child > 0)
            ::waitpid(child, nullptr, 0);
    }
    ::_exit(0);
}

std::string treePath(const QString &relative)
{
    std::string path = relative.toStdString();
    while (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return "/" + path;
}

void plantTree(const QJsonArray &tree)
{
    fs.nodes["/"] = makeNode(S_IFDIR | 0755, ::getuid(), ::getgid());
    for (const QJsonValue &value : tree) {
        const QString entry = value.toString();
        const std::string path = treePath(entry);
        if (path == "/")
            continue;
        fs.makeParents(path);
        if (entry.endsWith(u'/'))
            fs.nodes[path] = makeNode(S_IFDIR | 0755, ::getuid(), ::getgid());
        else
            fs.nodes[path] = makeNode(S_IFREG | 0644, ::getuid(), ::getgid(), baseName(path) + "\n");
    }
}

void obey(const QJsonObject &command)
{
    const std::string path = command.value(u"path"_s).toString().toStdString();
    const QString name = command.value(u"cmd"_s).toString();
    std::vector<std::string> ops;
    for (const QJsonValue &op : command.value(u"ops"_s).toArray())
        ops.push_back(op.toString().toStdString());
    if (name == u"block") {
        fs.gates.block(path, ops);
    } else if (name == u"release") {
        fs.gates.release(path, ops);
    } else if (name == u"fail") {
        const std::lock_guard lock(fs.mutex);
        fs.faults[path] = {faultNamed(command.value(u"fault"_s).toString().toStdString()),
                           command.value(u"room"_s).toInteger()};
    } else if (name == u"count") {
        const std::lock_guard lock(fs.mutex);
        const auto found = fs.faults.find(path);
        send({{u"ack"_s, command.value(u"id"_s)},
              {u"overwrites"_s, found == fs.faults.end() ? 0 : found->second.overwrites}});
        return;
    }
    send({{u"ack"_s, command.value(u"id"_s)}});
}

void serveCommands()
{
    std::string line;
    while (std::getline(std::cin, line))
        obey(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
    tearDown();
}

} // namespace

int main(int argc, char **argv)
{
    // mount-point owner [source subtype]
    if (argc != 3 && argc != 5)
        return 2;
    fs.mountPoint = argv[1];
    const std::string owner = argv[2];
    testProcess = pid_t(std::stol(owner));
    fs.source = argc == 5 ? argv[3] : SourcePrefix + owner;
    const std::string subtype = argc == 5 ? argv[4] : "norvale-blockingfs";
    // A test killed while one of its calls is held cannot end, so it never
    // closes standard input: end with it, which also ends the connection.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::string treeLine;
    if (!std::getline(std::cin, treeLine))
        return 2;
    plantTree(QJsonDocument::fromJson(QByteArray::fromStdString(treeLine)).array());

    // Root's tests act as other users too; a user's mount is the user's alone,
    // and fusermount3 lets a user open it to others only where the machine's
    // /etc/fuse.conf says user_allow_other, which Debian's does not.
    const std::string options = "fsname=" + fs.source + ",subtype=" + subtype + ",default_permissions"
        + (::geteuid() == 0 ? ",allow_other" : "");
    std::vector<char *> arguments{argv[0], const_cast<char *>("-o"), const_cast<char *>(options.c_str()), nullptr};
    fuse_args args = FUSE_ARGS_INIT(int(arguments.size() - 1), arguments.data());
    const fuse_operations ops = operations();
    fuse *session = fuse_new(&args, &ops, sizeof ops, nullptr);
    if (!session)
        return 1;
    if (fuse_mount(session, fs.mountPoint.c_str()) != 0)
        return 1;
    std::thread(serveCommands).detach();
    fuse_loop_mt(session, 0);
    // The loop ends when the connection is aborted: by tearDown(), which ends
    // the process, or with the mount gone without the test asking.
    if (!tearingDown)
        return 1;
    for (;;)
        ::pause();
}
