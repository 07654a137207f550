// SPDX-License-Identifier: MIT
#pragma once

#include "browse/core/FileNameList.h"

#include <QLocale>
#include <QString>
#include <QStringList>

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

// Reads what request asks of folder without moving. Blocking: meant for a
// worker thread.
FolderVisit readFolder(const QString &folder, const VisitRequest &request);
