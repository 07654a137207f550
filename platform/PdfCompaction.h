// SPDX-License-Identifier: MIT
#pragma once

#include "platform/BitmapGlyphs.h"

#include <QByteArray>

// The PDF that QPdfWriter made, in fewer bytes and with text that a reader
// extracts as it was drawn. Its objects go into compressed object streams
// (Qt writes several small dictionaries a page) and streams that Qt left
// uncompressed are compressed. In the fonts' maps from glyphs to text, a
// glyph that Qt names by a presentation form (a joined Arabic letter, a
// ligature) is given the plain letters of that form, and the glyphs of a
// fallback font that Qt gave no text get the text that drawn notes for them,
// when the font holds exactly the glyphs noted. Nothing of the pages' content
// is read or changed, so every glyph and width stays as Qt wrote it. A PDF
// that cannot be read comes back unchanged, as does every PDF when the module
// that compacts them (PdfCompactionModule.h) cannot be loaded.
QByteArray compactedPdf(const QByteArray &pdf, const FallbackText &drawn);
