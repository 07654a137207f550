// SPDX-License-Identifier: MIT
#include "browse/core/FileMask.h"

#include <QVarLengthArray>

#include <algorithm>

namespace {

// Folds text code point by code point into out.
template <typename Out>
void foldInto(QStringView text, Out &out)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        // ASCII is folded without the Unicode lookup: 'A' (65) becomes 'a' (97).
        if (unit < 0x80) {
            out.push_back(unit >= u'A' && unit <= u'Z' ? char32_t(unit + 32) : char32_t(unit));
            continue;
        }
        char32_t codePoint = unit;
        // A surrogate pair becomes one code point, so that "?" takes a whole character; a lone
        // surrogate is kept as a unit of its own.
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode()))
            codePoint = QChar::surrogateToUcs4(unit, text[++i].unicode());
        out.push_back(QChar::toCaseFolded(codePoint));
    }
}

} // namespace

QStringList maskPatterns(const QString &mask)
{
    return mask.split(u';');
}

MaskPattern::MaskPattern(QStringView pattern)
{
    // The mode stays Nothing, so matches() refuses every name.
    if (pattern.isEmpty() || pattern.contains(u'/'))
        return;
    if (pattern == u"*.*" || pattern == u"*") {
        m_mode = Mode::Everything;
        return;
    }
    m_mode = Mode::Wildcards;
    foldInto(pattern, m_folded);
    // A run of stars matches what one star matches.
    m_folded.erase(
        std::unique(m_folded.begin(), m_folded.end(), [](char32_t a, char32_t b) { return a == U'*' && b == U'*'; }),
        m_folded.end());
}

bool MaskPattern::matches(QStringView name) const
{
    if (m_mode != Mode::Wildcards)
        return m_mode == Mode::Everything;

    // Folded the same way as the pattern, so the two compare code point by code point; names up to
    // 256 code points need no heap memory.
    QVarLengthArray<char32_t, 256> folded;
    foldInto(name, folded);

    const char32_t *pattern = m_folded.constData();
    const qsizetype patternSize = m_folded.size();
    const qsizetype nameSize = folded.size();
    qsizetype p = 0;
    qsizetype n = 0;
    // Where the last star was met and how much of the name it has taken;
    // on a mismatch that star takes one character more.
    qsizetype starP = -1;
    qsizetype starN = 0;
    // For "a*b" and "abcb", the star first takes nothing and "b" matches at 1, but the name goes
    // on. The star then grows to take "b", then "bc", and the last "b" matches at 3, ending both.
    while (n < nameSize) {
        if (p < patternSize && pattern[p] == U'*') {
            starP = p++;
            starN = n;
        } else if (p < patternSize && (pattern[p] == U'?' || pattern[p] == folded[n])) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            // Going back to the last star is enough: whatever an earlier star could take instead,
            // the later one can make up for.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over match the empty rest, so "a*" matches "a"; anything else left over means the
    // name was too short.
    while (p < patternSize && pattern[p] == U'*')
        ++p;
    return p == patternSize;
}

bool matchesPattern(QStringView name, QStringView pattern)
{
    return MaskPattern(pattern).matches(name);
}
