// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/FontSpec.h"

#include "platform/PrintDestination.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QRect>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QPainter;

// The printer object: print jobs on the default destination, the one that lp
// prints on when given none, with that destination's default paper, turn of
// the page and printable area. Each job is a PDF handed to the printing
// system with the options that lp would give it there, the paper and the turn
// the pages were laid out for. Positions are device pixels at 300 per inch
// from the top-left corner of the printable area. The destination is looked
// up at the first job (or page size) that needs it, again after each lookup
// that found none, and once found serves every later job until the program
// ends; its paper, turn and printable area are asked again for each job, so
// that a change of the user's options applies from the next one. Each
// look-up is a wait on the window's thread (worker::waitFor): Escape gives it
// up (EAbandoned) with nothing printed. A job is begun on the window's thread
// and may be drawn and ended on another (drawJob()), one thread at a time:
// the job holds all that its drawing reads. Failures are EPrinter.
class TPrinter
{
public:
    static constexpr int Resolution = 300;

    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter &) = delete;
    TPrinter &operator=(const TPrinter &) = delete;

    const QString &Title() const { return m_title; }
    // The document name of the next job; the printing system gets its first 31 characters.
    void setTitle(const QString &title) { m_title = title; }

    // Looks the destination up and opens a job on its first page. Refused
    // while a job is open, which goes on, or being begun.
    void BeginDoc();
    void NewPage();
    // Closes the job and hands it to the printing system; a refusal (a queue
    // that accepts no jobs, an IPP error, a server gone) is thrown once the
    // job is closed. A queue that holds the job (paused) is no refusal.
    void EndDoc();
    // Whether a job is open, from its beginning (the look-up of its
    // destination included) until it has been handed over.
    bool Printing() const;

    // Runs drawing, which draws the open job and ends it, on a thread of its
    // own, while the calling thread (the window's) lets every waiting event
    // run: a second job is refused meanwhile, and whatever the window does
    // then, a message box included, does not hold this one back. Returns when
    // drawing has, or throws what it threw.
    void drawJob(const std::function<void()> &drawing);

    // The printable area in device pixels: the open job's, else as the
    // destination is looked up now (on the window's thread only). A
    // destination that does not describe its paper (a raw queue) gets Qt's
    // page for it.
    int PageWidth();
    int PageHeight();

    // The font keeps its size in points: its pixel height on a screen of
    // screenDpi becomes a height in device pixels. The text colour becomes the font's.
    void setFont(const TFontSpec &font, int screenDpi = 96);
    void setFontColor(const QColor &color);
    // One picture pixel to one device pixel; pixels of the transparent colour stay unpainted.
    void drawImage(int x, int y, const QImage &picture, const QColor &transparent);
    // One line with the top-left corner of its character cells at (x, y);
    // its cells hide whatever was drawn there before on the page.
    // A byte of a file name that is not UTF-8 (see decodeFileName()) is printed as U+FFFD;
    // the text is printed composed (NFC), which looks the same.
    void textOut(int x, int y, const QString &text);

private:
    // What a job is laid out for: the destination with the page it asked for.
    struct Setup
    {
        PrintDestination destination;
        // The paper, turned, with no margins: the PDF draws from its top-left corner.
        QPageLayout page;
        // In device pixels from the paper's top-left corner.
        QRect printable;
    };
    struct Job;

    static Setup setupOf(const PrintDestination &found);
    static Setup boundedLookUp(const QString &queue);
    Setup lookUp();
    QRect printable();
    void checkPrinting() const;
    QPainter &painter();
    const QImage &prepared(const QImage &picture, const QColor &transparent);
    void applyFont();

    QString m_title;
    // The destination found first, null until then.
    QString m_queue;
    std::unique_ptr<Job> m_job;
    std::atomic<bool> m_open = false;
    QFont m_font;
    QColor m_fontColor = Qt::black;
    // The picture as drawn, kept so that every page draws the same image,
    // which the job then holds only once.
    QImage m_prepared;
    qint64 m_preparedFrom = 0;
    QColor m_preparedTransparent;
};

// The program's one printer object, made at its first use.
TPrinter *Printer();
