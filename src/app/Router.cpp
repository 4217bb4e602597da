#include "app/Router.h"

#include "app/SystemLog.h"
#include "app/Workspace.h"
#include "model/Store.h"

using namespace Qt::StringLiterals;

namespace Router {

void open(const QUrl& url, const std::optional<RunningApplication>& from,
          const QString& activationToken)
{
    open(Store::shared(), url, from, activationToken);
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
    // Handed on in its re-serialised form: an absolute URL starts with its scheme, so a browser
    // can never read it as an option.
    const QUrl link = QUrl::fromEncoded(url.toEncoded(), QUrl::StrictMode);
    // The completion may run on any thread: it only uses its own copy of the browser's name.
    store.workspace().open(
        link, browser->url(), activationToken,
        [name = browser->name(), done = std::move(done)](const std::optional<QString>& error) {
            if (error)
                SystemLog::write(u"Corvane: could not open link in "_s + name + u": "_s + *error);
            if (done)
                done();
        });
}

} // namespace Router
