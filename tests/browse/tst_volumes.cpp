// SPDX-License-Identifier: MIT
#include "browse/core/Volumes.h"

#include "platform/core/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

// Checks how mount tables, fstab text and gvfs folder names become the list of drives a user can
// pick, and how each drive is labelled, shortened and matched to a folder. Most tests feed fixed
// text to the parsing functions and compare the result. The device lookups are replaced by
// callbacks, so the outcome does not depend on the machine's disks. Single rules come as table
// rows, whole desktops as complete mount tables. Two tests near the end, thisMachine and
// folderCaseSensitivityCases, do read the real system. DriveKind is declared as a metatype here
// because it serves as a column in the test tables.
Q_DECLARE_METATYPE(DriveKind)

namespace {

// A desktop: disks, a USB stick, a DVD, shares, RAM disks and the system's own mounts.
const char desktopMountInfo[] = R"(22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro
23 22 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw
24 22 0:22 / /sys rw,nosuid,nodev,noexec,relatime shared:2 - sysfs sysfs rw
25 24 0:27 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw,nsdelegate
26 22 0:5 / /dev rw,nosuid,relatime shared:13 - devtmpfs udev rw,size=8000000k,mode=755
27 26 0:23 / /dev/pts rw,nosuid,noexec,relatime shared:14 - devpts devpts rw,gid=5,mode=620
28 26 0:24 / /dev/shm rw,nosuid,nodev shared:15 - tmpfs tmpfs rw
29 26 0:25 / /dev/mqueue rw,nosuid,nodev,noexec,relatime shared:16 - mqueue mqueue rw
30 22 0:26 / /run rw,nosuid,nodev,noexec,relatime shared:5 - tmpfs tmpfs rw,size=1600000k,mode=755
31 30 0:28 / /run/user/1000 rw,nosuid,nodev,relatime shared:300 - tmpfs tmpfs rw,mode=700,uid=1000
32 22 7:1 / /snap/core22/1122 ro,nodev,relatime shared:6 - squashfs /dev/loop1 ro
33 22 8:1 / /boot/efi rw,relatime shared:7 - vfat /dev/sda1 rw,fmask=0077,dmask=0077
34 22 8:3 / /home rw,relatime shared:8 - ext4 /dev/sda3 rw
35 22 0:30 / /tmp rw,nosuid,nodev shared:9 - tmpfs tmpfs rw
36 22 8:17 / /media/ann/USB\040STICK rw,nosuid,nodev,relatime shared:400 - vfat /dev/sdb1 rw,uid=1000
37 30 11:0 / /run/media/ann/DVD\040Films ro,nosuid,nodev,relatime shared:401 - udf /dev/sr0 ro,uid=1000
38 22 0:40 / /mnt/share rw,relatime shared:402 - cifs //FileServer/Public rw,vers=3.1.1
39 22 0:41 / /mnt/nfs rw,relatime shared:403 - nfs4 fileserver:/export/Home rw,vers=4.2
40 22 8:33 / /mnt/data rw,relatime shared:404 - ext4 /dev/sdc1 rw
41 22 8:49 / /mnt/data rw,relatime shared:405 - ntfs3 /dev/sdd1 rw,uid=1000
42 34 0:42 / /home/ann/remote rw,nosuid,nodev,relatime shared:406 - fuse.sshfs ann@Host:/srv rw,user_id=1000
43 22 0:43 / /net rw,relatime shared:407 - autofs /etc/auto.net rw,fd=7
44 22 0:44 / /mnt/secrets ro,relatime shared:408 - tmpfs tmpfs ro
45 22 0:45 / /mnt/ramdisk rw,relatime shared:409 - ramfs ramfs rw
)";

// Inside a container: an overlay root, files bound into /etc, a work folder.
const char containerMountInfo[] =
    R"(600 540 0:52 / / rw,relatime master:300 - overlay overlay rw,lowerdir=/var/lib/docker/overlay2/l/A,upperdir=/var/lib/docker/overlay2/x/diff,workdir=/var/lib/docker/overlay2/x/work
601 600 0:55 / /proc rw,nosuid,nodev,noexec,relatime - proc proc rw
602 600 0:56 / /dev rw,nosuid - tmpfs tmpfs rw,size=65536k,mode=755
603 602 0:57 / /dev/pts rw,nosuid,noexec,relatime - devpts devpts rw,gid=5,mode=620,ptmxmode=666
604 600 0:58 / /sys ro,nosuid,nodev,noexec,relatime - sysfs sysfs ro
605 604 0:27 / /sys/fs/cgroup ro,nosuid,nodev,noexec,relatime - cgroup2 cgroup rw
606 602 0:54 / /dev/mqueue rw,nosuid,nodev,noexec,relatime - mqueue mqueue rw
607 602 0:59 / /dev/shm rw,nosuid,nodev,noexec,relatime - tmpfs shm rw,size=65536k
608 600 254:1 /var/lib/docker/containers/abc/resolv.conf /etc/resolv.conf rw,relatime - ext4 /dev/vda1 rw
609 600 254:1 /var/lib/docker/containers/abc/hostname /etc/hostname rw,relatime - ext4 /dev/vda1 rw
610 600 254:1 /var/lib/docker/containers/abc/hosts /etc/hosts rw,relatime - ext4 /dev/vda1 rw
611 600 0:60 / /run/secrets/kubernetes.io/serviceaccount ro,relatime - tmpfs tmpfs rw,size=1024k
612 600 254:1 /srv/work /work rw,relatime - ext4 /dev/vda1 rw
)";

// A GNOME desktop of today: a stick under /run/media, gvfs, rootless podman,
// a virtual machine's shares, automount points, network clients on FUSE.
const char gnomeMountInfo[] = R"(22 1 259:2 / / rw,relatime shared:1 - btrfs /dev/nvme0n1p2 rw,ssd,subvol=/root
23 22 259:2 /home /home rw,relatime shared:2 - btrfs /dev/nvme0n1p2 rw,ssd,subvol=/home
24 22 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw
25 22 0:25 / /run rw,nosuid,nodev shared:5 - tmpfs tmpfs rw,size=3200000k,mode=755
26 24 0:40 / /proc/sys/fs/binfmt_misc rw,relatime shared:30 - autofs systemd-1 rw,fd=30,pgrp=1,direct
27 22 0:41 / /mnt/archive rw,relatime shared:31 - autofs systemd-1 rw,fd=41,pgrp=1,direct
28 22 0:42 / /mnt/projects rw,relatime shared:32 - autofs systemd-1 rw,fd=42,pgrp=1,direct
29 28 0:43 / /mnt/projects rw,relatime shared:33 - nfs4 Filer:/export/Projects rw,vers=4.2
30 22 0:44 / /net rw,relatime shared:34 - autofs /etc/auto.net rw,fd=7,pgrp=900,indirect
31 22 0:45 / /misc rw,relatime shared:35 - autofs /etc/auto.misc rw,fd=13,pgrp=900,indirect
32 22 0:46 / /mnt/dvd rw,relatime shared:36 - autofs /etc/auto.direct rw,fd=19,pgrp=900,direct
33 25 0:50 / /run/user/1000 rw,nosuid,nodev,relatime shared:300 - tmpfs tmpfs rw,mode=700,uid=1000
34 33 0:51 / /run/user/1000/gvfs rw,nosuid,nodev,relatime shared:301 - fuse.gvfsd-fuse gvfsd-fuse rw,user_id=1000,group_id=1000
35 33 0:52 / /run/user/1000/doc rw,nosuid,nodev,relatime shared:302 - fuse.portal portal rw,user_id=1000,group_id=1000
36 25 8:17 / /run/media/ann/PHOTOS\0402024 rw,nosuid,nodev,relatime shared:400 - vfat /dev/sdb1 rw,uid=1000
37 25 8:33 / /run/media/ann/PHOTOS\0402023 rw,nosuid,nodev,relatime shared:401 - exfat /dev/sdc1 rw,uid=1000
38 23 0:53 / /home/ann/.local/share/containers/storage/overlay/4a1b/merged rw,nodev,relatime - fuse.fuse-overlayfs fuse-overlayfs rw,user_id=1000,group_id=1000
39 23 0:54 / /home/ann/ftp rw,nosuid,nodev,relatime shared:500 - fuse.curlftpfs ftp://Ftp.Example.org/ rw,user_id=1000
40 23 0:55 / /home/ann/Private rw,nosuid,nodev,relatime shared:501 - fuse.gocryptfs /home/ann/.Private rw,user_id=1000
41 22 0:56 / /mnt/host rw,relatime shared:502 - 9p HostShare rw,trans=virtio
42 22 0:57 / /mnt/vfs rw,relatime shared:503 - virtiofs MyFS rw
43 22 0:58 / /var/lib/kubelet/pods/ab/volumes/kubernetes.io~projected/token rw,relatime - tmpfs tmpfs rw
44 22 0:59 / /var/snap/lxd/common/ns rw,relatime - tmpfs tmpfs rw,size=1024k
45 23 0:60 / /home/ann/Drive rw,nosuid,nodev,relatime shared:504 - fuse.rclone GDrive: rw,user_id=1000
46 22 11:0 / /media/cdrom rw,relatime shared:505 - autofs /etc/auto.direct rw,fd=19,pgrp=900,direct
)";

// Its fstab: automount points (x-systemd.automount, autofs direct maps
// listed here), an ordinary disk, swap.
const char gnomeFstab[] = R"(# /etc/fstab: static file system information.
UUID=5e3c-root /               btrfs   subvol=/root,ssd 0 0
UUID=5e3c-root /home           btrfs   subvol=/home,ssd 0 0
  # a comment after blanks
UUID=aa11      none            swap    sw 0 0
//NAS/Archive  /mnt/archive    cifs    noauto,x-systemd.automount,credentials=/etc/nas 0 0
filer:/export/Projects /mnt/projects nfs4 noauto,x-systemd.automount 0 0
/dev/sr0       /media/cdrom    udf,iso9660 noauto,user 0 0
/etc/auto.net  /net            autofs  defaults 0 0
broken-line
)";

// Stands in for the hardware when a mount table is turned into volumes. The first callback says
// whether a mount's device is removable, the second gives its label. Both look at the source
// alone, so adding a device to a fixture means adding it here too if its label or removability
// matters.
const DeviceProbe FixtureProbe{
    [](const MountEntry &mount) { return mount.source == u"/dev/sdb1"; },
    [](const MountEntry &mount) {
        // Mixed case and accents are deliberate: the expected entries show them lowered, Système
        // as système, so a lowering that handled only ASCII letters would show up in a label such
        // as DONNÉES or ÉTÉ.
        static const QHash<QString, QString> labels{
            {u"/dev/sda1"_s, u"EFI"_s},      {u"/dev/sda2"_s, u"Système"_s}, {u"/dev/sda3"_s, u"Maison"_s},
            {u"/dev/sdb1"_s, u"CLÉ"_s},      {u"/dev/sdc1"_s, u"Ancien"_s},  {u"/dev/sdd1"_s, u"Données"_s},
            {u"/dev/sr0"_s, u"DVD Films"_s},
        };
        // A source that is not in the table gives an empty string. That is why the btrfs root of
        // the GNOME fixture, on /dev/nvme0n1p2, is expected as "/ []".
        return labels.value(mount.source);
    },
};

// Keeps the order of the volumes, so comparing the result with a literal list checks the sorting
// and the absence of extra drives as well as the wording.
QStringList entryTexts(const QList<Volume> &volumes)
{
    QStringList texts;
    for (const Volume &volume : volumes)
        texts.append(driveEntryText(volume));
    return texts;
}

// Gives a default MountEntry when the line does not parse, instead of taking the first element of
// an empty list.
MountEntry parseOne(const QByteArray &line)
{
    const QList<MountEntry> mounts = parseMountInfo(line);
    return mounts.isEmpty() ? MountEntry() : mounts.first();
}

// Builds a volume from just the fields the entry text tests vary; the others keep their defaults.
// A test that depends on the file system type or case sensitivity has to set those itself.
Volume volume(const QString &mountPoint, DriveKind kind, const QString &label = QString(),
              const QString &networkSource = QString())
{
    Volume v;
    v.mountPoint = mountPoint;
    v.kind = kind;
    v.label = label;
    v.networkSource = networkSource;
    return v;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test: it runs
// before the slot of the same name and fills the rows, and that slot is then called once per row.
// The two names must stay in step, or the test finds no data to fetch. The fixtures are constant,
// so no test relies on another having run first.
class TestVolumes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Covers the whole line format at once: which lines are accepted, how fields are divided, and
    // how the octal escapes and raw bytes of a path are turned into text.
    void parse()
    {
        // Three lines are good and the others must be dropped without stopping the parse: one is
        // too short, one lacks the lone dash, one has x where the major number belongs, and one is
        // empty. The first line carries three optional fields before the dash, so the type and
        // source have to be found from the dash and not by a fixed position.
        const QByteArray text = "36 35 98:0 /mnt1 /media/ann/My\\040Disk\\134x\\011y\\012z rw,noatime master:1 "
                                "shared:2 propagate_from:3 - ext3 /dev/root rw,errors=continue\n"
                                "too few fields\n"
                                "37 35 98:1 / /a rw no-dash-here ext4 /dev/sda1 rw x y\n"
                                "38 35 x:1 / /b rw - ext4 /dev/sda1 rw\n"
                                "\n"
                                "39 22 0:40 / /mnt/Cl\xc3\xa9 rw,relatime - cifs //srv/My\\040Share rw\n"
                                "40 22 8:17 / /mnt/\xe9t\xe9 rw - vfat /dev/sdb1 rw\n";
        const QList<MountEntry> mounts = parseMountInfo(text);
        // QCOMPARE leaves the function when it fails, so this check also protects the indexing
        // below.
        QCOMPARE(mounts.size(), 3);

        const MountEntry &disk = mounts[0];
        QCOMPARE(disk.major, 98);
        QCOMPARE(disk.minor, 0);
        // The fourth field is the folder inside the file system that was mounted, not the mount
        // point. It differs from "/" for bind mounts and subvolumes.
        QCOMPARE(disk.root, u"/mnt1"_s);
        // The escapes stand for a blank (040), a backslash (134), a tab (011) and a newline (012).
        // Decoding must happen once: \134x becomes a backslash followed by x, and that backslash
        // must not begin a new escape.
        QCOMPARE(disk.mountPoint, u"/media/ann/My Disk\\x\ty\nz"_s);
        // These are the options of this one mount, from before the dash. The ones after the source
        // belong to the file system as a whole and are compared separately as superOptions,
        // because the two can disagree.
        QCOMPARE(disk.options, "rw,noatime");
        QCOMPARE(disk.fsType, "ext3");
        QCOMPARE(disk.source, u"/dev/root"_s);
        QCOMPARE(disk.superOptions, "rw,errors=continue");
        QVERIFY(!disk.readOnly());

        // Index 1 is the cifs line, although four unusable lines stand between it and the first:
        // rejected lines leave no empty entries behind.
        const MountEntry &share = mounts[1];
        QCOMPARE(share.mountPoint, u"/mnt/Clé"_s);
        QCOMPARE(share.fsType, "cifs");
        QCOMPARE(share.source, u"//srv/My Share"_s);

        // A mount point whose bytes are not UTF-8 keeps them.
        QCOMPARE(encodeFileName(mounts[2].mountPoint), QByteArray("/mnt/\xe9t\xe9"));
    }

    // Only the mount's own options decide. A file system can be writable and yet mounted read-only
    // at one place, as in the first case, and the reverse pair of options does not count as
    // read-only here.
    void readOnly()
    {
        QVERIFY(parseOne("1 2 0:1 / /x ro,relatime - tmpfs tmpfs rw").readOnly());
        QVERIFY(!parseOne("1 2 0:1 / /x rw,relatime - tmpfs tmpfs ro").readOnly());
        // The option list has to be compared item by item: "errors=ro" contains the letters ro but
        // is not the option ro.
        QVERIFY(!parseOne("1 2 0:1 / /x rw,errors=ro - ext4 /dev/sda1 rw").readOnly());
    }

    // Each row is one mount and whether it belongs in the user's list. The rows come in near
    // pairs, such as the same type at two places or two similar paths, so that a rule made too
    // wide or too narrow breaks one of them.
    void userDrive_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("drive");

        // Takes the parts that matter for the decision and fills in the rest of the line with
        // fixed values, so the test goes through the real parser. The row for /proc becomes "1 2
        // 0:1 / /proc rw - proc proc rw".
        const auto row = [](const char *name, const char *mountPoint, const char *options, const char *type,
                            const char *source, bool drive) {
            QTest::newRow(name) << QByteArray("1 2 0:1 / ") + mountPoint + ' ' + options + " - " + type + ' ' + source
                    + " rw" << drive;
        };
        row("root", "/", "rw", "ext4", "/dev/sda2", true);
        // An overlay is accepted at the root, since there it is the file system the container's
        // user works on. The same type under /var/lib/docker is refused further down, so the type
        // alone cannot settle it.
        row("overlay root of a container", "/", "rw", "overlay", "overlay", true);
        row("home partition", "/home", "rw", "ext4", "/dev/sda3", true);
        row("boot partition", "/boot/efi", "rw", "vfat", "/dev/sda1", true);
        row("tmpfs on /tmp", "/tmp", "rw", "tmpfs", "tmpfs", true);
        row("ramfs", "/mnt/ramdisk", "rw", "ramfs", "ramfs", true);
        // Differs from the writable RAM disks above by its ro option: a tmpfs nobody can write to
        // through this mount is not offered as a RAM disk.
        row("read-only tmpfs", "/mnt/secrets", "ro", "tmpfs", "tmpfs", false);
        row("nfs", "/mnt/nfs", "rw", "nfs4", "srv:/export", true);
        row("sshfs", "/home/ann/remote", "rw", "fuse.sshfs", "ann@host:/", true);
        row("optical", "/media/cdrom", "ro", "iso9660", "/dev/sr0", true);
        // /run/media is the exception to the refusal of /run, because sticks and discs get mounted
        // there. The plain /run and /run/user rows below must stay refused.
        row("removable under /run/media", "/run/media/ann/USB", "rw", "vfat", "/dev/sdb1", true);
        // Path prefixes have to end at a slash. With a plain text comparison /runner would be
        // taken for something under /run, and /devices for something under /dev.
        row("a name that begins like /run", "/runner", "rw", "ext4", "/dev/sdc1", true);
        row("a name that begins like /dev", "/devices", "rw", "ext4", "/dev/sdc1", true);
        row("proc", "/proc", "rw", "proc", "proc", false);
        row("binfmt_misc", "/proc/sys/fs/binfmt_misc", "rw", "binfmt_misc", "binfmt_misc", false);
        row("sysfs", "/sys", "rw", "sysfs", "sysfs", false);
        row("cgroup2", "/sys/fs/cgroup", "rw", "cgroup2", "cgroup2", false);
        row("debugfs", "/sys/kernel/debug", "rw", "debugfs", "debugfs", false);
        row("devpts", "/dev/pts", "rw", "devpts", "devpts", false);
        row("mqueue", "/dev/mqueue", "rw", "mqueue", "mqueue", false);
        // A writable tmpfs like the one on /tmp, but refused for its place below /dev.
        row("shared memory", "/dev/shm", "rw", "tmpfs", "tmpfs", false);
        row("/run", "/run", "rw", "tmpfs", "tmpfs", false);
        row("user runtime folder", "/run/user/1000", "rw", "tmpfs", "tmpfs", false);
        row("snap", "/snap/core22/1122", "ro", "squashfs", "/dev/loop1", false);
        // Shows that squashfs is refused for its type, and not just because snaps are mounted
        // under /snap.
        row("squashfs elsewhere", "/mnt/image", "ro", "squashfs", "/dev/loop2", false);
        row("container store", "/var/lib/docker/overlay2/x/merged", "rw", "overlay", "overlay", false);
        // An ordinary disk type on an ordinary device, so only the location below /etc can exclude
        // it. Containers bind single files there.
        row("file bound into /etc", "/etc/hosts", "rw", "ext4", "/dev/vda1", false);
        row("automounter", "/net", "rw", "autofs", "/etc/auto.net", false);
        row("gvfs mount itself", "/run/user/1000/gvfs", "rw", "fuse.gvfsd-fuse", "gvfsd-fuse", false);
        // This path is outside /run, so the refusal has to come from the gvfsd-fuse type.
        row("gvfs mount of root", "/root/.gvfs", "rw", "fuse.gvfsd-fuse", "gvfsd-fuse", false);
        row("rootless podman layer", "/home/ann/.local/share/containers/storage/overlay/1f2e/merged", "rw",
            "fuse.fuse-overlayfs", "fuse-overlayfs", false);
        // The storage folder itself, on a plain ext4 disk: here the path is what excludes it,
        // whatever the type. The row for containers-old checks that the match stops at a whole
        // folder name.
        row("podman storage bound", "/home/ann/.local/share/containers/storage/overlay", "rw", "ext4", "/dev/sda3",
            false);
        row("toolbox of root", "/root/.local/share/containers/storage/overlay/9a/merged", "rw", "overlay", "overlay",
            false);
        row("a folder named like the storage", "/home/ann/.local/share/containers-old", "rw", "ext4", "/dev/sdc1",
            true);
        row("kubelet secret", "/var/lib/kubelet/pods/ab-cd/volumes/kubernetes.io~projected/kube-api-access", "rw",
            "tmpfs", "tmpfs", false);
        row("lxd from snap", "/var/snap/lxd/common/lxd/storage-pools/default", "rw", "btrfs", "/dev/loop4", false);
        row("lxd shmounts", "/var/snap/lxd/common/shmounts", "rw", "tmpfs", "tmpfs", false);
        row("sshfs share", "/home/ann/box", "rw", "fuse.sshfs", "ann@box:/", true);
        // A FUSE type with a local path as its source still counts as a drive; FUSE mounts are not
        // refused as a group.
        row("gocryptfs vault", "/home/ann/Private", "rw", "fuse.gocryptfs", "/home/ann/.Private", true);
    }

    // Checks that the line gave exactly one entry first; otherwise a row with a malformed line
    // would reach first() on an empty list.
    void userDrive()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, drive);
        const QList<MountEntry> mounts = parseMountInfo(line);
        QCOMPARE(mounts.size(), 1);
        QCOMPARE(isUserDrive(mounts.first()), drive);
    }

    // Gives type, source and the removable flag separately, so rows can set combinations in which
    // the three disagree and show which one wins.
    void kind_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("removableDevice");
        QTest::addColumn<DriveKind>("kind");

        QTest::newRow("disk") << QByteArray("ext4") << u"/dev/sda1"_s << false << DriveKind::Fixed;
        QTest::newRow("btrfs") << QByteArray("btrfs") << u"/dev/nvme0n1p2"_s << false << DriveKind::Fixed;
        QTest::newRow("overlay") << QByteArray("overlay") << u"overlay"_s << false << DriveKind::Fixed;
        QTest::newRow("usb stick") << QByteArray("vfat") << u"/dev/sdb1"_s << true << DriveKind::Removable;
        // The flag decides here, not the file system: ext4 is Fixed in the first row and Removable
        // in this one.
        QTest::newRow("usb disk, ext4") << QByteArray("ext4") << u"/dev/sdb1"_s << true << DriveKind::Removable;
        QTest::newRow("cd") << QByteArray("iso9660") << u"/dev/sr0"_s << true << DriveKind::CdRom;
        // Optical wins over the removable flag, which is true for the row above and false here.
        // Either sign is enough: a disc file system, even on a loop device, or an sr device, even
        // with hfsplus on it.
        QTest::newRow("dvd") << QByteArray("udf") << u"/dev/sr0"_s << false << DriveKind::CdRom;
        QTest::newRow("sr device") << QByteArray("hfsplus") << u"/dev/sr1"_s << true << DriveKind::CdRom;
        QTest::newRow("disc image") << QByteArray("iso9660") << u"/dev/loop3"_s << false << DriveKind::CdRom;
        QTest::newRow("tmpfs") << QByteArray("tmpfs") << u"tmpfs"_s << false << DriveKind::Ram;
        QTest::newRow("ramfs") << QByteArray("ramfs") << u"ramfs"_s << false << DriveKind::Ram;
        QTest::newRow("nfs") << QByteArray("nfs") << u"srv:/export"_s << false << DriveKind::Network;
        QTest::newRow("nfs4") << QByteArray("nfs4") << u"srv:/export"_s << false << DriveKind::Network;
        QTest::newRow("cifs") << QByteArray("cifs") << u"//srv/share"_s << false << DriveKind::Network;
        QTest::newRow("smb3") << QByteArray("smb3") << u"//srv/share"_s << false << DriveKind::Network;
        QTest::newRow("sshfs") << QByteArray("fuse.sshfs") << u"ann@host:/"_s << false << DriveKind::Network;
        // The source is a bare tag with no host or path in it, so the type has to be recognised as
        // a network one. The same goes for virtiofs.
        QTest::newRow("9p share of a virtual machine")
            << QByteArray("9p") << u"hostshare"_s << false << DriveKind::Network;
        QTest::newRow("virtiofs") << QByteArray("virtiofs") << u"myfs"_s << false << DriveKind::Network;
        QTest::newRow("ceph") << QByteArray("ceph") << u"10.0.0.1:6789:/"_s << false << DriveKind::Network;
        QTest::newRow("glusterfs") << QByteArray("fuse.glusterfs") << u"gl1:/vol"_s << false << DriveKind::Network;
        QTest::newRow("lustre") << QByteArray("lustre") << u"10.0.0.2@tcp:/lfs"_s << false << DriveKind::Network;
        QTest::newRow("afs") << QByteArray("afs") << u"AFS"_s << false << DriveKind::Network;
        QTest::newRow("ftp by curlftpfs")
            << QByteArray("fuse.curlftpfs") << u"ftp://Ftp.Example.org/"_s << false << DriveKind::Network;
        // The type name is unknown, so the kind comes from the shape of the source. The forms
        // host:path, user@host:path, a bracketed address and a URL each point to another machine.
        QTest::newRow("a FUSE client outside any list: host and path")
            << QByteArray("fuse.somefs") << u"box:/data"_s << false << DriveKind::Network;
        QTest::newRow("a FUSE client: user at host")
            << QByteArray("fuse") << u"ann@box:/data"_s << false << DriveKind::Network;
        QTest::newRow("a FUSE client: address in brackets")
            << QByteArray("fuse.somefs") << u"[fe80::1]:/data"_s << false << DriveKind::Network;
        QTest::newRow("a FUSE client: a URL")
            << QByteArray("fuse.webdavfs") << u"https://dav.example.org/remote.php"_s << false << DriveKind::Network;
        // Has no path after the colon and no slash at all, which an rclone remote is allowed to
        // have.
        QTest::newRow("rclone remote") << QByteArray("fuse.rclone") << u"gdrive:"_s << false << DriveKind::Network;
        QTest::newRow("rclone remote with a path")
            << QByteArray("fuse.rclone") << u"s3:bucket/photos"_s << false << DriveKind::Network;
        // A source that begins with a slash is a local folder, so the mount stays Fixed although
        // it is FUSE.
        QTest::newRow("gocryptfs vault: a local path")
            << QByteArray("fuse.gocryptfs") << u"/home/ann/.Private"_s << false << DriveKind::Fixed;
        QTest::newRow("encfs: a local path")
            << QByteArray("fuse.encfs") << u"/home/ann/.crypt"_s << false << DriveKind::Fixed;
        QTest::newRow("bindfs") << QByteArray("fuse.bindfs") << u"/srv/photos"_s << false << DriveKind::Fixed;
        QTest::newRow("archivemount") << QByteArray("fuse.archivemount") << u"archivemount"_s << false
                                      << DriveKind::Fixed;
        // Contains ":/" just as a host and path would. The leading slash shows that the part
        // before the colon is a folder and not a server name.
        QTest::newRow("mergerfs: paths joined by colons")
            << QByteArray("fuse.mergerfs") << u"/mnt/a:/mnt/b"_s << false << DriveKind::Fixed;
        // fuseblk is also FUSE, but its source is a block device, so the removable flag applies as
        // it does for a kernel file system.
        QTest::newRow("ntfs-3g on a stick") << QByteArray("fuseblk") << u"/dev/sdb1"_s << true << DriveKind::Removable;
        // The shape of the source counts only for FUSE types. On ext4 the same box:/data does not
        // make a network drive.
        QTest::newRow("a disk named like a host") << QByteArray("ext4") << u"box:/data"_s << false << DriveKind::Fixed;
    }

    // Server names ignore case and are lowered; everything whose case can matter, such as users,
    // shares and paths, is kept. The later rows hold sources in which no server can be picked out,
    // and these must come back unchanged.
    void networkSource_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("text");

        const auto row = [](const char *name, const char *type, const QString &source, const QString &text) {
            QTest::newRow(name) << QByteArray(type) << source << text;
        };
        row("smb: server lowered, share and path kept", "cifs", u"//FileServer/Public/Docs"_s,
            u"//fileserver/Public/Docs"_s);
        row("smb: server alone", "cifs", u"//FileServer"_s, u"//fileserver"_s);
        row("nfs: path keeps its case", "nfs4", u"Srv:/export/Home"_s, u"srv:/export/Home"_s);
        row("sshfs: user and path kept", "fuse.sshfs", u"jean@Box:/Home/Jean"_s, u"jean@box:/Home/Jean"_s);
        // Lowering starts after the @ and stops at the colon, so the user stays Jean while BOX
        // becomes box. Nothing follows the colon, which must not prevent the match.
        row("sshfs: user in capitals", "fuse.sshfs", u"Jean@BOX:"_s, u"Jean@box:"_s);
        // The colons inside the brackets belong to the address. Ending the server at the first
        // colon would leave the rest of the address in capitals or cut it apart.
        row("an address in brackets", "fuse.sshfs", u"ann@[FE80::1]:/Srv"_s, u"ann@[fe80::1]:/Srv"_s);
        // Only the scheme and the server change: FTP becomes ftp and Ftp.Example.org becomes
        // ftp.example.org, while the user Ann, the port 21 and the path /Pub are carried over.
        row("a URL: scheme and server lowered", "fuse.curlftpfs", u"FTP://Ann@Ftp.Example.org:21/Pub"_s,
            u"ftp://Ann@ftp.example.org:21/Pub"_s);
        row("9p tag", "9p", u"HostShare"_s, u"HostShare"_s);
        row("virtiofs tag", "virtiofs", u"MyFS"_s, u"MyFS"_s);
        // Several monitors with ports stand before the path, so the text is not a single server
        // and is left whole.
        row("ceph monitors", "ceph", u"Mon1:6789,Mon2:6789:/Vol"_s, u"Mon1:6789,Mon2:6789:/Vol"_s);
        row("afs cell", "afs", u"#Example.org:root.cell."_s, u"#Example.org:root.cell."_s);
        // Looks just like user@server:/path, so the type must be consulted before the source is
        // taken apart. The same holds for the rclone remote below, whose name before the colon is
        // not a server.
        row("lustre", "lustre", u"MGS@tcp:/Lfs"_s, u"MGS@tcp:/Lfs"_s);
        row("rclone remote", "fuse.rclone", u"GDrive:Photos"_s, u"GDrive:Photos"_s);
        // With no colon there is no server to lower, even for nfs4, and the text is passed through
        // instead of being emptied.
        row("no server and path", "nfs4", u"Something"_s, u"Something"_s);
    }

    void networkSource()
    {
        QFETCH(QByteArray, type);
        QFETCH(QString, source);
        QFETCH(QString, text);
        QCOMPARE(networkSourceText(type, source), text);
    }

    // Sets only the type and source of the mount, and passes the removable flag as an argument, so
    // no device is probed. If kindOfMount comes to use another field, such as the mount point,
    // these rows will need it too.
    void kind()
    {
        QFETCH(QByteArray, type);
        QFETCH(QString, source);
        QFETCH(bool, removableDevice);
        QFETCH(DriveKind, kind);
        MountEntry mount;
        mount.fsType = type;
        mount.source = source;
        QCOMPARE(kindOfMount(mount, removableDevice), kind);
    }

    // The answer is taken from the type name alone. The split does not follow local against
    // network: cifs and smb3 ignore case, nfs4 and fuse.sshfs do not.
    void caseSensitivity_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("caseSensitive");

        // The type doubles as the row name, so a failure names the file system directly. fuseblk
        // is in this group, unlike fuse.sshfs in the next one.
        for (const char *type : {"vfat", "msdos", "exfat", "ntfs", "ntfs3", "cifs", "smb3", "fuseblk"})
            QTest::newRow(type) << QByteArray(type) << false;
        for (const char *type : {"ext4", "btrfs", "xfs", "tmpfs", "nfs4", "overlay", "fuse.sshfs", "iso9660"})
            QTest::newRow(type) << QByteArray(type) << true;
    }

    void caseSensitivity()
    {
        QFETCH(QByteArray, type);
        QFETCH(bool, caseSensitive);
        QCOMPARE(fileSystemCaseSensitivity(type), caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    }

    // Runs the whole path from mount table to entries. Of 24 mounts 11 remain, sorted by mount
    // point. Two file systems are mounted on /mnt/data, and just the later one appears, with the
    // label of /dev/sdd1.
    void desktop()
    {
        const QList<Volume> volumes = volumesFromMountInfo(desktopMountInfo, FixtureProbe);
        QCOMPARE(entryTexts(volumes),
                 (QStringList{u"/ [système]"_s, u"/boot/efi [efi]"_s, u"/home [maison]"_s,
                              u"/home/ann/remote ann@host:/srv"_s, u"/media/ann/USB STICK"_s, u"/mnt/data [données]"_s,
                              u"/mnt/nfs fileserver:/export/Home"_s, u"/mnt/ramdisk []"_s,
                              u"/mnt/share //fileserver/Public"_s, u"/run/media/ann/DVD Films [dvd films]"_s,
                              u"/tmp []"_s}));
        // Collected in list order, so each kind below lines up with the entry at the same place in
        // the list above.
        QList<DriveKind> kinds;
        QStringList caseBlind;
        for (const Volume &v : volumes) {
            kinds.append(v.kind);
            if (v.caseSensitivity == Qt::CaseInsensitive)
                caseBlind.append(v.mountPoint);
        }
        QCOMPARE(kinds,
                 (QList<DriveKind>{DriveKind::Fixed, DriveKind::Fixed, DriveKind::Fixed, DriveKind::Network,
                                   DriveKind::Removable, DriveKind::Fixed, DriveKind::Network, DriveKind::Ram,
                                   DriveKind::Network, DriveKind::CdRom, DriveKind::Ram}));
        // Two vfat mounts, one ntfs3 and one cifs. /mnt/data shows that the type of the later
        // mount is used, since the ext4 disk beneath it would be case sensitive.
        QCOMPARE(caseBlind, (QStringList{u"/boot/efi"_s, u"/media/ann/USB STICK"_s, u"/mnt/data"_s, u"/mnt/share"_s}));
        // Index 8 is /mnt/share. The volume keeps the source as the mount table spells it; the
        // server is lowered only when the entry text is made, which is why the list above shows
        // //fileserver/Public.
        QCOMPARE(volumes[8].networkSource, u"//FileServer/Public"_s);
        QCOMPARE(volumes[5].fsType, "ntfs3");
    }

    // The files bound into /etc and the folder bound on /work come from the same ext4 device, and
    // only /work is kept: it is the mount point that separates them. A bind mount as such is not
    // refused.
    void container()
    {
        // Answers as a system would that offers no device information. Both drives must still be
        // listed, with empty brackets for the missing label.
        const DeviceProbe nothingKnown{[](const MountEntry &) { return false; },
                                       [](const MountEntry &) { return QString(); }};
        QCOMPARE(entryTexts(volumesFromMountInfo(containerMountInfo, nothingKnown)),
                 (QStringList{u"/ []"_s, u"/work []"_s}));
    }

    // A table without a line for "/" still gives a root drive, of kind Fixed and without a label,
    // ahead of the others. Code that takes the first volume can therefore count on finding one,
    // even when the mount text is empty.
    void rootAlwaysListed()
    {
        const QList<Volume> volumes = volumesFromMountInfo("30 1 8:3 / /home rw - ext4 /dev/sda3 rw\n", FixtureProbe);
        QCOMPARE(entryTexts(volumes), (QStringList{u"/ []"_s, u"/home [maison]"_s}));
        QCOMPARE(volumes.first().kind, DriveKind::Fixed);
        QCOMPARE(entryTexts(volumesFromMountInfo(QByteArrayView(), FixtureProbe)), QStringList{u"/ []"_s});
    }

    // One row per form of the entry. Fixed, optical and RAM drives show the label in brackets,
    // removable ones the mount point alone, and network ones the source.
    void entryText_data()
    {
        QTest::addColumn<Volume>("volume");
        QTest::addColumn<QString>("text");

        QTest::newRow("fixed") << volume(u"/"_s, DriveKind::Fixed, u"Système"_s) << u"/ [système]"_s;
        // The brackets stay when the label is empty, so an entry of this form can be told from a
        // removable drive's.
        QTest::newRow("no label") << volume(u"/home"_s, DriveKind::Fixed) << u"/home []"_s;
        QTest::newRow("mount point keeps its case")
            << volume(u"/Media/Clé USB"_s, DriveKind::Fixed, u"ÉTÉ 2001"_s) << u"/Media/Clé USB [été 2001]"_s;
        // The label is set here and must not appear: the mount folder of a stick usually bears its
        // name already.
        QTest::newRow("removable: mount point alone")
            << volume(u"/media/ann/KEY"_s, DriveKind::Removable, u"KEY"_s) << u"/media/ann/KEY"_s;
        QTest::newRow("network") << volume(u"/mnt/share"_s, DriveKind::Network, QString(), u"//FileServer/Public"_s)
                                 << u"/mnt/share //fileserver/Public"_s;
        // Without a source the entry falls back to the bracketed label, so a network drive is not
        // reduced to its mount point.
        QTest::newRow("network without source")
            << volume(u"/mnt/x"_s, DriveKind::Network, u"Label"_s) << u"/mnt/x [label]"_s;
        QTest::newRow("optical") << volume(u"/media/cdrom"_s, DriveKind::CdRom, u"DVD_VIDEO"_s)
                                 << u"/media/cdrom [dvd_video]"_s;
        QTest::newRow("optical without label") << volume(u"/media/cdrom"_s, DriveKind::CdRom) << u"/media/cdrom []"_s;
        QTest::newRow("ram disk") << volume(u"/tmp"_s, DriveKind::Ram) << u"/tmp []"_s;
    }

    void entryText()
    {
        // The fetched variable has the same name as the volume() helper and hides it inside this
        // function; the column name in the data slot has to match it.
        QFETCH(Volume, volume);
        QFETCH(QString, text);
        QCOMPARE(driveEntryText(volume), text);
    }

    // The closed selector, one pixel a character: every two entries stay
    // told apart, the label or share kept before the start of a mount point.
    void closedEntry_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("shown");

        const QStringList sticks{u"/run/media/jean-pierre/Photos"_s, u"/run/media/jean-pierre/Musique"_s};
        // The longer text has 11 characters and the box holds 15, so both come back unchanged and
        // without an ellipsis.
        QTest::newRow("fits") << QStringList{u"/ [système]"_s, u"/home []"_s} << 15
                              << QStringList{u"/ [système]"_s, u"/home []"_s};
        // The plain case: one ellipsis and the last 14 characters. The ends differ, so the two
        // sticks stay distinct although their common start is gone.
        QTest::newRow("two sticks: the start goes")
            << sticks << 15 << QStringList{u"…-pierre/Photos"_s, u"…pierre/Musique"_s};
        // The blank and the label take 11 of the 15 places and the ellipsis one, which leaves
        // three for the end of the mount point: 001.
        QTest::newRow("a stick and a disc: the label stays")
            << QStringList{u"/run/media/jean-pierre/PHOTOS"_s, u"/run/media/jean-pierre/DVD_2001 [dvd_2001]"_s} << 15
            << QStringList{u"…-pierre/PHOTOS"_s, u"…001 [dvd_2001]"_s};
        // With 20 places, the first share and its blank need 18, so one character of the mount
        // point fits beside the ellipsis. The second share has 19 characters and fills the box
        // alone.
        QTest::newRow("a share stays") << QStringList{u"/home/jean-pierre/mnt/docs //fileserver/Docs"_s,
                                                      u"/home/jean-pierre/mnt/photos //fileserver/Photos"_s}
                                       << 20 << QStringList{u"…s //fileserver/Docs"_s, u"…//fileserver/Photos"_s};
        // The whole first path is also the end of the second, so cutting the start would make both
        // look alike. Each keeps its first folder, where they part, then an ellipsis and as much
        // of the end as fits: 6 + 1 + 8 characters for /media and 4 + 1 + 10 for /run.
        QTest::newRow("entries that differ at their start")
            << QStringList{u"/media/jean-pierre/KEY"_s, u"/run/media/jean-pierre/KEY"_s} << 15
            << QStringList{u"/media…erre/KEY"_s, u"/run…pierre/KEY"_s};
        // The share is too wide by itself, so its last 14 characters are shown. That is enough,
        // because the other entry looks nothing like it.
        QTest::newRow("a share wider than the box: its end")
            << QStringList{u"/ []"_s, u"/mnt/a //srv/a-very-long-share-name"_s} << 15
            << QStringList{u"/ []"_s, u"…ong-share-name"_s};
        // The last 14 characters of both are the same, "ong-share-name", so the end alone would
        // not do. The mount points /mnt/a and /mnt/b are kept, and 8 characters of the end fill
        // the rest.
        QTest::newRow("shares that part early: the start that differs stays")
            << QStringList{u"/mnt/a //srv/a-very-long-share-name"_s, u"/mnt/b //srv/another-long-share-name"_s} << 15
            << QStringList{u"/mnt/a…are-name"_s, u"/mnt/b…are-name"_s};
        // Nothing simple fits: the label shared by both is wider than 10, and so is the start up
        // to the differing digit. What remains is the end of that start, cut on both sides:
        // ellipsis, seven letters, the digit, ellipsis.
        QTest::newRow("the start that differs wider than the box: its end")
            << QStringList{u"/aaaaaaaaaaaaaaaaaaaa1 [same-label]"_s, u"/aaaaaaaaaaaaaaaaaaaa2 [same-label]"_s} << 10
            << QStringList{u"…aaaaaaa1…"_s, u"…aaaaaaa2…"_s};
        // Here the digit lies three places from the end, so an ordinary cut at the start already
        // shows it and no second ellipsis is needed.
        QTest::newRow("a long end that differs")
            << QStringList{u"/aaaaaaaaaaaaaaaaaaaa1/x"_s, u"/aaaaaaaaaaaaaaaaaaaa2/x"_s} << 10
            << QStringList{u"…aaaaaa1/x"_s, u"…aaaaaa2/x"_s};
    }

    void closedEntry()
    {
        QFETCH(QStringList, entries);
        QFETCH(int, width);
        QFETCH(QStringList, shown);
        // Replaces the font's measurement, so the expected texts do not depend on installed fonts.
        // The ellipsis is one character and counts as one.
        const auto measure = [](const QString &text) { return int(text.size()); };
        QStringList texts;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // Receives the whole list and an index, because how much of an entry must be kept
            // depends on the other entries.
            texts.append(closedEntryText(entries, i, width, measure));
            // Checked for every entry before the texts are compared, so that one which is too wide
            // is reported by its own text.
            QVERIFY2(measure(texts.last()) <= width, qPrintable(texts.last()));
        }
        QCOMPARE(texts, shown);
    }

    // The drive of a folder is the drive of the mount that holds it; a folder
    // on a mount that is not a drive has none.
    void driveOfFolderCases_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("mountPoint");
        QTest::addColumn<QString>("drive");

        QTest::newRow("root") << u"/"_s << u"/"_s << u"/"_s;
        QTest::newRow("on root") << u"/usr/share"_s << u"/"_s << u"/"_s;
        QTest::newRow("mount point itself") << u"/home"_s << u"/home"_s << u"/home"_s;
        QTest::newRow("below a mount point") << u"/home/ann"_s << u"/home"_s << u"/home"_s;
        // Matching goes by whole folder names: /homework begins with the letters of /home but lies
        // on the root.
        QTest::newRow("a name that begins like one") << u"/homework"_s << u"/"_s << u"/"_s;
        // /, /home and /home/ann/remote all hold this folder; the deepest one is its mount.
        QTest::newRow("longest wins") << u"/home/ann/remote/docs"_s << u"/home/ann/remote"_s << u"/home/ann/remote"_s;
        QTest::newRow("blank in mount point")
            << u"/media/ann/USB STICK/photos"_s << u"/media/ann/USB STICK"_s << u"/media/ann/USB STICK"_s;
        QTest::newRow("hidden mount: the later one") << u"/mnt/data/x"_s << u"/mnt/data"_s << u"/mnt/data"_s;
        // The mount is found but is no drive, and the answer is then none. Falling back to the
        // root would name a file system that does not hold the folder.
        QTest::newRow("system mount: no drive") << u"/dev/shm/x"_s << u"/dev/shm"_s << QString();
        QTest::newRow("below a system mount") << u"/proc/1"_s << u"/proc"_s << QString();
        // The tmpfs is in the current mount table but not in the drive list. It must not be
        // credited to /home, which was the right drive before the mount appeared.
        QTest::newRow("mounted after the drives were read")
            << u"/home/ann/late/x"_s << u"/home/ann/late"_s << QString();
    }

    void driveOfFolderCases()
    {
        QFETCH(QString, folder);
        QFETCH(QString, mountPoint);
        QFETCH(QString, drive);
        // The drives come from the plain fixture and the lookup uses the same table with one mount
        // added, as happens when something is mounted while the list is on screen.
        const QList<Volume> drives = volumesFromMountInfo(desktopMountInfo, FixtureProbe);
        const QByteArray now =
            QByteArray(desktopMountInfo) + "50 34 0:50 / /home/ann/late rw,relatime shared:500 - tmpfs tmpfs rw\n";
        const MountEntry mount = mountOfFolder(now, folder);
        QCOMPARE(mount.mountPoint, mountPoint);
        // The index is negative when there is no drive, so it is tested before the list is read;
        // the empty string stands for that case in the rows.
        const qsizetype index = driveOfFolder(drives, now, folder);
        QCOMPARE(index >= 0 ? drives[index].mountPoint : QString(), drive);
    }

    // What a GNOME user sees: no container, system or gvfs internals; the
    // virtual machine's shares, FTP and rclone as network drives; automount
    // points listed in fstab as what they mount, the one in use once.
    void gnomeDesktop()
    {
        // The fstab text names what an unused automount point would mount. /mnt/archive becomes
        // its cifs share this way. /mnt/dvd and /misc have no fstab line, and the line for /net is
        // itself autofs, so none of these is listed. /mnt/projects is already mounted over its
        // automount point and comes from the nfs4 mount.
        const QList<Volume> volumes = volumesFromMountInfo(gnomeMountInfo, FixtureProbe, gnomeFstab);
        QCOMPARE(entryTexts(volumes),
                 (QStringList{u"/ []"_s, u"/home []"_s, u"/home/ann/Drive GDrive:"_s, u"/home/ann/Private []"_s,
                              u"/home/ann/ftp ftp://ftp.example.org/"_s, u"/media/cdrom []"_s,
                              u"/mnt/archive //nas/Archive"_s, u"/mnt/host HostShare"_s,
                              u"/mnt/projects filer:/export/Projects"_s, u"/mnt/vfs MyFS"_s,
                              u"/run/media/ann/PHOTOS 2023 [ancien]"_s, u"/run/media/ann/PHOTOS 2024"_s}));
        // Keyed by mount point, so the checks below do not depend on positions in the list.
        QHash<QString, DriveKind> kinds;
        for (const Volume &v : volumes)
            kinds.insert(v.mountPoint, v.kind);
        QCOMPARE(kinds.value(u"/mnt/archive"_s), DriveKind::Network);
        // Its fstab type is the list "udf,iso9660" and its source /dev/sr0; the kind has to be
        // found without the disc being mounted.
        QCOMPARE(kinds.value(u"/media/cdrom"_s), DriveKind::CdRom);
        QCOMPARE(kinds.value(u"/mnt/host"_s), DriveKind::Network);
        QCOMPARE(kinds.value(u"/home/ann/Private"_s), DriveKind::Fixed);
        QCOMPARE(kinds.value(u"/home/ann/Drive"_s), DriveKind::Network);

        // Without fstab (not read yet) the automount points wait.
        QVERIFY(
            !entryTexts(volumesFromMountInfo(gnomeMountInfo, FixtureProbe)).contains(u"/mnt/archive //nas/Archive"_s));
    }

    // An automount point is never looked at: neither its label nor its
    // device, which would mount it.
    void automountPointsAreNotProbed()
    {
        // Both callbacks record the mount point they were asked about, so a single list covers the
        // device and the label lookup.
        QStringList probed;
        const DeviceProbe recording{
            [&probed](const MountEntry &mount) {
                probed.append(mount.mountPoint);
                return false;
            },
            [&probed](const MountEntry &mount) {
                probed.append(mount.mountPoint);
                return QString();
            },
        };
        // The returned volumes are not needed; what counts is which mounts were asked about on the
        // way. The fstab text has to be passed, or the automount points would not become drives at
        // all.
        volumesFromMountInfo(gnomeMountInfo, recording, gnomeFstab);
        QVERIFY2(!probed.contains(u"/mnt/archive"_s), qPrintable(probed.join(u' ')));
        QVERIFY2(!probed.contains(u"/media/cdrom"_s), qPrintable(probed.join(u' ')));
    }

    // Fields may be parted by tabs or several blanks, and mount points use the same octal escapes
    // as the mount table. Comments and empty lines give no entry, and a line that ends after the
    // type gets "defaults" as its options.
    void fstab()
    {
        const QList<FstabEntry> entries =
            parseFstab("# comment\n\n/dev/sdb1\t/media/My\\040Stick  vfat\tnoauto,user 0 0\nsrv:/x /mnt/x nfs\n");
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].source, u"/dev/sdb1"_s);
        QCOMPARE(entries[0].mountPoint, u"/media/My Stick"_s);
        QCOMPARE(entries[0].fsType, "vfat");
        QCOMPARE(entries[0].options, "noauto,user");
        QCOMPARE(entries[1].options, "defaults");
    }

    // gvfs names a share's folder as a kind, a colon and a comma-separated list of key=value
    // pairs. The rows give such names and the source text expected from them.
    void gvfsFolderNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text"); // empty: not a drive
        QTest::addColumn<bool>("caseBlind");

        // Case sensitivity is the default; only the SMB rows ask for case-blind.
        const auto row = [](const char *what, const QString &name, const QString &text, bool caseBlind = false) {
            QTest::newRow(what) << name << text << caseBlind;
        };
        row("smb share", u"smb-share:server=FileServer,share=Docs"_s, u"//fileserver/Docs"_s, true);
        // The port comes before the server here, so values have to be looked up by key and not by
        // position.
        row("smb share with a port", u"smb-share:port=4450,server=127.0.0.1,share=share"_s, u"//127.0.0.1:4450/share"_s,
            true);
        // The %20 in the share name is decoded to a blank. The domain and user are left out of the
        // text, unlike the user in the sftp rows.
        row("smb share of a domain user", u"smb-share:domain=CORP,server=srv,share=Jean%20Pierre,user=jp"_s,
            u"//srv/Jean Pierre"_s, true);
        row("smb server", u"smb-server:server=srv"_s, u"//srv"_s, true);
        row("sftp", u"sftp:host=Box,user=jean"_s, u"jean@box:/"_s);
        row("sftp without a user", u"sftp:host=box"_s, u"box:/"_s);
        // With a port the short form user@host:/ no longer serves, since a number after the colon
        // would read as part of the path. The text becomes a URL instead.
        row("sftp with a port", u"sftp:host=box,port=2222,user=jean"_s, u"sftp://jean@box:2222/"_s);
        row("ftp", u"ftp:host=Ftp.Example.org"_s, u"ftp://ftp.example.org/"_s);
        row("ftp with a user and port", u"ftp:host=ftp.example.org,port=2121,user=ann"_s,
            u"ftp://ann@ftp.example.org:2121/"_s);
        // ssl=true turns the scheme into davs, and the encoded slashes of the prefix are decoded
        // to form the path. The next row has ssl=false and no prefix, which gives dav and a bare
        // slash.
        row("webdav over TLS", u"dav:host=cloud.example.org,prefix=%2Fremote.php%2Fwebdav,ssl=true,user=ann"_s,
            u"davs://ann@cloud.example.org/remote.php/webdav"_s);
        row("webdav", u"dav:host=box,port=8080,ssl=false"_s, u"dav://box:8080/"_s);
        row("nfs", u"nfs:host=filer,prefix=%2Fexport%2FHome"_s, u"filer:/export/Home"_s);
        row("afp", u"afp-volume:host=mac,user=ann,volume=Photos"_s, u"afp://ann@mac/Photos"_s);
        // A kind without a rule of its own is still shown, with its name as the scheme, as long as
        // it has a host.
        row("another network kind", u"google-drive:host=gmail.com,user=ann"_s, u"google-drive://ann@gmail.com/"_s);
        // This has a host key as well, so phones and cameras must be excluded by their kind and
        // not for want of a server.
        row("a phone", u"mtp:host=Google_Pixel_7_1234"_s, QString());
        row("a camera", u"gphoto2:host=Canon"_s, QString());
        row("no kind", u"host=box"_s, QString());
        row("not a list", u"sftp:box"_s, QString());
        // The kind is known, but without a host there is nothing to connect to, so no drive
        // results.
        row("no server", u"sftp:user=ann"_s, QString());
    }

    void gvfsFolderNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, caseBlind);
        const QString gvfs = u"/run/user/1000/gvfs"_s;
        const std::optional<Volume> share = gvfsShare(gvfs, name);
        // Rows with an empty text expect no share, and those end here, before the optional is
        // dereferenced.
        QCOMPARE(share.has_value(), !text.isEmpty());
        if (!share)
            return;
        // The share's mount point is the folder as gvfs names it, undecoded, because this path is
        // used to open it. Decoding is for the displayed text only.
        QCOMPARE(share->mountPoint, gvfs + u'/' + name);
        QCOMPARE(share->kind, DriveKind::Network);
        QVERIFY(share->desktopShare);
        QCOMPARE(driveEntryText(*share), share->mountPoint + u' ' + text);
        QCOMPARE(share->caseSensitivity, caseBlind ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }

    // The user's own gvfs mounts only: another user's is not reachable.
    void gvfsFoldersOfTheUser()
    {
        // Only the uid differs from the gvfs line in the fixture, both in the path and in the
        // user_id option.
        const QByteArray other = "60 25 0:70 / /run/user/1001/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse "
                                 "rw,user_id=1001,group_id=1001\n";
        QCOMPARE(gvfsFolders(QByteArray(gnomeMountInfo) + other, 1000), QStringList{u"/run/user/1000/gvfs"_s});
        QCOMPARE(gvfsFolders(QByteArray(gnomeMountInfo) + other, 1001), QStringList{u"/run/user/1001/gvfs"_s});
        // Uid 0 gets no folders, not everyone's: being root does not widen the selection.
        QCOMPARE(gvfsFolders(gnomeMountInfo, 0), QStringList());
    }

    // Shares join the drives in mount point order; a folder inside one has
    // it as its drive, and it stays mounted while the gvfs mount does.
    void desktopShares()
    {
        const QString gvfs = u"/run/user/1000/gvfs"_s;
        // The names are known to parse, so the optionals are dereferenced directly. They are given
        // out of order, smb before sftp, so that the sorting below has something to do.
        const QList<Volume> shares{*gvfsShare(gvfs, u"smb-share:server=srv,share=docs"_s),
                                   *gvfsShare(gvfs, u"sftp:host=box,user=ann"_s)};
        const QList<Volume> drives =
            withDesktopShares(volumesFromMountInfo(gnomeMountInfo, FixtureProbe, gnomeFstab), shares);
        QStringList mountPoints;
        for (const Volume &v : drives)
            mountPoints.append(v.mountPoint);
        QVERIFY(std::is_sorted(mountPoints.cbegin(), mountPoints.cend()));
        QVERIFY(mountPoints.contains(gvfs + u"/smb-share:server=srv,share=docs"_s));

        // Looks the folder up in the merged list against the same mount table. The table shows
        // only the gvfs mount itself, so the share has to be recognised from the folder name below
        // it.
        const auto driveOf = [&](const QString &folder) {
            const qsizetype index = driveOfFolder(drives, gnomeMountInfo, folder);
            return index < 0 ? QString() : drives[index].mountPoint;
        };
        QCOMPARE(driveOf(gvfs + u"/smb-share:server=srv,share=docs/Reports/2026"_s),
                 gvfs + u"/smb-share:server=srv,share=docs"_s);
        QCOMPARE(driveOf(gvfs + u"/sftp:host=box,user=ann"_s), gvfs + u"/sftp:host=box,user=ann"_s);
        // gvfs holds this folder, but no listed share does. The result is none, and neither a
        // neighbouring share nor the root is taken instead.
        QCOMPARE(driveOf(gvfs + u"/sftp:host=other"_s), QString());
        QCOMPARE(driveOf(gvfs), QString());

        // An SMB share is case-blind, whatever gvfs's own mount is.
        QCOMPARE(folderCaseSensitivity(gnomeMountInfo, gvfs + u"/smb-share:server=srv,share=docs/Reports"_s),
                 Qt::CaseInsensitive);
        QCOMPARE(folderCaseSensitivity(gnomeMountInfo, gvfs + u"/sftp:host=box,user=ann/x"_s), Qt::CaseSensitive);
        // The gvfs folder itself is not an SMB share, so it keeps the sensitivity of its FUSE
        // type.
        QCOMPARE(folderCaseSensitivity(gnomeMountInfo, gvfs), Qt::CaseSensitive);

        QVERIFY(isStillMounted(gnomeMountInfo, shares[0]));
        // The share has no line of its own in any mount table, so its presence is judged by the
        // gvfs mount. With only the root left in the table, it is gone.
        QVERIFY(!isStillMounted("22 1 259:2 / / rw - btrfs /dev/nvme0n1p2 rw\n", shares[0]));
    }

    // A drive unmounted since the list was read: its empty mount folder is
    // a folder of the mount above, not that drive.
    void goneDrive()
    {
        const QList<Volume> drives = volumesFromMountInfo(gnomeMountInfo, FixtureProbe, gnomeFstab);
        QByteArray without;
        // Rebuilds the table without the line of one stick. The search text needs the doubled
        // backslash because the raw fixture holds the escape as the characters \040, directly
        // followed by 2024. The piece after the last newline adds an empty line, which the parser
        // skips.
        for (const QByteArray &line : QByteArray(gnomeMountInfo).split('\n')) {
            if (!line.contains("PHOTOS\\0402024"))
                without += line + '\n';
        }
        const QString stick = u"/run/media/ann/PHOTOS 2024"_s;
        const auto stickDrive =
            std::find_if(drives.cbegin(), drives.cend(), [&](const Volume &v) { return v.mountPoint == stick; });
        QVERIFY(stickDrive != drives.cend());
        QVERIFY(isStillMounted(gnomeMountInfo, *stickDrive));
        QVERIFY(!isStillMounted(without, *stickDrive));
        // With the stick gone, its folder belongs to the tmpfs on /run, which is no drive, so the
        // index is -1 although the old list still contains the stick.
        QCOMPARE(driveOfFolder(drives, without, stick), -1);
        QCOMPARE(drives[driveOfFolder(drives, gnomeMountInfo, stick + u"/DCIM"_s)].mountPoint, stick);
        // An automount point not in use is still there.
        const auto archive = std::find_if(drives.cbegin(), drives.cend(),
                                          [](const Volume &v) { return v.mountPoint == u"/mnt/archive"; });
        QVERIFY(archive != drives.cend());
        // Its autofs line is still in the table, and that is enough; the cifs share behind it does
        // not have to be mounted.
        QVERIFY(isStillMounted(gnomeMountInfo, *archive));
    }

    // The later of the two mounts on /mnt/data covers the ext4 one, so the folder must report
    // ntfs3. Other answers, such as case sensitivity, follow from this type.
    void hiddenMountKeepsItsType()
    {
        QCOMPARE(mountOfFolder(desktopMountInfo, u"/mnt/data"_s).fsType, QByteArray("ntfs3"));
    }

    // This machine's drives: the root first, each mount point once, and the
    // current folder's drive a folder. The others are not looked at: a share
    // that does not answer, such as the ones other tests hold, must not hold
    // this test either.
    void thisMachine()
    {
        const QList<Volume> volumes = readVolumes();
        QVERIFY(!volumes.isEmpty());
        QCOMPARE(volumes.first().mountPoint, u"/"_s);
        QSet<QString> mountPoints;
        for (const Volume &v : volumes) {
            QVERIFY2(v.mountPoint.startsWith(u'/'), qPrintable(v.mountPoint));
            QVERIFY2(!mountPoints.contains(v.mountPoint), qPrintable(v.mountPoint));
            mountPoints.insert(v.mountPoint);
        }
        // Passes no mount text, so the lookup works on the machine's current table. The test has
        // to be started from a folder on a user drive: in a place such as /dev/shm there would be
        // no drive and the next check would fail.
        const qsizetype current = driveOfFolder(volumes, QDir::currentPath());
        QVERIFY(current >= 0);
        QVERIFY(QFileInfo(volumes[current].mountPoint).isDir());
    }

    // The sensitivity reported for a folder is the one its files show.
    void folderCaseSensitivityCases()
    {
        // A fresh folder holds no other file, so a hit on the second spelling can come only from
        // the file system ignoring case.
        QTemporaryDir folder;
        QFile file(folder.filePath(u"probe"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Asks for the file under another spelling instead of assuming an answer per system. The
        // test thus holds on any file system the temporary folder may lie on, as long as the
        // reported value agrees.
        const bool caseBlind = QFileInfo::exists(folder.filePath(u"PROBE"_s));
        QCOMPARE(folderCaseSensitivity(folder.path()), caseBlind ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }
};

// Runs the tests without a GUI application, which suffices because text width is measured by a
// plain function. The moc include after it is required, since the class with Q_OBJECT is defined
// in a source file and not in a header.
QTEST_GUILESS_MAIN(TestVolumes)
#include "tst_volumes.moc"
