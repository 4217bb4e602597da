#include "app/Router.h"

#include "app/SystemLog.h"
#include "app/Workspace.h"
#include "model/Store.h"

using namespace Qt::StringLiterals;

namespace Router {

std::optional<QUrl> link(const QString& text)
{
    const QUrl url(text);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

void open(const QUrl& url, const std::optional<RunningApplication>& from,
          const QString& activationToken, std::function<void()> done)
{
    open(Store::shared(), url, from, activationToken, std::move(done));
}

void open(Store& store, const QUrl& url, const std::optional<RunningApplication>& from,
          const QString& activationToken, std::function<void()> done)
{
    const std::optional<QString> sourceID = from ? from->bundleIdentifier : std::nullopt;
    const std::optional<Browser> browser = store.browserFor(url, sourceID);
    if (!browser) {
        SystemLog::write(u"Corvane: no browser available"_s);
        if (done)
            done();
        return;
    }
    // The workspace hands the browser the URL's encoded form, which starts with its scheme: a
    // browser can never read it as an option. The completion may run on any thread: it only uses
    // its own copy of the browser's name.
    store.workspace().open(
        url, browser->url(), activationToken,
        [name = browser->name(), done = std::move(done)](const std::optional<QString>& error) {
            if (error)
                SystemLog::write(u"Corvane: could not open link in "_s + name + u": "_s + *error);
            if (done)
                done();
        });
}

} // namespace Router
