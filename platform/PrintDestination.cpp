// SPDX-License-Identifier: MIT
#include "platform/PrintDestination.h"

#include <QLibrary>

#include <cups/cups.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// libcups brings the TLS, Kerberos and Avahi libraries it needs, some twenty
// in all: linked, they would be loaded at every start. It is loaded the first
// time a destination is asked for, as Qt's print plug-in does.
struct Cups
{
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsGetOption) getOption = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
};

template <typename Function>
void resolve(QLibrary &library, const char *symbol, Function &function)
{
    function = reinterpret_cast<Function>(library.resolve(symbol));
}

// Null when libcups cannot be loaded; once loaded, it stays for the program's life.
const Cups *cups()
{
    static const Cups loaded = [] {
        Cups found;
        QLibrary library(u"cups"_s, 2);
        if (library.load()) {
            resolve(library, "cupsGetNamedDest", found.getNamedDest);
            resolve(library, "cupsGetOption", found.getOption);
            resolve(library, "cupsFreeDests", found.freeDests);
        }
        return found;
    }();
    return loaded.getNamedDest && loaded.getOption && loaded.freeDests ? &loaded : nullptr;
}

QString optionOf(const Cups &api, const cups_dest_t &dest, const char *name)
{
    const char *value = api.getOption(name, dest.num_options, dest.options);
    return value ? QString::fromLocal8Bit(value) : QString();
}

} // namespace

std::optional<PrintDestination> defaultPrintDestination()
{
    const Cups *api = cups();
    if (!api)
        return std::nullopt;
    // With no name, CUPS applies lp's own order and asks the server whether
    // the destination it settles on exists.
    const auto freeDest = [api](cups_dest_t *dest) { api->freeDests(1, dest); };
    const std::unique_ptr<cups_dest_t, decltype(freeDest)> dest(api->getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr),
                                                                freeDest);
    if (!dest)
        return std::nullopt;
    PrintDestination found;
    found.name = QString::fromLocal8Bit(dest->name);
    if (dest->instance)
        found.name += u'/' + QString::fromLocal8Bit(dest->instance);
    found.turn = pageTurn(optionOf(*api, *dest, "orientation-requested"), optionOf(*api, *dest, "landscape"));
    return found;
}
