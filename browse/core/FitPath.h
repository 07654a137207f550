// SPDX-License-Identifier: MIT
#pragma once

#include "browse/core/FolderPath.h"

#include <QString>

#include <functional>

// Returns the width in pixels of a text set in the label's font.
using TextMeasure = std::function<int(const QString &)>;

// The folder text of the label: path shortened, one folder at a time from
// the left, until measure() of it is at most width. Cut folders are shown as
// "...\" ("C:\...\Tools\Bin"); at the end the drive goes too, then the whole
// folder part, so the last resort is the folder's own name, which is never
// shortened and may still be wider than width. measure() is called for at
// most 2 + log2(number of folders) texts: a text with characters taken out is
// taken to be no wider, as it is in every font.
QString FitPathToWidth(const QString &path, const TextMeasure &measure, int width, PathStyle style = HostPathStyle);
