// SPDX-License-Identifier: MIT
#include "listing/core/ListingLayout.h"
#include "listing/core/PrintCanvas.h"
#include "listing/core/PrintListing.h"
#include "platform/core/Exceptions.h"

#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Records every printer operation in order, as text; optionally fails at one of them.
class RecordingCanvas : public PrintCanvas
{
public:
    // The size is taken as given, so a case may ask for a page of zero or negative width, as
    // followsFormulas does.
    RecordingCanvas(int width, int height) : m_width(width), m_height(height) { }

    QStringList calls;
    // Zero-based index into calls of the operation that throws; -1 matches no index, so nothing
    // fails. The log only grows, so the index is met once, and an endDoc sent after the failure is
    // recorded without throwing again.
    qsizetype failAtCall = -1;
    // Runs after newPage has been recorded, and not at all when that very call is the one that
    // fails.
    std::function<void()> onNewPage;

    void setTitle(const QString &title) override { record(u"setTitle "_s + title); }
    void beginDoc() override { record(u"beginDoc"_s); }
    void newPage() override
    {
        record(u"newPage"_s);
        if (onNewPage)
            onNewPage();
    }
    void endDoc() override { record(u"endDoc"_s); }
    int pageWidth() const override { return m_width; }
    int pageHeight() const override { return m_height; }
    void setPrintFont() override { record(u"setPrintFont"_s); }
    // QColor::name() gives lower-case #rrggbb, so red is logged as #ff0000, the form that
    // expectedHeader compares with.
    void setFontColor(const QColor &color) override { record(u"setFontColor "_s + color.name()); }
    void drawBanner(int x, int y) override { record(u"drawBanner %1,%2"_s.arg(x).arg(y)); }
    void drawText(int x, int y, const QString &text) override
    {
        // The text goes in last, so a percent sign and digit inside it are not taken for a place
        // marker.
        record(u"drawText %1,%2 %3"_s.arg(x).arg(y).arg(text));
    }

private:
    void record(const QString &call)
    {
        // Appending comes before the throw, so the failing operation is itself in the log: with
        // failAtCall 1, calls holds two entries when EPrinter leaves.
        calls.append(call);
        if (calls.size() - 1 == failAtCall)
            throw EPrinter(u"failure at "_s + call);
    }

    int m_width;
    int m_height;
};

QStringList expectedHeader(const QString &folderText, int pageWidth, int pageNumber)
{
    // The order matters, since readJob compares the list as a whole. The page number stands 600
    // pixels from the right edge: x is 1800 on a page 2400 wide and -100 on one 500 wide, where it
    // is still expected. The return to black belongs to the header, so that the names after it are
    // not drawn in red.
    return {u"setPrintFont"_s,
            u"drawBanner 0,0"_s,
            u"setFontColor #ff0000"_s,
            u"drawText 700,0 "_s + folderText,
            u"drawText %1,0 Page : %2"_s.arg(pageWidth - 600).arg(pageNumber),
            u"setFontColor #000000"_s};
}

QString nameDrawn(const ListingLayout::Placement &at, const QString &name)
{
    // Must give the same text that readJob builds from a page number and a recorded drawText call,
    // or no name would match.
    return u"page %1: drawText %2,%3 %4"_s.arg(at.page).arg(at.x).arg(at.y).arg(name);
}

struct PrintedJob
{
    // readJob counts up from here and takes 0 to mean that no page has been read, so it needs a
    // fresh PrintedJob for each job.
    qint64 pages = 0;
    // Each name as "page P: drawText X,Y name", in drawing order.
    QStringList names;
};

// Checks the frame of a job (title, begin, a header at the top of every page,
// end) and returns what lies inside it.
void readJob(const QStringList &calls, const QString &folderText, int pageWidth, PrintedJob &job)
{
    // A failed check leaves only this function, not the test that called it, so callers must ask
    // QTest::currentTestFailed() before they use the job. At least three calls are needed for
    // title, begin and end to be separate entries.
    QVERIFY(calls.size() >= 3);
    QCOMPARE(calls.at(0), u"setTitle Norvale"_s);
    QCOMPARE(calls.at(1), u"beginDoc"_s);
    QCOMPARE(calls.last(), u"endDoc"_s);
    qsizetype i = 2;
    while (i < calls.size() - 1) {
        // beginDoc already opens page 1, so newPage is expected only from the second page on.
        if (job.pages > 0) {
            QCOMPARE(calls.at(i), u"newPage"_s);
            ++i;
        }
        ++job.pages;
        const QStringList header = expectedHeader(folderText, pageWidth, int(job.pages));
        // mid() stops at the end of the list, so a header cut short shows up as a mismatch instead
        // of reading past the last call.
        QCOMPARE(calls.mid(i, header.size()), header);
        i += header.size();
        // A page ends at the next newPage or just before the closing endDoc. It may hold no names
        // at all, in which case the loop body does not run.
        for (; i < calls.size() - 1 && calls.at(i) != u"newPage"_s; ++i) {
            QVERIFY2(calls.at(i).startsWith(u"drawText "_s), qPrintable(calls.at(i)));
            job.names.append(u"page %1: "_s.arg(job.pages) + calls.at(i));
        }
    }
}

QStringList numberedNames(int count)
{
    QStringList names;
    // The number is the zero-based index padded to five digits, so the 83rd name is file00082.txt.
    for (int i = 0; i < count; ++i)
        names.append(u"file%1.txt"_s.arg(i, 5, 10, QLatin1Char('0')));
    return names;
}

} // namespace

class TestPrintListing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formulas_data();
    void formulas();
    void pages_data();
    void pages();
    void followsFormulas_data();
    void followsFormulas();
    void failureEndsOpenJob_data();
    void failureEndsOpenJob();
    void failureBeforeJobLeavesItClosed_data();
    void failureBeforeJobLeavesItClosed();
    void printsFromItsOwnCopy();
};

void TestPrintListing::formulas_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("columns");
    QTest::addColumn<qint64>("perPage");

    QTest::newRow("2400x3300") << 2400 << 3300 << 41 << 2 << qint64(82);
    // Lines stand at 200, 275, 350 and so on. The 41st is at 200 + 40 * 75 = 3200, exactly 3275 -
    // 75, so it still counts; one pixel less would drop it.
    QTest::newRow("last line at height - 75") << 1000 << 3275 << 41 << 1 << qint64(41);
    // Columns start at 0, 1000 and 2000, and the third just fits because 3000 - 1000 = 2000.
    QTest::newRow("last column at width - 1000") << 3000 << 3300 << 41 << 3 << qint64(123);
    QTest::newRow("too low for a second line") << 2400 << 349 << 1 << 2 << qint64(2);
    // The second line, at 275, needs a height of 275 + 75 = 350; at 349 only the first remains.
    QTest::newRow("just high enough for two lines") << 2400 << 350 << 2 << 2 << qint64(4);
    QTest::newRow("lower than the first line") << 2400 << 100 << 1 << 2 << qint64(2);
    // The column still counts 41 lines, yet the page takes a single name, so namesPerPage is not
    // the plain product of lines and columns at this width.
    QTest::newRow("narrower than a column") << 999 << 3300 << 41 << 1 << qint64(1);
}

void TestPrintListing::formulas()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, lines);
    QFETCH(int, columns);
    QFETCH(qint64, perPage);

    QCOMPARE(ListingLayout::linesPerColumn(height), lines);
    QCOMPARE(ListingLayout::columnsPerPage(width), columns);
    QCOMPARE(ListingLayout::namesPerPage(width, height), perPage);
}

void TestPrintListing::pages_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("nameCount");
    QTest::addColumn<QString>("folderText");
    QTest::addColumn<qint64>("pageCount");
    // Names that the case is about, as "page P: drawText X,Y name"; the others are not checked here.
    QTest::addColumn<QStringList>("someNames");

    // The index counts from 0 over the whole job, while the page counts from 1.
    const auto name = [](qint64 page, int x, int y, int index) {
        return nameDrawn({page, x, y}, numberedNames(index + 1).last());
    };

    QTest::newRow("empty list: header only") << 2400 << 3300 << 0 << u"C:\\Docs"_s << qint64(1) << QStringList();
    QTest::newRow("one name") << 2400 << 3300 << 1 << u"/home/anne"_s << qint64(1) << QStringList{name(1, 0, 200, 0)};
    QTest::newRow("82 names fill page 1, page 2 has only its header")
        << 2400 << 3300 << 82 << u"/srv"_s << qint64(2)
        << QStringList{name(1, 0, 3200, 40), name(1, 1000, 200, 41), name(1, 1000, 3200, 81)};
    QTest::newRow("83rd name at the top of page 2")
        << 2400 << 3300 << 83 << u"/srv"_s << qint64(2) << QStringList{name(2, 0, 200, 82)};
    QTest::newRow("two full pages and a header-only page")
        << 2400 << 3300 << 164 << u"/srv"_s << qint64(3) << QStringList{name(2, 1000, 3200, 163)};
    QTest::newRow("narrower than a column: one name per page")
        << 999 << 3300 << 3 << u"/n"_s << qint64(4)
        << QStringList{name(1, 0, 200, 0), name(2, 0, 200, 1), name(3, 0, 200, 2)};
    QTest::newRow("page number left of the printable area")
        << 500 << 3300 << 1 << u"/n"_s << qint64(2) << QStringList{name(1, 0, 200, 0)};
    // Two columns of one line give two names a page, so five names take 5 / 2 + 1 = 3 pages.
    QTest::newRow("lower than 350: one name per column")
        << 2400 << 349 << 5 << u"/low"_s << qint64(3)
        << QStringList{name(1, 0, 200, 0), name(1, 1000, 200, 1), name(2, 0, 200, 2), name(2, 1000, 200, 3),
                       name(3, 0, 200, 4)};
    QTest::newRow("page numbers gain digits")
        << 999 << 3300 << 10 << u"/n"_s << qint64(11) << QStringList{name(10, 0, 200, 9)};
    QTest::newRow("empty folder text") << 2400 << 3300 << 1 << QString() << qint64(1)
                                       << QStringList{name(1, 0, 200, 0)};
}

void TestPrintListing::pages()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, nameCount);
    QFETCH(QString, folderText);
    QFETCH(qint64, pageCount);
    QFETCH(QStringList, someNames);

    RecordingCanvas printer(width, height);
    printListing(printer, numberedNames(nameCount), folderText);

    PrintedJob job;
    readJob(printer.calls, folderText, width, job);
    // Without this return a broken frame would bring further failures from a job that was read
    // only in part.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(job.pages, pageCount);
    QCOMPARE(job.names.size(), nameCount);
    for (const QString &expected : someNames)
        QVERIFY2(job.names.contains(expected), qPrintable(expected));
}

void TestPrintListing::followsFormulas_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    // The sizes lie on both sides of the steps in the formulas: a second column appears at width
    // 2000, a second line at height 350 and a third at 425. Zero and negative sizes must still
    // give a page that takes names.
    const QList<int> widths{-5, 0, 599, 999, 1000, 1001, 1999, 2000, 2400, 4960, 9999};
    const QList<int> heights{-5, 0, 274, 275, 349, 350, 424, 425, 3300, 3301, 7014};
    for (int width : widths) {
        for (int height : heights)
            QTest::addRow("%dx%d", width, height) << width << height;
    }
}

void TestPrintListing::followsFormulas()
{
    QFETCH(int, width);
    QFETCH(int, height);

    const qint64 perPage = ListingLayout::namesPerPage(width, height);
    // An empty list, one name short of a full page, exactly full, and one name beyond two full
    // pages. Where a page takes one name these are 0, 0, 1 and 3 names.
    for (const qint64 count : {qint64(0), perPage - 1, perPage, 2 * perPage + 1}) {
        const QStringList names = numberedNames(int(count));
        RecordingCanvas printer(width, height);
        printListing(printer, names, u"/data"_s);

        PrintedJob job;
        readJob(printer.calls, u"/data"_s, width, job);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(job.pages, ListingLayout::pageCount(count, width, height));
        QStringList expected;
        // The expected places come from ListingLayout itself, so this checks that printListing
        // agrees with it; the numbers as such are pinned in formulas() and pages().
        for (qsizetype i = 0; i < names.size(); ++i)
            expected.append(nameDrawn(ListingLayout::placement(i, width, height), names.at(i)));
        QCOMPARE(job.names, expected);
    }
}

void TestPrintListing::failureEndsOpenJob_data()
{
    QTest::addColumn<qsizetype>("failAtCall");

    // Two pages of names: the failure strikes at each operation of the open job in turn.
    RecordingCanvas reference(2400, 500);
    // A height of 500 gives four lines, at 200 to 425, in two columns, so eight names fill page 1
    // and the ninth goes to page 2. The undisturbed run has 25 calls; starting at index 2 skips
    // setTitle and beginDoc, and the last row fails in endDoc itself.
    printListing(reference, numberedNames(9), u"/f"_s);
    for (qsizetype call = 2; call < reference.calls.size(); ++call)
        QTest::addRow("at %s", qPrintable(reference.calls.at(call))) << call;
}

void TestPrintListing::failureEndsOpenJob()
{
    QFETCH(qsizetype, failAtCall);

    RecordingCanvas reference(2400, 500);
    printListing(reference, numberedNames(9), u"/f"_s);

    RecordingCanvas printer(2400, 500);
    printer.failAtCall = failAtCall;
    try {
        printListing(printer, numberedNames(9), u"/f"_s);
        QFAIL("the failure did not travel on");
    } catch (const EPrinter &e) {
        QCOMPARE(e.Message(), u"failure at "_s + reference.calls.at(failAtCall));
    }
    // Up to and including the failing call, the job must run just as the undisturbed one does.
    QCOMPARE(printer.calls.mid(0, failAtCall + 1), reference.calls.mid(0, failAtCall + 1));
    // When endDoc is the call that fails, a count of one also means that it is not tried a second
    // time.
    QCOMPARE(printer.calls.count(u"endDoc"_s), 1);
    QCOMPARE(printer.calls.last(), u"endDoc"_s);
}

void TestPrintListing::failureBeforeJobLeavesItClosed_data()
{
    QTest::addColumn<qsizetype>("failAtCall");
    // The rows are indexes into the call log: setTitle comes first, beginDoc second.
    QTest::newRow("setTitle") << qsizetype(0);
    QTest::newRow("beginDoc") << qsizetype(1);
}

void TestPrintListing::failureBeforeJobLeavesItClosed()
{
    QFETCH(qsizetype, failAtCall);

    RecordingCanvas printer(2400, 3300);
    printer.failAtCall = failAtCall;
    QVERIFY_THROWS_EXCEPTION(EPrinter, printListing(printer, numberedNames(3), u"/f"_s));
    // The failing call must be the last one recorded, so a failed setTitle is not followed by
    // beginDoc.
    QCOMPARE(printer.calls.size(), failAtCall + 1);
    QVERIFY(!printer.calls.contains(u"endDoc"_s));
}

void TestPrintListing::printsFromItsOwnCopy()
{
    // The printer lets window events run at each page; here they empty the
    // list and move to another folder in the middle of the job.
    QStringList names = numberedNames(5);
    QString folderText = u"/before"_s;
    RecordingCanvas printer(999, 3300);
    // The hook changes the very variables handed to printListing, first when page 2 begins, with
    // four names still to be printed.
    printer.onNewPage = [&] {
        names.clear();
        folderText = u"/after"_s;
    };
    printListing(printer, names, folderText);

    PrintedJob job;
    readJob(printer.calls, u"/before"_s, 999, job);
    if (QTest::currentTestFailed())
        return;
    // At width 999 a page takes one name, so five names take 5 / 1 + 1 = 6 pages, the last with
    // only its header. readJob has already found the old folder text on all of them.
    QCOMPARE(job.pages, qint64(6));
    QCOMPARE(job.names.size(), 5);
    QCOMPARE(job.names.last(), nameDrawn({5, 0, 200}, u"file00004.txt"_s));
}

// No GUI application is needed, since the canvas only records text.
QTEST_GUILESS_MAIN(TestPrintListing)
#include "tst_printlisting.moc"
