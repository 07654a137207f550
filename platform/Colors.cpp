// SPDX-License-Identifier: MIT
#include "platform/Colors.h"

#include <QGuiApplication>
#include <QPalette>

// Turns a stored colour name into a colour, trying a fixed table first and then three names
// answered from the application's palette. The match is exact, case included; an unknown or empty
// name gives nullopt, so the caller decides what a failure means.
std::optional<QColor> colorByName(const QString &name)
{
    struct Named
    {
        const char16_t *name;
        QRgb rgb;
    };
    static constexpr Named fixed[] = {
        {u"clBlack", qRgb(0, 0, 0)},       {u"clMaroon", qRgb(128, 0, 0)},    {u"clGreen", qRgb(0, 128, 0)},
        {u"clOlive", qRgb(128, 128, 0)},   {u"clNavy", qRgb(0, 0, 128)},      {u"clPurple", qRgb(128, 0, 128)},
        {u"clTeal", qRgb(0, 128, 128)},    {u"clGray", qRgb(128, 128, 128)},  {u"clSilver", qRgb(192, 192, 192)},
        {u"clRed", qRgb(255, 0, 0)},       {u"clLime", qRgb(0, 255, 0)},      {u"clYellow", qRgb(255, 255, 0)},
        {u"clBlue", qRgb(0, 0, 255)},      {u"clFuchsia", qRgb(255, 0, 255)}, {u"clAqua", qRgb(0, 255, 255)},
        {u"clWhite", qRgb(255, 255, 255)},
    };
    for (const Named &n : fixed) {
        if (name == QStringView(n.name))
            return QColor(n.rgb);
    }
    // Fetched at each call, so a later palette change affects later lookups only.
    const QPalette palette = QGuiApplication::palette();
    if (name == u"clWindowText")
        return palette.color(QPalette::WindowText);
    // clWindow is the ground of text fields, hence Base and not QPalette::Window.
    if (name == u"clWindow")
        return palette.color(QPalette::Base);
    if (name == u"clBtnFace")
        return palette.color(QPalette::Button);
    return std::nullopt;
}
