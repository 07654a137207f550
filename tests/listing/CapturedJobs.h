// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

using namespace Qt::StringLiterals;

// Jobs that the capture queue of a private CUPS daemon kept, read back with
// poppler's tools, and the daemons themselves.

struct PdfWord
{
    int page = 0; // counted from 1
    QString text;
    QRectF box; // in points from the top-left corner of the sheet
};

struct PdfImageUse
{
    int page = 0;
    QString type; // "image", "mask", "smask"
    int object = 0;
    int xPpi = 0;
    int yPpi = 0;
    qint64 bytes = 0; // as stored in the file, roughly
};

// The captured jobs of a capture folder, oldest first, as paths of their PDFs.
QStringList capturedJobs(const QString &jobsFolder);
// Waits until the folder holds count jobs; false after 30 s.
bool waitForJobs(const QString &jobsFolder, qsizetype count);
// The job's title as the printing system received it.
QString jobTitle(const QString &pdf);
// The value of one of the job's options as the backend received them, null when absent.
QString jobOption(const QString &pdf, const QString &name);
// The options that the job was given, as the backend received them, name to
// value, without those that tell jobs apart (its id, times, host, file name).
QMap<QString, QString> jobSettings(const QString &pdf);

// Runs a tool to its end and returns its standard output, empty on failure.
QByteArray toolOutput(const QString &program, const QStringList &arguments,
                      const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

int pdfPageCount(const QString &pdf);
// The size of the first page, in points, with its turn applied.
QSizeF pdfPageSize(const QString &pdf);
QList<PdfWord> pdfWords(const QString &pdf);
QList<PdfImageUse> pdfImages(const QString &pdf);
QImage renderPage(const QString &pdf, int page, int dpi);

// The environment for a client of the daemon at socket: nothing of the
// user's or the machine's printer choices (LPDEST, PRINTER, lpoptions) applies.
QProcessEnvironment cupsClientEnvironment(const QString &socket, const QString &home);
void useCupsClientEnvironment(const QString &socket, const QString &home);

// The queue that the machine's lp prints on in environment, null when lp
// refuses to print there: where the program must print too, as CUPS releases
// differ (2.4.10 refuses a default that names a removed printer, 2.4.18 takes
// the server's default). Asks with a held job, cancelled at once, so nothing
// is printed. Nothing when lp could not be asked.
std::optional<QString> lpDestination(const QProcessEnvironment &environment);

// A program talked to one command a line, each answered by one line: the
// printer helper, which keeps the printer it found until it ends.
class HelperProcess
{
public:
    HelperProcess(const QString &program, const QProcessEnvironment &environment);
    ~HelperProcess();
    HelperProcess(const HelperProcess &) = delete;
    HelperProcess &operator=(const HelperProcess &) = delete;

    // The answer without its line end, or "no answer" after 60 s of silence.
    QString ask(const QString &command);

private:
    QProcess m_process;
};

// A QTemporaryDir that can hold a private daemon's folder (cups/, see
// PrivateCups): its socket's path has at most 107 bytes, so under a temporary
// folder too long for that, the folder is made in /tmp instead.
class CupsTemporaryDir : public QTemporaryDir
{
public:
    CupsTemporaryDir() : QTemporaryDir(templateFor(QDir::tempPath())) { }

private:
    static QString templateFor(const QString &temporaryFolder)
    {
        const QString name = QCoreApplication::applicationName() + u"-XXXXXX"_s;
        constexpr qsizetype socketPathMax = 107;
        const qsizetype socketPath = temporaryFolder.size() + 1 + name.size() + qsizetype(sizeof "/cups/cups.sock") - 1;
        return QDir(socketPath <= socketPathMax ? temporaryFolder : u"/tmp"_s).filePath(name);
    }
};

// A private daemon in a folder of its own, stopped when this goes.
class PrivateCups
{
public:
    explicit PrivateCups(QString folder) : m_folder(std::move(folder)) { }
    ~PrivateCups();
    PrivateCups(const PrivateCups &) = delete;
    PrivateCups &operator=(const PrivateCups &) = delete;

    bool start(bool withQueue = true);
    bool stop();
    QString socket() const { return m_folder + u"/cups.sock"_s; }
    QString jobsFolder() const { return m_folder + u"/jobs"_s; }
    const QString &folder() const { return m_folder; }

private:
    QString m_folder;
    bool m_running = false;
};
