// SPDX-License-Identifier: MIT
#include "browse/FileControls.h"

#include "browse/DirectoryListBox.h"
#include "browse/DriveComboBox.h"
#include "browse/FileListBox.h"
#include "browse/FilterComboBox.h"
#include "platform/Layout.h"

using namespace Qt::StringLiterals;

void registerFileControls(ComponentRegistry &registry)
{
    registry.add<TDriveComboBox>(u"TDriveComboBox"_s);
    registry.add<TDirectoryListBox>(u"TDirectoryListBox"_s);
    registry.add<TFileListBox>(u"TFileListBox"_s);
    registry.add<TFilterComboBox>(u"TFilterComboBox"_s);
}
