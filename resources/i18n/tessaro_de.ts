<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>LlamaRuntime</name>
    <message>
        <source>Model not loaded</source>
        <translation>Modell nicht geladen</translation>
    </message>
    <message>
        <source>Tokenization failed</source>
        <translation>Tokenisierung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Inference decoding failed</source>
        <translation>Dekodierung bei der Inferenz fehlgeschlagen</translation>
    </message>
    <message>
        <source>Token decode failed</source>
        <translation>Token-Dekodierung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Context length insufficient; please shorten the source text</source>
        <translation>Kontextlänge reicht nicht aus; bitte kürzen Sie den Ausgangstext</translation>
    </message>
    <message>
        <source>Model produced no output</source>
        <translation>Das Modell hat keine Ausgabe erzeugt</translation>
    </message>
    <message>
        <source>Translation stopped</source>
        <translation>Übersetzung angehalten</translation>
    </message>
</context>
<context>
    <name>LocalHistory</name>
    <message>
        <source>History not open</source>
        <translation>Verlauf nicht geöffnet</translation>
    </message>
    <message>
        <source>History open failed: %1</source>
        <translation>Verlauf konnte nicht geöffnet werden: %1</translation>
    </message>
    <message>
        <source>History table creation failed</source>
        <translation>Verlaufstabelle konnte nicht erstellt werden</translation>
    </message>
    <message>
        <source>History not saved: %1</source>
        <translation>Verlauf nicht gespeichert: %1</translation>
    </message>
    <message numerus="yes">
        <source>History · %n entries · local only</source>
        <translation>
            <numerusform>Verlauf · %n Eintrag · nur lokal</numerusform>
            <numerusform>Verlauf · %n Einträge · nur lokal</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TermBase</name>
    <message>
        <source>Glossary not open</source>
        <translation>Glossar nicht geöffnet</translation>
    </message>
    <message>
        <source>Glossary open failed</source>
        <translation>Glossar konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Glossary not ready</source>
        <translation>Glossar nicht bereit</translation>
    </message>
    <message>
        <source>Cannot open CSV</source>
        <translation>CSV-Datei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>No terms imported (need source,target columns)</source>
        <translation>Keine Begriffe importiert (Spalten source,target erforderlich)</translation>
    </message>
    <message>
        <source>Cannot write CSV</source>
        <translation>CSV-Datei kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Rows with only one column: %1</source>
        <translation>Zeilen mit nur einer Spalte: %1</translation>
    </message>
    <message>
        <source>Rows without a source term or a translation: %1</source>
        <translation>Zeilen ohne Ausgangsbegriff oder Übersetzung: %1</translation>
    </message>
    <message>
        <source>Rows holding a NUL character: %1</source>
        <translation>Zeilen mit einem NUL-Zeichen: %1</translation>
    </message>
    <message>
        <source>%1 of %2 rows imported.</source>
        <translation>%1 von %2 Zeilen importiert.</translation>
    </message>
    <message>
        <source>The glossary could not be written, so nothing was imported: %1</source>
        <translation>Das Glossar konnte nicht geschrieben werden, daher wurde nichts importiert: %1</translation>
    </message>
    <message>
        <source>Glossary: %1 of %2 terms applied</source>
        <translation>Glossar: %1 von %2 Begriffen angewendet</translation>
    </message>
    <message>
        <source>Glossary: %1 of %2 terms applied; missing: %3</source>
        <translation>Glossar: %1 von %2 Begriffen angewendet; fehlt: %3</translation>
    </message>
    <message numerus="yes">
        <source>Glossary: %n terms</source>
        <translation>
            <numerusform>Glossar: %n Begriff</numerusform>
            <numerusform>Glossar: %n Begriffe</numerusform>
        </translation>
    </message>
    <message>
        <source>Rows repeating the source term of an earlier row, which they replaced: %1</source>
        <translation>Zeilen, die den Ausgangsbegriff einer früheren Zeile wiederholen und sie ersetzt haben: %1</translation>
    </message>
</context>
<context>
    <name>Tessaro</name>
    <message>
        <source>Batch Translate</source>
        <translation>Stapelübersetzung</translation>
    </message>
    <message>
        <source>Please wait for the translation model to finish loading.</source>
        <translation>Bitte warten Sie, bis das Übersetzungsmodell vollständig geladen ist.</translation>
    </message>
    <message>
        <source>Select TXT / Markdown / Word / PDF (local translation)</source>
        <translation>TXT / Markdown / Word / PDF auswählen (lokale Übersetzung)</translation>
    </message>
    <message>
        <source>Documents (*.txt *.md *.markdown *.docx *.pdf);;Text (*.txt *.md *.markdown);;Word (*.docx);;PDF (*.pdf);;All files (*.*)</source>
        <translation>Dokumente (*.txt *.md *.markdown *.docx *.pdf);;Text (*.txt *.md *.markdown);;Word (*.docx);;PDF (*.pdf);;Alle Dateien (*.*)</translation>
    </message>
    <message>
        <source>Batch translating…</source>
        <translation>Stapelübersetzung läuft…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Translating: %1</source>
        <translation>Wird übersetzt: %1</translation>
    </message>
    <message>
        <source>Succeeded %1 / %2 files.
Translations written to *.translated.txt next to each source</source>
        <translation>Erfolgreich: %1 / %2 Dateien.
Die Übersetzungen wurden jeweils neben der Quelldatei als *.translated.txt gespeichert</translation>
    </message>
    <message>
        <source>Failed:</source>
        <translation>Fehlgeschlagen:</translation>
    </message>
    <message>
        <source>Batch translation complete</source>
        <translation>Stapelübersetzung abgeschlossen</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>OCR</source>
        <translation>OCR</translation>
    </message>
    <message>
        <source>extracting text</source>
        <translation>Textextraktion</translation>
    </message>
    <message>
        <source>%1 · %2 %3/%4</source>
        <translation>%1 · %2 %3/%4</translation>
    </message>
    <message>
        <source>%1: cannot read</source>
        <translation>%1: kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>%1: file too large to translate as text (over 64 MiB)</source>
        <translation>%1: Datei zu groß für die Übersetzung als Text (über 64 MiB)</translation>
    </message>
    <message>
        <source>%1: empty text</source>
        <translation>%1: kein Text vorhanden</translation>
    </message>
    <message>
        <source>Translation failed</source>
        <translation>Übersetzung fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1: cannot write translation</source>
        <translation>%1: Übersetzung kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Filter history</source>
        <translation>Verlauf filtern</translation>
    </message>
    <message>
        <source>Lookup</source>
        <translation>Nachschlagen</translation>
    </message>
    <message>
        <source>Examples</source>
        <translation>Beispiele</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>Übersetzung</translation>
    </message>
    <message>
        <source>Clear History</source>
        <translation>Verlauf löschen</translation>
    </message>
    <message>
        <source>Clear all local translation history? This cannot be undone.</source>
        <translation>Den gesamten lokalen Übersetzungsverlauf löschen? Dies kann nicht rückgängig gemacht werden.</translation>
    </message>
    <message>
        <source>History cleared</source>
        <translation>Verlauf gelöscht</translation>
    </message>
    <message>
        <source>Export History</source>
        <translation>Verlauf exportieren</translation>
    </message>
    <message>
        <source>Encrypted history (*.tessarohist)</source>
        <translation>Verschlüsselter Verlauf (*.tessarohist)</translation>
    </message>
    <message>
        <source>JSON (*.json)</source>
        <translation>JSON (*.json)</translation>
    </message>
    <message>
        <source>History exported: %1</source>
        <translation>Verlauf exportiert: %1</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>Export fehlgeschlagen</translation>
    </message>
    <message>
        <source>Tessaro (tray resident)</source>
        <translation>Tessaro (im Infobereich aktiv)</translation>
    </message>
    <message>
        <source>Translate (sentence)</source>
        <translation>Übersetzen (Satz)</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Minimized to the tray. Click &quot;Quit Completely&quot; to actually exit.</source>
        <translation>In den Infobereich minimiert. Klicken Sie auf „Vollständig beenden“, um das Programm tatsächlich zu beenden.</translation>
    </message>
    <message>
        <source>GPU layers updated, reloading model…</source>
        <translation>GPU-Layer aktualisiert, Modell wird neu geladen…</translation>
    </message>
    <message>
        <source>Loading model in background…</source>
        <translation>Modell wird im Hintergrund geladen…</translation>
    </message>
    <message>
        <source>Model ready · multi-language translation</source>
        <translation>Modell bereit · mehrsprachige Übersetzung</translation>
    </message>
    <message>
        <source>Model failed to load. Please check the model file.</source>
        <translation>Das Modell konnte nicht geladen werden. Bitte überprüfen Sie die Modelldatei.</translation>
    </message>
    <message>
        <source>Tessaro · Translate Selection</source>
        <translation>Tessaro · Auswahl übersetzen</translation>
    </message>
    <message>
        <source>Translating…</source>
        <translation>Wird übersetzt…</translation>
    </message>
    <message>
        <source>Running local OCR…</source>
        <translation>Lokale OCR läuft…</translation>
    </message>
    <message>
        <source>Screenshot cancelled</source>
        <translation>Screenshot abgebrochen</translation>
    </message>
    <message>
        <source>Tessaro · Screenshot OCR</source>
        <translation>Tessaro · Screenshot-OCR</translation>
    </message>
    <message>
        <source>OCR not completed</source>
        <translation>OCR nicht abgeschlossen</translation>
    </message>
    <message>
        <source>Tessaro · Screenshot Translate</source>
        <translation>Tessaro · Screenshot übersetzen</translation>
    </message>
    <message>
        <source>Offline mode · %1</source>
        <translation>Offline-Modus · %1</translation>
    </message>
    <message>
        <source>Model awaiting load</source>
        <translation>Modell: Laden ausstehend</translation>
    </message>
    <message>
        <source>History awaiting load</source>
        <translation>Verlauf: Laden ausstehend</translation>
    </message>
    <message>
        <source>Glossary awaiting load</source>
        <translation>Glossar: Laden ausstehend</translation>
    </message>
    <message>
        <source>Offline mode · Initializing…</source>
        <translation>Offline-Modus · Wird initialisiert…</translation>
    </message>
    <message>
        <source>Translate</source>
        <translation>Übersetzen</translation>
    </message>
    <message>
        <source>Source text</source>
        <translation>Ausgangstext</translation>
    </message>
    <message>
        <source>The text to translate. Ctrl+Enter translates it.</source>
        <translation>Der zu übersetzende Text. Mit Ctrl+Enter wird er übersetzt.</translation>
    </message>
    <message>
        <source>The translation of the source text, read-only.</source>
        <translation>Die Übersetzung des Ausgangstexts, schreibgeschützt.</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>Switches between translating and the translation history.</source>
        <translation>Wechselt zwischen Übersetzen und Übersetzungsverlauf.</translation>
    </message>
    <message>
        <source>Source language</source>
        <translation>Ausgangssprache</translation>
    </message>
    <message>
        <source>Target language</source>
        <translation>Zielsprache</translation>
    </message>
    <message>
        <source>Auto-detect</source>
        <translation>Automatisch erkennen</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Technical</source>
        <translation>Technisch</translation>
    </message>
    <message>
        <source>Business</source>
        <translation>Geschäftlich</translation>
    </message>
    <message>
        <source>Hotkeys: %1 Translate selection · %2 Screenshot OCR · Close to tray</source>
        <translation>Tastenkürzel: %1 Auswahl übersetzen · %2 Screenshot-OCR · Schließen minimiert in den Infobereich</translation>
    </message>
    <message>
        <source> (some failed to register — possibly in use)</source>
        <translation> (einige konnten nicht registriert werden — möglicherweise bereits belegt)</translation>
    </message>
    <message>
        <source>AI Translate</source>
        <translation>KI-Übersetzung</translation>
    </message>
    <message>
        <source>My Translations</source>
        <translation>Meine Übersetzungen</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Enter a sentence and click Translate. All inference is local — nothing is uploaded.</source>
        <translation>Geben Sie einen Satz ein und klicken Sie auf „Übersetzen“. Die gesamte Inferenz läuft lokal — es wird nichts hochgeladen.</translation>
    </message>
    <message>
        <source>Local translation records. Export or clear.</source>
        <translation>Lokal gespeicherte Übersetzungen. Exportieren oder löschen.</translation>
    </message>
    <message>
        <source>Enter a sentence or paragraph to translate…</source>
        <translation>Satz oder Absatz zum Übersetzen eingeben…</translation>
    </message>
    <message>
        <source>History (read-only preview)</source>
        <translation>Verlauf (schreibgeschützte Vorschau)</translation>
    </message>
    <message>
        <source>Filter history…</source>
        <translation>Verlauf filtern…</translation>
    </message>
    <message>
        <source>Model not ready</source>
        <translation>Modell nicht bereit</translation>
    </message>
    <message>
        <source>The translation model is still loading. If this message keeps appearing, make sure the models folder is next to the program, then restart Tessaro.</source>
        <translation>Das Übersetzungsmodell wird noch geladen. Falls diese Meldung weiterhin erscheint, stellen Sie sicher, dass sich der Ordner „models“ neben dem Programm befindet, und starten Sie Tessaro neu.</translation>
    </message>
    <message>
        <source>Translation complete (local)</source>
        <translation>Übersetzung abgeschlossen (lokal)</translation>
    </message>
    <message>
        <source>Tessaro · Notice</source>
        <translation>Tessaro · Hinweis</translation>
    </message>
    <message>
        <source>Translation not completed</source>
        <translation>Übersetzung nicht abgeschlossen</translation>
    </message>
    <message>
        <source>Welcome to Tessaro.</source>
        <translation>Willkommen bei Tessaro.</translation>
    </message>
    <message>
        <source>• Translation runs locally — your text is not uploaded.</source>
        <translation>• Die Übersetzung läuft lokal — Ihr Text wird nicht hochgeladen.</translation>
    </message>
    <message>
        <source>• Place the Hy-MT model under the app&apos;s models folder (see status panel).</source>
        <translation>• Legen Sie das Hy-MT-Modell im Ordner „models“ der Anwendung ab (siehe Statusbereich).</translation>
    </message>
    <message>
        <source>Help → About for version and support.</source>
        <translation>Version und Support finden Sie unter Hilfe → Über Tessaro.</translation>
    </message>
    <message>
        <source>Welcome</source>
        <translation>Willkommen</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Tessaro&lt;/h3&gt;&lt;p&gt;Version %1 · %2&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Tessaro&lt;/h3&gt;&lt;p&gt;Version %1 · %2&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;Offline AI translation, selection translate, screenshot OCR, glossary, and batch documents.&lt;/p&gt;</source>
        <translation>&lt;p&gt;Offline-KI-Übersetzung, Übersetzung markierter Texte, Screenshot-OCR, Glossar und Stapelverarbeitung von Dokumenten.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>About Tessaro</source>
        <translation>Über Tessaro</translation>
    </message>
    <message>
        <source>bind the command tessaro --translate-selection or tessaro --screenshot-ocr in your desktop&apos;s keyboard settings</source>
        <translation>binden Sie den Befehl tessaro --translate-selection oder tessaro --screenshot-ocr in den Tastatureinstellungen Ihres Desktops</translation>
    </message>
    <message>
        <source> (waiting for the desktop to bind them)</source>
        <translation> (warten, bis der Desktop sie bindet)</translation>
    </message>
    <message>
        <source> (bound by the desktop)</source>
        <translation> (vom Desktop gebunden)</translation>
    </message>
    <message>
        <source> (the desktop bound only some of them; %1)</source>
        <translation> (der Desktop hat nur einige gebunden; %1)</translation>
    </message>
    <message>
        <source> (refused in the desktop&apos;s shortcut dialog; %1)</source>
        <translation> (im Kurzbefehl-Dialog des Desktops abgelehnt; %1)</translation>
    </message>
    <message>
        <source> (this desktop offers no global hotkeys; %1)</source>
        <translation> (dieser Desktop bietet keine globalen Tastenkürzel; %1)</translation>
    </message>
    <message>
        <source>Screenshot cancelled: the desktop refused the screen capture</source>
        <translation>Screenshot abgebrochen: Der Desktop hat die Bildschirmaufnahme abgelehnt</translation>
    </message>
    <message>
        <source>Screenshot cancelled: this desktop offers no screenshot service</source>
        <translation>Screenshot abgebrochen: Dieser Desktop bietet keinen Screenshot-Dienst</translation>
    </message>
    <message>
        <source>Screenshot cancelled: the desktop&apos;s screenshot could not be read</source>
        <translation>Screenshot abgebrochen: Der Screenshot des Desktops konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>No model file was found. Place Hy-MT2-1.8B-Q4_K_M.gguf (about 1.1 GB) in %1; Tessaro loads it as soon as the copy is complete.</source>
        <translation>Keine Modelldatei gefunden. Legen Sie Hy-MT2-1.8B-Q4_K_M.gguf (etwa 1,1 GB) in %1 ab; Tessaro lädt sie, sobald die Kopie vollständig ist.</translation>
    </message>
    <message>
        <source>%1

Place a working model file in %2; Tessaro loads it as soon as the copy is complete.</source>
        <translation>%1

Legen Sie eine funktionierende Modelldatei in %2 ab; Tessaro lädt sie, sobald die Kopie vollständig ist.</translation>
    </message>
    <message>
        <source>Open models folder</source>
        <translation>Modellordner öffnen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Batch: %1 blocks translated, %2 taken from earlier runs</source>
        <translation>Stapel: %1 Blöcke übersetzt, %2 aus früheren Läufen übernommen</translation>
    </message>
    <message>
        <source>File %1 of %2 · block %3 of %4</source>
        <translation>Datei %1 von %2 · Block %3 von %4</translation>
    </message>
    <message>
        <source>File %1 of %2</source>
        <translation>Datei %1 von %2</translation>
    </message>
    <message>
        <source>Elapsed %1</source>
        <translation>Vergangen %1</translation>
    </message>
    <message>
        <source>about %1 left</source>
        <translation>noch etwa %1</translation>
    </message>
    <message>
        <source>%1 tokens/s</source>
        <translation>%1 Token/s</translation>
    </message>
    <message>
        <source>%1: block %2 of %3: the translation reached the answer limit and was cut off</source>
        <translation>%1: Block %2 von %3: Die Übersetzung hat die Antwortgrenze erreicht und wurde abgeschnitten</translation>
    </message>
    <message>
        <source>%1: block %2 of %3: %4</source>
        <translation>%1: Block %2 von %3: %4</translation>
    </message>
    <message>
        <source>Hotkeys: %1 Translate selection · %2 Screenshot OCR · Closing the window quits</source>
        <translation>Tastenkürzel: %1 Auswahl übersetzen · %2 Screenshot-OCR · Schließen des Fensters beendet das Programm</translation>
    </message>
    <message>
        <source>&amp;Show main window</source>
        <translation>Hauptfenster &amp;anzeigen</translation>
    </message>
    <message>
        <source>&amp;Quit Completely</source>
        <translation>Vollständig &amp;beenden</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Batch Translate TXT/MD/DOCX/PDF…</source>
        <translation>TXT/MD/DOCX/PDF &amp;stapelweise übersetzen…</translation>
    </message>
    <message>
        <source>&amp;Export History…</source>
        <translation>Verlauf &amp;exportieren…</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>E&amp;xtras</translation>
    </message>
    <message>
        <source>&amp;Settings…</source>
        <translation>&amp;Einstellungen…</translation>
    </message>
    <message>
        <source>&amp;Glossary…</source>
        <translation>&amp;Glossar…</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;User guide (website)…</source>
        <translation>&amp;Benutzerhandbuch (Website)…</translation>
    </message>
    <message>
        <source>&amp;About Tessaro…</source>
        <translation>&amp;Über Tessaro…</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Sprache</translation>
    </message>
    <message>
        <source>&amp;Auto (system)</source>
        <translation>&amp;Automatisch (System)</translation>
    </message>
    <message>
        <source>Enter the API key of the server at %1.</source>
        <translation>Geben Sie den API-Schlüssel des Servers unter %1 ein.</translation>
    </message>
    <message>
        <source>Enter a sentence and click Translate. The text is sent to the inference server for translation.</source>
        <translation>Geben Sie einen Satz ein und klicken Sie auf „Übersetzen“. Der Text wird zur Übersetzung an den Inferenzserver gesendet.</translation>
    </message>
    <message>
        <source>Translation complete (server)</source>
        <translation>Übersetzung abgeschlossen (Server)</translation>
    </message>
</context>
<context>
    <name>TessaroClass</name>
    <message>
        <source>Tessaro · AI Translator</source>
        <translation>Tessaro · KI-Übersetzer</translation>
    </message>
    <message>
        <source>Tessaro</source>
        <translation>Tessaro</translation>
    </message>
    <message>
        <source>Offline · No Internet</source>
        <translation>Offline · Kein Internet</translation>
    </message>
    <message>
        <source>Quick Actions</source>
        <translation>Schnellaktionen</translation>
    </message>
    <message>
        <source>Translate Selection</source>
        <translation>Auswahl übersetzen</translation>
    </message>
    <message>
        <source>Look Up Selection</source>
        <translation>Auswahl nachschlagen</translation>
    </message>
    <message>
        <source>Screenshot OCR</source>
        <translation>Screenshot-OCR</translation>
    </message>
    <message>
        <source>Status: Initializing…</source>
        <translation>Status: Wird initialisiert…</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Quelle</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>Ziel</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>Stil</translation>
    </message>
    <message>
        <source>Clear History</source>
        <translation>Verlauf löschen</translation>
    </message>
    <message>
        <source>Definitions and translations appear here</source>
        <translation>Definitionen und Übersetzungen erscheinen hier</translation>
    </message>
</context>
<context>
    <name>tessaro::BackgroundModelLoader</name>
    <message>
        <source>Model load failed: %1</source>
        <translation>Laden des Modells fehlgeschlagen: %1</translation>
    </message>
</context>
<context>
    <name>tessaro::FloatingResult</name>
    <message>
        <source>Tessaro · Translate Selection</source>
        <translation>Tessaro · Auswahl übersetzen</translation>
    </message>
    <message>
        <source>Tessaro</source>
        <translation>Tessaro</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>Speak</source>
        <translation>Vorlesen</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
</context>
<context>
    <name>tessaro::HistoryExportDialog</name>
    <message>
        <source>Export History</source>
        <translation>Verlauf exportieren</translation>
    </message>
    <message>
        <source>Plain JSON (.json)</source>
        <translation>Einfaches JSON (.json)</translation>
    </message>
    <message>
        <source>Encrypted with a password (.tessarohist)</source>
        <translation>Mit einem Passwort verschlüsselt (.tessarohist)</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <source>Repeat password:</source>
        <translation>Passwort wiederholen:</translation>
    </message>
    <message>
        <source>Export format:</source>
        <translation>Exportformat:</translation>
    </message>
    <message>
        <source>Enter the password that will open this file; it is not stored anywhere.</source>
        <translation>Geben Sie das Passwort ein, mit dem sich diese Datei öffnen lässt; es wird nirgends gespeichert.</translation>
    </message>
    <message>
        <source>The two passwords differ.</source>
        <translation>Die beiden Passwörter stimmen nicht überein.</translation>
    </message>
</context>
<context>
    <name>tessaro::HyMtEngine</name>
    <message>
        <source>Model not loaded</source>
        <translation>Modell nicht geladen</translation>
    </message>
    <message>
        <source>Loading model: %1 (GPU layers %2)…</source>
        <translation>Modell wird geladen: %1 (GPU-Layer: %2)…</translation>
    </message>
    <message>
        <source>Ready · %1 · GPU layers %2 · local llama.cpp · offline by default</source>
        <translation>Bereit · %1 · GPU-Layer: %2 · lokales llama.cpp · standardmäßig offline</translation>
    </message>
    <message>
        <source>Model load failed: %1 is AngelSlim STQ quantized; the Linux-x64 bundled llama.cpp cannot load it. Use models/Hy-MT2-1.8B-Q4_K_M.gguf (~1.1GB) instead, downloadable via scripts/download_hymt_q4</source>
        <translation>Laden des Modells fehlgeschlagen: %1 ist mit AngelSlim STQ quantisiert; das mitgelieferte llama.cpp für Linux-x64 kann es nicht laden. Verwenden Sie stattdessen models/Hy-MT2-1.8B-Q4_K_M.gguf (~1,1 GB), herunterladbar über scripts/download_hymt_q4</translation>
    </message>
    <message>
        <source> (check that the GGUF is intact)</source>
        <translation> (prüfen Sie, ob die GGUF-Datei intakt ist)</translation>
    </message>
    <message>
        <source>Model load failed: %1</source>
        <translation>Laden des Modells fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>No text to translate</source>
        <translation>Kein Text zum Übersetzen</translation>
    </message>
    <message>
        <source>No word to generate examples for</source>
        <translation>Kein Wort, für das Beispiele erzeugt werden können</translation>
    </message>
    <message>
        <source>Previous inference not finished yet, please wait</source>
        <translation>Vorherige Inferenz ist noch nicht abgeschlossen, bitte warten</translation>
    </message>
    <message>
        <source>Translation failed</source>
        <translation>Übersetzung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Engine busy</source>
        <translation>Engine ausgelastet</translation>
    </message>
    <message>
        <source>The translation model is still loading. Please try again in a moment.</source>
        <translation>Das Übersetzungsmodell wird noch geladen. Bitte versuchen Sie es gleich noch einmal.</translation>
    </message>
    <message>
        <source>Model not found: place Hy-MT2-1.8B-Q4_K_M.gguf (~1.1GB, Linux-ready) in %1 (offline by default; copy it manually)</source>
        <translation>Modell nicht gefunden: Legen Sie Hy-MT2-1.8B-Q4_K_M.gguf (~1,1 GB, Linux-tauglich) in %1 ab (standardmäßig offline; bitte manuell kopieren)</translation>
    </message>
</context>
<context>
    <name>tessaro::ModelLocator</name>
    <message>
        <source>Cannot write the unscrambled copy of %1 to %2: %3</source>
        <translation>Die entschlüsselte Kopie von %1 kann nicht nach %2 geschrieben werden: %3</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>cannot seek to byte %1</source>
        <translation>Byte %1 kann nicht angesteuert werden</translation>
    </message>
    <message>
        <source>the file ended after %1 of %2 bytes</source>
        <translation>die Datei endete nach %1 von %2 Bytes</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine reguläre Datei</translation>
    </message>
</context>
<context>
    <name>tessaro::ScreenshotOverlay</name>
    <message>
        <source>%1 × %2</source>
        <translation>%1 × %2</translation>
    </message>
    <message>
        <source>Drag to select · Enter to confirm · Esc / right-click to cancel</source>
        <translation>Ziehen zum Auswählen · Enter zum Bestätigen · Esc / Rechtsklick zum Abbrechen</translation>
    </message>
</context>
<context>
    <name>tessaro::SettingsDialog</name>
    <message>
        <source>Settings · Tessaro</source>
        <translation>Einstellungen · Tessaro</translation>
    </message>
    <message>
        <source>0 = CPU only; &gt;0 tries to offload that many layers to the GPU (requires a backend like ggml-cuda)</source>
        <translation>0 = nur CPU; &gt;0 versucht, entsprechend viele Layer auf die GPU auszulagern (erfordert ein Backend wie ggml-cuda)</translation>
    </message>
    <message>
        <source>GPU layers (n_gpu_layers)</source>
        <translation>GPU-Layer (n_gpu_layers)</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>Follow system</source>
        <translation>Wie System</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>Design</translation>
    </message>
    <message>
        <source>Auto (system)</source>
        <translation>Automatisch (System)</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>GPU backend detection</source>
        <translation>GPU-Backend-Erkennung</translation>
    </message>
    <message>
        <source>Apply suggested layers (%1)</source>
        <translation>Empfohlene Layer übernehmen (%1)</translation>
    </message>
    <message>
        <source>Open app folder</source>
        <translation>Programmordner öffnen</translation>
    </message>
    <message>
        <source>Translate selection</source>
        <translation>Auswahl übersetzen</translation>
    </message>
    <message>
        <source>Screenshot OCR</source>
        <translation>Screenshot-OCR</translation>
    </message>
    <message>
        <source>Settings are stored locally only. Changing GPU layers reloads the translation model.
Hotkeys should include Ctrl/Shift to avoid conflicts with the system.</source>
        <translation>Einstellungen werden nur lokal gespeichert. Eine Änderung der GPU-Layer lädt das Übersetzungsmodell neu.
Tastenkürzel sollten Ctrl/Shift enthalten, um Konflikte mit dem System zu vermeiden.</translation>
    </message>
    <message>
        <source>GPU suggestion</source>
        <translation>GPU-Empfehlung</translation>
    </message>
    <message>
        <source>No ggml backend shared object detected; suggested layers set to 0 (CPU).
Please build and copy the CUDA/Vulkan shared objects first.</source>
        <translation>Keine ggml-Backend-Bibliothek (.so) gefunden; empfohlene Layer auf 0 gesetzt (CPU).
Bitte erstellen und kopieren Sie zuerst die CUDA-/Vulkan-Bibliotheken (.so).</translation>
    </message>
    <message>
        <source>GPU backend not ready</source>
        <translation>GPU-Backend nicht bereit</translation>
    </message>
    <message>
        <source>No libggml-cuda.so / libggml-vulkan.so detected; layers &gt; 0 will likely have no effect.
Save this setting anyway?

Choose &quot;No&quot; to revert to 0.</source>
        <translation>Keine libggml-cuda.so / libggml-vulkan.so gefunden; Layer &gt; 0 haben wahrscheinlich keine Wirkung.
Diese Einstellung trotzdem speichern?

Wählen Sie „Nein“, um auf 0 zurückzusetzen.</translation>
    </message>
    <message>
        <source>Hotkey not saved</source>
        <translation>Tastenkürzel nicht gespeichert</translation>
    </message>
    <message>
        <source>The hotkey for &quot;%1&quot; needs Ctrl, Alt or Meta: Shift alone would take a key away from typing.</source>
        <translation>Das Tastenkürzel für „%1“ braucht Strg, Alt oder Meta: Umschalt allein würde eine Taste beim Tippen wegnehmen.</translation>
    </message>
    <message>
        <source>%1 is an editing key that every application needs. Choose another combination for &quot;%2&quot;.</source>
        <translation>%1 ist eine Bearbeitungstaste, die jede Anwendung braucht. Wählen Sie für „%2“ eine andere Kombination.</translation>
    </message>
    <message>
        <source>Both hotkeys are %1. Choose a different combination for each.</source>
        <translation>Beide Tastenkürzel sind %1. Wählen Sie für jedes eine andere Kombination.</translation>
    </message>
    <message>
        <source>Clear %1</source>
        <translation>%1 leeren</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Engine</source>
        <translation>Engine</translation>
    </message>
    <message>
        <source>Local model</source>
        <translation>Lokales Modell</translation>
    </message>
    <message>
        <source>Inference server</source>
        <translation>Inferenzserver</translation>
    </message>
    <message>
        <source>Translate with</source>
        <translation>Übersetzen mit</translation>
    </message>
    <message>
        <source>Server address</source>
        <translation>Serveradresse</translation>
    </message>
    <message>
        <source>List models</source>
        <translation>Modelle auflisten</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Modell</translation>
    </message>
    <message>
        <source>API key</source>
        <translation>API-Schlüssel</translation>
    </message>
    <message>
        <source>allow unencrypted connections on this network</source>
        <translation>unverschlüsselte Verbindungen in diesem Netzwerk erlauben</translation>
    </message>
    <message>
        <source>Plain http:// sends your texts and the API key unencrypted: anyone on this network can read them. Allow it only on a network you trust.</source>
        <translation>Einfaches http:// sendet Ihre Texte und den API-Schlüssel unverschlüsselt: Jeder in diesem Netzwerk kann sie lesen. Erlauben Sie es nur in einem Netzwerk, dem Sie vertrauen.</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>Durchsuchen…</translation>
    </message>
    <message>
        <source>CA file</source>
        <translation>CA-Datei</translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>Verbindung testen</translation>
    </message>
    <message>
        <source>No secret store is available: the key is kept only until Tessaro quits.</source>
        <translation>Kein Schlüsselspeicher verfügbar: Der Schlüssel wird nur bis zum Beenden von Tessaro aufbewahrt.</translation>
    </message>
    <message>
        <source>The secret store could not be read: %1</source>
        <translation>Der Schlüsselspeicher konnte nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>The CA file %1 cannot be read.</source>
        <translation>Die CA-Datei %1 kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The server address must start with http:// or https://, for example http://127.0.0.1:8080/v1.</source>
        <translation>Die Serveradresse muss mit http:// oder https:// beginnen, zum Beispiel http://127.0.0.1:8080/v1.</translation>
    </message>
    <message>
        <source>%1 is not this computer, and plain http:// would send your texts and the API key unencrypted. Use https://, or tick &quot;allow unencrypted connections on this network&quot;.</source>
        <translation>%1 ist nicht dieser Computer, und einfaches http:// würde Ihre Texte und den API-Schlüssel unverschlüsselt senden. Verwenden Sie https:// oder aktivieren Sie „unverschlüsselte Verbindungen in diesem Netzwerk erlauben“.</translation>
    </message>
    <message>
        <source>Certificates (*.pem *.crt);;All files (*)</source>
        <translation>Zertifikate (*.pem *.crt);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Server not saved</source>
        <translation>Server nicht gespeichert</translation>
    </message>
</context>
<context>
    <name>tessaro::TermBaseDialog</name>
    <message>
        <source>Glossary · Tessaro</source>
        <translation>Glossar · Tessaro</translation>
    </message>
    <message>
        <source>When the source text matches a term during translation, the translation below is used first (local, offline).
CSV format: source,target[,note]</source>
        <translation>Enthält der Ausgangstext bei der Übersetzung einen dieser Begriffe, wird bevorzugt die unten hinterlegte Übersetzung verwendet (lokal, offline).
CSV-Format: source,target[,note]</translation>
    </message>
    <message>
        <source>Source term</source>
        <translation>Ausgangsbegriff</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>Übersetzung</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <source>Note (optional)</source>
        <translation>Notiz (optional)</translation>
    </message>
    <message>
        <source>Add/Update</source>
        <translation>Hinzufügen/Aktualisieren</translation>
    </message>
    <message>
        <source>Remove selected</source>
        <translation>Auswahl entfernen</translation>
    </message>
    <message>
        <source>Import CSV…</source>
        <translation>CSV importieren…</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>CSV exportieren…</translation>
    </message>
    <message>
        <source>Glossary</source>
        <translation>Glossar</translation>
    </message>
    <message>
        <source>Please fill in both the source term and its translation.</source>
        <translation>Bitte geben Sie sowohl den Ausgangsbegriff als auch seine Übersetzung ein.</translation>
    </message>
    <message>
        <source>Import term CSV</source>
        <translation>Begriffe aus CSV importieren</translation>
    </message>
    <message>
        <source>CSV (*.csv);;All files (*.*)</source>
        <translation>CSV (*.csv);;Alle Dateien (*.*)</translation>
    </message>
    <message>
        <source>Import failed</source>
        <translation>Import fehlgeschlagen</translation>
    </message>
    <message>
        <source>Import complete</source>
        <translation>Import abgeschlossen</translation>
    </message>
    <message>
        <source>Terms imported. Total now %1.</source>
        <translation>Begriffe importiert. Insgesamt jetzt %1.</translation>
    </message>
    <message>
        <source>Export term CSV</source>
        <translation>Begriffe als CSV exportieren</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>Export fehlgeschlagen</translation>
    </message>
    <message>
        <source>Export complete</source>
        <translation>Export abgeschlossen</translation>
    </message>
    <message>
        <source>A glossary term cannot contain a NUL character.</source>
        <translation>Ein Glossarbegriff darf kein NUL-Zeichen enthalten.</translation>
    </message>
</context>
</TS>
