// SPDX-License-Identifier: MIT
#include "platform/PdfCompaction.h"

#include "platform/PdfCompactionModule.h"

#include <QFileInfo>
#include <QLibrary>
#include <QString>

using namespace Qt::StringLiterals;

namespace {

using Compaction = decltype(&norvaleCompactPdf);

// Null when the module cannot be loaded; once loaded, it stays for the
// program's life.
Compaction loadedCompaction()
{
    // Runs on the first call only and keeps its outcome: after a failed load, later calls get null
    // without another try.
    static const Compaction compaction = [] {
        // Follows symlinks to the program's real folder, whatever the working directory.
        const QString program = QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
        QLibrary module(QFileInfo(program).path() + QLatin1StringView(PdfCompactionModule));
        // Destroying a QLibrary does not unload it, so the pointer outlives module; a missing
        // symbol also gives null.
        return module.load() ? reinterpret_cast<Compaction>(module.resolve("norvaleCompactPdf")) : nullptr;
    }();
    return compaction;
}

} // namespace

QByteArray compactedPdf(const QByteArray &pdf, const FallbackText &drawn)
{
    const Compaction compaction = loadedCompaction();
    if (!compaction)
        return pdf;
    QByteArray compacted;
    compaction(pdf, drawn, compacted);
    return compacted;
}
