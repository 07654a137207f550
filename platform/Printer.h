// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/FontSpec.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <memory>

class QPainter;
class QPrinter;

// The printer object: print jobs on the default destination, the one that lp
// prints on when given none, with that destination's default paper, turn of
// the page and printable area; each job asks the printing system for that
// paper. Positions are device pixels at 300 per inch from the top-left corner
// of the printable area. The destination is looked up at the first job (or
// page size) that needs it, again after each lookup that found none, and once
// found serves every later job, with the page it had then, until the program
// ends. While a job is open, waiting window events run when it begins, at each
// new page and before it ends, so the window stays responsive. Failures are EPrinter.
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

    // Opens a job on its first page. Refused while a job is open, which goes on.
    void BeginDoc();
    void NewPage();
    // Hands the job to the printing system.
    void EndDoc();
    bool Printing() const;

    // The printable area in device pixels. A destination that does not
    // describe its paper (a raw queue) gets Qt's page for it.
    int PageWidth();
    int PageHeight();

    // The font keeps its size in points: its pixel height on a screen of
    // screenDpi becomes a height in device pixels. The text colour becomes the font's.
    void setFont(const TFontSpec &font, int screenDpi = 96);
    void setFontColor(const QColor &color);
    // One picture pixel to one device pixel; pixels of the transparent colour stay unpainted.
    void drawImage(int x, int y, const QImage &picture, const QColor &transparent);
    // One line with the top-left corner of its character cells at (x, y); the cells are filled white first.
    // A byte of a file name that is not UTF-8 (see decodeFileName()) is printed as U+FFFD.
    void textOut(int x, int y, const QString &text);

private:
    QPrinter &printer();
    void checkPrinting() const;
    QPainter &painter();
    const QImage &prepared(const QImage &picture, const QColor &transparent);
    void applyFont();

    QString m_title;
    std::unique_ptr<QPrinter> m_printer;
    // In device pixels from the paper's top-left corner, where the device draws from.
    QRect m_printable;
    std::unique_ptr<QPainter> m_painter;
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
