#include "SaveListing.h"

#include "Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>

void saveListing(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    // Refused before anything is opened, whichever way the file is then
    // written: a file that may not be written is never replaced either.
    if (target.exists() && (target.isDir() || !target.isWritable()))
        throw EFCreateError(Messages::cannotCreateFile(path));

    // A device or a pipe is written to, never replaced by a regular file.
    std::unique_ptr<QFileDevice> file;
    if (target.exists() && !target.isFile()) {
        file = std::make_unique<QFile>(path);
    } else {
        auto saveFile = std::make_unique<QSaveFile>(path);
        saveFile->setDirectWriteFallback(true);
        file = std::move(saveFile);
    }
    if (!file->open(QIODevice::WriteOnly))
        throw EFCreateError(Messages::cannotCreateFile(path));

    // QSaveFile::commit() overlooks a flush that fails and would put a short
    // file in place of the old one, so the buffer is flushed and checked first.
    bool written = file->write(bytes) == bytes.size() && file->flush();
    if (auto *saveFile = qobject_cast<QSaveFile *>(file.get()))
        written = written && saveFile->commit();
    else
        file->close();
    if (!written)
        throw EWriteError(Messages::writeError());
}
