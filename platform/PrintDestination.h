// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/PageTurn.h"

#include <QString>

#include <optional>

// A print destination as the printing system names it, "queue" or
// "queue/instance", and the turn of the page that its options ask for.
struct PrintDestination
{
    QString name;
    PageTurn turn = PageTurn::Portrait;
};

// The destination that lp prints on when it is given none: the one that
// LPDEST or else PRINTER names, else the user's lpoptions default, else the
// server's default. Empty when there is none, when the one named is not
// installed, or when the printing system cannot be reached.
std::optional<PrintDestination> defaultPrintDestination();
