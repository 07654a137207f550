// SPDX-License-Identifier: MIT
#pragma once

#include "browse/core/Volumes.h"
#include "platform/Control.h"

#include <QComboBox>
#include <QHash>

class TDirectoryListBox;

// The drive selector: the volumes of the machine, each with its picture.
// Choosing one moves the linked folder list to the folder last shown on that
// volume during this run, or to its mount point: also when the folder last
// shown can no longer be entered, which is then forgotten. The order in which
// the browsing controls follow the process's current directory is stated in
// CurrentFolder.h.
class TDriveComboBox : public TControl<QComboBox>, public TLoadable
{
    Q_OBJECT
    Q_PROPERTY(QObject *DirList READ DirList WRITE setDirList)

public:
    explicit TDriveComboBox(QWidget *parent = nullptr);

    QObject *DirList() const;
    void setDirList(QObject *list);

    // The mount point of the drive shown, empty when none is.
    QString Drive() const { return m_drive; }
    // Drive change: the selector shows the chosen drive first, then the
    // folder list moves to it.
    void chooseDrive(int index);

    const QList<Volume> &Volumes() const { return m_volumes; }

    void Loaded() override;

private:
    void followFolder(const QString &folder);
    void selectSilently(int index);
    void describeEntries();

    QList<Volume> m_volumes;
    QString m_drive;
    QHash<QString, QString> m_lastFolder;
    TDirectoryListBox *m_dirList = nullptr;
    bool m_silent = false;
};
