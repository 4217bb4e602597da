// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/LinkRoute.h"

#include "model/LinkUnwrapper.h"
#include "model/Routing.h"
#include "model/TrackingParameters.h"

LinkRoute LinkRoute::resolve(const Routing& routing, const LinkOptions& options,
                             const LinkText& link, const std::optional<QString>& applicationId)
{
    LinkRoute route{link, link, {}, link, {}, {}};
    // Only a web link to a wrapper's host is read any further.
    if (link.kind() == LinkText::Kind::Web && LinkUnwrapper::mayBeWrapper(link.host())) {
        LinkUnwrapper::Result unwrapped = LinkUnwrapper::unwrap(link);
        if (!unwrapped.wrappers.isEmpty()) {
            route.unwrapped = std::move(unwrapped.link);
            route.wrappers = std::move(unwrapped.wrappers);
        }
    }
    if (options.openUnwrapped)
        route.opened = route.unwrapped;
    // A wrapper opened as it is keeps its text whole: its own parameters are what it checks.
    const bool openedIsWrapper = !route.wrappers.isEmpty() && !options.openUnwrapped;
    if (options.dropTracking && !openedIsWrapper && route.opened.kind() == LinkText::Kind::Web) {
        TrackingParameters::Result stripped = TrackingParameters::strip(route.opened.text());
        if (!stripped.dropped.isEmpty()) {
            route.opened = LinkText::read(stripped.link);
            route.dropped = std::move(stripped.dropped);
        }
    }
    route.decision = routing.route(route.unwrapped, applicationId);
    return route;
}
