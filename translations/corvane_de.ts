<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>ActivityFooter</name>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Ready. Links are routed as you click them.</source>
        <translation>Bereit. Links werden beim Klicken weitergeleitet.</translation>
    </message>
    <message>
        <source>Waiting to become the default browser.</source>
        <translation>Wartet darauf, Standardbrowser zu werden.</translation>
    </message>
    <message>
        <source>1 rule cannot apply; see its row.</source>
        <translation>1 Regel kann nicht greifen; siehe ihre Zeile.</translation>
    </message>
    <message>
        <source>%1 rules cannot apply; see their rows.</source>
        <translation>%1 Regeln können nicht greifen; siehe ihre Zeilen.</translation>
    </message>
    <message>
        <source>Could not save the change: %1</source>
        <translation>Die Änderung konnte nicht gespeichert werden: %1</translation>
    </message>
</context>
<context>
    <name>AddAppMenu</name>
    <message>
        <source>Add App</source>
        <translation>App hinzufügen</translation>
    </message>
    <message>
        <source>Running apps</source>
        <translation>Laufende Apps</translation>
    </message>
    <message>
        <source>Choose from Applications…</source>
        <translation>Aus Anwendungen wählen …</translation>
    </message>
</context>
<context>
    <name>AddSiteSheet</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Add a site</source>
        <translation>Website hinzufügen</translation>
    </message>
    <message>
        <source>Links to this site open in the browser you pick, from any app.</source>
        <translation>Links zu dieser Website öffnen sich aus jeder App im gewählten Browser.</translation>
    </message>
    <message>
        <source>Site</source>
        <translation>Website</translation>
    </message>
    <message>
        <source>Open in</source>
        <translation>Öffnen in</translation>
    </message>
    <message>
        <source>Enter a site like %1 or %2.</source>
        <translation>Geben Sie eine Website wie %1 oder %2 ein.</translation>
    </message>
</context>
<context>
    <name>AppRuleRow</name>
    <message>
        <source>Opens links in</source>
        <translation>Öffnet Links in</translation>
    </message>
    <message>
        <source>Before opening its links,</source>
        <translation>Vor dem Öffnen seiner Links</translation>
    </message>
    <message>
        <source>Browser not found, using default</source>
        <translation>Browser nicht gefunden, Standard wird verwendet</translation>
    </message>
</context>
<context>
    <name>AppRulesSection</name>
    <message>
        <source>No rules yet</source>
        <translation>Noch keine Regeln</translation>
    </message>
    <message>
        <source>Add an app, like Slack, and choose where its links open.</source>
        <translation>Fügen Sie eine App wie Slack hinzu und wählen Sie, wo sich ihre Links öffnen.</translation>
    </message>
    <message>
        <source>App rules</source>
        <translation>App-Regeln</translation>
    </message>
    <message>
        <source>Links clicked in these apps skip the default and open in the browser you pick.</source>
        <translation>Links aus diesen Apps übergehen den Standard und öffnen sich im gewählten Browser.</translation>
    </message>
</context>
<context>
    <name>ApplicationChooser</name>
    <message>
        <source>Applications</source>
        <translation>Anwendungen</translation>
    </message>
    <message>
        <source>Already has an app rule</source>
        <translation>Hat bereits eine App-Regel</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Search applications</source>
        <translation>Anwendungen durchsuchen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
</context>
<context>
    <name>BrowserChooser</name>
    <message>
        <source>Open Link In</source>
        <translation>Link öffnen in</translation>
    </message>
    <message>
        <source>Open %1 in</source>
        <translation>%1 öffnen in</translation>
    </message>
    <message>
        <source>Open the link in</source>
        <translation>Den Link öffnen in</translation>
    </message>
    <message>
        <source>No browser is installed.</source>
        <translation>Es ist kein Browser installiert.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Always open %1 in the chosen browser</source>
        <translation>%1 &amp;immer im gewählten Browser öffnen</translation>
    </message>
    <message>
        <source>&amp;Always open links from %1 in the chosen browser</source>
        <translation>Links aus %1 &amp;immer im gewählten Browser öffnen</translation>
    </message>
    <message>
        <source>1 more link waiting</source>
        <translation>1 weiterer Link wartet</translation>
    </message>
    <message>
        <source>%1 more links waiting</source>
        <translation>%1 weitere Links warten</translation>
    </message>
</context>
<context>
    <name>BrowserPicker</name>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>Wählen …</translation>
    </message>
    <message>
        <source>Ask each time</source>
        <translation>Jedes Mal fragen</translation>
    </message>
</context>
<context>
    <name>ChooserRow</name>
    <message>
        <source>Key %1</source>
        <translation>Taste %1</translation>
    </message>
</context>
<context>
    <name>DefaultBrowserSection</name>
    <message>
        <source>All other apps</source>
        <translation>Alle anderen Apps</translation>
    </message>
    <message>
        <source>Default browser</source>
        <translation>Standardbrowser</translation>
    </message>
    <message>
        <source>Used for links from any app without its own rule.</source>
        <translation>Für Links aus allen Apps ohne eigene Regel.</translation>
    </message>
</context>
<context>
    <name>Header</name>
    <message>
        <source>Open every link in the right browser.</source>
        <translation>Jeden Link im richtigen Browser öffnen.</translation>
    </message>
</context>
<context>
    <name>LinkHandlingSection</name>
    <message>
        <source>Open the unwrapped link</source>
        <translation>Den ausgepackten Link öffnen</translation>
    </message>
    <message>
        <source>Open the link a redirect page such as Safe Links leads to, not the redirect page.</source>
        <translation>Den Link öffnen, zu dem eine Umleitungsseite wie Safe Links führt, nicht die Umleitungsseite.</translation>
    </message>
    <message>
        <source>Drop tracking parameters</source>
        <translation>Tracking-Parameter entfernen</translation>
    </message>
    <message>
        <source>Remove utm_source, fbclid and the like from a link before it opens.</source>
        <translation>utm_source, fbclid und Ähnliches vor dem Öffnen aus dem Link entfernen.</translation>
    </message>
    <message>
        <source>Recent links in the menu</source>
        <translation>Letzte Links im Menü</translation>
    </message>
    <message>
        <source>List the last ten links in the tray menu, to open them again in another browser.</source>
        <translation>Die letzten zehn Links im Menü der Statusleiste zeigen, um sie in einem anderen Browser erneut zu öffnen.</translation>
    </message>
    <message>
        <source>Link handling</source>
        <translation>Linkbehandlung</translation>
    </message>
    <message>
        <source>Rules decide on the link behind a redirect page such as Safe Links; opened as it came, the link still passes your organisation&apos;s check. Tracking parameters, once dropped, never reach the site. Recent links are kept in memory only.</source>
        <translation>Regeln entscheiden nach dem Link hinter einer Umleitungsseite wie Safe Links; unverändert geöffnet, durchläuft der Link weiter die Prüfung Ihrer Organisation. Entfernte Tracking-Parameter erreichen die Website nie. Letzte Links werden nur im Arbeitsspeicher gehalten.</translation>
    </message>
    <message>
        <source>No key</source>
        <translation>Keine Taste</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Umschalt</translation>
    </message>
    <message>
        <source>Ctrl</source>
        <translation>Strg</translation>
    </message>
    <message>
        <source>Alt</source>
        <translation>Alt</translation>
    </message>
    <message>
        <source>Key held to ask for a browser</source>
        <translation>Gehaltene Taste fragt nach dem Browser</translation>
    </message>
    <message>
        <source>A link that arrives while this key is held opens the chooser, whatever the rules say.</source>
        <translation>Ein Link, der kommt, während diese Taste gehalten wird, öffnet die Auswahl, was auch immer die Regeln sagen.</translation>
    </message>
    <message>
        <source>Your display server does not tell which keys are held</source>
        <translation>Ihr Display-Server meldet nicht, welche Tasten gehalten werden</translation>
    </message>
</context>
<context>
    <name>RecentLinksMenu</name>
    <message>
        <source>Recent links</source>
        <translation>Recent links</translation>
    </message>
    <message>
        <source>Open in</source>
        <translation>Open in</translation>
    </message>
    <message>
        <source>Copy Link</source>
        <translation>Copy Link</translation>
    </message>
</context>
<context>
    <name>RemoveButton</name>
    <message>
        <source>Remove rule</source>
        <translation>Regel entfernen</translation>
    </message>
</context>
<context>
    <name>RuleRowFrame</name>
    <message>
        <source>Browser for %1</source>
        <translation>Browser für %1</translation>
    </message>
    <message>
        <source>Remove rule for %1</source>
        <translation>Regel für %1 entfernen</translation>
    </message>
    <message>
        <source>Profile not found, opening without it</source>
        <translation>Profil nicht gefunden, Öffnen ohne Profil</translation>
    </message>
    <message>
        <source>App not found, rule not used</source>
        <translation>App nicht gefunden, Regel ungenutzt</translation>
    </message>
    <message>
        <source>An earlier rule for this site wins</source>
        <translation>Eine frühere Regel für diese Website gilt</translation>
    </message>
    <message>
        <source>An earlier rule for this app wins</source>
        <translation>Eine frühere Regel für diese App gilt</translation>
    </message>
</context>
<context>
    <name>SettingsWindow</name>
    <message>
        <source>Corvane</source>
        <translation>Corvane</translation>
    </message>
    <message>
        <source>Quit Corvane</source>
        <translation>Quit Corvane</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
</context>
<context>
    <name>SetupBanner</name>
    <message>
        <source>Make Default</source>
        <translation>Als Standard festlegen</translation>
    </message>
    <message>
        <source>Corvane isn&apos;t your default browser yet</source>
        <translation>Corvane ist noch nicht Ihr Standardbrowser</translation>
    </message>
    <message>
        <source>Links only get routed once your desktop sends them here.</source>
        <translation>Links werden erst weitergeleitet, wenn Ihr Desktop sie hierher schickt.</translation>
    </message>
</context>
<context>
    <name>SiteRuleRow</name>
    <message>
        <source>Always opens in</source>
        <translation>Öffnet immer in</translation>
    </message>
    <message>
        <source>Before opening,</source>
        <translation>Vor dem Öffnen</translation>
    </message>
    <message>
        <source>Browser not found, using other rules</source>
        <translation>Browser nicht gefunden, andere Regeln gelten</translation>
    </message>
</context>
<context>
    <name>SiteRulesSection</name>
    <message>
        <source>Add Site</source>
        <translation>Website hinzufügen</translation>
    </message>
    <message>
        <source>No site rules yet</source>
        <translation>Noch keine Website-Regeln</translation>
    </message>
    <message>
        <source>Add a site, like %1, to always open it in one browser.</source>
        <translation>Fügen Sie eine Website wie %1 hinzu, um sie immer im selben Browser zu öffnen.</translation>
    </message>
    <message>
        <source>Site rules</source>
        <translation>Website-Regeln</translation>
    </message>
    <message>
        <source>These win over app rules. A site also covers its subdomains.</source>
        <translation>Diese gehen App-Regeln vor. Eine Website umfasst auch ihre Subdomains.</translation>
    </message>
</context>
<context>
    <name>TrayHost</name>
    <message>
        <source>Corvane</source>
        <translation>Corvane</translation>
    </message>
</context>
<context>
    <name>TrayMenu</name>
    <message>
        <source>Open Corvane…</source>
        <translation>Open Corvane…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Check for Updates…</translation>
    </message>
    <message>
        <source>Start at Login</source>
        <translation>Start at Login</translation>
    </message>
    <message>
        <source>Restore Previous Default Browser</source>
        <translation>Restore Previous Default Browser</translation>
    </message>
    <message>
        <source>Quit Corvane</source>
        <translation>Quit Corvane</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>Corvane</source>
        <translation>Corvane</translation>
    </message>
    <message>
        <source>Open Release Page</source>
        <translation>Versionsseite öffnen</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>Corvane %1 is available</source>
        <translation>Corvane %1 ist verfügbar</translation>
    </message>
    <message>
        <source>Corvane is up to date</source>
        <translation>Corvane ist aktuell</translation>
    </message>
    <message>
        <source>Could not check for updates</source>
        <translation>Es konnte nicht nach Updates gesucht werden</translation>
    </message>
    <message>
        <source>It was released on %1. You have Corvane %2.</source>
        <translation>Veröffentlicht am %1. Sie haben Corvane %2.</translation>
    </message>
    <message>
        <source>You have Corvane %1.</source>
        <translation>Sie haben Corvane %1.</translation>
    </message>
    <message>
        <source>Corvane %1 is the newest version.</source>
        <translation>Corvane %1 ist die neueste Version.</translation>
    </message>
</context>
</TS>
