// SPDX-License-Identifier: MIT
#include "FileControls.h"

#include "DirectoryListBox.h"
#include "DriveComboBox.h"
#include "FileListBox.h"
#include "FilterComboBox.h"
#include "Layout.h"

void registerFileControls(ComponentRegistry &registry)
{
    registry.add<TDriveComboBox>(QStringLiteral("TDriveComboBox"));
    registry.add<TDirectoryListBox>(QStringLiteral("TDirectoryListBox"));
    registry.add<TFileListBox>(QStringLiteral("TFileListBox"));
    registry.add<TFilterComboBox>(QStringLiteral("TFilterComboBox"));
}
