// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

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

// Whether a user would pick the mount as a drive: the root file system,
// other disks and partitions, removable and optical media, network shares,
// and RAM disks to work in (a tmpfs on /tmp). Left out:
// - pseudo and kernel file systems: proc, sysfs, cgroup, devpts, mqueue,
//   debugfs, tracefs, bpf, autofs placeholders and the like;
// - read-only images: squashfs (snaps), snapfuse;
// - everything under /proc, /sys, /dev and /run, except /run/media where
//   removable media are mounted; the snap and container stores (/snap,
//   /var/lib/snapd, /var/lib/docker, /var/lib/containers); /etc, where
//   containers get single files (hosts, resolv.conf) bound in;
// - read-only RAM disks: the system's own (secrets handed to a container),
//   nothing a user works in.
// "/" is always a drive, whatever its type (an overlay inside a container).
bool isUserDrive(const MountEntry &mount);

// Network file systems, then optical media (iso9660, udf, /dev/sr*), RAM
// disks (tmpfs, ramfs), then removable or fixed as the device says.
DriveKind kindOfMount(const MountEntry &mount, bool removableDevice);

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
// as a fixed drive if the text has none.
QList<Volume> volumesFromMountInfo(QByteArrayView mountInfo, const DeviceProbe &probe);

// The drives of this machine: /proc/self/mountinfo, removable as
// /sys/block/<device>/removable says, labels as the links of
// /dev/disk/by-label name them. Linear in the number of mounts.
QList<Volume> readVolumes();

// The text of the drive selector's entry: the mount point, a blank and
// "[label]" in lower case ("[]" without a label); for a network volume its
// source in lower case instead; a removable drive shows its mount point alone.
QString driveEntryText(const Volume &volume);

// The mount that holds folder among the mounts of a mountinfo text: of the
// mounts not hidden by a later one on the same mount point, the one with the
// longest mount point that contains folder. An empty mount point when none
// does.
MountEntry mountOfFolder(QByteArrayView mountInfo, const QString &folder);

// The index of the drive of folder: the drive whose mount point is that of
// the folder's mount; -1 when that mount is not among drives (a system mount,
// or one made after the drives were read).
qsizetype driveOfFolder(const QList<Volume> &drives, QByteArrayView mountInfo, const QString &folder);

// The same with this machine's mounts as they are now.
qsizetype driveOfFolder(const QList<Volume> &drives, const QString &folder);

// The case sensitivity of the volume that holds folder now.
Qt::CaseSensitivity folderCaseSensitivity(const QString &folder);
