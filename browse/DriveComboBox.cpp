// SPDX-License-Identifier: MIT
#include "browse/DriveComboBox.h"

#include "browse/core/CurrentFolder.h"
#include "browse/core/NameOrder.h"
#include "browse/DirectoryListBox.h"
#include "browse/ListPicture.h"
#include "browse/OpenedListKeys.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileNames.h"
#include "platform/Guard.h"
#include "platform/ScreenScale.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Keeps a drop-down list of volumes and a linked folder list in step, in both directions. A choice
// by the user goes through chooseDrive(), which has the folder list enter a folder; the list's
// directoryChanged signal then comes back to followFolder(), which records that folder for its
// drive. Entry i of the box is m_volumes[i], so both are filled together in Loaded(). While
// m_silent is set, a change of index made by code is not taken for a choice.
QString pictureName(DriveKind kind)
{
    switch (kind) {
    case DriveKind::Removable:
        return u"FLOPPY"_s;
    case DriveKind::Fixed:
        return u"HARD"_s;
    case DriveKind::Network:
        return u"NETWORK"_s;
    case DriveKind::CdRom:
        return u"CDROM"_s;
    case DriveKind::Ram:
        return u"RAM"_s;
    }
    return {};
}

} // namespace

TDriveComboBox::TDriveComboBox(QWidget *parent) : TControl<QComboBox>(parent)
{
    setEditable(false);
    // In the layout's pixels, which grow with the screen's logical resolution.
    setIconSize(toScreen(QSize(16, 11)));
    chooseWithKeysInOpenedList(this);
    // currentIndexChanged also fires when code changes the index, hence the test of m_silent.
    connectGuarded(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_silent)
            chooseDrive(index);
    });
}

QObject *TDriveComboBox::DirList() const
{
    return m_dirList;
}

void TDriveComboBox::setDirList(QObject *list)
{
    // The old list is disconnected first, or its moves would still steer this selector.
    if (m_dirList)
        disconnect(m_dirList, nullptr, this, nullptr);
    m_dirList = qobject_cast<TDirectoryListBox *>(list);
    if (list && !m_dirList)
        throw Exception(Messages::notADirectoryList(u"DirList"));
    if (m_dirList)
        connectGuarded(m_dirList, &TDirectoryListBox::directoryChanged, this,
                       [this](const QString &folder) { followFolder(folder); });
}

void TDriveComboBox::Loaded()
{
    // Built once: drives mounted later are not added.
    m_volumes = readVolumes();
    // Adding the first entry to an empty box selects it, which without the flag would count as
    // choosing drive 0.
    m_silent = true;
    clear();
    for (const Volume &volume : std::as_const(m_volumes))
        addItem(listPicture(pictureName(volume.kind)), visibleText(driveEntryText(volume)));
    m_silent = false;
    followFolder(m_dirList ? m_dirList->Directory() : currentFolder());
}

void TDriveComboBox::chooseDrive(int index)
{
    if (index < 0 || index >= m_volumes.size())
        return;
    const QString mountPoint = m_volumes[index].mountPoint;
    if (mountPoint == m_drive)
        return;
    // m_drive is set before the move, and the old value is kept for undoing it.
    const QString previousDrive = std::exchange(m_drive, mountPoint);
    selectSilently(int(index));
    if (!m_dirList)
        return;
    // The folder list is already on this volume, so it stays in its folder.
    if (driveOfFolder(m_volumes, m_dirList->Directory()) == index)
        return;
    // The folder last shown there is forgotten; the one the change shows
    // takes its place.
    const QString remembered = m_lastFolder.take(mountPoint);
    try {
        // The mount point goes along as the second choice. On success, directoryChanged has called
        // followFolder() before enter() returns.
        m_dirList->enter([target = remembered.isEmpty() ? mountPoint : remembered, mountPoint] {
            return openDrive(target, mountPoint);
        });
    } catch (const EAbandoned &) {
        // Given up: the selector shows the drive it showed before.
        if (!remembered.isEmpty())
            m_lastFolder.insert(mountPoint, remembered);
        m_drive = previousDrive;
        const auto shown = std::find_if(m_volumes.cbegin(), m_volumes.cend(), [&previousDrive](const Volume &volume) {
            return volume.mountPoint == previousDrive;
        });
        // No volume matches when no drive was shown before; -1 then leaves the box without a
        // selection.
        selectSilently(shown == m_volumes.cend() ? -1 : int(shown - m_volumes.cbegin()));
        throw;
    }
}

void TDriveComboBox::followFolder(const QString &folder)
{
    const qsizetype index = driveOfFolder(m_volumes, folder);
    // The folder lies on none of the volumes read in Loaded(), so no drive is shown.
    if (index < 0) {
        m_drive.clear();
        selectSilently(-1);
        return;
    }
    m_drive = m_volumes[index].mountPoint;
    m_lastFolder.insert(m_drive, folder);
    describeEntries();
    selectSilently(int(index));
}

void TDriveComboBox::describeEntries()
{
    // A screen reader reads out with each drive the folder choosing it opens.
    for (qsizetype i = 0; i < m_volumes.size(); ++i) {
        const QString &mountPoint = m_volumes[i].mountPoint;
        setItemData(int(i), visibleText(displayName(m_lastFolder.value(mountPoint, mountPoint))),
                    Qt::AccessibleDescriptionRole);
    }
}

void TDriveComboBox::selectSilently(int index)
{
    // setCurrentIndex() emits its signal before it returns, so the flag need only span this call.
    // It is cleared, not restored: a call inside a longer silent stretch would end that stretch.
    m_silent = true;
    setCurrentIndex(index);
    m_silent = false;
}
