<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>UiLanguageFixture</name>
    <message>
        <source>catalog</source>
        <translation>de</translation>
    </message>
</context>
<context>
    <name>tessaro::SettingsDialog</name>
    <message>
        <source>Settings · Tessaro</source>
        <translation>Einstellungen · Tessaro</translation>
    </message>
    <message>
        <source>Auto (system)</source>
        <translation>Automatisch (System)</translation>
    </message>
</context>
</TS>
