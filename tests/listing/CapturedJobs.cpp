// SPDX-License-Identifier: MIT
#include "tests/listing/CapturedJobs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>

using namespace Qt::StringLiterals;

// Sorts by the number before the first dot of each name. A name that isn't a number counts as 0
// and so comes before the positive ids.
QStringList capturedJobs(const QString &jobsFolder)
{
    const QDir folder(jobsFolder);
    QStringList names = folder.entryList({u"*.pdf"_s}, QDir::Files);
    // Job ids, not names, give the order: 10 comes after 9.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return QFileInfo(a).baseName().toInt() < QFileInfo(b).baseName().toInt();
    });
    QStringList paths;
    for (const QString &name : std::as_const(names))
        paths.append(folder.filePath(name));
    return paths;
}

bool waitForJobs(const QString &jobsFolder, qsizetype count)
{
    // Lists the folder again until it holds enough PDFs, for at most 30 seconds. Files already
    // there count too, so count is a total, not a number of new jobs.
    return QTest::qWaitFor([&] { return capturedJobs(jobsFolder).size() >= count; }, 30000);
}

// The title lies beside the PDF under the same base name: 12.pdf has 12.title. A file that can't
// be opened gives a null string.
QString jobTitle(const QString &pdf)
{
    QFile file(QFileInfo(pdf).path() + u'/' + QFileInfo(pdf).baseName() + u".title"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString jobOption(const QString &pdf, const QString &name)
{
    QFile file(QFileInfo(pdf).path() + u'/' + QFileInfo(pdf).baseName() + u".options"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The name must stand between blanks or at an end of the text, so asking for "sides" doesn't
    // match inside "xsides=one". Escaping keeps punctuation in the name literal.
    const QRegularExpression option(u"(?:^| )"_s + QRegularExpression::escape(name) + u"(?:=([^ ]*))?(?: |$)"_s);
    const QRegularExpressionMatch match = option.match(QString::fromUtf8(file.readAll()));
    if (!match.hasMatch())
        return {};
    // A bare option leaves the value group null. Replacing that with a string that isn't null
    // keeps null for an option that is absent.
    return match.captured(1).isNull() ? u""_s : match.captured(1);
}

QMap<QString, QString> jobSettings(const QString &pdf)
{
    QFile file(QFileInfo(pdf).path() + u'/' + QFileInfo(pdf).baseName() + u".options"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The quoted form is tried first, so a value in single quotes may contain blanks; the quotes
    // stay in the result.
    static const QRegularExpression option(u"([^ =]+)(?:=('[^']*'|[^ ]*))?"_s);
    static const QRegularExpression ownToTheJob(
        u"^(job-uuid|job-originating-host-name|document-name-supplied|time-at-.*|date-time-at-.*)$"_s);
    QMap<QString, QString> settings;
    // "copies=2 job-uuid=x collate" gives copies with "2" and collate with an empty value;
    // job-uuid is dropped because it differs from job to job. A name given twice keeps its last
    // value.
    for (const QRegularExpressionMatch &match : option.globalMatch(QString::fromUtf8(file.readAll()))) {
        if (!ownToTheJob.match(match.captured(1)).hasMatch())
            settings.insert(match.captured(1), match.captured(2));
    }
    return settings;
}

QByteArray toolOutput(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    // A tool that can't start, crashes, exits with another code than 0 or runs past two minutes
    // gives a warning and empty output. The parsers below then find nothing and return their own
    // empty result.
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), tool.readAllStandardError().constData());
        return {};
    }
    return tool.readAllStandardOutput();
}

// Returns -1 when pdfinfo fails or prints no page count, so a failure can't pass for a count.
int pdfPageCount(const QString &pdf)
{
    static const QRegularExpression pagesLine(u"^Pages:\\s+(\\d+)$"_s, QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pagesLine.match(QString::fromUtf8(toolOutput(u"pdfinfo"_s, {pdf})));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QSizeF pdfPageSize(const QString &pdf)
{
    static const QRegularExpression sizeLine(u"^Page size:\\s+([0-9.]+) x ([0-9.]+) pts"_s,
                                             QRegularExpression::MultilineOption);
    static const QRegularExpression turnLine(u"^Page rot:\\s+(\\d+)$"_s, QRegularExpression::MultilineOption);
    const QString info = QString::fromUtf8(toolOutput(u"pdfinfo"_s, {pdf}));
    const QRegularExpressionMatch size = sizeLine.match(info);
    if (!size.hasMatch())
        return {};
    const QSizeF page(size.captured(1).toDouble(), size.captured(2).toDouble());
    // The size is printed before rotation: 595 x 842 with a rotation of 90 or 270 becomes 842 x
    // 595, while 0 and 180 leave it. Without a rotation line the number reads as 0.
    return turnLine.match(info).captured(1).toInt() % 180 == 0 ? page : page.transposed();
}

// Pages are numbered from 1 by counting page elements as they open. If the XML breaks off, the
// words read so far are still returned, with a warning.
QList<PdfWord> pdfWords(const QString &pdf)
{
    QList<PdfWord> words;
    QXmlStreamReader xml(toolOutput(u"pdftotext"_s, {u"-bbox"_s, u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s}));
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == "page"_L1) {
            ++page;
        } else if (xml.name() == "word"_L1) {
            const QXmlStreamAttributes at = xml.attributes();
            PdfWord word;
            word.page = page;
            const double left = at.value("xMin"_L1).toDouble();
            const double top = at.value("yMin"_L1).toDouble();
            word.box = QRectF(left, top, at.value("xMax"_L1).toDouble() - left, at.value("yMax"_L1).toDouble() - top);
            // This moves the reader to the word's end tag, so the attributes have to be taken
            // before it.
            word.text = xml.readElementText();
            words.append(word);
        }
    }
    if (xml.hasError())
        qWarning("pdftotext output of %s: %s", qPrintable(pdf), qPrintable(xml.errorString()));
    return words;
}

QList<PdfImageUse> pdfImages(const QString &pdf)
{
    QList<PdfImageUse> uses;
    const QStringList lines = QString::fromUtf8(toolOutput(u"pdfimages"_s, {u"-list"_s, pdf})).split(u'\n');
    static const QRegularExpression blanks(u"\\s+"_s);
    // Two header lines, then: page num type width height color comp bpc enc
    // interp object generation x-ppi y-ppi size ratio.
    for (const QString &line : lines.mid(2)) {
        const QStringList fields = line.split(blanks, Qt::SkipEmptyParts);
        // Drops the empty piece after the last newline and guards the fixed column indexes below,
        // which reach up to 14.
        if (fields.size() < 16)
            continue;
        PdfImageUse use;
        use.page = fields.at(0).toInt();
        use.type = fields.at(2);
        use.object = fields.at(10).toInt();
        use.xPpi = fields.at(12).toInt();
        use.yPpi = fields.at(13).toInt();
        QString size = fields.at(14);
        const QChar unit = size.back();
        size.chop(1);
        // "12.5K" becomes 12.5 * 1024 = 12800 bytes, and a size in "B" keeps its number. The tool
        // prints rounded sizes, so larger ones are approximate.
        const double factor = unit == u'K' ? 1024.0 : unit == u'M' ? 1024.0 * 1024.0 : 1.0;
        use.bytes = qint64(size.toDouble() * factor);
        uses.append(use);
    }
    return uses;
}

// The page is loaded into memory before the temporary folder goes at return. With -singlefile the
// tool adds no page number, which makes the name page.png predictable. A failed rendering gives a
// null image.
QImage renderPage(const QString &pdf, int page, int dpi)
{
    QTemporaryDir out;
    const QString prefix = out.filePath(u"page"_s);
    toolOutput(u"pdftoppm"_s,
               {u"-png"_s, u"-r"_s, QString::number(dpi), u"-f"_s, QString::number(page), u"-l"_s,
                QString::number(page), u"-singlefile"_s, pdf, prefix});
    return QImage(prefix + u".png"_s).convertToFormat(QImage::Format_RGB32);
}

QProcessEnvironment cupsClientEnvironment(const QString &socket, const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"CUPS_SERVER"_s, socket);
    environment.insert(u"HOME"_s, home);
    // CUPS clients take a default destination from these variables, so one set in the user's
    // session would hide the default under test. HOME is replaced because the user's own lpoptions
    // file can name one too.
    environment.remove(u"LPDEST"_s);
    environment.remove(u"PRINTER"_s);
    return environment;
}

// Makes the same changes in the running process itself; children that inherit its environment
// afterwards get them too.
void useCupsClientEnvironment(const QString &socket, const QString &home)
{
    qputenv("CUPS_SERVER", QFile::encodeName(socket));
    qputenv("HOME", QFile::encodeName(home));
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
}

// Finds the default queue by submitting a small job and reading the queue from its request id. No
// value means lp gave no usable result, an empty string means it refused the job, and otherwise
// the queue's name is returned.
std::optional<QString> lpDestination(const QProcessEnvironment &environment)
{
    QProcess lp;
    lp.setProcessEnvironment(environment);
    // Holding the job keeps it from being printed before it is cancelled below.
    lp.start(u"lp"_s, {u"-H"_s, u"hold"_s, u"-t"_s, u"lpDestination"_s});
    if (!lp.waitForStarted()) {
        qWarning("lp could not be started");
        return std::nullopt;
    }
    lp.write("which queue\n");
    // With no file named, lp reads the job from standard input and waits for its end.
    lp.closeWriteChannel();
    if (!lp.waitForFinished(60000) || lp.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    if (lp.exitCode() != 0)
        return QString();
    // "request id is QUEUE-JOB (1 file(s))"
    static const QRegularExpression request(u"request id is (\\S+)-(\\d+) "_s);
    const QRegularExpressionMatch match = request.match(QString::fromUtf8(lp.readAllStandardOutput()));
    if (!match.hasMatch()) {
        qWarning("lp printed no request id");
        return std::nullopt;
    }
    toolOutput(u"cancel"_s, {match.captured(1) + u'-' + match.captured(2)}, environment);
    return match.captured(1);
}

HelperProcess::HelperProcess(const QString &program, const QProcessEnvironment &environment)
{
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, {});
}

HelperProcess::~HelperProcess()
{
    // End of input is the helper's signal to leave; one still running after 30 seconds is killed.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(30000))
        m_process.kill();
}

// Commands and answers are paired one line each, so a command must not contain a newline.
QString HelperProcess::ask(const QString &command)
{
    m_process.write(command.toUtf8() + '\n');
    // Output may arrive in pieces, so this waits until a whole line is there. The 60 seconds apply
    // to each wait, not to the whole answer.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(60000))
            return u"no answer"_s;
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

namespace {

// Needs NORVALE_SOURCE_DIR to hold the root of the source tree.
QString harness()
{
    return qEnvironmentVariable("NORVALE_SOURCE_DIR") + u"/tests/cups/cups-harness.sh"_s;
}

} // namespace

PrivateCups::~PrivateCups()
{
    if (m_running)
        stop();
}

bool PrivateCups::start(bool withQueue)
{
    QStringList arguments{u"start"_s, m_folder};
    if (!withQueue)
        arguments.append(u"--no-queue"_s);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(harness(), arguments);
    // Counts as running once the script has ended with 0 within a minute; otherwise the destructor
    // won't call stop.
    m_running =
        process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return m_running;
}

bool PrivateCups::stop()
{
    // Cleared before the script runs, so the destructor doesn't stop a second time, even if this
    // attempt fails.
    m_running = false;
    return QProcess::execute(harness(), {u"stop"_s, m_folder}) == 0;
}
