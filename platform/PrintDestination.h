// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/PageTurn.h"

#include <QString>

#include <optional>

// A print destination as the printing system names it, "queue" or
// "queue/instance", with the paper and the turn of the page that its options
// ask for: the user's and the system's lpoptions, then the queue's defaults.
struct PrintDestination
{
    QString name;
    // The paper as those options name it; null when they name none, and the
    // printer then uses its own.
    QString media;
    PageTurn turn = PageTurn::Portrait;
};

// The destination named, or with a null name the one that lp prints on when
// it is given none: the one that LPDEST or else PRINTER names, else the
// user's lpoptions default, else the server's default; with the paper and
// the turn that its options ask for now. Blocks on the printing system, for
// a bounded time: a worker's call. Throws EPrinter: no default printer when
// there is none or the one named is not installed (or libcups is missing),
// the printing system unreachable when it cannot be reached or stops
// answering.
PrintDestination findPrintDestination(const QString &name = QString());

// Hands the PDF file to the destination as one job named title, with the
// options that lp would send there now, except that the paper and the turn
// of the page stay those of the destination as it was found, which the pages
// were laid out for. A job that the queue accepted and holds (a paused queue)
// is handed over. Throws EPrinter, with the printing system's reason where it
// gives one, when the queue refuses the job, the server fails, stops
// answering or goes away during it, or the file cannot be read; a job that
// was created is then cancelled. Blocks on the printing system, for a bounded time.
void submitPdfJob(const PrintDestination &destination, const QString &title, const QString &pdfPath);
