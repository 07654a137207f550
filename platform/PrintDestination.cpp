// SPDX-License-Identifier: MIT
#include "platform/PrintDestination.h"

#include <cups/cups.h>

#include <memory>

namespace {

struct DestFree
{
    void operator()(cups_dest_t *dest) const { cupsFreeDests(1, dest); }
};

QString optionOf(const cups_dest_t &dest, const char *name)
{
    const char *value = cupsGetOption(name, dest.num_options, dest.options);
    return value ? QString::fromLocal8Bit(value) : QString();
}

} // namespace

std::optional<PrintDestination> defaultPrintDestination()
{
    // With no name, CUPS applies lp's own order and asks the server whether
    // the destination it settles on exists.
    const std::unique_ptr<cups_dest_t, DestFree> dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    if (!dest)
        return std::nullopt;
    PrintDestination found;
    found.name = QString::fromLocal8Bit(dest->name);
    if (dest->instance)
        found.name += u'/' + QString::fromLocal8Bit(dest->instance);
    found.turn = pageTurn(optionOf(*dest, "orientation-requested"), optionOf(*dest, "landscape"));
    return found;
}
