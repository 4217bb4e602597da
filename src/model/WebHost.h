// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The host of an http or https link, read the way browsers read it: escapes decoded, an
// internationalised name in its ASCII (xn--) form, lower case, and an IPv4 address written in
// hex, octal or fewer than four parts given as four decimal parts. Names that DNS or strict URL
// parsers refuse but browsers open (a label starting or ending with "-", a label longer than 63
// characters, an underscore, an empty label) are kept.
namespace WebHost {

// `written` is the host as it stands in the link, between the credentials and the port. Nothing
// when a browser would refuse it.
std::optional<QString> read(QStringView written);

} // namespace WebHost
