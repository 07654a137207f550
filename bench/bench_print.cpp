// SPDX-License-Identifier: MIT
// The printed listing of a long file list, from the call to the job that the
// printing system captured.
//
//   bench_print names <count> <length>                prints the names, one a line
//   bench_print print <jobs-folder> <count> <length>  prints their listing on the
//                                                     default printer and waits
//                                                     for the job in jobs-folder
//
// Every name is length characters long. print reports the time the listing
// call took, the time until the job was captured, and the job's path and
// size; the capture backend gives the job its name only once it holds all of
// it, so the size counted is the whole job's.

#include "assets/NorvaleAssets.h"
#include "listing/PrinterListing.h"
#include "platform/Application.h"
#include "platform/core/Exceptions.h"
#include "platform/Printer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Names as a real folder holds them, each cut or filled out to length
// characters: a stem, a number that makes it unique, a suffix.
QStringList makeNames(int count, int length)
{
    static const QStringList stems{u"rapport"_s,
                                   u"IMG"_s,
                                   u"facture-client"_s,
                                   u"notes"_s,
                                   u"sauvegarde_complete_du_serveur"_s,
                                   u"a"_s,
                                   u"Budget prévisionnel"_s};
    static const QStringList suffixes{u".txt"_s, u".jpg"_s, u".pdf"_s, u".docx"_s, u""_s, u".tar.gz"_s};
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString number = u"-%1"_s.arg(i, 7, 10, QLatin1Char('0'));
        QString tail = number + suffixes.at(i % suffixes.size());
        if (tail.size() >= length)
            tail = number;
        const QString &stem = stems.at(i % stems.size());
        QString head;
        while (head.size() + tail.size() < length)
            head += stem;
        names.append(head.left(std::max<qsizetype>(0, length - tail.size())) + tail);
    }
    return names;
}

QStringList jobsIn(const QDir &folder)
{
    return folder.entryList({u"*.pdf"_s}, QDir::Files);
}

int usage()
{
    std::fputs("usage: bench_print names COUNT LENGTH | bench_print print JOBS-FOLDER COUNT LENGTH\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "names") == 0) {
        for (const QString &name : makeNames(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt()))
            std::printf("%s\n", name.toUtf8().constData());
        return 0;
    }
    if (argc != 5 || qstrcmp(argv[1], "print") != 0)
        return usage();

    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);

    TApplication norvale;
    initNorvaleAssets();
    const QImage banner(u":/assets/banner.bmp"_s);
    TFontSpec font;
    font.Name = u"Times New Roman"_s;
    font.Height = -19;
    const QDir jobs(arguments.at(1));
    const QStringList names = makeNames(arguments.at(2).toInt(), arguments.at(3).toInt());

    const QStringList before = jobsIn(jobs);
    const Clock::time_point start = Clock::now();
    try {
        printListingOn(*Printer(), banner, banner.pixelColor(0, banner.height() - 1), font, names,
                       u"/home/anne/Documents"_s);
    } catch (const Exception &e) {
        std::fprintf(stderr, "bench_print: %s\n", e.Message().toUtf8().constData());
        return 1;
    }
    const double call = secondsSince(start);
    QStringList now;
    while ((now = jobsIn(jobs)).size() == before.size()) {
        if (secondsSince(start) > 3600) {
            std::fputs("bench_print: no job captured after 3600 s\n", stderr);
            return 1;
        }
        QThread::msleep(5);
    }
    const double captured = secondsSince(start);
    for (const QString &job : std::as_const(now)) {
        if (!before.contains(job)) {
            std::printf("names=%lld call_seconds=%.3f captured_seconds=%.3f bytes=%lld job=%s\n",
                        qlonglong(names.size()), call, captured, qlonglong(QFileInfo(jobs.filePath(job)).size()),
                        jobs.filePath(job).toUtf8().constData());
        }
    }
    return 0;
}
