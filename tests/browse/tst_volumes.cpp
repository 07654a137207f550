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

using namespace Qt::StringLiterals;

// Checks how the text of a Linux mount table becomes the list of drives a user sees, and which
// drive a folder belongs to. Most tests work on fixed tables, passed through parsing, choice of
// user drives, kind, case sensitivity and entry text, with a probe that answers for the devices.
// Single stages are tested by tables of rows, and two tests at the end look at the running
// machine. The metatype declared here lets a drive kind be a column of test data.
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

// Stands in for questions to real devices, so results do not depend on the machine. The first
// function says whether a device is removable, which is true for one stick only; the second gives
// the label.
const DeviceProbe FixtureProbe{
    [](const MountEntry &mount) { return mount.source == u"/dev/sdb1"; },
    [](const MountEntry &mount) {
        // Built once, at the first call. Labels have capitals and accents so that the lower-casing
        // in the entry texts can be seen.
        static const QHash<QString, QString> labels{
            {u"/dev/sda1"_s, u"EFI"_s},      {u"/dev/sda2"_s, u"Système"_s}, {u"/dev/sda3"_s, u"Maison"_s},
            {u"/dev/sdb1"_s, u"CLÉ"_s},      {u"/dev/sdc1"_s, u"Ancien"_s},  {u"/dev/sdd1"_s, u"Données"_s},
            {u"/dev/sr0"_s, u"DVD Films"_s},
        };
        // A source that is not in the table gives an empty label, as for tmpfs.
        return labels.value(mount.source);
    },
};

QStringList entryTexts(const QList<Volume> &volumes)
{
    QStringList texts;
    for (const Volume &volume : volumes)
        texts.append(driveEntryText(volume));
    return texts;
}

MountEntry parseOne(const QByteArray &line)
{
    // A line the parser rejects gives a default entry, because first() must not be called on an
    // empty list.
    const QList<MountEntry> mounts = parseMountInfo(line);
    return mounts.isEmpty() ? MountEntry() : mounts.first();
}

Volume volume(const QString &mountPoint, DriveKind kind, const QString &label = QString(),
              const QString &networkSource = QString())
{
    // Fields that are not parameters, such as the case sensitivity, keep their defaults; the entry
    // text tests do not set them.
    Volume v;
    v.mountPoint = mountPoint;
    v.kind = kind;
    v.label = label;
    v.networkSource = networkSource;
    return v;
}

} // namespace

class TestVolumes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse()
    {
        // Three of these lines are valid. The others have too few fields, no "-" before the type,
        // a device number that is not numeric, or nothing at all. The first line has three
        // optional fields before the "-" and the last two have none, so the separator must be
        // searched for and cannot be taken from a fixed position.
        const QByteArray text = "36 35 98:0 /mnt1 /media/ann/My\\040Disk\\134x\\011y\\012z rw,noatime master:1 "
                                "shared:2 propagate_from:3 - ext3 /dev/root rw,errors=continue\n"
                                "too few fields\n"
                                "37 35 98:1 / /a rw no-dash-here ext4 /dev/sda1 rw x y\n"
                                "38 35 x:1 / /b rw - ext4 /dev/sda1 rw\n"
                                "\n"
                                "39 22 0:40 / /mnt/Cl\xc3\xa9 rw,relatime - cifs //srv/My\\040Share rw\n"
                                "40 22 8:17 / /mnt/\xe9t\xe9 rw - vfat /dev/sdb1 rw\n";
        const QList<MountEntry> mounts = parseMountInfo(text);
        // A bad line is skipped alone: the valid ones after it are still read.
        QCOMPARE(mounts.size(), 3);

        const MountEntry &disk = mounts[0];
        QCOMPARE(disk.major, 98);
        QCOMPARE(disk.minor, 0);
        QCOMPARE(disk.root, u"/mnt1"_s);
        // The octal escapes stand for a blank (040), a backslash (134), a tab (011) and a newline
        // (012). The backslash that comes out of 134 is followed by "x" and must not be decoded a
        // second time.
        QCOMPARE(disk.mountPoint, u"/media/ann/My Disk\\x\ty\nz"_s);
        QCOMPARE(disk.options, "rw,noatime");
        QCOMPARE(disk.fsType, "ext3");
        QCOMPARE(disk.source, u"/dev/root"_s);
        QCOMPARE(disk.superOptions, "rw,errors=continue");
        QVERIFY(!disk.readOnly());

        const MountEntry &share = mounts[1];
        QCOMPARE(share.mountPoint, u"/mnt/Clé"_s);
        QCOMPARE(share.fsType, "cifs");
        // The source field is unescaped in the same way as the mount point.
        QCOMPARE(share.source, u"//srv/My Share"_s);

        // A mount point whose bytes are not UTF-8 keeps them.
        QCOMPARE(encodeFileName(mounts[2].mountPoint), QByteArray("/mnt/\xe9t\xe9"));
    }

    void readOnly()
    {
        QVERIFY(parseOne("1 2 0:1 / /x ro,relatime - tmpfs tmpfs rw").readOnly());
        // Only the options of the mount itself count; "ro" among the options of the file system,
        // at the end of the line, does not make the mount read-only.
        QVERIFY(!parseOne("1 2 0:1 / /x rw,relatime - tmpfs tmpfs ro").readOnly());
        // "ro" must be a whole option: the end of "errors=ro" is not one.
        QVERIFY(!parseOne("1 2 0:1 / /x rw,errors=ro - ext4 /dev/sda1 rw").readOnly());
    }

    void userDrive_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("drive");

        // Builds a full mount line from the fields that matter here. The numbers and the last
        // options are the same in each row, and the arguments must not contain blanks, which
        // separate the fields.
        const auto row = [](const char *name, const char *mountPoint, const char *options, const char *type,
                            const char *source, bool drive) {
            QTest::newRow(name) << QByteArray("1 2 0:1 / ") + mountPoint + ' ' + options + " - " + type + ' ' + source
                    + " rw" << drive;
        };
        row("root", "/", "rw", "ext4", "/dev/sda2", true);
        // An overlay counts as a drive when it is the root; the one in the container store further
        // down does not.
        row("overlay root of a container", "/", "rw", "overlay", "overlay", true);
        row("home partition", "/home", "rw", "ext4", "/dev/sda3", true);
        row("boot partition", "/boot/efi", "rw", "vfat", "/dev/sda1", true);
        // A writable tmpfs is a place for the user's files. The read-only one two rows below is
        // not listed.
        row("tmpfs on /tmp", "/tmp", "rw", "tmpfs", "tmpfs", true);
        row("ramfs", "/mnt/ramdisk", "rw", "ramfs", "ramfs", true);
        row("read-only tmpfs", "/mnt/secrets", "ro", "tmpfs", "tmpfs", false);
        row("nfs", "/mnt/nfs", "rw", "nfs4", "srv:/export", true);
        row("sshfs", "/home/ann/remote", "rw", "fuse.sshfs", "ann@host:/", true);
        row("optical", "/media/cdrom", "ro", "iso9660", "/dev/sr0", true);
        // /run/media is the exception to the rule for /run: the mounts on /run and /run/user/1000
        // are refused below.
        row("removable under /run/media", "/run/media/ann/USB", "rw", "vfat", "/dev/sdb1", true);
        // A system folder is matched by whole path parts, so "/runner" is not below "/run", nor is
        // "/devices" below "/dev".
        row("a name that begins like /run", "/runner", "rw", "ext4", "/dev/sdc1", true);
        row("a name that begins like /dev", "/devices", "rw", "ext4", "/dev/sdc1", true);
        row("proc", "/proc", "rw", "proc", "proc", false);
        row("binfmt_misc", "/proc/sys/fs/binfmt_misc", "rw", "binfmt_misc", "binfmt_misc", false);
        row("sysfs", "/sys", "rw", "sysfs", "sysfs", false);
        row("cgroup2", "/sys/fs/cgroup", "rw", "cgroup2", "cgroup2", false);
        row("debugfs", "/sys/kernel/debug", "rw", "debugfs", "debugfs", false);
        row("devpts", "/dev/pts", "rw", "devpts", "devpts", false);
        row("mqueue", "/dev/mqueue", "rw", "mqueue", "mqueue", false);
        // The same type is accepted on /tmp, so here it is the place under /dev that decides.
        row("shared memory", "/dev/shm", "rw", "tmpfs", "tmpfs", false);
        row("/run", "/run", "rw", "tmpfs", "tmpfs", false);
        row("user runtime folder", "/run/user/1000", "rw", "tmpfs", "tmpfs", false);
        row("snap", "/snap/core22/1122", "ro", "squashfs", "/dev/loop1", false);
        // Refused outside /snap as well, on a path where other types are accepted.
        row("squashfs elsewhere", "/mnt/image", "ro", "squashfs", "/dev/loop2", false);
        row("container store", "/var/lib/docker/overlay2/x/merged", "rw", "overlay", "overlay", false);
        // The type is that of an ordinary disk; the mount is refused for its place under /etc.
        row("file bound into /etc", "/etc/hosts", "rw", "ext4", "/dev/vda1", false);
        row("automounter", "/net", "rw", "autofs", "/etc/auto.net", false);
    }

    void userDrive()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, drive);
        const QList<MountEntry> mounts = parseMountInfo(line);
        // Guards the call of first() below: a row whose line does not parse must fail here.
        QCOMPARE(mounts.size(), 1);
        QCOMPARE(isUserDrive(mounts.first()), drive);
    }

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
        // The device decides and not the type: ext4 is fixed in the first row and removable here.
        QTest::newRow("usb disk, ext4") << QByteArray("ext4") << u"/dev/sdb1"_s << true << DriveKind::Removable;
        QTest::newRow("cd") << QByteArray("iso9660") << u"/dev/sr0"_s << true << DriveKind::CdRom;
        // A disc type gives CdRom whether or not the device is called removable, as this row and
        // the one before show.
        QTest::newRow("dvd") << QByteArray("udf") << u"/dev/sr0"_s << false << DriveKind::CdRom;
        // The type is not one of a disc, so the /dev/sr name alone is enough, and it wins over the
        // removable flag.
        QTest::newRow("sr device") << QByteArray("hfsplus") << u"/dev/sr1"_s << true << DriveKind::CdRom;
        // The reverse case: the source is a loop device, and the type alone makes it a disc.
        QTest::newRow("disc image") << QByteArray("iso9660") << u"/dev/loop3"_s << false << DriveKind::CdRom;
        QTest::newRow("tmpfs") << QByteArray("tmpfs") << u"tmpfs"_s << false << DriveKind::Ram;
        QTest::newRow("ramfs") << QByteArray("ramfs") << u"ramfs"_s << false << DriveKind::Ram;
        QTest::newRow("nfs") << QByteArray("nfs") << u"srv:/export"_s << false << DriveKind::Network;
        QTest::newRow("nfs4") << QByteArray("nfs4") << u"srv:/export"_s << false << DriveKind::Network;
        QTest::newRow("cifs") << QByteArray("cifs") << u"//srv/share"_s << false << DriveKind::Network;
        QTest::newRow("smb3") << QByteArray("smb3") << u"//srv/share"_s << false << DriveKind::Network;
        QTest::newRow("sshfs") << QByteArray("fuse.sshfs") << u"ann@host:/"_s << false << DriveKind::Network;
    }

    void kind()
    {
        QFETCH(QByteArray, type);
        QFETCH(QString, source);
        QFETCH(bool, removableDevice);
        QFETCH(DriveKind, kind);
        // Only the type and the source are filled in; with the removable flag they are all the
        // kind may depend on.
        MountEntry mount;
        mount.fsType = type;
        mount.source = source;
        QCOMPARE(kindOfMount(mount, removableDevice), kind);
    }

    void caseSensitivity_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("caseSensitive");

        // Each type also names its row. Type names are compared in full here, so "ntfs" and
        // "ntfs3" each have a row.
        for (const char *type : {"vfat", "msdos", "exfat", "ntfs", "ntfs3", "cifs", "smb3", "fuseblk"})
            QTest::newRow(type) << QByteArray(type) << false;
        // Network types are on both sides: nfs4 and fuse.sshfs are case-sensitive, cifs and smb3
        // are not.
        for (const char *type : {"ext4", "btrfs", "xfs", "tmpfs", "nfs4", "overlay", "fuse.sshfs", "iso9660"})
            QTest::newRow(type) << QByteArray(type) << true;
    }

    void caseSensitivity()
    {
        QFETCH(QByteArray, type);
        QFETCH(bool, caseSensitive);
        QCOMPARE(fileSystemCaseSensitivity(type), caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    }

    void desktop()
    {
        const QList<Volume> volumes = volumesFromMountInfo(desktopMountInfo, FixtureProbe);
        // Of 24 mounts 11 remain, ordered by mount point and not as in the table. /mnt/data is
        // mounted twice and listed once, with the label of the later device, "données", and not
        // "ancien" of the one it hides.
        QCOMPARE(entryTexts(volumes),
                 (QStringList{u"/ [système]"_s, u"/boot/efi [efi]"_s, u"/home [maison]"_s,
                              u"/home/ann/remote ann@host:/srv"_s, u"/media/ann/USB STICK"_s, u"/mnt/data [données]"_s,
                              u"/mnt/nfs fileserver:/export/home"_s, u"/mnt/ramdisk []"_s,
                              u"/mnt/share //fileserver/public"_s, u"/run/media/ann/DVD Films [dvd films]"_s,
                              u"/tmp []"_s}));
        QList<DriveKind> kinds;
        // Collects the mount points whose case is ignored: the two vfat volumes, the ntfs3 one and
        // the cifs share.
        QStringList caseBlind;
        for (const Volume &v : volumes) {
            kinds.append(v.kind);
            if (v.caseSensitivity == Qt::CaseInsensitive)
                caseBlind.append(v.mountPoint);
        }
        // The kinds follow the order of the entries above, so a change in that order moves them
        // too.
        QCOMPARE(kinds,
                 (QList<DriveKind>{DriveKind::Fixed, DriveKind::Fixed, DriveKind::Fixed, DriveKind::Network,
                                   DriveKind::Removable, DriveKind::Fixed, DriveKind::Network, DriveKind::Ram,
                                   DriveKind::Network, DriveKind::CdRom, DriveKind::Ram}));
        QCOMPARE(caseBlind, (QStringList{u"/boot/efi"_s, u"/media/ann/USB STICK"_s, u"/mnt/data"_s, u"/mnt/share"_s}));
        // Index 8 is /mnt/share. The source keeps its capitals in the volume and only the entry
        // text is in small letters.
        QCOMPARE(volumes[8].networkSource, u"//FileServer/Public"_s);
        // Index 5 is /mnt/data, and the type is again that of the later mount.
        QCOMPARE(volumes[5].fsType, "ntfs3");
    }

    void container()
    {
        // Knows no labels and no removable devices, so each entry ends in empty brackets.
        const DeviceProbe nothingKnown{[](const MountEntry &) { return false; },
                                       [](const MountEntry &) { return QString(); }};
        // Of 13 mounts only the overlay root and the work folder remain. /work comes from the same
        // device as the files bound into /etc, so the device cannot be the reason to refuse those.
        QCOMPARE(entryTexts(volumesFromMountInfo(containerMountInfo, nothingKnown)),
                 (QStringList{u"/ []"_s, u"/work []"_s}));
    }

    void rootAlwaysListed()
    {
        // The table has no line for "/". The root is put first all the same, as a fixed drive, and
        // without a label because no device is known for it.
        const QList<Volume> volumes = volumesFromMountInfo("30 1 8:3 / /home rw - ext4 /dev/sda3 rw\n", FixtureProbe);
        QCOMPARE(entryTexts(volumes), (QStringList{u"/ []"_s, u"/home [maison]"_s}));
        QCOMPARE(volumes.first().kind, DriveKind::Fixed);
        // Even an empty table gives the root, so callers have at least one drive.
        QCOMPARE(entryTexts(volumesFromMountInfo(QByteArrayView(), FixtureProbe)), QStringList{u"/ []"_s});
    }

    void entryText_data()
    {
        QTest::addColumn<Volume>("volume");
        QTest::addColumn<QString>("text");

        QTest::newRow("fixed") << volume(u"/"_s, DriveKind::Fixed, u"Système"_s) << u"/ [système]"_s;
        QTest::newRow("no label") << volume(u"/home"_s, DriveKind::Fixed) << u"/home []"_s;
        // Only the label is put in small letters, accents included; the mount point must stay as
        // it is, since it is a path.
        QTest::newRow("mount point keeps its case")
            << volume(u"/Media/Clé USB"_s, DriveKind::Fixed, u"ÉTÉ 2001"_s) << u"/Media/Clé USB [été 2001]"_s;
        // The label is given but must not appear: a removable drive shows its mount point alone.
        QTest::newRow("removable: mount point alone")
            << volume(u"/media/ann/KEY"_s, DriveKind::Removable, u"KEY"_s) << u"/media/ann/KEY"_s;
        QTest::newRow("network") << volume(u"/mnt/share"_s, DriveKind::Network, QString(), u"//FileServer/Public"_s)
                                 << u"/mnt/share //fileserver/public"_s;
        // Without a network source the text falls back to the label in brackets, as for a disk.
        QTest::newRow("network without source")
            << volume(u"/mnt/x"_s, DriveKind::Network, u"Label"_s) << u"/mnt/x [label]"_s;
        QTest::newRow("optical") << volume(u"/media/cdrom"_s, DriveKind::CdRom, u"DVD_VIDEO"_s)
                                 << u"/media/cdrom [dvd_video]"_s;
        QTest::newRow("optical without label") << volume(u"/media/cdrom"_s, DriveKind::CdRom) << u"/media/cdrom []"_s;
        QTest::newRow("ram disk") << volume(u"/tmp"_s, DriveKind::Ram) << u"/tmp []"_s;
    }

    void entryText()
    {
        // The fetched variable hides the helper function of the same name inside this test.
        QFETCH(Volume, volume);
        QFETCH(QString, text);
        QCOMPARE(driveEntryText(volume), text);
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
        // "/home" is a prefix of the text but not a parent folder, so the root holds this one.
        QTest::newRow("a name that begins like one") << u"/homework"_s << u"/"_s << u"/"_s;
        // Three mounts hold this folder: "/", "/home" and "/home/ann/remote". The deepest one is
        // taken.
        QTest::newRow("longest wins") << u"/home/ann/remote/docs"_s << u"/home/ann/remote"_s << u"/home/ann/remote"_s;
        QTest::newRow("blank in mount point")
            << u"/media/ann/USB STICK/photos"_s << u"/media/ann/USB STICK"_s << u"/media/ann/USB STICK"_s;
        QTest::newRow("hidden mount: the later one") << u"/mnt/data/x"_s << u"/mnt/data"_s << u"/mnt/data"_s;
        // The two columns differ on purpose: the mount is found, but as it is not among the drives
        // the answer is none, and not the root above it.
        QTest::newRow("system mount: no drive") << u"/dev/shm/x"_s << u"/dev/shm"_s << QString();
        QTest::newRow("below a system mount") << u"/proc/1"_s << u"/proc"_s << QString();
        // This mount is in the newer table only. The folder must not be credited to /home, the
        // drive that held it before.
        QTest::newRow("mounted after the drives were read")
            << u"/home/ann/late/x"_s << u"/home/ann/late"_s << QString();
    }

    void driveOfFolderCases()
    {
        QFETCH(QString, folder);
        QFETCH(QString, mountPoint);
        QFETCH(QString, drive);
        // The drives come from the table without the late mount, while the lookups below use the
        // longer one, as when something is mounted after the list was read.
        const QList<Volume> drives = volumesFromMountInfo(desktopMountInfo, FixtureProbe);
        const QByteArray now =
            QByteArray(desktopMountInfo) + "50 34 0:50 / /home/ann/late rw,relatime shared:500 - tmpfs tmpfs rw\n";
        const MountEntry mount = mountOfFolder(now, folder);
        QCOMPARE(mount.mountPoint, mountPoint);
        const qsizetype index = driveOfFolder(drives, now, folder);
        // A negative index means no drive and is compared as an empty text, so drives is not
        // indexed with it.
        QCOMPARE(index >= 0 ? drives[index].mountPoint : QString(), drive);
    }

    void hiddenMountKeepsItsType()
    {
        // Two lines have this mount point, ext4 first and then ntfs3. The later mount covers the
        // earlier one, so its type is the one a folder there really has.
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
            // A mount point listed twice would give the user two entries for one folder.
            QVERIFY2(!mountPoints.contains(v.mountPoint), qPrintable(v.mountPoint));
            mountPoints.insert(v.mountPoint);
        }
        const qsizetype current = driveOfFolder(volumes, QDir::currentPath());
        // This needs the tests to be started from a folder on a user drive; from a system mount
        // such as /dev/shm there is no drive and the check fails.
        QVERIFY(current >= 0);
        QVERIFY(QFileInfo(volumes[current].mountPoint).isDir());
    }

    // The sensitivity reported for a folder is the one its files show.
    void folderCaseSensitivityCases()
    {
        QTemporaryDir folder;
        QFile file(folder.filePath(u"probe"_s));
        // Opening for writing creates the file. Nothing has to be written, since only its name is
        // looked up.
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Asks the file system itself: only one that ignores case finds "probe" under the name
        // "PROBE". The expected value so fits whatever volume holds the temporary folder.
        const bool caseBlind = QFileInfo::exists(folder.filePath(u"PROBE"_s));
        QCOMPARE(folderCaseSensitivity(folder.path()), caseBlind ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }
};

// No window system is needed: the tests run with a QCoreApplication.
QTEST_GUILESS_MAIN(TestVolumes)
#include "tst_volumes.moc"
