#pragma once

#include "app/RunningApplication.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class Store;

// The road of one link: ask the Store which browser must open it, then ask the workspace to open
// it there. Nothing is shown; a link that cannot be delivered leaves one line in the system log.
namespace Router {

// Routes `url`, clicked in `from` when known, with the shared Store. `activationToken` is the
// token the desktop gave Corvane for this request, passed on so the browser may come forward.
void open(const QUrl& url, const std::optional<RunningApplication>& from,
          const QString& activationToken = QString());
// The same with a given Store. `done`, when given, runs once the launch has succeeded or
// failed (or at once when no browser is available), on any thread.
void open(Store& store, const QUrl& url, const std::optional<RunningApplication>& from,
          const QString& activationToken = QString(), std::function<void()> done = {});
// With the shared Store, and `done` as above.
void open(const QUrl& url, const std::optional<RunningApplication>& from,
          const QString& activationToken, std::function<void()> done);

} // namespace Router
