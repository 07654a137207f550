// SPDX-License-Identifier: MIT
#pragma once

// What the layer's components tell a screen reader, beyond what Qt tells of its own widgets:
// a drop-down list is named by its accessible name (Qt names it by its current entry on Linux)
// and gives that entry as its text; a label is static text named by its caption as drawn; a form
// is a window, a picture box a graphic.
// Installed once per process by the application object.
void installAccessibleComponents();
