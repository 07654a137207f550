// SPDX-License-Identifier: MIT
#pragma once

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringView>

// The alphabetical order of the folder list and the file list: the
// collation of the given locale (the user's by default) with case ignored.
class NameOrder
{
public:
    explicit NameOrder(const QLocale &locale = QLocale());

    // Less than, equal to or greater than 0 as a sorts before, with or after
    // b; the same sign as QCollator::compare with case ignored.
    int compare(QStringView a, QStringView b) const;

    // Whether compare() is the comparison of case-folded UTF-16 code units
    // (the C locale), which lets long lists be sorted by prefixes.
    bool comparesFoldedUnits() const { return m_plain; }

private:
    QCollator m_collator;
    // In the C locale the collator compares case-folded UTF-16; that is done
    // here directly, ASCII without any table.
    bool m_plain;
};

// Whether a code unit is a control character (below U+0020, and U+007F),
// which a name is shown with as "?".
constexpr bool isControlCharacter(char16_t unit)
{
    return unit < 0x20 || unit == 0x7F;
}

// The text a name is shown, printed and written with: each control character
// replaced by "?", so one name is one line.
QString displayName(const QString &name);

// The same in place, for a buffer of many names; text is left shared when
// it holds no control character.
void showControlCharacters(QString &text);
