// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

// While it lives, the test process's temporary folder (TMPDIR, which
// QDir::tempPath() and every QTemporaryDir follow) is a new folder of its own
// inside the one it was given; then the old one is back and the folder is
// removed. A test that shows the real file dialog needs it: the dialog looks
// into the folders around the one it shows, and beside the test's folders in
// a shared TMPDIR are the mount points of the FUSE tests, whose calls may be
// held.
class OwnTempFolder
{
public:
    OwnTempFolder() : m_had(qEnvironmentVariableIsSet("TMPDIR")), m_given(qgetenv("TMPDIR"))
    {
        if (m_folder.isValid())
            qputenv("TMPDIR", QFile::encodeName(m_folder.path()));
    }
    OwnTempFolder(const OwnTempFolder &) = delete;
    OwnTempFolder &operator=(const OwnTempFolder &) = delete;
    ~OwnTempFolder()
    {
        if (m_had)
            qputenv("TMPDIR", m_given);
        else
            qunsetenv("TMPDIR");
    }

    // False when no folder could be made: TMPDIR is then left as it was.
    bool isValid() const { return m_folder.isValid(); }

private:
    bool m_had;
    QByteArray m_given;
    QTemporaryDir m_folder;
};
