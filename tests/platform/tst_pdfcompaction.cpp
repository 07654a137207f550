// SPDX-License-Identifier: MIT
// The printed job's compaction, from the module the program loads when it
// first compacts a job: a job comes back smaller, in object streams, with the
// same text.

#include "platform/PdfCompaction.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A page of names in columns, as Qt's PDF writer draws a listing.
QByteArray listingPdf()
{
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pdf);
    writer.setResolution(300);
    QPainter painter(&writer);
    painter.setFont(QFont(u"Liberation Serif"_s, 14));
    for (int i = 0; i < 120; ++i)
        painter.drawText(100 + (i / 40) * 800, 200 + (i % 40) * 70, u"fichier-%1.txt"_s.arg(i, 3, 10, QChar(u'0')));
    painter.end();
    return pdf.data();
}

QString textOf(const QByteArray &pdf, const QString &folder)
{
    const QString path = folder + u"/job.pdf"_s;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    file.close();
    QProcess pdftotext;
    pdftotext.start(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

} // namespace

class TestPdfCompaction : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aJobComesBackSmallerWithTheSameText()
    {
        const QByteArray job = listingPdf();
        QVERIFY(job.startsWith("%PDF"));
        const QByteArray compacted = compactedPdf(job, {});
        QVERIFY2(compacted.size() < job.size(), "the job was not compacted: is the module loaded?");
        QVERIFY(compacted.startsWith("%PDF"));
        QVERIFY(compacted.contains("/ObjStm"));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString text = textOf(job, folder.path());
        QVERIFY(text.contains(u"fichier-119.txt"_s));
        QCOMPARE(textOf(compacted, folder.path()), text);
    }

    void whatIsNoPdfComesBackUnchanged()
    {
        const QByteArray notAPdf = "pas un PDF";
        QCOMPARE(compactedPdf(notAPdf, {}), notAPdf);
    }
};

QTEST_MAIN(TestPdfCompaction)
#include "tst_pdfcompaction.moc"
