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
</context>
<context>
    <name>BrowserPicker</name>
    <message>
        <source>Choose…</source>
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
</TS>
