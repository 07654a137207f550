// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QString>

#include <optional>

// The colour names of the stored layout (clNavy, clYellow, ...). clWindowText
// and the other system colours come from the application's palette.
std::optional<QColor> colorByName(const QString &name);
