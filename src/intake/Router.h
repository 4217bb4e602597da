#pragma once

#include "workspace/RunningApplication.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class Store;

// The road of one link: ask the Store which browser must open it, then ask the workspace to open
// it there. Nothing is shown; a link that cannot be delivered leaves one line in the system log.
namespace Router {

// The link in text a desktop or an application handed over: an absolute URL, read as leniently
// as a browser would; nothing for text that does not parse, which is dropped without a word.
std::optional<QUrl> parseLink(const QString& text);

// Routes `url`, clicked in `from` when known, with `store`. `activationToken` is the token the
// desktop gave Corvane for this request, passed on so the browser may come forward. `done`, when
// given, runs once the launch has succeeded or failed (or at once when no browser is available),
// on any thread.
void open(Store& store, const QUrl& url, const std::optional<RunningApplication>& from,
          const QString& activationToken = QString(), std::function<void()> done = {});

} // namespace Router
