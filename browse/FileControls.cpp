// SPDX-License-Identifier: MIT
#include "FileControls.h"

#include "DirectoryListBox.h"
#include "DriveComboBox.h"
#include "FileListBox.h"
#include "FilterComboBox.h"
#include "Layout.h"

using namespace Qt::StringLiterals;

void registerFileControls(ComponentRegistry &registry)
{
    registry.add<TDriveComboBox>(u"TDriveComboBox"_s);
    registry.add<TDirectoryListBox>(u"TDirectoryListBox"_s);
    registry.add<TFileListBox>(u"TFileListBox"_s);
    registry.add<TFilterComboBox>(u"TFilterComboBox"_s);
}
