// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <unistd.h>

using namespace Qt::StringLiterals;

// Whether every user may pass through path, or run it: it and each folder
// above it are open to others.
inline bool reachableByOthers(const QString &path)
{
    if (!QFileInfo(path).permission(QFileDevice::ExeOther))
        return false;
    for (QString at = QFileInfo(path).path(); at != u"/"_s; at = QFileInfo(at).path()) {
        if (!QFileInfo(at).permission(QFileDevice::ExeOther))
            return false;
    }
    return true;
}

// Where a test run as root makes what another user (nobody, daemon) must
// reach: the temporary folder when others can pass through it, else the
// machine's own /tmp or /var/tmp. A temporary folder in a private home
// (TMPDIR=~/.cache/tmp, the home of mode 700) is closed to everyone else.
// Run as another user, nobody else acts: the temporary folder itself.
inline QString reachableTempPath()
{
    if (::geteuid() != 0)
        return QDir::tempPath();
    for (const QString &folder : {QDir::tempPath(), u"/tmp"_s, u"/var/tmp"_s}) {
        if (reachableByOthers(folder))
            return folder;
    }
    return QDir::tempPath();
}

// A QTemporaryDir (mode 700, removed with the object) in reachableTempPath():
// the test opens it to others with chmod where they must reach it.
class ReachableTemporaryDir : public QTemporaryDir
{
public:
    ReachableTemporaryDir()
        : QTemporaryDir(QDir(reachableTempPath()).filePath(QCoreApplication::applicationName() + u"-XXXXXX"_s))
    { }
};
