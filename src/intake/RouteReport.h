// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Store;
struct LinkRoute;

// How `corvane route` tells what happened to a link: one REASON, or with --explain the whole way
// as NAME<TAB>VALUE records.
namespace RouteReport {

// The browser (BROWSER-ID or BROWSER-ID:PROFILE) and its name as printed: "ask" and "Ask each
// time" for a stage that asks.
QStringList browserFields(const LinkRoute& route, const Store& store);

// The stage that decided ("site rule docs.example.com", "default browser", ...), with in brackets
// the matching rules passed over as their browser is not installed, followed by the wrappers
// taken off and the tracking parameters dropped, when there were any.
QString reason(const LinkRoute& route);

// The link as received, as unwrapped and as opened; the rule; the browser and profile; the
// source application and `evidence`, what identified it.
QList<QStringList> explanation(const LinkRoute& route, const Store& store,
                               const std::optional<QString>& source, const QString& evidence);

} // namespace RouteReport
