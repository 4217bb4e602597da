// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/LinkText.h"
#include "workspace/LaunchClaim.h"
#include "workspace/RunningApplication.h"

#include <QString>

#include <functional>
#include <optional>

class Browser;
class Store;

// The road of one link: ask the Store which browser must open it, then ask the workspace to open
// it there, in the profile the decision names while the browser still has it. Nothing is shown; a
// link that cannot be delivered, or whose profile has gone, leaves one line in the system log.
//
// No link is dropped in silence: a web link goes where the rules say; a local file, and a link
// that is not a web link, go where the app rules or the default browser say, as they are (the
// latter with a line in the log); an empty text, text that is no link, a file link to another
// machine and a link longer than LinkText::kMaxLength leave a line in the log. A link
// whose browser fails to start because the browser has gone since the browsers were listed is
// routed again, among the browsers left, with a line in the log; it is noted among the recent
// links, and logged as not a web link, only as it arrives.
namespace Router {

// The link in text a desktop or an application handed over, read the way browsers read it.
LinkText parseLink(const QString& text);

// Routes `link`, clicked in `from` when known, with `store`. `activationToken` is the token the
// desktop gave Corvane for this request, passed on so the browser may come forward. `done`, when
// given, runs once the launch has succeeded or failed (or at once when there is nothing to
// launch, or when the link waits for the user to choose a browser), on any thread. With `claim`
// the link is Corvane's to open only once the claim is taken: as its browser starts
// (Workspace::open), or here before anything is logged when nothing is to be launched; when
// another took it first the link is left alone. `heldKeys` are the modifier keys held as the
// request arrived, when they were read: the key the options name asks whatever the rules say.
void open(Store& store, const LinkText& link, const std::optional<RunningApplication>& from,
          const QString& activationToken = QString(), std::function<void()> done = {},
          const LaunchClaim& claim = {},
          std::optional<Qt::KeyboardModifiers> heldKeys = std::nullopt);

// Hands `link` as it is to `browser`, in its profile `profile` unless that is empty, as the user
// chose.
void openIn(Store& store, const LinkText& link, const Browser& browser, const QString& profile,
            const QString& activationToken = QString(), std::function<void()> done = {},
            const LaunchClaim& claim = {});

} // namespace Router
