// SPDX-License-Identifier: MIT
#include "browse/core/NameOrder.h"

#include <algorithm>

namespace {

// Compares names without regard to case and replaces control characters for display. For the C
// language the comparison folds units itself; for other languages the collator decides.
char16_t foldAscii(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
}

int compareFolded(QStringView a, QStringView b)
{
    const char16_t *pa = a.utf16();
    const char16_t *pb = b.utf16();
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t ca = pa[i];
        const char16_t cb = pb[i];
        // The OR of two units reaches 0x80 as soon as either does. All units before i are equal
        // once folded, so the remainders decide.
        if ((ca | cb) >= 0x80)
            return a.mid(i).compare(b.mid(i), Qt::CaseInsensitive);
        if (ca != cb) {
            // Folding to small letters puts "_" (95) before "A" (97 once folded).
            const int diff = int(foldAscii(ca)) - int(foldAscii(cb));
            if (diff)
                return diff;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

NameOrder::NameOrder(const QLocale &locale) : m_collator(locale), m_plain(locale.language() == QLocale::C)
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

int NameOrder::compare(QStringView a, QStringView b) const
{
    return m_plain ? compareFolded(a, b) : m_collator.compare(a, b);
}

QString displayName(const QString &name)
{
    QString shown = name;
    showControlCharacters(shown);
    return shown;
}

void showControlCharacters(QString &text)
{
    const auto isControl = [](QChar c) { return isControlCharacter(c.unicode()); };
    // Searching through const iterators first avoids begin(), which would copy a shared text even
    // with nothing to replace.
    if (std::any_of(text.cbegin(), text.cend(), isControl))
        std::replace_if(text.begin(), text.end(), isControl, QChar(u'?'));
}
