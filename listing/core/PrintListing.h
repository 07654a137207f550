// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

class PrintCanvas;

// Prints the listing as one job titled "Norvale": on every page the banner, the
// folder text and "Page : " with the page number, then the names in columns.
// It works on its own copy of the names and of the folder text, so whatever
// happens to the window while the printer lets events run changes no page.
// A failure while the job is open ends the job, so that the pages drawn so far
// are printed, and then travels on.
void printListing(PrintCanvas &printer, const QStringList &names, const QString &folderText);
