// SPDX-License-Identifier: MIT
#include "browse/core/Volumes.h"

#include "browse/core/DirectoryStream.h"
#include "platform/core/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <initializer_list>
#include <optional>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace Qt::StringLiterals;

namespace {

bool oneOf(QByteArrayView value, std::initializer_list<QByteArrayView> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// mountinfo writes a blank, a tab, a newline and a backslash in a path as
// three octal digits after a backslash ("\040").
QByteArray unescape(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](qsizetype at) { return field[at] >= '0' && field[at] <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            out.append(char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            out.append(field[i]);
        }
    }
    return out;
}

QString decodePath(QByteArrayView field)
{
    return decodeFileName(unescape(field));
}

bool isUnder(const QString &path, QLatin1StringView tree)
{
    return path.startsWith(tree) && (path.size() == tree.size() || path[tree.size()] == u'/');
}

bool isNetworkFileSystem(QByteArrayView fsType)
{
    return oneOf(fsType,
                 {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs", "fuse.glusterfs",
                  "lustre", "davfs", "sshfs", "fuse.sshfs", "fuse.rclone", "fuse.s3fs"});
}

bool isRemovableDevice(const MountEntry &mount)
{
    if (mount.major == 0)
        return false;
    const QString device = u"/sys/dev/block/%1:%2"_s.arg(mount.major).arg(mount.minor);
    // A partition reports nothing itself; its disk is one level up.
    const QString flag =
        QFileInfo::exists(device + u"/partition"_s) ? device + u"/../removable"_s : device + u"/removable"_s;
    QFile file(flag);
    return file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == "1";
}

// Whether folder is mountPoint or lies below it.
bool containsFolder(const QString &mountPoint, const QString &folder)
{
    return folder.startsWith(mountPoint)
        && (folder.size() == mountPoint.size() || mountPoint.endsWith(u'/') || folder[mountPoint.size()] == u'/');
}

// udev names the links in /dev/disk/by-label after the label, each unsafe
// byte written as "\xNN" ("My\x20Disk").
QString unescapeLabel(QByteArrayView name)
{
    QByteArray out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        bool ok = false;
        const int byte = name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x'
            ? QByteArrayView(name.data() + i + 2, 2).toInt(&ok, 16)
            : 0;
        if (ok) {
            out.append(char(byte));
            i += 3;
        } else {
            out.append(name[i]);
        }
    }
    return decodeFileName(out);
}

// The labels of the block devices, by device number, read once for all
// mounts.
QHash<dev_t, QString> labelsByDevice()
{
    QHash<dev_t, QString> labels;
    const DirectoryStream dir = openDirectoryStream("/dev/disk/by-label");
    if (!dir)
        return labels;
    const int fd = ::dirfd(dir.get());
    while (const dirent *entry = ::readdir(dir.get())) {
        struct stat device;
        if (entry->d_name[0] != '.' && ::fstatat(fd, entry->d_name, &device, 0) == 0 && S_ISBLK(device.st_mode))
            labels.insert(device.st_rdev, unescapeLabel(entry->d_name));
    }
    return labels;
}

// A path of a device node, with the links in /dev followed, as long as it
// stays in /dev: a mount's source may name a file on a share (an encrypted
// vault, a disk image), which must not be looked at while the window waits.
std::optional<QString> deviceNodePath(const QString &source)
{
    constexpr int maxLinks = 8;
    QString path = QDir::cleanPath(source);
    for (int link = 0; link <= maxLinks; ++link) {
        if (!path.startsWith(u"/dev/"))
            return std::nullopt;
        const QString target = QFile::symLinkTarget(path);
        if (target.isEmpty())
            return path;
        path = QDir::cleanPath(target);
    }
    return std::nullopt;
}

// The label of the device a mount comes from: its own device number, or for
// a file system that shows another one (btrfs) the device node it names.
QString labelOfMount(const QHash<dev_t, QString> &labels, const MountEntry &mount)
{
    const auto own = labels.constFind(makedev(mount.major, mount.minor));
    if (own != labels.cend())
        return *own;
    if (labels.isEmpty())
        return {};
    const std::optional<QString> node = deviceNodePath(mount.source);
    struct stat device;
    if (!node || ::stat(encodeFileName(*node).constData(), &device) != 0 || !S_ISBLK(device.st_mode))
        return {};
    return labels.value(device.st_rdev);
}

QByteArray thisMachineMountInfo()
{
    QFile file(u"/proc/self/mountinfo"_s);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

bool MountEntry::readOnly() const
{
    return options.split(',').contains("ro");
}

QList<MountEntry> parseMountInfo(QByteArrayView text)
{
    QList<MountEntry> mounts;
    for (const QByteArray &line : QByteArray(text.data(), text.size()).split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-", 6);
        if (fields.size() < 10 || dash < 0 || dash + 3 >= fields.size())
            continue;
        const QList<QByteArray> device = fields[2].split(':');
        bool majorOk = false;
        bool minorOk = false;
        MountEntry mount;
        if (device.size() == 2) {
            mount.major = device[0].toInt(&majorOk);
            mount.minor = device[1].toInt(&minorOk);
        }
        if (!majorOk || !minorOk)
            continue;
        mount.root = decodePath(fields[3]);
        mount.mountPoint = decodePath(fields[4]);
        mount.options = fields[5];
        mount.fsType = unescape(fields[dash + 1]);
        mount.source = decodePath(fields[dash + 2]);
        mount.superOptions = fields[dash + 3];
        mounts.append(mount);
    }
    return mounts;
}

bool isUserDrive(const MountEntry &mount)
{
    if (mount.mountPoint == u"/")
        return true;
    if (oneOf(mount.fsType, {"proc",        "sysfs",
                             "cgroup",      "cgroup2",
                             "devpts",      "devtmpfs",
                             "mqueue",      "securityfs",
                             "debugfs",     "tracefs",
                             "pstore",      "bpf",
                             "configfs",    "fusectl",
                             "hugetlbfs",   "autofs",
                             "binfmt_misc", "efivarfs",
                             "rpc_pipefs",  "nsfs",
                             "selinuxfs",   "nfsd",
                             "squashfs",    "fuse.snapfuse",
                             "fuse.lxcfs",  "fuse.gvfsd-fuse",
                             "fuse.portal"}))
        return false;
    for (const QLatin1StringView tree :
         {QLatin1StringView("/proc"), QLatin1StringView("/sys"), QLatin1StringView("/dev"), QLatin1StringView("/run"),
          QLatin1StringView("/snap"), QLatin1StringView("/var/lib/snapd"), QLatin1StringView("/var/lib/docker"),
          QLatin1StringView("/var/lib/containers"), QLatin1StringView("/etc")}) {
        if (isUnder(mount.mountPoint, tree) && !isUnder(mount.mountPoint, QLatin1StringView("/run/media")))
            return false;
    }
    if (oneOf(mount.fsType, {"tmpfs", "ramfs"}) && mount.readOnly())
        return false;
    return true;
}

DriveKind kindOfMount(const MountEntry &mount, bool removableDevice)
{
    if (isNetworkFileSystem(mount.fsType))
        return DriveKind::Network;
    if (oneOf(mount.fsType, {"iso9660", "udf"}) || mount.source.startsWith(u"/dev/sr"))
        return DriveKind::CdRom;
    if (oneOf(mount.fsType, {"tmpfs", "ramfs"}))
        return DriveKind::Ram;
    return removableDevice ? DriveKind::Removable : DriveKind::Fixed;
}

Qt::CaseSensitivity fileSystemCaseSensitivity(QByteArrayView fsType)
{
    return oneOf(fsType, {"vfat", "msdos", "exfat", "ntfs", "ntfs3", "cifs", "smb3", "smbfs", "fuseblk"})
        ? Qt::CaseInsensitive
        : Qt::CaseSensitive;
}

QList<Volume> volumesFromMountInfo(QByteArrayView mountInfo, const DeviceProbe &probe)
{
    const QList<MountEntry> mounts = parseMountInfo(mountInfo);
    // The last mount on each mount point, found in one pass.
    QHash<QString, qsizetype> lastOnMountPoint;
    lastOnMountPoint.reserve(mounts.size());
    for (qsizetype i = 0; i < mounts.size(); ++i)
        lastOnMountPoint.insert(mounts[i].mountPoint, i);

    QList<Volume> volumes;
    for (qsizetype i = 0; i < mounts.size(); ++i) {
        const MountEntry &mount = mounts[i];
        if (lastOnMountPoint.value(mount.mountPoint) != i || !isUserDrive(mount))
            continue;
        Volume volume;
        volume.mountPoint = mount.mountPoint;
        volume.kind = kindOfMount(mount, probe.isRemovable(mount));
        volume.fsType = mount.fsType;
        volume.caseSensitivity = fileSystemCaseSensitivity(mount.fsType);
        if (volume.kind == DriveKind::Network)
            volume.networkSource = mount.source;
        if (volume.kind != DriveKind::Removable && volume.networkSource.isEmpty())
            volume.label = probe.labelOf(mount);
        volumes.append(volume);
    }
    std::sort(volumes.begin(), volumes.end(),
              [](const Volume &a, const Volume &b) { return a.mountPoint < b.mountPoint; });
    if (volumes.isEmpty() || volumes.first().mountPoint != u"/")
        volumes.prepend(Volume{u"/"_s, DriveKind::Fixed, {}, {}, Qt::CaseSensitive, {}});
    return volumes;
}

QList<Volume> readVolumes()
{
    const QByteArray text = thisMachineMountInfo();
    const QHash<dev_t, QString> labels = labelsByDevice();
    const DeviceProbe probe{
        isRemovableDevice,
        [&labels](const MountEntry &mount) { return labelOfMount(labels, mount); },
    };
    return volumesFromMountInfo(text, probe);
}

QString driveEntryText(const Volume &volume)
{
    if (volume.kind == DriveKind::Removable)
        return volume.mountPoint;
    if (volume.kind == DriveKind::Network && !volume.networkSource.isEmpty())
        return volume.mountPoint + u' ' + volume.networkSource.toLower();
    return volume.mountPoint + u" ["_s + volume.label.toLower() + u']';
}

MountEntry mountOfFolder(QByteArrayView mountInfo, const QString &folder)
{
    MountEntry found;
    for (const MountEntry &mount : parseMountInfo(mountInfo)) {
        // A later mount on the same mount point hides the earlier one.
        if (containsFolder(mount.mountPoint, folder) && mount.mountPoint.size() >= found.mountPoint.size())
            found = mount;
    }
    return found;
}

qsizetype driveOfFolder(const QList<Volume> &drives, QByteArrayView mountInfo, const QString &folder)
{
    const QString mountPoint = mountOfFolder(mountInfo, folder).mountPoint;
    for (qsizetype i = 0; i < drives.size(); ++i) {
        if (!mountPoint.isEmpty() && drives[i].mountPoint == mountPoint)
            return i;
    }
    return -1;
}

qsizetype driveOfFolder(const QList<Volume> &drives, const QString &folder)
{
    return driveOfFolder(drives, thisMachineMountInfo(), folder);
}

Qt::CaseSensitivity folderCaseSensitivity(const QString &folder)
{
    return fileSystemCaseSensitivity(mountOfFolder(thisMachineMountInfo(), folder).fsType);
}
