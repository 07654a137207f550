// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The patterns of a mask: the text cut at each ";", in order, each exactly
// as written (blanks kept, empty ones kept). "*.txt;*.*" gives two patterns,
// "*.txt;" gives "*.txt" and an empty one, "" gives one empty pattern.
QStringList maskPatterns(const QString &mask);

// One pattern of a mask, prepared for matching many names. "*" matches any
// run of characters, "?" exactly one, every other character itself with case
// ignored (Unicode simple case folding). "*.*" matches every name, also one
// without a dot. An empty pattern, or one holding "/", matches nothing.
class MaskPattern
{
public:
    explicit MaskPattern(QStringView pattern);

    bool matches(QStringView name) const;
    bool matchesNothing() const { return m_mode == Mode::Nothing; }

private:
    enum class Mode { Nothing, Everything, Wildcards };

    Mode m_mode = Mode::Nothing;
    QList<char32_t> m_folded;
};

// Whether name matches pattern, as MaskPattern does.
bool matchesPattern(QStringView name, QStringView pattern);
