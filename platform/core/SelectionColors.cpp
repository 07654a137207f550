// SPDX-License-Identifier: MIT
#include "platform/core/SelectionColors.h"

#include <algorithm>
#include <cmath>

double relativeLuminance(QColor color)
{
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double contrastRatio(QColor a, QColor b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

const QColor Black(0, 0, 0);
const QColor White(255, 255, 255);

// In the 8-bit channels that the screen shows, so that what is measured here is what is drawn.
QColor opaque(QColor color)
{
    return QColor(color.rgb());
}

QColor readableText(QColor ground, QColor text)
{
    if (contrastRatio(text, ground) >= SelectedTextContrast)
        return text;
    return contrastRatio(Black, ground) >= contrastRatio(White, ground) ? Black : White;
}

// The colour's HSL lightness stepped one level at a time, lighter or darker, until `enough`
// holds of it; the last step, black or white, when it never does.
template <typename Enough>
QColor moveLightness(QColor color, bool lighter, Enough enough)
{
    constexpr int levels = 255;
    const QColor hsl = color.toHsl();
    int lightness = hsl.lightness();
    QColor moved = color;
    while (!enough(moved)) {
        lightness += lighter ? 1 : -1;
        if (lightness < 0 || lightness > levels)
            break;
        moved = opaque(QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness));
    }
    return moved;
}

} // namespace

SelectionColors selectionColors(QColor base, const SelectionColors &wanted, const SelectionColors &theme)
{
    base = opaque(base);
    const auto standsOut = [base](QColor ground) { return contrastRatio(ground, base) >= FocusedSelectionContrast; };

    SelectionPair focused;
    if (standsOut(opaque(wanted.focused.ground)))
        focused = {opaque(wanted.focused.ground), opaque(wanted.focused.text)};
    else if (standsOut(opaque(theme.focused.ground)))
        focused = {opaque(theme.focused.ground), opaque(theme.focused.text)};
    else {
        // Away from the ground, towards whichever of black and white differs from it the more.
        const bool lighter = contrastRatio(White, base) >= contrastRatio(Black, base);
        focused = {moveLightness(opaque(theme.focused.ground), lighter, standsOut), opaque(theme.focused.text)};
    }
    focused.text = readableText(focused.ground, focused.text);

    const double focusedContrast = contrastRatio(focused.ground, base);
    const auto fainter = [base, focusedContrast](QColor ground) {
        return contrastRatio(ground, base) < focusedContrast;
    };
    SelectionPair other;
    if (fainter(opaque(wanted.other.ground)))
        other = {opaque(wanted.other.ground), opaque(wanted.other.text)};
    else if (fainter(opaque(theme.other.ground)))
        other = {opaque(theme.other.ground), opaque(theme.other.text)};
    else {
        // Halfway to the ground, on the scale of contrast, so that the two rows also differ.
        const double halfway = std::sqrt(focusedContrast);
        const QColor start = opaque(theme.other.ground);
        const bool lighter = relativeLuminance(start) < relativeLuminance(base);
        other = {moveLightness(start, lighter,
                               [base, halfway](QColor ground) { return contrastRatio(ground, base) <= halfway; }),
                 opaque(theme.other.text)};
    }
    other.text = readableText(other.ground, other.text);
    return {focused, other};
}
