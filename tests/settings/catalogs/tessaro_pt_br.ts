<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>UiLanguageFixture</name>
    <message>
        <source>catalog</source>
        <translation>pt_br</translation>
    </message>
</context>
</TS>
