#include "intake/Router.h"

#include "model/Store.h"
#include "model/SystemLog.h"
#include "workspace/Workspace.h"

using namespace Qt::StringLiterals;

namespace Router {

std::optional<QUrl> parseLink(const QString& text)
{
    const QUrl url(text);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

void open(Store& store, const QUrl& url, const std::optional<RunningApplication>& from,
          const QString& activationToken, std::function<void()> done)
{
    const std::optional<QString> applicationId = from ? from->applicationId : std::nullopt;
    const std::optional<Browser> browser = store.browserFor(url, applicationId);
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
        url, browser->desktopEntry(), activationToken,
        [name = browser->name(), done = std::move(done)](const Result<>& outcome) {
            if (!outcome)
                SystemLog::write(u"Corvane: could not open link in "_s + name + u": "_s +
                                 outcome.error());
            if (done)
                done();
        });
}

} // namespace Router
