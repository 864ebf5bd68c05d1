<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>LocalHistory</name>
    <message numerus="yes">
        <source>History · %n entries · local only</source>
        <translation>
            <numerusform>History · %n entry · local only</numerusform>
            <numerusform>History · %n entries · local only</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TermBase</name>
    <message numerus="yes">
        <source>Glossary: %n terms</source>
        <translation>
            <numerusform>Glossary: %n term</numerusform>
            <numerusform>Glossary: %n terms</numerusform>
        </translation>
    </message>
</context>
</TS>
