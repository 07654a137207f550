// SPDX-License-Identifier: MIT
#include "platform/PdfCompaction.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

QByteArray compactedPdf(const QByteArray &pdf)
{
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        document.processMemoryFile("job", pdf.constData(), size_t(pdf.size()));
        QPDFWriter writer(document);
        writer.setOutputMemory();
        writer.setObjectStreamMode(qpdf_o_generate);
        // Qt compresses its streams already; compressing them again, harder,
        // would save a tenth of the bytes for more time than the print takes.
        writer.setCompressStreams(true);
        writer.setRecompressFlate(false);
        writer.write();
        const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(written->getBuffer()), qsizetype(written->getSize()));
    } catch (const std::exception &) {
        return pdf;
    }
}
