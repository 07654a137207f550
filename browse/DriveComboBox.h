// SPDX-License-Identifier: MIT
#pragma once

#include "browse/core/Volumes.h"
#include "platform/Control.h"

#include <QComboBox>
#include <QHash>

#include <memory>

class DesktopShareWatch;
class QSocketNotifier;
class TDirectoryListBox;

// The drive selector: the volumes of the machine, each with its picture.
// Choosing one moves the linked folder list to the folder last shown on that
// volume during this run, or to its mount point: also when the folder last
// shown can no longer be entered, which is then forgotten. A drive that is
// no longer mounted when chosen gives "Fichier introuvable", as a removed
// mount point does. The order in which the browsing controls follow the
// process's current directory is stated in CurrentFolder.h.
//
// The list follows the mounts while the program runs: the kernel signals each
// change of the mount table, and the list is read again at once from /proc,
// /sys and /dev. What lies elsewhere, /etc/fstab (automount points) and the
// user's gvfs shares, is read on a worker after the window is built, at each
// change of the mount table and each share the desktop mounts or unmounts
// (DesktopShareWatch), and joins the list when read; nothing waits for it. The drive
// chosen stays in the list even when it has gone, until another is chosen,
// and the opened list keeps its rows until it closes.
class TDriveComboBox : public TControl<QComboBox>, public TLoadable
{
    Q_OBJECT
    Q_PROPERTY(QObject *DirList READ DirList WRITE setDirList)

public:
    explicit TDriveComboBox(QWidget *parent = nullptr);
    ~TDriveComboBox() override;

    QObject *DirList() const;
    void setDirList(QObject *list);

    // The mount point of the drive shown, empty when none is.
    QString Drive() const { return m_drive; }
    // Drive change: the selector shows the chosen drive first, then the
    // folder list moves to it.
    void chooseDrive(int index);

    const QList<Volume> &Volumes() const { return m_volumes; }

    // What the closed selector shows of the drive shown: its entry,
    // shortened to the box so that it stays told apart from the others
    // (closedEntryText); the opened list shows every entry whole.
    QString closedText() const;

    void Loaded() override;
    void hidePopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followFolder(const QString &folder);
    void selectSilently(int index);
    void describeEntries();
    void showVolumes(const QList<Volume> &volumes);
    void refresh();
    void watchMountTable();
    void readDesktopDrivesLater();
    void followDesktopShares();
    void dropGoneDriveLater();

    QList<Volume> m_volumes;
    DesktopDrives m_desktop;
    int m_desktopReads = 0; // the newest read of the desktop's drives
    bool m_refreshPending = false;
    bool m_keptGone = false; // the drive chosen is listed though it has gone
    int m_mountTableFd = -1;
    QSocketNotifier *m_mountTable = nullptr;
    std::unique_ptr<DesktopShareWatch> m_shareWatch;
    QString m_drive;
    QHash<QString, QString> m_lastFolder;
    TDirectoryListBox *m_dirList = nullptr;
    bool m_silent = false;
};
