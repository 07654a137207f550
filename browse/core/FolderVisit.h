// SPDX-License-Identifier: MIT
#pragma once

#include "browse/core/CurrentFolder.h"
#include "browse/core/FileNameList.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the folder list and the file list show of a folder, read in full
// before either of them changes, so that a folder that stops answering half
// way leaves both as they were.
struct FolderVisit
{
    QString folder; // as the system names it
    Qt::CaseSensitivity caseSensitivity = Qt::CaseSensitive;
    std::optional<QStringList> subfolders;
    std::optional<FileNameList> files;
};

// What to read of the folder.
struct VisitRequest
{
    bool subfolders = false;
    std::optional<QString> fileMask;
    QLocale locale;
};

// Reads what request asks of an opened folder, then moves into it, unless
// keep() says no at the last moment. When it says no and the way back fails,
// the process is in the folder after all: stranded gets what was read.
// Blocking: meant for a worker thread.
FolderVisit visitFolder(const OpenedFolder &folder, const VisitRequest &request, const std::function<bool()> &keep,
                        const std::function<void(const FolderVisit &)> &stranded);

// Reads what request asks of folder without moving.
FolderVisit readFolder(const QString &folder, const VisitRequest &request);
