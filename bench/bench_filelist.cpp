// SPDX-License-Identifier: MIT
// Reading and sorting a large folder with the file list's reader.
//
//   bench_filelist make <folder> <count>   fills folder with count files of varied names
//   bench_filelist read <folder> <runs>    reads it runs times with the mask *.*
//   bench_filelist ls <folder> <runs>      runs "ls -1 folder" runs times
//
// read prints the best time, the peak memory per name while the list is
// built and the memory per name that the finished list keeps; ls prints its
// best time. Both use the locale of the environment.

#include "browse/core/FolderReader.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
long long statusBytes(const char *field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Makes the peak resident size start again from the current one.
bool resetPeak()
{
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool done = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return done;
}

int make(const char *folder, long count)
{
    static const char *const words[] = {
        "rapport", "Photo",  "IMG",   "facture",  "Notes",   "draft", "été",        "Résumé", "données",   "log",
        "backup",  "Zeta",   "alpha", "Budget",   "réunion", "scan",  "Archive",    "projet", "Übersicht", "CV",
        "lettre",  "README", "_tmp",  "Ökonomie", "copie",   "Ça",    "Échéancier", "mail",   "2001",      "vidéo",
    };
    static const char *const extensions[] = {"txt", "pdf", "JPG", "jpg", "docx", "c", "h", "PNG", "mp3", "tar.gz"};
    static const char *const separators[] = {"_", " ", "-", ".", ""};
    std::mt19937 random(20240101);
    const auto pick = [&](auto &table) { return table[random() % std::size(table)]; };
    const int folderFd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        std::perror(folder);
        return 1;
    }
    for (long i = 0; i < count; ++i) {
        std::string name = pick(words);
        name += pick(separators);
        if (random() % 2)
            name += std::to_string(i);
        else
            name += pick(words) + std::string(pick(separators)) + std::to_string(i);
        name += '.';
        name += pick(extensions);
        const int fd = ::openat(folderFd, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(name.c_str());
            return 1;
        }
        ::close(fd);
    }
    ::close(folderFd);
    return 0;
}

int readFolder(const char *folderArgument, int runs)
{
    const QString folder = QFile::decodeName(folderArgument);
    const long long before = statusBytes("VmRSS");
    const bool peakReset = resetPeak();
    double best = 1e9;
    long long peak = 0;
    long long kept = 0;
    qsizetype names = 0;
    qsizetype chars = 0;
    for (int run = 0; run < runs; ++run) {
        const Clock::time_point start = Clock::now();
        const FileNameList list = readFileList(folder, u"*.*"_s);
        best = std::min(best, secondsSince(start));
        if (run == 0) {
            peak = statusBytes("VmHWM") - before;
            kept = statusBytes("VmRSS") - before;
            names = list.size();
            for (qsizetype i = 0; i < list.size(); ++i)
                chars += list.view(i).size();
        }
    }
    if (names == 0) {
        std::fprintf(stderr, "no names in %s\n", folderArgument);
        return 1;
    }
    std::printf("names=%lld seconds=%.4f peak_bytes_per_name=%.1f kept_bytes_per_name=%.1f "
                "average_name_chars=%.1f%s\n",
                (long long)names, best, double(peak) / names, double(kept) / names, double(chars) / names,
                peakReset ? "" : " (peak from process start)");
    return 0;
}

int timeLs(const char *folder, int runs)
{
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        const Clock::time_point start = Clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::execlp("ls", "ls", "-1", folder, static_cast<char *>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 1;
        best = std::min(best, secondsSince(start));
    }
    std::printf("seconds=%.4f\n", best);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4) {
        const std::string mode = argv[1];
        if (mode == "make")
            return make(argv[2], std::atol(argv[3]));
        if (mode == "read")
            return readFolder(argv[2], std::atoi(argv[3]));
        if (mode == "ls")
            return timeLs(argv[2], std::atoi(argv[3]));
    }
    std::fprintf(stderr, "usage: %s make|read|ls <folder> <count or runs>\n", argv[0]);
    return 2;
}
