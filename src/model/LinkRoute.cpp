#include "model/LinkRoute.h"

#include "model/LinkUnwrapper.h"
#include "model/Routing.h"
#include "model/TrackingParameters.h"

#include <QUrl>

LinkRoute LinkRoute::resolve(const Routing& routing, const LinkOptions& options,
                             const LinkText& link, const std::optional<QString>& applicationId)
{
    LinkRoute route{link, link, {}, link, {}, {}};
    // Only a web link to a wrapper's host is read any further.
    if (link.kind() == LinkText::Kind::Web && LinkUnwrapper::mayBeWrapper(link.host())) {
        const LinkUnwrapper::Result unwrapped = LinkUnwrapper::unwrap(QUrl(link.text()));
        const LinkText inner = LinkText::read(unwrapped.link.toString(QUrl::FullyEncoded));
        if (!unwrapped.wrappers.isEmpty() && inner.kind() == LinkText::Kind::Web) {
            route.unwrapped = inner;
            route.wrappers = unwrapped.wrappers;
        }
    }
    if (options.openUnwrapped)
        route.opened = route.unwrapped;
    if (options.dropTracking && route.opened.kind() == LinkText::Kind::Web) {
        TrackingParameters::Result stripped = TrackingParameters::strip(route.opened.text());
        if (!stripped.dropped.isEmpty()) {
            route.opened = LinkText::read(stripped.link);
            route.dropped = std::move(stripped.dropped);
        }
    }
    route.decision = routing.route(route.unwrapped, applicationId);
    return route;
}
