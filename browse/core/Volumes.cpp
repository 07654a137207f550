// SPDX-License-Identifier: MIT
#include "browse/core/Volumes.h"

#include "browse/core/DirectoryStream.h"
#include "platform/core/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>
#include <optional>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Builds the list of drives from the kernel's mount table, with fstab and the gvfs folders adding
// what that table does not tell, and answers which drive and which case rule a folder belongs to.
// parseMountInfo() stands at the start of these paths: volumesFromMountInfo() filters, classifies
// and sorts its entries, while mountOfFolder() picks the one a folder lies on. Device questions go
// through a DeviceProbe, so volumesFromMountInfo() itself works on text alone. The texts to show
// are made afterwards from a finished Volume.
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
        // All three digits must lie inside the field; a backslash too near the end, or before
        // anything else, is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            // Each digit gives three bits: in "\040" the 4 is shifted by 3, which makes 32, a
            // blank.
            out.append(char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            out.append(field[i]);
        }
    }
    return out;
}

// The escapes are undone on bytes, before decoding, because a character of several bytes must be
// whole again when it is decoded.
QString decodePath(QByteArrayView field)
{
    return decodeFileName(unescape(field));
}

// The character after the tree must be a slash, so "/run/user" is under "/run" and "/running" is
// not.
bool isUnder(const QString &path, QLatin1StringView tree)
{
    return path.startsWith(tree) && (path.size() == tree.size() || path[tree.size()] == u'/');
}

bool isNetworkFileSystem(QByteArrayView fsType)
{
    return oneOf(fsType, {"nfs",   "nfs4",       "cifs",        "smb3",           "smbfs",          "ncpfs",
                          "afs",   "ceph",       "glusterfs",   "fuse.glusterfs", "lustre",         "davfs",
                          "9p",    "virtiofs",   "coda",        "orangefs",       "beegfs",         "gpfs",
                          "sshfs", "fuse.sshfs", "fuse.rclone", "fuse.s3fs",      "fuse.curlftpfs", "fuse.ceph"});
}

// Sources shown as mountinfo gives them: tags, cluster names, remotes.
bool isVerbatimSource(QByteArrayView fsType)
{
    return oneOf(fsType, {"9p", "virtiofs", "ceph", "fuse.ceph", "afs", "lustre", "fuse.rclone", "fuse.gvfsd-fuse"});
}

// "scheme://", or "host:" and "user@host:" ("[::1]:" for an address), as
// sshfs, curlftpfs, rclone and the like name their sources.
const QRegularExpression &remotePlace()
{
    // Two branches with groups of their own: 1 scheme, 2 user and 3 host when there is a scheme, 4
    // user and 5 host when there is none. networkSourceText() relies on these numbers.
    static const QRegularExpression pattern(
        uR"(^(?:([A-Za-z][A-Za-z0-9+.-]*://)([^/@]*@)?(\[[^\]/]*\]|[^/:@]*)|([^\s/@:]+@)?(\[[^\]/]+\]|[^\s/:\[\]@]+):))"_s);
    return pattern;
}

// The file systems of a FUSE mount: "fuse" and "fuse.NAME", not fuseblk,
// which serves a local disk (ntfs-3g).
bool isFuse(QByteArrayView fsType)
{
    return fsType == "fuse" || fsType.startsWith("fuse.");
}

bool isRemovableDevice(const MountEntry &mount)
{
    // Major number 0 stands for no block device, so /sys has nothing to tell; automounts are given
    // it too.
    if (mount.major == 0)
        return false;
    // This path is a link into the device tree, so "/.." behind it leads from a partition to its
    // disk, not back to /sys/dev/block.
    const QString device = u"/sys/dev/block/%1:%2"_s.arg(mount.major).arg(mount.minor);
    // A partition reports nothing itself; its disk is one level up.
    const QString flag =
        QFileInfo::exists(device + u"/partition"_s) ? device + u"/../removable"_s : device + u"/removable"_s;
    QFile file(flag);
    // A flag that cannot be read counts as not removable. The value ends with a newline, hence
    // trimmed().
    return file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == "1";
}

// Whether folder is mountPoint or lies below it.
bool containsFolder(const QString &mountPoint, const QString &folder)
{
    // "/" ends with a slash itself, so any absolute path is below it; for "/mnt/a" the next
    // character decides, which keeps "/mnt/ab" out.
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
        // In "My\x20Disk" the backslash is at 2 and "20" is read as hexadecimal, 32, a blank; i
        // then moves to 5 and the loop goes on at "D". Where ok stays false, the byte is copied
        // unchanged.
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
    // The descriptor belongs to dir, which closes it; it must not be closed here.
    const int fd = ::dirfd(dir.get());
    while (const dirent *entry = ::readdir(dir.get())) {
        struct stat device;
        // Without flags fstatat() follows the link, so st_rdev is the number of the device itself
        // and not of the link.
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
    // cleanPath() resolves ".." in the text, so "/dev/../home/x" becomes "/home/x" and is refused
    // below before the disk is touched.
    QString path = QDir::cleanPath(source);
    // Nine passes follow at most eight links: the last pass is there to find that the eighth led
    // to something that is no link. A longer chain, or a ring of links, ends in nullopt.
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
    // makedev() packs the two numbers into the form st_rdev has, the key labelsByDevice() uses.
    const auto own = labels.constFind(makedev(mount.major, mount.minor));
    if (own != labels.cend())
        return *own;
    // Without any labels the lookup could only fail, so the source is not examined.
    if (labels.isEmpty())
        return {};
    const std::optional<QString> node = deviceNodePath(mount.source);
    struct stat device;
    // The node must be a block device, because st_rdev identifies a device only for device files.
    if (!node || ::stat(encodeFileName(*node).constData(), &device) != 0 || !S_ISBLK(device.st_mode))
        return {};
    return labels.value(device.st_rdev);
}

// The "key=value,key=value" part of a gvfs folder name, escapes undone;
// empty when it is not such a list.
QHash<QString, QString> gvfsKeys(QStringView list)
{
    QHash<QString, QString> keys;
    // The list is split before the percent signs are undone, so an encoded comma stays in its
    // value: "server=nas,share=a%2Cb" gives "nas" and "a,b".
    for (const QStringView pair : list.split(u',')) {
        const qsizetype equals = pair.indexOf(u'=');
        // One part without a key empties the whole result; gvfsShare() then finds no host and
        // refuses the name.
        if (equals <= 0)
            return {};
        keys.insert(pair.left(equals).toString(),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(equals + 1).toUtf8())));
    }
    return keys;
}

// A path that gvfs keeps without its leading slash, or with it.
QString rootedPath(const QString &prefix)
{
    return prefix.startsWith(u'/') ? prefix : u'/' + prefix;
}

} // namespace

// Gives empty text when the table cannot be read; parseMountInfo() makes no entries of it, and
// volumesFromMountInfo() still lists "/".
QByteArray thisMachineMountInfo()
{
    QFile file(u"/proc/self/mountinfo"_s);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool MountEntry::readOnly() const
{
    // Whole options are compared, so "errors=remount-ro" does not count as "ro".
    return options.split(',').contains("ro");
}

// Lines that do not have the expected form are skipped, and the order of the table is kept:
// callers rely on a later mount hiding an earlier one on the same mount point. Fields are split
// first and unescaped afterwards, so an escaped blank in a path does not divide it.
QList<MountEntry> parseMountInfo(QByteArrayView text)
{
    QList<MountEntry> mounts;
    for (const QByteArray &line : QByteArray(text.data(), text.size()).split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields varies, so the type is found from the dash. In "29 1 8:2 /
        // /home rw shared:5 - ext4 /dev/sda2 rw" the dash is field 7, the type 8 and the source 9.
        // The search starts at 6, behind the fixed fields, where a path could be "-" too.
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

// Comments, blank lines and lines with fewer than three fields are skipped. Options may be missing
// and then read "defaults".
QList<FstabEntry> parseFstab(QByteArrayView text)
{
    QList<FstabEntry> entries;
    for (const QByteArray &line : QByteArray(text.data(), text.size()).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        // Columns may be set apart by several blanks or tabs; simplified() makes each gap one
        // blank so that the field numbers hold.
        const QList<QByteArray> fields = trimmed.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        // cleanPath() drops a trailing slash: "/mnt/nas/" becomes "/mnt/nas", the form in which
        // volumesFromMountInfo() looks it up.
        entries.append({decodePath(fields[0]), QDir::cleanPath(decodePath(fields[1])), unescape(fields[2]),
                        fields.value(3, "defaults")});
    }
    return entries;
}

bool isUserDrive(const MountEntry &mount)
{
    // Tested before the types and trees below, so the root stays listed whatever file system it is
    // on.
    if (mount.mountPoint == u"/")
        return true;
    // Kernel interfaces, images and helper mounts. "autofs" is among them, so an automount has to
    // be given its real type before it gets here.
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
          QLatin1StringView("/var/lib/containers"), QLatin1StringView("/var/lib/kubelet"),
          QLatin1StringView("/var/snap/lxd"), QLatin1StringView("/var/lib/lxd"), QLatin1StringView("/etc")}) {
        // "/run/media" is the exception inside "/run": "/run/media/me/STICK" stays,
        // "/run/user/1000" goes.
        if (isUnder(mount.mountPoint, tree) && !isUnder(mount.mountPoint, QLatin1StringView("/run/media")))
            return false;
    }
    // Rootless podman, toolbox and buildah keep their layers in the user's home.
    const QLatin1StringView containers("/.local/share/containers");
    // Both tests are needed: the first finds the folder itself, the second what lies below it, and
    // the slash keeps a name like "containers-old" out.
    if (mount.mountPoint.endsWith(containers) || mount.mountPoint.contains(containers + u'/'))
        return false;
    if (oneOf(mount.fsType, {"tmpfs", "ramfs"}) && mount.readOnly())
        return false;
    return true;
}

bool isNetworkMount(const MountEntry &mount)
{
    if (isNetworkFileSystem(mount.fsType))
        return true;
    // For other FUSE types the source decides: "me@nas:/data" names a remote place, while a source
    // with a leading slash is a local path.
    return isFuse(mount.fsType) && !mount.source.startsWith(u'/') && remotePlace().match(mount.source).hasMatch();
}

// The order matters: a network type wins over everything, and discs are tested before
// removableDevice because optical drives report themselves as removable too.
DriveKind kindOfMount(const MountEntry &mount, bool removableDevice)
{
    if (isNetworkMount(mount))
        return DriveKind::Network;
    if (oneOf(mount.fsType, {"iso9660", "udf"}) || mount.source.startsWith(u"/dev/sr"))
        return DriveKind::CdRom;
    if (oneOf(mount.fsType, {"tmpfs", "ramfs"}))
        return DriveKind::Ram;
    return removableDevice ? DriveKind::Removable : DriveKind::Fixed;
}

// Lowers only the parts in which case means nothing, the scheme and the host; user, share and path
// keep theirs.
QString networkSourceText(QByteArrayView fsType, const QString &source)
{
    if (isVerbatimSource(fsType))
        return source;
    if (source.startsWith(u"//")) {
        // //server/share/path
        const qsizetype slash = source.indexOf(u'/', 2);
        // In "//NAS/Docs" the slash is at 5, so "NAS" is lowered and "/Docs" is kept; without a
        // further slash the rest is all host.
        const qsizetype end = slash < 0 ? source.size() : slash;
        return u"//"_s + source.mid(2, end - 2).toLower() + source.mid(end);
    }
    const QRegularExpressionMatch place = remotePlace().match(source);
    if (!place.hasMatch())
        return source;
    // Group 1 tells which branch of remotePlace() matched: "User@NAS:/Data" has its host in group
    // 5 and becomes "User@nas:/Data".
    const int host = place.hasCaptured(1) ? 3 : 5;
    QString text = source;
    // The host is replaced before the scheme, since it lies further back: the scheme's position at
    // the start stays valid.
    text.replace(place.capturedStart(host), place.capturedLength(host), place.captured(host).toLower());
    if (place.hasCaptured(1))
        text.replace(0, place.capturedLength(1), place.captured(1).toLower());
    return text;
}

// Goes by the type alone, without regard to mount options; a type not listed, an empty one
// included, counts as case-sensitive.
Qt::CaseSensitivity fileSystemCaseSensitivity(QByteArrayView fsType)
{
    return oneOf(fsType, {"vfat", "msdos", "exfat", "ntfs", "ntfs3", "cifs", "smb3", "smbfs", "fuseblk"})
        ? Qt::CaseInsensitive
        : Qt::CaseSensitive;
}

// Gives one Volume for each mount point a user would look for, sorted by mount point, and at least
// "/". What must be asked of devices comes from probe, and fstab serves only to tell what an
// automount stands for.
QList<Volume> volumesFromMountInfo(QByteArrayView mountInfo, const DeviceProbe &probe, QByteArrayView fstab)
{
    const QList<MountEntry> mounts = parseMountInfo(mountInfo);
    // The last mount on each mount point, found in one pass.
    QHash<QString, qsizetype> lastOnMountPoint;
    lastOnMountPoint.reserve(mounts.size());
    // insert() overwrites, so the highest index stays: the mount that is visible when several are
    // stacked on one folder.
    for (qsizetype i = 0; i < mounts.size(); ++i)
        lastOnMountPoint.insert(mounts[i].mountPoint, i);
    QHash<QString, FstabEntry> listed;
    for (const FstabEntry &entry : parseFstab(fstab)) {
        // The autofs entries are left out, as they would not say what is mounted; of several
        // others for one mount point the last counts.
        if (entry.fsType != "autofs")
            listed.insert(entry.mountPoint, entry);
    }

    QList<Volume> volumes;
    for (qsizetype i = 0; i < mounts.size(); ++i) {
        // Once an automount has been triggered, the real mount follows on the same mount point,
        // and the autofs entry is passed over here.
        if (lastOnMountPoint.value(mounts[i].mountPoint) != i)
            continue;
        MountEntry mount = mounts[i];
        const bool automount = mount.fsType == "autofs" && mount.mountPoint != u"/";
        if (automount) {
            // Listed as what it mounts; the device is not looked at.
            const auto entry = listed.constFind(mount.mountPoint);
            // Without an fstab entry there is no telling what would be mounted, so the automount
            // is not listed.
            if (entry == listed.cend())
                continue;
            // These values replace those of autofs before isUserDrive() and kindOfMount() see
            // them: with "nas:/data /mnt/nas nfs" in fstab, an idle automount is already listed as
            // a network drive.
            mount.major = 0;
            mount.minor = 0;
            mount.fsType = entry->fsType;
            mount.source = entry->source;
            mount.options = entry->options;
        }
        if (!isUserDrive(mount))
            continue;
        Volume volume;
        volume.mountPoint = mount.mountPoint;
        volume.kind = kindOfMount(mount, !automount && probe.isRemovable(mount));
        volume.fsType = mount.fsType;
        volume.caseSensitivity = fileSystemCaseSensitivity(mount.fsType);
        if (volume.kind == DriveKind::Network)
            volume.networkSource = mount.source;
        // The label is looked up only where driveVolumeText() could show it: removable drives show
        // no text and network drives their source. An automount keeps an empty label, as finding
        // one could touch its device.
        if (volume.kind != DriveKind::Removable && volume.networkSource.isEmpty() && !automount)
            volume.label = probe.labelOf(mount);
        volumes.append(volume);
    }
    std::sort(volumes.begin(), volumes.end(),
              [](const Volume &a, const Volume &b) { return a.mountPoint < b.mountPoint; });
    // "/" sorts before any longer absolute path, so looking at the first volume is enough to know
    // whether the root is there.
    if (volumes.isEmpty() || volumes.first().mountPoint != u"/")
        volumes.prepend(Volume{u"/"_s, DriveKind::Fixed, {}, {}, Qt::CaseSensitive, {}, false});
    return volumes;
}

QStringList gvfsFolders(QByteArrayView mountInfo, uint uid)
{
    QStringList folders;
    // Other users' gvfs mounts are passed over. The option is compared whole, so "user_id=100"
    // does not match "user_id=1000".
    const QByteArray owner = "user_id=" + QByteArray::number(uid);
    for (const MountEntry &mount : parseMountInfo(mountInfo)) {
        if (mount.fsType == "fuse.gvfsd-fuse" && mount.superOptions.split(',').contains(owner))
            folders.append(mount.mountPoint);
    }
    return folders;
}

// Translates a folder name such as "smb-share:server=nas,share=docs" into a Volume with the source
// "//nas/docs". Names without a type or a host, and types that stand for devices or for places of
// the desktop, give nullopt.
std::optional<Volume> gvfsShare(const QString &gvfsFolder, const QString &name)
{
    const qsizetype colon = name.indexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    const QString type = name.left(colon);
    const QHash<QString, QString> keys = gvfsKeys(QStringView(name).mid(colon + 1));
    // The SMB types name their host "server", the others "host". It is lowered here because
    // networkSourceText() shows sources of "fuse.gvfsd-fuse" as they are.
    const QString host = keys.value(type == u"smb-share" || type == u"smb-server" ? u"server"_s : u"host"_s).toLower();
    if (host.isEmpty()
        || oneOf(
            type.toUtf8(),
            {"mtp", "gphoto2", "afc", "cdda", "burn", "trash", "recent", "computer", "network", "admin", "localtest"}))
        return std::nullopt;
    const QString user = keys.contains(u"user"_s) ? keys.value(u"user"_s) + u'@' : QString();
    const QString port = keys.contains(u"port"_s) ? u':' + keys.value(u"port"_s) : QString();
    const QString path = keys.contains(u"prefix"_s) ? rootedPath(keys.value(u"prefix"_s)) : u"/"_s;
    QString source;
    if (type == u"smb-share")
        source = u"//"_s + host + port + u'/' + keys.value(u"share"_s);
    else if (type == u"smb-server")
        source = u"//"_s + host + port;
    else if (type == u"sftp" && port.isEmpty())
        source = user + host + u':' + path;
    else if (type == u"nfs")
        source = host + port + u':' + path;
    else if (type == u"afp-volume")
        source = u"afp://"_s + user + host + port + u'/' + keys.value(u"volume"_s);
    else if (type == u"dav")
        source = (keys.value(u"ssl"_s) == u"true" ? u"davs://"_s : u"dav://"_s) + user + host + port + path;
    else
        source = type + u"://"_s + user + host + port + path;

    Volume volume;
    volume.mountPoint = gvfsFolder + u'/' + name;
    volume.kind = DriveKind::Network;
    volume.networkSource = source;
    volume.fsType = "fuse.gvfsd-fuse";
    // mountinfo knows only the FUSE type for all shares, so the case rule has to come from the
    // share's own type.
    volume.caseSensitivity = type.startsWith(u"smb") ? Qt::CaseInsensitive : Qt::CaseSensitive;
    volume.desktopShare = true;
    return volume;
}

QList<Volume> withDesktopShares(QList<Volume> drives, const QList<Volume> &shares)
{
    drives.append(shares);
    // A stable sort keeps a drive before a share with the same mount point.
    std::stable_sort(drives.begin(), drives.end(),
                     [](const Volume &a, const Volume &b) { return a.mountPoint < b.mountPoint; });
    return drives;
}

// Collects what the mount table lacks. A missing fstab leaves that text empty, so idle automounts
// go unlisted, and a gvfs folder that cannot be opened adds no shares.
DesktopDrives readDesktopDrives(QByteArrayView mountInfo)
{
    DesktopDrives desktop;
    QFile fstab(u"/etc/fstab"_s);
    if (fstab.open(QIODevice::ReadOnly))
        desktop.fstab = fstab.readAll();
    // Listing the gvfs folder names the shares gvfs holds; it enters none.
    for (const QString &folder : gvfsFolders(mountInfo, ::getuid())) {
        const DirectoryStream dir = openDirectoryStream(encodeFileName(folder).constData());
        if (!dir)
            continue;
        while (const dirent *entry = ::readdir(dir.get())) {
            if (entry->d_name[0] == '.')
                continue;
            if (std::optional<Volume> share = gvfsShare(folder, decodeFileName(entry->d_name)))
                desktop.shares.append(*share);
        }
    }
    return desktop;
}

QList<Volume> readVolumes(QByteArrayView mountInfo, const DesktopDrives &desktop)
{
    const QHash<dev_t, QString> labels = labelsByDevice();
    // The probe refers to labels without owning it, so it must not outlive this call.
    const DeviceProbe probe{
        isRemovableDevice,
        [&labels](const MountEntry &mount) { return labelOfMount(labels, mount); },
    };
    return withDesktopShares(volumesFromMountInfo(mountInfo, probe, desktop.fstab), desktop.shares);
}

QList<Volume> readVolumes()
{
    // With empty desktop data the list has neither desktop shares nor idle automounts.
    return readVolumes(thisMachineMountInfo(), {});
}

// A drive labelled "DATA" gives "[data]" and one without a label "[]"; a removable drive gives no
// text, so driveEntryText() shows its mount point alone.
QString driveVolumeText(const Volume &volume)
{
    if (volume.kind == DriveKind::Removable)
        return {};
    if (volume.kind == DriveKind::Network && !volume.networkSource.isEmpty())
        return networkSourceText(volume.fsType, volume.networkSource);
    return u'[' + volume.label.toLower() + u']';
}

QString driveEntryText(const Volume &volume)
{
    const QString text = driveVolumeText(volume);
    return text.isEmpty() ? volume.mountPoint : volume.mountPoint + u' ' + text;
}

// Shortens an entry to width, as measure counts it, while keeping it distinct from the others
// where possible. Take "/mnt/north/photos/2024/summer" beside the same path under "/mnt/south",
// with a measure that counts characters. Width 17 gives "/mnt/north…summer", as the end alone
// would fit both; width 8 has no room for that start and gives "…/north…".
QString closedEntryText(const QStringList &entries, qsizetype index, int width,
                        const std::function<int(const QString &)> &measure)
{
    const QString &text = entries.at(index);
    if (measure(text) <= width)
        return text;
    const QString ellipsis(u'…');
    const qsizetype size = text.size();
    // The first position from which text, after head and an ellipsis, fits;
    // size when none does.
    const auto fittingEnd = [&](const QString &head, qsizetype from) {
        // Starts are tried from the left, so the first that fits leaves the longest end. A low
        // surrogate is passed over, since starting there would cut a character in two.
        for (qsizetype start = from; start < size; ++start) {
            if (!text[start].isLowSurrogate() && measure(head + ellipsis + text.mid(start)) <= width)
                return start;
        }
        return size;
    };
    // From 1, because the ellipsis has to stand for at least one code unit.
    const qsizetype end = fittingEnd(QString(), 1);

    // An entry whose end the kept part matches differs before it: the start
    // is kept up to the end of the folder or word where they part.
    qsizetype keptStart = 0;
    for (qsizetype j = 0; j < entries.size(); ++j) {
        const QString &other = entries.at(j);
        // An entry with the very same text cannot be told apart by any cut, so it is ignored.
        if (j == index || other == text)
            continue;
        const qsizetype shortest = std::min(size, other.size());
        qsizetype prefix = 0;
        while (prefix < shortest && text[prefix] == other[prefix])
            ++prefix;
        qsizetype suffix = 0;
        // The limit keeps the common end from overlapping the common start, which would count the
        // same characters twice in the shorter text.
        while (suffix < shortest - prefix && text[size - 1 - suffix] == other[other.size() - 1 - suffix])
            ++suffix;
        // The visible end reaches back into the part that differs, so it already tells the two
        // apart. In the example 21 characters are common at the end, so an end starting before 29
        // - 21 = 8 is enough.
        if (end < size - suffix)
            continue;
        // The paths part at 5, on the "n" of "north"; the word runs to the slash at 10, so
        // "/mnt/north" is kept.
        qsizetype wordEnd = prefix + 1;
        while (wordEnd < size && text[wordEnd] != u'/' && text[wordEnd] != u' ')
            ++wordEnd;
        // The longest start needed by any entry serves for all. The limit matters when text is
        // itself the beginning of other, where wordEnd would be one too many.
        keptStart = std::max(keptStart, std::min(wordEnd, size));
    }
    if (keptStart == 0)
        return ellipsis + text.mid(end);

    const QString head = text.left(keptStart);
    if (measure(head + ellipsis) <= width) {
        // When no end fits beside the start, fittingEnd() gives size and the text closes with the
        // ellipsis.
        const qsizetype tail = fittingEnd(head, keptStart);
        return head + ellipsis + text.mid(tail);
    }
    // The part that differs is wider than the box: its end stays visible.
    for (qsizetype start = 1; start < keptStart; ++start) {
        const QString shown = ellipsis + text.mid(start, keptStart - start) + ellipsis;
        if (!text[start].isLowSurrogate() && measure(shown) <= width)
            return shown;
    }
    // Not even a piece of the differing part fits, so the plain end is shown, though it may look
    // like another entry.
    return ellipsis + text.mid(end);
}

bool isStillMounted(QByteArrayView mountInfo, const Volume &volume)
{
    // A desktop share has no line of its own in the mount table; this tells that the gvfs mount
    // above it is there, not that the share still is.
    if (volume.desktopShare)
        return mountOfFolder(mountInfo, volume.mountPoint).fsType == "fuse.gvfsd-fuse";
    const QList<MountEntry> mounts = parseMountInfo(mountInfo);
    return std::any_of(mounts.cbegin(), mounts.cend(),
                       [&volume](const MountEntry &mount) { return mount.mountPoint == volume.mountPoint; });
}

// Of the mounts that contain folder the longest mount point wins: "/mnt/a/x" belongs to "/mnt/a"
// rather than "/". The comparison is on text alone, so links in folder are not followed. Without a
// match the entry keeps its empty mount point, which driveOfFolder() tests for.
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

// Gives an index into drives, or -1 when the folder's mount is not listed, as for one in /proc.
qsizetype driveOfFolder(const QList<Volume> &drives, QByteArrayView mountInfo, const QString &folder)
{
    const QString mountPoint = mountOfFolder(mountInfo, folder).mountPoint;
    if (mountPoint.isEmpty())
        return -1;
    qsizetype found = -1;
    for (qsizetype i = 0; i < drives.size(); ++i) {
        const Volume &drive = drives[i];
        // A drive below the mount that is not a desktop share has gone: its
        // mount point is a plain folder now.
        const bool onTheMount = drive.mountPoint == mountPoint
            || (drive.desktopShare && containsFolder(mountPoint, drive.mountPoint)
                && containsFolder(drive.mountPoint, folder));
        // A longer mount point is the closer one, so a share wins over a drive above it.
        if (onTheMount && (found < 0 || drive.mountPoint.size() > drives[found].mountPoint.size()))
            found = i;
    }
    return found;
}

qsizetype driveOfFolder(const QList<Volume> &drives, const QString &folder)
{
    return driveOfFolder(drives, thisMachineMountInfo(), folder);
}

Qt::CaseSensitivity folderCaseSensitivity(QByteArrayView mountInfo, const QString &folder)
{
    const MountEntry mount = mountOfFolder(mountInfo, folder);
    // The extra 1 is the slash: the gvfs folder itself names no share and takes the rule of its
    // type.
    if (mount.fsType == "fuse.gvfsd-fuse" && folder.size() > mount.mountPoint.size() + 1) {
        // The share's folder name says what serves it.
        const QString below = folder.mid(mount.mountPoint.size() + 1);
        // Only the first part below the mount is the share's name; if gvfsShare() refuses it, the
        // mount's own type decides.
        if (const std::optional<Volume> share = gvfsShare(mount.mountPoint, below.section(u'/', 0, 0)))
            return share->caseSensitivity;
    }
    return fileSystemCaseSensitivity(mount.fsType);
}

Qt::CaseSensitivity folderCaseSensitivity(const QString &folder)
{
    // The mount table is read anew on each call, so a volume mounted since the last one is taken
    // into account.
    return folderCaseSensitivity(thisMachineMountInfo(), folder);
}
