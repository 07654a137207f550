// SPDX-License-Identifier: MIT
#pragma once

class ComponentRegistry;
class FolderReadAhead;

// The drive selector, the folder list, the file list and the file-type list,
// for layouts that name them. With readAhead, the lists ask it for their
// first read (FolderReadAhead.h); it must outlive the layout's loading, and
// one of the current directory the folder list's showStartFolder() too.
void registerFileControls(ComponentRegistry &registry, FolderReadAhead *readAhead = nullptr);
