// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QStringList>

#include <optional>
#include <string>

// Keeps the links of a request that came without claims (a program that asked GIO to open them
// over the bus, with no forwarder waiting to open what the instance leaves) until their browsers
// have started, so that an instance killed with such links queued does not lose them.
//
// Before the request is answered the instance lays down one claim per link (LinkClaim) and writes
// the links beside them, in a journal named after the claims that names the instance's process.
// Each link is then opened as a forwarded one is: when its claim is taken, as its browser starts.
// When every claim of a journal is taken the instance removes it. An instance that finds, when it
// starts, a journal whose process has ended opens the links whose claims are still there, when
// the journal is at most kMaxAgeMs old; the links of an older one are dropped with a line in the
// log. Only this user's own claim folder is read, and at most kMaxJournals journals of at most
// kMaxBytes each.
namespace LinkJournal {

inline constexpr qint64 kMaxAgeMs = 60000;
inline constexpr int kMaxJournals = 256;
inline constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

// Lays down the claims of `links` and writes their journal; the claims' name, or nothing when the
// runtime directory cannot hold them (the links are then opened without claims).
std::optional<std::string> write(const QStringList& links);
// Removes the journal `name` once none of its `count` claims is left; else it stays for the next
// instance, which opens the links left.
void finish(const std::string& name, qsizetype count);

struct Left {
    std::string name;
    QStringList links;
};
// The journals of instances that have ended, made this instance's: the links of each, to be
// opened by the claims of `name`. `expired` gets how many links older journals held; those are
// not opened.
QList<Left> adoptLeft(qsizetype* expired = nullptr);

} // namespace LinkJournal
