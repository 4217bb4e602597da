// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/BrowserChoice.h"
#include "workspace/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QTextStream;
class Store;

// What the command line's commands do (CommandLine holds their table: words, arguments, help).
// Each handler gets the arguments after its words, already counted against its synopsis, and
// returns the exit status.
class CommandRunner final {
public:
    static constexpr int kOK = 0;
    static constexpr int kNothing = 1;
    static constexpr int kUsage = 2;
    static constexpr int kFailed = 3;

    CommandRunner(Store& store, QTextStream& out, QTextStream& err);

    // The command being run, as its usage line names it ("site add"), and that usage line.
    void setCommand(const QString& name, const QString& usage);
    // The command runs for another process, which reads and writes the files it names: `input`
    // is the content of the file to import, and the document to export goes to the output for
    // it to write. Else those files are read and written here.
    void setForCaller(const QByteArray& input);
    // A usage error of the command being run: what was wrong, then its usage line.
    int usageError(const QString& problem);

    int route(const QStringList& arguments);
    int browsers(const QStringList& arguments);
    int defaultBrowser(const QStringList& arguments);
    int siteList(const QStringList& arguments);
    int siteAdd(const QStringList& arguments);
    int siteSetOrRemove(const QStringList& arguments);
    int appList(const QStringList& arguments);
    int appAdd(const QStringList& arguments);
    int appSetOrRemove(const QStringList& arguments);
    int check(const QStringList& arguments);
    int option(const QStringList& arguments);
    int exportRules(const QStringList& arguments);
    int importRules(const QStringList& arguments);
    int status(const QStringList& arguments);
    int makeDefault(const QStringList& arguments);
    int restoreDefault(const QStringList& arguments);

private:
    // Runs `request` and waits up to the timeout for `finished`; nothing when it did not come.
    std::optional<Result<>> waitFor(void (Store::*finished)(const Result<>&),
                                    const std::function<void()>& request);
    int fail(int status, const QString& message);
    // kOK for an edit that was made, else its error and kFailed.
    int saved(const Result<>& edit);
    // BROWSER-ID or BROWSER-ID:PROFILE, naming an installed browser and one of its profiles.
    std::optional<BrowserChoice> knownBrowser(const QString& text);
    std::optional<QUrl> applicationLocation(const QString& text) const;
    // "RULE BROWSER-ID" (set, two arguments) or "RULE" (remove, one) on the rule found, if any.
    template <typename Rule>
    int setOrRemove(const std::optional<Rule>& rule, const QStringList& arguments,
                    const QString& kind);
    // The arguments that are not `options`; a usage error for any other word starting with "--".
    std::optional<QStringList> positional(const QStringList& arguments, const QStringList& options,
                                          QStringList& given);
    void printStatus(bool verbose);

    Store& m_store;
    // With setForCaller().
    std::optional<QByteArray> m_callersInput;
    QTextStream& m_out;
    QTextStream& m_err;
    QString m_name;
    QString m_usage;
};
