// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/LinkOptions.h"
#include "model/LinkText.h"
#include "model/RouteDecision.h"

#include <QString>
#include <QStringList>

#include <optional>

class Routing;

// The whole way of one link: as it arrived, the link its redirect wrappers lead to, the decision
// made on that link, and what the browser is given.
struct LinkRoute {
    LinkText received;
    // The link the wrappers lead to; `received` when there is none.
    LinkText unwrapped;
    // The wrappers taken off, outermost first.
    QStringList wrappers;
    // The link the browser receives: the wrapped or the unwrapped one, without tracking
    // parameters when the options say so.
    LinkText opened;
    // The tracking parameters dropped from `opened`.
    QStringList dropped;
    RouteDecision decision;

    static LinkRoute resolve(const Routing& routing, const LinkOptions& options,
                             const LinkText& link, const std::optional<QString>& applicationId);
};
