#pragma once

#include "app/RunningApplication.h"

#include <QString>
#include <QUrl>

#include <optional>

class Store;

// The road of one link: ask the Store which browser must open it, then ask the workspace to open
// it there. Nothing is shown; a link that cannot be delivered leaves one line in the system log.
namespace Router {

// Routes `url`, clicked in `from` when known, with the shared Store. `activationToken` is the
// token the desktop gave Corvane for this request, passed on so the browser may come forward.
void open(const QUrl& url, const std::optional<RunningApplication>& from,
          const QString& activationToken = QString());
// The same with a given Store.
void open(Store& store, const QUrl& url, const std::optional<RunningApplication>& from,
          const QString& activationToken = QString());

} // namespace Router
