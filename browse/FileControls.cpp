// SPDX-License-Identifier: MIT
#include "browse/FileControls.h"

#include "browse/DirectoryListBox.h"
#include "browse/DriveComboBox.h"
#include "browse/FileListBox.h"
#include "browse/FilterComboBox.h"
#include "platform/Layout.h"

using namespace Qt::StringLiterals;

// Ties each control's class name in a layout to the code that creates it; the two lists need their
// own factories because each new one must be handed the read-ahead, which may be null, before it
// loads.
void registerFileControls(ComponentRegistry &registry, FolderReadAhead *readAhead)
{
    registry.add<TDriveComboBox>(u"TDriveComboBox"_s);
    registry.add(u"TDirectoryListBox"_s, [readAhead] {
        auto *list = new TDirectoryListBox();
        list->askReadAhead(readAhead);
        return list;
    });
    registry.add(u"TFileListBox"_s, [readAhead] {
        auto *list = new TFileListBox();
        list->askReadAhead(readAhead);
        return list;
    });
    registry.add<TFilterComboBox>(u"TFilterComboBox"_s);
}
