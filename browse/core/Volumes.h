// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The drives of this machine: mounted volumes, each standing where a drive
// letter would, named by its mount point.

enum class DriveKind { Removable, Fixed, Network, CdRom, Ram };

// One line of /proc/self/mountinfo, escapes (\040 for a blank, ...) undone.
struct MountEntry
{
    int major = 0;
    int minor = 0;
    QString root; // the folder of the file system mounted here; "/" unless bound
    QString mountPoint;
    QByteArray options; // of this mount: "rw,relatime"
    QByteArray fsType; // "ext4", "fuse.sshfs"
    QString source; // "/dev/sda1", "//srv/share", "srv:/export"
    QByteArray superOptions; // of the file system

    bool readOnly() const;
};

// The mounts listed in the text of a mountinfo file, in order; lines that
// cannot be read are skipped.
QList<MountEntry> parseMountInfo(QByteArrayView text);

// One line of /etc/fstab, escapes undone.
struct FstabEntry
{
    QString source; // "/dev/sdb1", "UUID=...", "srv:/export"
    QString mountPoint;
    QByteArray fsType;
    QByteArray options;
};

// The entries of the text of an fstab file, in order; comments, blank lines
// and lines that cannot be read are skipped.
QList<FstabEntry> parseFstab(QByteArrayView text);

// Whether a user would pick the mount as a drive: the root file system,
// other disks and partitions, removable and optical media, network shares,
// and RAM disks to work in (a tmpfs on /tmp). Left out:
// - pseudo and kernel file systems: proc, sysfs, cgroup, devpts, mqueue,
//   debugfs, tracefs, bpf, autofs placeholders and the like (an automount
//   point with an fstab entry becomes a drive through that entry, see
//   volumesFromMountInfo);
// - read-only images: squashfs (snaps), snapfuse;
// - the gvfs mount itself, whose shares are drives of their own
//   (gvfsShare);
// - everything under /proc, /sys, /dev and /run, except /run/media where
//   removable media are mounted; the snap and container stores (/snap,
//   /var/lib/snapd, /var/lib/docker, /var/lib/containers); /etc, where
//   containers get single files (hosts, resolv.conf) bound in;
// - the storage of containers and orchestrators: rootless podman, toolbox
//   and buildah under a home folder (~/.local/share/containers), kubelet
//   (/var/lib/kubelet) and LXD (/var/snap/lxd, /var/lib/lxd);
// - read-only RAM disks: the system's own (secrets handed to a container),
//   nothing a user works in.
// "/" is always a drive, whatever its type (an overlay inside a container).
bool isUserDrive(const MountEntry &mount);

// Whether the mount is a network share: a network file system (nfs, cifs,
// 9p, virtiofs, ceph, glusterfs, lustre, afs, ...), or a FUSE mount whose
// source names a remote place: "host:path", "user@host:path",
// "scheme://...", or "remote:path" as rclone writes it. A FUSE mount whose
// source is a local path (gocryptfs, bindfs, archivemount) is not one.
bool isNetworkMount(const MountEntry &mount);

// Network shares, then optical media (iso9660, udf, /dev/sr*), RAM disks
// (tmpfs, ramfs), then removable or fixed as the device says.
DriveKind kindOfMount(const MountEntry &mount, bool removableDevice);

// How the drive selector names a network share: the server in lower case,
// the user and the path as they are ("//srv/Share", "ann@box:/Home",
// "sftp://box:2222/Home"); a source that is not a server and a path (9p and
// virtiofs tags, ceph, afs, lustre, an rclone remote) as mountinfo gives it.
QString networkSourceText(QByteArrayView fsType, const QString &source);

// Case-insensitive for vfat, msdos, exfat, ntfs, ntfs3, cifs/smb3 and
// fuseblk (ntfs-3g) volumes; case-sensitive otherwise.
Qt::CaseSensitivity fileSystemCaseSensitivity(QByteArrayView fsType);

struct Volume
{
    QString mountPoint;
    DriveKind kind = DriveKind::Fixed;
    QString label; // as the volume has it; empty when it has none
    QString networkSource; // the share of a network volume ("//srv/share")
    Qt::CaseSensitivity caseSensitivity = Qt::CaseSensitive;
    QByteArray fsType;
    // A share the desktop mounted in user space: a folder of the gvfs mount,
    // not a mount of its own.
    bool desktopShare = false;

    friend bool operator==(const Volume &, const Volume &) = default;
};

// What the devices say of themselves: whether the block device is removable,
// and the volume's label.
struct DeviceProbe
{
    std::function<bool(const MountEntry &)> isRemovable;
    std::function<QString(const MountEntry &)> labelOf;
};

// The drives of a mountinfo text, sorted by mount point ("/" first). A mount
// hidden by a later one on the same mount point is not a drive; "/" is added
// as a fixed drive if the text has none. An automount point (autofs) that
// fstab lists is a drive of its fstab entry's kind and source, without a
// label: it is never looked at, which would mount it. Automount points that
// fstab does not list (the maps of auto.master, /net) are left out.
QList<Volume> volumesFromMountInfo(QByteArrayView mountInfo, const DeviceProbe &probe, QByteArrayView fstab = {});

// The folders of the gvfs mounts (fuse.gvfsd-fuse, $XDG_RUNTIME_DIR/gvfs) of
// the user uid in a mountinfo text.
QStringList gvfsFolders(QByteArrayView mountInfo, uint uid);

// The drive of a share that gvfs mounted, from the name of its folder in
// gvfsFolder ("smb-share:server=srv,share=docs"), which encodes its kind,
// server and share: a network drive whose mount point is that folder, named
// "//srv/docs" (SMB, "//srv:port/docs" with a port), "ann@box:/path" (SFTP),
// "ftp://box/path", "https://box/path" (WebDAV) and the like. Nothing when
// the name is not one that gvfs gives.
std::optional<Volume> gvfsShare(const QString &gvfsFolder, const QString &name);

// The drives merged with the shares the desktop mounted, sorted by mount point.
QList<Volume> withDesktopShares(QList<Volume> drives, const QList<Volume> &shares);

// What the drives read outside /proc, /sys and /dev: on a worker, since a
// file system may not answer.
struct DesktopDrives
{
    QByteArray fstab; // the text of /etc/fstab
    QList<Volume> shares; // the user's gvfs shares

    friend bool operator==(const DesktopDrives &, const DesktopDrives &) = default;
};

// Reads /etc/fstab and lists the folders of the user's gvfs mounts of
// mountInfo, which lists what gvfs has mounted without entering the shares.
// A file that cannot be read gives nothing.
DesktopDrives readDesktopDrives(QByteArrayView mountInfo);

// This machine's mounts as they are now.
QByteArray thisMachineMountInfo();

// The drives of this machine: the mountinfo text, removable as
// /sys/block/<device>/removable says, labels as the links of
// /dev/disk/by-label name them; then the automount points of desktop's fstab
// and its shares. Reads only /proc, /sys and /dev. Linear in the number of
// mounts.
QList<Volume> readVolumes(QByteArrayView mountInfo, const DesktopDrives &desktop);
QList<Volume> readVolumes();

// The part of the drive selector's entry after the mount point: "[label]" in
// lower case ("[]" without a label); for a network volume its source as
// networkSourceText gives it instead; empty for a removable drive.
QString driveVolumeText(const Volume &volume);

// The text of the drive selector's entry: the mount point, then a blank and
// driveVolumeText unless that is empty.
QString driveEntryText(const Volume &volume);

// The entry at index of entries as the closed selector shows it in width
// pixels (measure gives a text's width): whole when it fits; else shortened
// with "…" so that it stays told apart from every other entry. The start
// goes first, which keeps the label or share and the end of the mount point;
// when the entries differ only before the part kept, the start is kept up to
// the end of the first word or folder that differs, and the middle goes.
// When even that does not fit, the end of the entry stays visible.
QString closedEntryText(const QStringList &entries, qsizetype index, int width,
                        const std::function<int(const QString &)> &measure);

// Whether the volume is still mounted where it was, as a mountinfo text
// says: a mount on its mount point, or for a desktop share, the gvfs mount
// that holds its folder.
bool isStillMounted(QByteArrayView mountInfo, const Volume &volume);

// The mount that holds folder among the mounts of a mountinfo text: of the
// mounts not hidden by a later one on the same mount point, the one with the
// longest mount point that contains folder. An empty mount point when none
// does.
MountEntry mountOfFolder(QByteArrayView mountInfo, const QString &folder);

// The index of the drive of folder: of the drives whose mount point contains
// folder and lies on the folder's mount (that mount's own, or a desktop share
// inside it), the one with the longest mount point; -1 when there is none (a
// system mount, or one made after the drives were read).
qsizetype driveOfFolder(const QList<Volume> &drives, QByteArrayView mountInfo, const QString &folder);

// The same with this machine's mounts as they are now.
qsizetype driveOfFolder(const QList<Volume> &drives, const QString &folder);

// The case sensitivity of the volume that holds folder in a mountinfo text:
// its file system's, or for a folder inside a gvfs share, the share's (SMB
// shares are case-blind).
Qt::CaseSensitivity folderCaseSensitivity(QByteArrayView mountInfo, const QString &folder);

// The same with this machine's mounts as they are now.
Qt::CaseSensitivity folderCaseSensitivity(const QString &folder);
