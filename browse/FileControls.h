// SPDX-License-Identifier: MIT
#pragma once

class ComponentRegistry;

// The drive selector, the folder list, the file list and the file-type list,
// for layouts that name them.
void registerFileControls(ComponentRegistry &registry);
