// SPDX-License-Identifier: MIT
#pragma once

#include "tests/support/ReachableFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// A test's helper program as another user (nobody, daemon) can run it. A
// checkout in a folder of mode 700, as root's home and new home folders are,
// keeps other users from the build folder: run as root, the program is copied
// into a folder of its own in reachableTempPath(), open to all, and removed
// with this object. The helpers link the project's libraries statically, so
// the copy runs alone. Run as another user, nobody else runs it: path() is the
// program itself.
class ReachableProgram
{
public:
    explicit ReachableProgram(const QString &program)
    {
        if (::geteuid() != 0) {
            m_path = program;
            return;
        }
        m_folder = std::make_unique<ReachableTemporaryDir>();
        const QString copy = m_folder->filePath(QFileInfo(program).fileName());
        if (!m_folder->isValid() || !QFile::copy(program, copy)
            || ::chmod(QFile::encodeName(m_folder->path()).constData(), 0755) != 0
            || ::chmod(QFile::encodeName(copy).constData(), 0755) != 0) {
            m_why = u"%1 could not be copied into %2"_s.arg(program, reachableTempPath());
        } else if (!reachableByOthers(copy)) {
            m_why = u"other users cannot reach %1 to run %2"_s.arg(reachableTempPath(), program);
        } else {
            m_path = copy;
        }
    }

    // The program to run; empty when no copy could be made, and why() says why.
    const QString &path() const { return m_path; }
    const QString &why() const { return m_why; }

private:
    std::unique_ptr<ReachableTemporaryDir> m_folder;
    QString m_path;
    QString m_why;
};
