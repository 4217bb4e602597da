<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>ActivityFooter</name>
    <message>
        <source>Ready. Links are routed as you click them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting to become the default browser.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not save the change: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 rule cannot apply; see its row.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 rules cannot apply; see their rows.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AddAppMenu</name>
    <message>
        <source>Add App</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Running apps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose from Applications…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AddSiteSheet</name>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add a site</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Links to this site open in the browser you pick, from any app.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter a site like %1 or %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Site</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppRuleRow</name>
    <message>
        <source>Opens links in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browser not found, using default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Before opening its links,</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppRulesSection</name>
    <message>
        <source>No rules yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add an app, like Slack, and choose where its links open.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>App rules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Links clicked in these apps skip the default and open in the browser you pick.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ApplicationChooser</name>
    <message>
        <source>Applications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Already has an app rule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search applications</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BrowserChooser</name>
    <message>
        <source>Open Link In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open the link in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open %1 in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No browser is installed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Always open %1 in the chosen browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Always open links from %1 in the chosen browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 more link waiting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 more links waiting</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BrowserPicker</name>
    <message>
        <source>Choose…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ask each time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChooserRow</name>
    <message>
        <source>Key %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DefaultBrowserSection</name>
    <message>
        <source>All other apps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Used for links from any app without its own rule.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Header</name>
    <message>
        <source>Open every link in the right browser.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LinkHandlingSection</name>
    <message>
        <source>Open the unwrapped link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drop tracking parameters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recent links in the menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link handling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open the link a redirect page such as Safe Links leads to, not the redirect page.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove utm_source, fbclid and the like from a link before it opens.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List the last ten links in the tray menu, to open them again in another browser.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rules decide on the link behind a redirect page such as Safe Links; opened as it came, the link still passes your organisation&apos;s check. Tracking parameters, once dropped, never reach the site. Recent links are kept in memory only.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shift</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key held to ask for a browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A link that arrives while this key is held opens the chooser, whatever the rules say.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your display server does not tell which keys are held</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecentLinksMenu</name>
    <message>
        <source>Open in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recent links</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RemoveButton</name>
    <message>
        <source>Remove rule</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RuleRowFrame</name>
    <message>
        <source>Browser for %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove rule for %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile not found, opening without it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>App not found, rule not used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An earlier rule for this site wins</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An earlier rule for this app wins</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsWindow</name>
    <message>
        <source>Corvane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit Corvane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Redo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SetupBanner</name>
    <message>
        <source>Make Default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corvane isn&apos;t your default browser yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Links only get routed once your desktop sends them here.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SiteRuleRow</name>
    <message>
        <source>Always opens in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browser not found, using other rules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Before opening,</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SiteRulesSection</name>
    <message>
        <source>Add Site</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No site rules yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add a site, like %1, to always open it in one browser.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Site rules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These win over app rules. A site also covers its subdomains.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TrayHost</name>
    <message>
        <source>Corvane</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TrayMenu</name>
    <message>
        <source>Open Corvane…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start at Login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit Corvane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore Previous Default Browser</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>Corvane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Release Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corvane %1 is available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corvane is up to date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not check for updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It was released on %1. You have Corvane %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have Corvane %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corvane %1 is the newest version.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
