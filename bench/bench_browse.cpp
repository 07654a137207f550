// SPDX-License-Identifier: MIT
// Two costs of browsing that grow with the machine, each beside a reference
// measured in the same run:
// - shortening a path of 4096 bytes (2046 folders) for the label, in the
//   label's bold 8-point font, against measuring that path once;
// - the drive list from a mountinfo of 20,000 mounts, as container hosts
//   have, against reading the same text's lines alone, and against a
//   mountinfo of 2,000 mounts: a tenfold text should take about as much
//   longer as reading its lines does;
// - the closed drive selector's text for the last of those drives, shortened
//   to the box so that it stays told apart from every other, against
//   measuring that entry once (the selector works it out at each paint), in
//   a box narrower than the entry.
//
//   bench_browse [runs]
//
// Prints one line per cost with the best times and their ratios.

#include "bench/BestOf.h"
#include "browse/core/FitPath.h"
#include "browse/core/Volumes.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// A mountinfo text of mounts mounts: the root, user volumes, container
// layers that are no drives, and every tenth mount point mounted twice.
QByteArray mountInfoFixture(int mounts)
{
    QByteArray text = "1 0 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
    for (int i = 2; i <= mounts; ++i) {
        const QByteArray id = QByteArray::number(i);
        const int volume = i % 10 == 0 ? i - 1 : i;
        if (i % 3 == 0) {
            text += id + " 1 0:" + id + " / /var/lib/docker/overlay2/" + QByteArray::number(volume)
                + "/merged rw,relatime - overlay overlay rw\n";
        } else {
            text += id + " 1 0:" + id + " / /srv/volume" + QByteArray::number(volume) + " rw,relatime shared:" + id
                + " - tmpfs tmpfs rw,size=1024k\n";
        }
    }
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    // The label's font: "MS Sans Serif" stands for Liberation Sans.
    QFont font(u"Liberation Sans"_s);
    font.setPointSize(8);
    font.setBold(true);
    const QFontMetrics metrics(font);
    QString path;
    while (path.size() + 6 < 4096)
        path += u"/d"_s;
    path += u"/Bilan"_s;
    int measured = 0;
    const auto measure = [&](const QString &text) {
        ++measured;
        return metrics.horizontalAdvance(text);
    };
    QString fitted;
    const double once = bestOf(runs, [&] { measure(path); });
    measured = 0;
    const double fit = bestOf(runs, [&] { fitted = FitPathToWidth(path, measure, 225); });
    std::printf("fitpath path_bytes=%lld result=%s measures_per_call=%d fit_seconds=%.6f measure_once_seconds=%.6f "
                "ratio=%.1f\n",
                static_cast<long long>(path.size()), qPrintable(fitted), measured / runs, fit, once, fit / once);

    const DeviceProbe probe{[](const MountEntry &) { return false; }, [](const MountEntry &) { return QString(); }};
    const QByteArray big = mountInfoFixture(20000);
    const QByteArray small = mountInfoFixture(2000);
    qsizetype drives = 0;
    const double parse = bestOf(runs, [&] { parseMountInfo(big); });
    const double bigList = bestOf(runs, [&] { drives = volumesFromMountInfo(big, probe).size(); });
    const double smallList = bestOf(runs, [&] { volumesFromMountInfo(small, probe); });
    const double smallParse = bestOf(runs, [&] { parseMountInfo(small); });
    std::printf("drives mounts=20000 drives=%lld list_seconds=%.4f parse_seconds=%.4f ratio=%.2f "
                "list_2000_seconds=%.5f growth_for_10x=%.1f parse_growth_for_10x=%.1f\n",
                static_cast<long long>(drives), bigList, parse, bigList / parse, smallList, bigList / smallList,
                parse / smallParse);

    QStringList entries;
    for (const Volume &volume : volumesFromMountInfo(big, probe))
        entries.append(driveEntryText(volume));
    const qsizetype last = entries.size() - 1;
    QString closed;
    const double entryOnce = bestOf(runs, [&] { measure(entries[last]); });
    measured = 0;
    const double closedText = bestOf(runs, [&] { closed = closedEntryText(entries, last, 60, measure); });
    std::printf("closed entries=%lld result=%s measures_per_call=%d closed_seconds=%.6f measure_once_seconds=%.6f "
                "ratio=%.1f\n",
                static_cast<long long>(entries.size()), qPrintable(closed), measured / runs, closedText, entryOnce,
                closedText / entryOnce);
    return 0;
}
