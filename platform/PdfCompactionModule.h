// SPDX-License-Identifier: MIT
#pragma once

#include "platform/BitmapGlyphs.h"

#include <QByteArray>
#include <QtGlobal>

// The compaction of PdfCompaction.h with qpdf, built as a module of its own
// that compactedPdf() loads when it is first called: qpdf and the TLS and
// crypto libraries it brings would otherwise be loaded, relocated and set up
// at every start-up, printing or not. Its one entry point, found by its name:
// compactedPdf gets pdf compacted, or pdf itself.
extern "C" Q_DECL_EXPORT void norvaleCompactPdf(const QByteArray &pdf, const FallbackText &drawn,
                                                QByteArray &compactedPdf);

// Where the module lies, from the folder of the program that loads it: the
// build puts the programs one folder below its root, as the installation
// puts the program in bin.
inline constexpr char PdfCompactionModule[] = "/../lib/norvale/modules/pdfcompaction";
