<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>UiLanguageFixture</name>
    <message>
        <source>catalog</source>
        <translation>zh_cn</translation>
    </message>
</context>
</TS>
