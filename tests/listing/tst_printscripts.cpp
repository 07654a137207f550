// SPDX-License-Identifier: MIT
// Names in every script on the printed listing: a PDF reader extracts each as
// the window shows it, and every glyph leaves ink, the colour emoji font's
// too. The jobs go to the capture queue of the private CUPS daemon and are
// read back with poppler's tools.
#include "assets/NorvaleAssets.h"
#include "listing/core/ListingLayout.h"
#include "listing/PrinterListing.h"
#include "platform/Application.h"
#include "platform/Printer.h"
#include "tests/listing/CapturedJobs.h"

#include <QFile>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int Dpi = TPrinter::Resolution;
// The print font of the listing: 14 points.
constexpr int FontPixels = 58;
constexpr int InkDpi = 150;

// How a row's extracted text is judged: as the name itself, or as what Qt's
// own PDF of the same line gives (its ToUnicode loses some of the text of
// scripts whose glyphs are reordered or joined, whatever is done after it),
// or as the name, known to fail where the reader turns a line's runs round.
enum class Expected { Name, AsQtsOwnPdf, NameRunsTurned };

bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 240 && qGreen(pixel) > 240 && qBlue(pixel) > 240;
}

// The names' text of a page as a reader gives it in reading order: each
// line of the page a line, the marks that set a line's direction left out,
// the page header and blank lines too.
QString readingText(const QString &pdf)
{
    static const QRegularExpression directionMarks(u"[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"_s);
    QStringList lines;
    const QString text = QString::fromUtf8(toolOutput(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s}));
    for (QString line : text.split(u'\n')) {
        line.remove(directionMarks);
        line = line.trimmed();
        if (!line.isEmpty() && line != u"/a" && !line.startsWith(u"Page :"_s))
            lines.append(line);
    }
    return lines.join(u'\n').normalized(QString::NormalizationForm_C);
}

} // namespace

Q_DECLARE_METATYPE(Expected)

class TestPrintScripts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void namesExtractAsShown_data();
    void namesExtractAsShown();
    void namesOfAFallbackFontExtractEach();
    void pageOfManyCharactersExtractsWhole();
    void emojiLeaveInk_data();
    void emojiLeaveInk();
    void jobObjectsGoIntoObjectStreams();

private:
    QString captureListing(const QStringList &names);
    // The words below the page header, those of the names.
    QList<PdfWord> nameWords(const QString &pdf, int page = 1) const;
    // The same names drawn by Qt's PDF writer alone, one a line, in the listing's font.
    QString qtsOwnPdf(const QStringList &names) const;

    TApplication m_application;
    QTemporaryDir m_home;
    QTemporaryDir m_scratch;
    QString m_jobs;
    QPoint m_margin;
    QImage m_banner;
    TFontSpec m_font;
};

void TestPrintScripts::initTestCase()
{
    const QString socket = qEnvironmentVariable("CUPS_SERVER");
    QVERIFY2(socket.endsWith(u"/cups.sock"_s), "CUPS_SERVER must name the socket of the test daemon");
    QVERIFY(m_home.isValid());
    QVERIFY(m_scratch.isValid());
    useCupsClientEnvironment(socket, m_home.path());
    m_jobs = socket.chopped(u"cups.sock"_s.size()) + u"jobs"_s;

    // The fonts that scripts/deps.sh installs for these names; without the
    // colour emoji font the emoji cases would prove nothing.
    const QStringList families = QFontDatabase::families();
    for (const QString &family : {u"Noto Color Emoji"_s, u"FreeSerif"_s, u"WenQuanYi Micro Hei"_s})
        QVERIFY2(families.contains(family), qPrintable(family + u" is not installed (scripts/deps.sh)"_s));

    initNorvaleAssets();
    m_banner = QImage(u":/assets/banner.bmp"_s);
    QVERIFY(!m_banner.isNull());
    m_font.Name = u"Times New Roman"_s;
    m_font.Height = -19;

    QPrinter probe(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    probe.setResolution(Dpi);
    m_margin = probe.pageLayout().paintRectPixels(Dpi).topLeft();
}

QString TestPrintScripts::captureListing(const QStringList &names)
{
    const qsizetype before = capturedJobs(m_jobs).size();
    printListingOn(*Printer(), m_banner, m_banner.pixelColor(0, m_banner.height() - 1), m_font, names, u"/a"_s);
    if (!waitForJobs(m_jobs, before + 1))
        return {};
    return capturedJobs(m_jobs).last();
}

QList<PdfWord> TestPrintScripts::nameWords(const QString &pdf, int page) const
{
    QList<PdfWord> words;
    for (const PdfWord &word : pdfWords(pdf)) {
        const double top = word.box.bottom() * Dpi / 72.0 - m_margin.y();
        if (word.page == page && top > ListingLayout::FirstLineY)
            words.append(word);
    }
    return words;
}

QString TestPrintScripts::qtsOwnPdf(const QStringList &names) const
{
    const QString path = m_scratch.filePath(u"qt.pdf"_s);
    QPdfWriter writer(path);
    writer.setResolution(Dpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    QFont font(u"Times New Roman"_s);
    font.setPixelSize(FontPixels);
    painter.setFont(font);
    int y = ListingLayout::FirstLineY + m_margin.y();
    for (const QString &name : names) {
        painter.drawText(m_margin.x(), y + painter.fontMetrics().ascent(), name);
        y += ListingLayout::LineStep;
    }
    painter.end();
    return path;
}

void TestPrintScripts::namesExtractAsShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Expected>("expected");
    const QString composed = u"Crème-brûlée_Ærø_Łódź_Ñandú.txt"_s;
    QTest::newRow("Latin with marks, composed") << composed << Expected::Name;
    QTest::newRow("Latin with marks, decomposed")
        << composed.normalized(QString::NormalizationForm_D) << Expected::Name;
    QTest::newRow("kerning pairs") << u"AVATAR.txt"_s << Expected::Name;
    QTest::newRow("more kerning pairs") << u"LTAVWY.txt"_s << Expected::Name;
    QTest::newRow("brackets and backslash") << u"(a)b\\c)(d.txt"_s << Expected::Name;
    QTest::newRow("ligatures") << u"profile_fichier_officiel.txt"_s << Expected::Name;
    QTest::newRow("Greek") << u"Ελληνικά_αρχεία.txt"_s << Expected::Name;
    QTest::newRow("Cyrillic") << u"Кириллица_файл.txt"_s << Expected::Name;
    QTest::newRow("Hebrew") << u"שלום_עולם"_s << Expected::Name;
    QTest::newRow("Arabic") << u"مرحبا_بالعالم"_s << Expected::Name;
    QTest::newRow("Latin then Hebrew with an extension") << u"notes שלום.txt"_s << Expected::Name;
    QTest::newRow("Hebrew with an extension") << u"שלום.txt"_s << Expected::NameRunsTurned;
    QTest::newRow("Hebrew with a space and an extension") << u"שלום עולם.txt"_s << Expected::NameRunsTurned;
    QTest::newRow("Arabic with a space and an extension") << u"مرحبا بالعالم.txt"_s << Expected::NameRunsTurned;
    QTest::newRow("Arabic with digits and an extension") << u"تقرير 2024.pdf"_s << Expected::NameRunsTurned;
    QTest::newRow("Chinese") << u"漢字文件名"_s << Expected::Name;
    QTest::newRow("Japanese") << u"ひらがなカタカナ"_s << Expected::Name;
    QTest::newRow("Korean") << u"한글파일"_s << Expected::Name;
    QTest::newRow("Hebrew with points") << u"שָׁלוֹם"_s << Expected::AsQtsOwnPdf;
    QTest::newRow("emoji") << u"😀🎉_fête"_s << Expected::Name;
    QTest::newRow("emoji sequences") << u"👍🏽🇫🇷👨‍👩‍👧"_s << Expected::Name;
    QTest::newRow("beyond the first plane") << u"𝐀𝐁𝐂_𝑥.txt"_s << Expected::Name;
    QTest::newRow("Devanagari") << u"हिन्दी_नाम"_s << Expected::AsQtsOwnPdf;
    QTest::newRow("Thai") << u"ภาษาไทย"_s << Expected::AsQtsOwnPdf;
}

void TestPrintScripts::namesExtractAsShown()
{
    QFETCH(QString, name);
    QFETCH(Expected, expected);
    const QString job = captureListing({name});
    QVERIFY(!job.isEmpty());
    const QString extracted = readingText(job);
    switch (expected) {
    case Expected::Name:
        QCOMPARE(extracted, name.normalized(QString::NormalizationForm_C));
        break;
    case Expected::NameRunsTurned:
        // poppler rebuilds a line from where its glyphs sit and guesses the
        // order of its runs itself; for a right-to-left name with a Latin part
        // it turns the runs round ("txt.שלום"). A span's text that would make
        // its guess come out right misleads readers that take such text as it
        // stands, so the page keeps Qt's own text (issue 33).
        QEXPECT_FAIL("", "poppler turns the runs of a right-to-left name with a Latin part round", Continue);
        QCOMPARE(extracted, name.normalized(QString::NormalizationForm_C));
        break;
    case Expected::AsQtsOwnPdf:
        QCOMPARE(extracted, readingText(qtsOwnPdf({name})));
        QVERIFY2(!extracted.isEmpty(), "nothing of the name extracted");
        break;
    }
}

void TestPrintScripts::namesOfAFallbackFontExtractEach()
{
    // Characters that the listing's font lacks, in names whose later lines
    // bring no glyph that the lines before did not, or new ones after them:
    // emoji, to which Qt's PDF writer gives no text of its own, and letters.
    QStringList names;
    names << u"😀_fête"_s << u"🎉_fête"_s << u"😀🎉_fête"_s << u"👍🏽_fête"_s;
    names << u"שלום_עולם"_s << u"עולם_שלום"_s << u"مرحبا_بالعالم"_s << u"عالم"_s;
    const QString job = captureListing(names);
    QVERIFY(!job.isEmpty());
    QCOMPARE(readingText(job).split(u'\n'), names);
}

void TestPrintScripts::pageOfManyCharactersExtractsWhole()
{
    // Letters of several scripts, a font's subset of more than a hundred glyphs.
    QStringList names;
    QString name;
    const auto addRange = [&](char16_t first, char16_t last) {
        for (char16_t c = first; c <= last; ++c) {
            if (QChar(c).isLetter())
                name.append(QChar(c));
            if (name.size() == 12) {
                names.append(name);
                name.clear();
            }
        }
    };
    addRange(u'A', u'Z');
    addRange(u'a', u'z');
    addRange(u'\u00C0', u'\u00FF');
    addRange(u'\u0391', u'\u03C9');
    addRange(u'\u0410', u'\u044F');
    if (!name.isEmpty())
        names.append(name);
    QVERIFY(names.join(QString()).size() >= 200);
    const QString job = captureListing(names);
    QVERIFY(!job.isEmpty());
    QCOMPARE(pdfPageCount(job), 1);
    QStringList extracted;
    for (const PdfWord &word : nameWords(job))
        extracted.append(word.text);
    QCOMPARE(extracted, names);
}

void TestPrintScripts::emojiLeaveInk_data()
{
    QTest::addColumn<QString>("emoji");
    QTest::newRow("face") << u"😀"_s;
    QTest::newRow("party popper") << u"🎉"_s;
    QTest::newRow("skin tone") << u"👍🏽"_s;
    QTest::newRow("flag") << u"🇫🇷"_s;
    QTest::newRow("family") << u"👨‍👩‍👧"_s;
}

void TestPrintScripts::emojiLeaveInk()
{
    QFETCH(QString, emoji);
    const QString job = captureListing({emoji});
    QVERIFY(!job.isEmpty());

    // The first name's cell: one line high, from the left edge to its width
    // in the listing's font, which the colour font's glyphs make.
    const QImage page = renderPage(job, 1, InkDpi);
    QVERIFY(!page.isNull());
    QFont font(u"Times New Roman"_s);
    font.setPixelSize(FontPixels);
    QPdfWriter measure(m_scratch.filePath(u"measure.pdf"_s));
    measure.setResolution(Dpi);
    const QFontMetrics metrics(font, &measure);
    const QRect cell(m_margin + QPoint(0, ListingLayout::FirstLineY),
                     QSize(metrics.horizontalAdvance(emoji), metrics.ascent() + metrics.descent()));
    const QRect box = QRect(cell.topLeft() * InkDpi / Dpi, cell.size() * InkDpi / Dpi).intersected(page.rect());
    QVERIFY(box.width() > 5 && box.height() > 5);
    int inked = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            inked += isWhite(page.pixel(x, y)) ? 0 : 1;
    }
    // A drawn emoji covers a good part of its cell; a blank leaves none.
    QVERIFY2(inked * 10 > box.width() * box.height(),
             qPrintable(u"%1 of %2 pixels inked under the emoji"_s.arg(inked).arg(box.width() * box.height())));
}

void TestPrintScripts::jobObjectsGoIntoObjectStreams()
{
    const QString job = captureListing({u"a.txt"_s, u"b.txt"_s});
    QVERIFY(!job.isEmpty());
    QFile file(job);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Qt writes its pages' dictionaries as plain objects; packed, they are compressed.
    QVERIFY2(bytes.contains("/ObjStm"), "the job has no object stream");
    QVERIFY2(!bytes.contains("/Type /Page"), "a page's dictionary stayed a plain object");
}

QTEST_MAIN(TestPrintScripts)
#include "tst_printscripts.moc"
