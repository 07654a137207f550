// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

// The same PDF as QPdfWriter made, in fewer bytes: its objects go into
// compressed object streams (Qt writes several small dictionaries a page),
// streams that Qt left uncompressed are compressed, and nothing of the pages'
// content is read or changed, so every glyph, width and text stays as Qt
// wrote it. A PDF that cannot be read comes back unchanged.
QByteArray compactedPdf(const QByteArray &pdf);
