// SPDX-License-Identifier: MIT
#include "platform/core/PageTurn.h"

using namespace Qt::StringLiterals;

// Lets orientationRequested decide alone whenever it is present: text that is not a number
// converts to 0 and gives portrait without a look at landscape.
PageTurn pageTurn(const QString &orientationRequested, const QString &landscape)
{
    if (!orientationRequested.isNull()) {
        switch (orientationRequested.toInt()) {
        case int(PageTurn::Landscape):
            return PageTurn::Landscape;
        case int(PageTurn::ReverseLandscape):
            return PageTurn::ReverseLandscape;
        case int(PageTurn::ReversePortrait):
            return PageTurn::ReversePortrait;
        default:
            return PageTurn::Portrait;
        }
    }
    // Null must be ruled out before the isEmpty() test below, which is also true of a null string
    // and would turn an absent option into landscape.
    if (landscape.isNull())
        return PageTurn::Portrait;
    const QString value = landscape.toLower();
    const bool set = value.isEmpty() || value == u"true"_s || value == u"yes"_s || value == u"on"_s;
    return set ? PageTurn::Landscape : PageTurn::Portrait;
}

QPageLayout::Orientation pageOrientation(PageTurn turn)
{
    switch (turn) {
    case PageTurn::Landscape:
    case PageTurn::ReverseLandscape:
        return QPageLayout::Landscape;
    case PageTurn::Portrait:
    case PageTurn::ReversePortrait:
        break;
    }
    return QPageLayout::Portrait;
}

QMarginsF turnedMargins(const QMarginsF &paperMargins, PageTurn turn)
{
    const QMarginsF &m = paperMargins;
    switch (turn) {
    case PageTurn::Landscape:
        // QMarginsF takes left, top, right, bottom: paper margins 1, 2, 3, 4 become 4, 1, 2, 3,
        // the paper's left margin now being the page's top.
        return {m.bottom(), m.left(), m.top(), m.right()};
    case PageTurn::ReverseLandscape:
        return {m.top(), m.right(), m.bottom(), m.left()};
    case PageTurn::ReversePortrait:
        return {m.right(), m.bottom(), m.left(), m.top()};
    case PageTurn::Portrait:
        break;
    }
    return m;
}
