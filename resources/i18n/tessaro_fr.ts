<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>LlamaRuntime</name>
    <message>
        <source>Model not loaded</source>
        <translation>Modèle non chargé</translation>
    </message>
    <message>
        <source>Tokenization failed</source>
        <translation>Échec de la tokenisation</translation>
    </message>
    <message>
        <source>Inference decoding failed</source>
        <translation>Échec du décodage lors de l&apos;inférence</translation>
    </message>
    <message>
        <source>Token decode failed</source>
        <translation>Échec du décodage des jetons</translation>
    </message>
    <message>
        <source>Context length insufficient; please shorten the source text</source>
        <translation>Longueur de contexte insuffisante&#xa0;; veuillez raccourcir le texte source</translation>
    </message>
    <message>
        <source>Model produced no output</source>
        <translation>Le modèle n&apos;a produit aucun résultat</translation>
    </message>
    <message>
        <source>Translation stopped</source>
        <translation>Traduction arrêtée</translation>
    </message>
</context>
<context>
    <name>LocalHistory</name>
    <message>
        <source>History not open</source>
        <translation>Historique non ouvert</translation>
    </message>
    <message>
        <source>History open failed: %1</source>
        <translation>Échec de l&apos;ouverture de l&apos;historique&#xa0;: %1</translation>
    </message>
    <message>
        <source>History table creation failed</source>
        <translation>Échec de la création de la table d&apos;historique</translation>
    </message>
    <message>
        <source>History not saved: %1</source>
        <translation>Historique non enregistré : %1</translation>
    </message>
    <message numerus="yes">
        <source>History · %n entries · local only</source>
        <translation>
            <numerusform>Historique · %n entrée · local uniquement</numerusform>
            <numerusform>Historique · %n entrées · local uniquement</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TermBase</name>
    <message>
        <source>Glossary not open</source>
        <translation>Glossaire non ouvert</translation>
    </message>
    <message>
        <source>Glossary open failed</source>
        <translation>Échec de l&apos;ouverture du glossaire</translation>
    </message>
    <message>
        <source>Glossary not ready</source>
        <translation>Glossaire non prêt</translation>
    </message>
    <message>
        <source>Cannot open CSV</source>
        <translation>Impossible d&apos;ouvrir le fichier CSV</translation>
    </message>
    <message>
        <source>No terms imported (need source,target columns)</source>
        <translation>Aucun terme importé (colonnes source,target requises)</translation>
    </message>
    <message>
        <source>Cannot write CSV</source>
        <translation>Impossible d&apos;écrire le fichier CSV</translation>
    </message>
    <message>
        <source>Rows with only one column: %1</source>
        <translation>Lignes avec une seule colonne : %1</translation>
    </message>
    <message>
        <source>Rows without a source term or a translation: %1</source>
        <translation>Lignes sans terme source ou sans traduction : %1</translation>
    </message>
    <message>
        <source>Rows holding a NUL character: %1</source>
        <translation>Lignes contenant un caractère NUL : %1</translation>
    </message>
    <message>
        <source>%1 of %2 rows imported.</source>
        <translation>%1 lignes sur %2 importées.</translation>
    </message>
    <message>
        <source>The glossary could not be written, so nothing was imported: %1</source>
        <translation>Le glossaire n’a pas pu être écrit, rien n’a donc été importé : %1</translation>
    </message>
    <message>
        <source>Glossary: %1 of %2 terms applied</source>
        <translation>Glossaire : %1 termes sur %2 appliqués</translation>
    </message>
    <message>
        <source>Glossary: %1 of %2 terms applied; missing: %3</source>
        <translation>Glossaire : %1 termes sur %2 appliqués ; manquants : %3</translation>
    </message>
    <message numerus="yes">
        <source>Glossary: %n terms</source>
        <translation>
            <numerusform>Glossaire&#xa0;: %n terme</numerusform>
            <numerusform>Glossaire&#xa0;: %n termes</numerusform>
        </translation>
    </message>
    <message>
        <source>Rows repeating the source term of an earlier row, which they replaced: %1</source>
        <translation>Lignes répétant le terme source d&apos;une ligne précédente, qu&apos;elles ont remplacée : %1</translation>
    </message>
</context>
<context>
    <name>Tessaro</name>
    <message>
        <source>Batch Translate</source>
        <translation>Traduction par lots</translation>
    </message>
    <message>
        <source>Please wait for the translation model to finish loading.</source>
        <translation>Veuillez patienter jusqu&apos;à la fin du chargement du modèle de traduction.</translation>
    </message>
    <message>
        <source>Select TXT / Markdown / Word / PDF (local translation)</source>
        <translation>Sélectionner des fichiers TXT / Markdown / Word / PDF (traduction locale)</translation>
    </message>
    <message>
        <source>Documents (*.txt *.md *.markdown *.docx *.pdf);;Text (*.txt *.md *.markdown);;Word (*.docx);;PDF (*.pdf);;All files (*.*)</source>
        <translation>Documents (*.txt *.md *.markdown *.docx *.pdf);;Texte (*.txt *.md *.markdown);;Word (*.docx);;PDF (*.pdf);;Tous les fichiers (*.*)</translation>
    </message>
    <message>
        <source>Batch translating…</source>
        <translation>Traduction par lots en cours…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Translating: %1</source>
        <translation>Traduction en cours&#xa0;: %1</translation>
    </message>
    <message>
        <source>Succeeded %1 / %2 files.
Translations written to *.translated.txt next to each source</source>
        <translation>Fichiers traduits avec succès&#xa0;: %1 / %2.
Traductions enregistrées dans des fichiers *.translated.txt à côté de chaque fichier source</translation>
    </message>
    <message>
        <source>Failed:</source>
        <translation>Échecs&#xa0;:</translation>
    </message>
    <message>
        <source>Batch translation complete</source>
        <translation>Traduction par lots terminée</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1&#xa0;: %2</translation>
    </message>
    <message>
        <source>OCR</source>
        <translation>OCR</translation>
    </message>
    <message>
        <source>extracting text</source>
        <translation>extraction du texte</translation>
    </message>
    <message>
        <source>%1 · %2 %3/%4</source>
        <translation>%1 · %2 %3/%4</translation>
    </message>
    <message>
        <source>%1: cannot read</source>
        <translation>%1&#xa0;: lecture impossible</translation>
    </message>
    <message>
        <source>%1: file too large to translate as text (over 64 MiB)</source>
        <translation>%1&#xa0;: fichier trop volumineux pour être traduit comme texte (plus de 64 Mio)</translation>
    </message>
    <message>
        <source>%1: empty text</source>
        <translation>%1&#xa0;: texte vide</translation>
    </message>
    <message>
        <source>Translation failed</source>
        <translation>Échec de la traduction</translation>
    </message>
    <message>
        <source>%1: cannot write translation</source>
        <translation>%1&#xa0;: impossible d&apos;écrire la traduction</translation>
    </message>
    <message>
        <source>Filter history</source>
        <translation>Filtrer l&apos;historique</translation>
    </message>
    <message>
        <source>Lookup</source>
        <translation>Recherche</translation>
    </message>
    <message>
        <source>Examples</source>
        <translation>Exemples</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>Traduction</translation>
    </message>
    <message>
        <source>Clear History</source>
        <translation>Effacer l&apos;historique</translation>
    </message>
    <message>
        <source>Clear all local translation history? This cannot be undone.</source>
        <translation>Effacer tout l&apos;historique local des traductions&#xa0;? Cette action est irréversible.</translation>
    </message>
    <message>
        <source>History cleared</source>
        <translation>Historique effacé</translation>
    </message>
    <message>
        <source>Export History</source>
        <translation>Exporter l&apos;historique</translation>
    </message>
    <message>
        <source>Encrypted history (*.tessarohist)</source>
        <translation>Historique chiffré (*.tessarohist)</translation>
    </message>
    <message>
        <source>JSON (*.json)</source>
        <translation>JSON (*.json)</translation>
    </message>
    <message>
        <source>History exported: %1</source>
        <translation>Historique exporté&#xa0;: %1</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>Échec de l&apos;exportation</translation>
    </message>
    <message>
        <source>Tessaro (tray resident)</source>
        <translation>Tessaro (dans la zone de notification)</translation>
    </message>
    <message>
        <source>Translate (sentence)</source>
        <translation>Traduire (phrase)</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Historique</translation>
    </message>
    <message>
        <source>Minimized to the tray. Click &quot;Quit Completely&quot; to actually exit.</source>
        <translation>Réduit dans la zone de notification. Cliquez sur «&#xa0;Quitter complètement&#xa0;» pour fermer réellement l&apos;application.</translation>
    </message>
    <message>
        <source>GPU layers updated, reloading model…</source>
        <translation>Couches GPU mises à jour, rechargement du modèle…</translation>
    </message>
    <message>
        <source>Loading model in background…</source>
        <translation>Chargement du modèle en arrière-plan…</translation>
    </message>
    <message>
        <source>Model ready · multi-language translation</source>
        <translation>Modèle prêt · traduction multilingue</translation>
    </message>
    <message>
        <source>Model failed to load. Please check the model file.</source>
        <translation>Échec du chargement du modèle. Veuillez vérifier le fichier du modèle.</translation>
    </message>
    <message>
        <source>Tessaro · Translate Selection</source>
        <translation>Tessaro · Traduire la sélection</translation>
    </message>
    <message>
        <source>Translating…</source>
        <translation>Traduction en cours…</translation>
    </message>
    <message>
        <source>Running local OCR…</source>
        <translation>OCR locale en cours…</translation>
    </message>
    <message>
        <source>Screenshot cancelled</source>
        <translation>Capture d&apos;écran annulée</translation>
    </message>
    <message>
        <source>Tessaro · Screenshot OCR</source>
        <translation>Tessaro · OCR de capture d&apos;écran</translation>
    </message>
    <message>
        <source>OCR not completed</source>
        <translation>L&apos;OCR n&apos;a pas abouti</translation>
    </message>
    <message>
        <source>Tessaro · Screenshot Translate</source>
        <translation>Tessaro · Traduction de capture d&apos;écran</translation>
    </message>
    <message>
        <source>Offline mode · %1</source>
        <translation>Mode hors ligne · %1</translation>
    </message>
    <message>
        <source>Model awaiting load</source>
        <translation>Modèle en attente de chargement</translation>
    </message>
    <message>
        <source>History awaiting load</source>
        <translation>Historique en attente de chargement</translation>
    </message>
    <message>
        <source>Glossary awaiting load</source>
        <translation>Glossaire en attente de chargement</translation>
    </message>
    <message>
        <source>Offline mode · Initializing…</source>
        <translation>Mode hors ligne · Initialisation…</translation>
    </message>
    <message>
        <source>Translate</source>
        <translation>Traduire</translation>
    </message>
    <message>
        <source>Source text</source>
        <translation>Texte source</translation>
    </message>
    <message>
        <source>The text to translate. Ctrl+Enter translates it.</source>
        <translation>Le texte à traduire. Appuyez sur Ctrl+Enter pour le traduire.</translation>
    </message>
    <message>
        <source>The translation of the source text, read-only.</source>
        <translation>La traduction du texte source, en lecture seule.</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>Switches between translating and the translation history.</source>
        <translation>Bascule entre la traduction et l&apos;historique des traductions.</translation>
    </message>
    <message>
        <source>Source language</source>
        <translation>Langue source</translation>
    </message>
    <message>
        <source>Target language</source>
        <translation>Langue cible</translation>
    </message>
    <message>
        <source>Auto-detect</source>
        <translation>Détection automatique</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Technical</source>
        <translation>Technique</translation>
    </message>
    <message>
        <source>Business</source>
        <translation>Affaires</translation>
    </message>
    <message>
        <source>Hotkeys: %1 Translate selection · %2 Screenshot OCR · Close to tray</source>
        <translation>Raccourcis&#xa0;: %1 Traduire la sélection · %2 OCR de capture d&apos;écran · Fermer réduit dans la zone de notification</translation>
    </message>
    <message>
        <source> (some failed to register — possibly in use)</source>
        <translation> (certains n&apos;ont pas pu être enregistrés — peut-être déjà utilisés)</translation>
    </message>
    <message>
        <source>AI Translate</source>
        <translation>Traduction IA</translation>
    </message>
    <message>
        <source>My Translations</source>
        <translation>Mes traductions</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Actualiser</translation>
    </message>
    <message>
        <source>Enter a sentence and click Translate. All inference is local — nothing is uploaded.</source>
        <translation>Saisissez une phrase et cliquez sur Traduire. Toute l&apos;inférence est locale — rien n&apos;est envoyé.</translation>
    </message>
    <message>
        <source>Local translation records. Export or clear.</source>
        <translation>Historique local des traductions. Exportez-le ou effacez-le.</translation>
    </message>
    <message>
        <source>Enter a sentence or paragraph to translate…</source>
        <translation>Saisissez une phrase ou un paragraphe à traduire…</translation>
    </message>
    <message>
        <source>History (read-only preview)</source>
        <translation>Historique (aperçu en lecture seule)</translation>
    </message>
    <message>
        <source>Filter history…</source>
        <translation>Filtrer l&apos;historique…</translation>
    </message>
    <message>
        <source>Model not ready</source>
        <translation>Modèle non prêt</translation>
    </message>
    <message>
        <source>The translation model is still loading. If this message keeps appearing, make sure the models folder is next to the program, then restart Tessaro.</source>
        <translation>Le modèle de traduction est encore en cours de chargement. Si ce message persiste, vérifiez que le dossier models se trouve à côté du programme, puis redémarrez Tessaro.</translation>
    </message>
    <message>
        <source>Translation complete (local)</source>
        <translation>Traduction terminée (locale)</translation>
    </message>
    <message>
        <source>Tessaro · Notice</source>
        <translation>Tessaro · Information</translation>
    </message>
    <message>
        <source>Translation not completed</source>
        <translation>La traduction n&apos;a pas abouti</translation>
    </message>
    <message>
        <source>Welcome to Tessaro.</source>
        <translation>Bienvenue dans Tessaro.</translation>
    </message>
    <message>
        <source>• Translation runs locally — your text is not uploaded.</source>
        <translation>• La traduction s&apos;effectue localement — votre texte n&apos;est pas envoyé.</translation>
    </message>
    <message>
        <source>• Place the Hy-MT model under the app&apos;s models folder (see status panel).</source>
        <translation>• Placez le modèle Hy-MT dans le dossier models de l&apos;application (voir le panneau d&apos;état).</translation>
    </message>
    <message>
        <source>Help → About for version and support.</source>
        <translation>Aide → À propos pour la version et l&apos;assistance.</translation>
    </message>
    <message>
        <source>Welcome</source>
        <translation>Bienvenue</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Tessaro&lt;/h3&gt;&lt;p&gt;Version %1 · %2&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Tessaro&lt;/h3&gt;&lt;p&gt;Version %1 · %2&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;Offline AI translation, selection translate, screenshot OCR, glossary, and batch documents.&lt;/p&gt;</source>
        <translation>&lt;p&gt;Traduction IA hors ligne, traduction de la sélection, OCR de capture d&apos;écran, glossaire et traduction de documents par lots.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>About Tessaro</source>
        <translation>À propos de Tessaro</translation>
    </message>
    <message>
        <source>bind the command tessaro --translate-selection or tessaro --screenshot-ocr in your desktop&apos;s keyboard settings</source>
        <translation>associez la commande tessaro --translate-selection ou tessaro --screenshot-ocr dans les paramètres clavier de votre bureau</translation>
    </message>
    <message>
        <source> (waiting for the desktop to bind them)</source>
        <translation> (en attente de leur association par le bureau)</translation>
    </message>
    <message>
        <source> (bound by the desktop)</source>
        <translation> (associés par le bureau)</translation>
    </message>
    <message>
        <source> (the desktop bound only some of them; %1)</source>
        <translation> (le bureau n&apos;en a associé que certains ; %1)</translation>
    </message>
    <message>
        <source> (refused in the desktop&apos;s shortcut dialog; %1)</source>
        <translation> (refusés dans la boîte de dialogue des raccourcis du bureau ; %1)</translation>
    </message>
    <message>
        <source> (this desktop offers no global hotkeys; %1)</source>
        <translation> (ce bureau n&apos;offre pas de raccourcis globaux ; %1)</translation>
    </message>
    <message>
        <source>Screenshot cancelled: the desktop refused the screen capture</source>
        <translation>Capture d&apos;écran annulée : le bureau a refusé la capture</translation>
    </message>
    <message>
        <source>Screenshot cancelled: this desktop offers no screenshot service</source>
        <translation>Capture d&apos;écran annulée : ce bureau n&apos;offre aucun service de capture</translation>
    </message>
    <message>
        <source>Screenshot cancelled: the desktop&apos;s screenshot could not be read</source>
        <translation>Capture d&apos;écran annulée : la capture du bureau n&apos;a pas pu être lue</translation>
    </message>
    <message>
        <source>No model file was found. Place Hy-MT2-1.8B-Q4_K_M.gguf (about 1.1 GB) in %1; Tessaro loads it as soon as the copy is complete.</source>
        <translation>Aucun fichier de modèle trouvé. Placez Hy-MT2-1.8B-Q4_K_M.gguf (environ 1,1 Go) dans %1&#xa0;; Tessaro le charge dès que la copie est terminée.</translation>
    </message>
    <message>
        <source>%1

Place a working model file in %2; Tessaro loads it as soon as the copy is complete.</source>
        <translation>%1

Placez un fichier de modèle valide dans %2&#xa0;; Tessaro le charge dès que la copie est terminée.</translation>
    </message>
    <message>
        <source>Open models folder</source>
        <translation>Ouvrir le dossier des modèles</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Batch: %1 blocks translated, %2 taken from earlier runs</source>
        <translation>Lot : %1 blocs traduits, %2 repris d’exécutions précédentes</translation>
    </message>
    <message>
        <source>File %1 of %2 · block %3 of %4</source>
        <translation>Fichier %1 sur %2 · bloc %3 sur %4</translation>
    </message>
    <message>
        <source>File %1 of %2</source>
        <translation>Fichier %1 sur %2</translation>
    </message>
    <message>
        <source>Elapsed %1</source>
        <translation>Écoulé %1</translation>
    </message>
    <message>
        <source>about %1 left</source>
        <translation>environ %1 restant</translation>
    </message>
    <message>
        <source>%1 tokens/s</source>
        <translation>%1 jetons/s</translation>
    </message>
    <message>
        <source>%1: block %2 of %3: the translation reached the answer limit and was cut off</source>
        <translation>%1 : bloc %2 sur %3 : la traduction a atteint la limite de réponse et a été coupée</translation>
    </message>
    <message>
        <source>%1: block %2 of %3: %4</source>
        <translation>%1 : bloc %2 sur %3 : %4</translation>
    </message>
    <message>
        <source>Hotkeys: %1 Translate selection · %2 Screenshot OCR · Closing the window quits</source>
        <translation>Raccourcis : %1 Traduire la sélection · %2 OCR de capture d&apos;écran · Fermer la fenêtre quitte le programme</translation>
    </message>
    <message>
        <source>&amp;Show main window</source>
        <translation>&amp;Afficher la fenêtre principale</translation>
    </message>
    <message>
        <source>&amp;Quit Completely</source>
        <translation>&amp;Quitter complètement</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>&amp;Batch Translate TXT/MD/DOCX/PDF…</source>
        <translation>&amp;Traduction par lots TXT/MD/DOCX/PDF…</translation>
    </message>
    <message>
        <source>&amp;Export History…</source>
        <translation>&amp;Exporter l&apos;historique…</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Outils</translation>
    </message>
    <message>
        <source>&amp;Settings…</source>
        <translation>&amp;Paramètres…</translation>
    </message>
    <message>
        <source>&amp;Glossary…</source>
        <translation>&amp;Glossaire…</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>A&amp;ide</translation>
    </message>
    <message>
        <source>&amp;User guide (website)…</source>
        <translation>&amp;Guide d&apos;utilisation (site web)…</translation>
    </message>
    <message>
        <source>&amp;About Tessaro…</source>
        <translation>À &amp;propos de Tessaro…</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Langue</translation>
    </message>
    <message>
        <source>&amp;Auto (system)</source>
        <translation>&amp;Automatique (système)</translation>
    </message>
    <message>
        <source>Enter the API key of the server at %1.</source>
        <translation>Saisissez la clé d'API du serveur %1.</translation>
    </message>
    <message>
        <source>Enter a sentence and click Translate. The text is sent to the inference server for translation.</source>
        <translation>Saisissez une phrase et cliquez sur Traduire. Le texte est envoyé au serveur d'inférence pour être traduit.</translation>
    </message>
    <message>
        <source>Translation complete (server)</source>
        <translation>Traduction terminée (serveur)</translation>
    </message>
</context>
<context>
    <name>TessaroClass</name>
    <message>
        <source>Tessaro · AI Translator</source>
        <translation>Tessaro · Traducteur IA</translation>
    </message>
    <message>
        <source>Tessaro</source>
        <translation>Tessaro</translation>
    </message>
    <message>
        <source>Offline · No Internet</source>
        <translation>Hors ligne · Sans Internet</translation>
    </message>
    <message>
        <source>Quick Actions</source>
        <translation>Actions rapides</translation>
    </message>
    <message>
        <source>Translate Selection</source>
        <translation>Traduire la sélection</translation>
    </message>
    <message>
        <source>Look Up Selection</source>
        <translation>Rechercher la sélection</translation>
    </message>
    <message>
        <source>Screenshot OCR</source>
        <translation>OCR d&apos;écran</translation>
    </message>
    <message>
        <source>Status: Initializing…</source>
        <translation>État&#xa0;: initialisation…</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>Cible</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>Style</translation>
    </message>
    <message>
        <source>Clear History</source>
        <translation>Effacer l&apos;historique</translation>
    </message>
    <message>
        <source>Definitions and translations appear here</source>
        <translation>Les définitions et les traductions s&apos;affichent ici</translation>
    </message>
</context>
<context>
    <name>tessaro::BackgroundModelLoader</name>
    <message>
        <source>Model load failed: %1</source>
        <translation>Échec du chargement du modèle&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>tessaro::FloatingResult</name>
    <message>
        <source>Tessaro · Translate Selection</source>
        <translation>Tessaro · Traduire la sélection</translation>
    </message>
    <message>
        <source>Tessaro</source>
        <translation>Tessaro</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Résultat</translation>
    </message>
    <message>
        <source>Speak</source>
        <translation>Écouter</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
</context>
<context>
    <name>tessaro::HistoryExportDialog</name>
    <message>
        <source>Export History</source>
        <translation>Exporter l&apos;historique</translation>
    </message>
    <message>
        <source>Plain JSON (.json)</source>
        <translation>JSON simple (.json)</translation>
    </message>
    <message>
        <source>Encrypted with a password (.tessarohist)</source>
        <translation>Chiffré par un mot de passe (.tessarohist)</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Mot de passe :</translation>
    </message>
    <message>
        <source>Repeat password:</source>
        <translation>Répétez le mot de passe :</translation>
    </message>
    <message>
        <source>Export format:</source>
        <translation>Format d&apos;exportation :</translation>
    </message>
    <message>
        <source>Enter the password that will open this file; it is not stored anywhere.</source>
        <translation>Saisissez le mot de passe qui ouvrira ce fichier ; il n&apos;est enregistré nulle part.</translation>
    </message>
    <message>
        <source>The two passwords differ.</source>
        <translation>Les deux mots de passe diffèrent.</translation>
    </message>
</context>
<context>
    <name>tessaro::HyMtEngine</name>
    <message>
        <source>Model not loaded</source>
        <translation>Modèle non chargé</translation>
    </message>
    <message>
        <source>Loading model: %1 (GPU layers %2)…</source>
        <translation>Chargement du modèle&#xa0;: %1 (couches GPU&#xa0;: %2)…</translation>
    </message>
    <message>
        <source>Ready · %1 · GPU layers %2 · local llama.cpp · offline by default</source>
        <translation>Prêt · %1 · couches GPU&#xa0;: %2 · llama.cpp local · hors ligne par défaut</translation>
    </message>
    <message>
        <source>Model load failed: %1 is AngelSlim STQ quantized; the Linux-x64 bundled llama.cpp cannot load it. Use models/Hy-MT2-1.8B-Q4_K_M.gguf (~1.1GB) instead, downloadable via scripts/download_hymt_q4</source>
        <translation>Échec du chargement du modèle&#xa0;: %1 est quantifié en AngelSlim STQ&#xa0;; le llama.cpp fourni pour Linux-x64 ne peut pas le charger. Utilisez plutôt models/Hy-MT2-1.8B-Q4_K_M.gguf (~1,1 Go), téléchargeable via scripts/download_hymt_q4</translation>
    </message>
    <message>
        <source> (check that the GGUF is intact)</source>
        <translation> (vérifiez que le fichier GGUF est intact)</translation>
    </message>
    <message>
        <source>Model load failed: %1</source>
        <translation>Échec du chargement du modèle&#xa0;: %1</translation>
    </message>
    <message>
        <source>No text to translate</source>
        <translation>Aucun texte à traduire</translation>
    </message>
    <message>
        <source>No word to generate examples for</source>
        <translation>Aucun mot pour lequel générer des exemples</translation>
    </message>
    <message>
        <source>Previous inference not finished yet, please wait</source>
        <translation>L&apos;inférence précédente n&apos;est pas encore terminée, veuillez patienter</translation>
    </message>
    <message>
        <source>Translation failed</source>
        <translation>Échec de la traduction</translation>
    </message>
    <message>
        <source>Engine busy</source>
        <translation>Moteur occupé</translation>
    </message>
    <message>
        <source>The translation model is still loading. Please try again in a moment.</source>
        <translation>Le modèle de traduction est encore en cours de chargement. Veuillez réessayer dans un instant.</translation>
    </message>
    <message>
        <source>Model not found: place Hy-MT2-1.8B-Q4_K_M.gguf (~1.1GB, Linux-ready) in %1 (offline by default; copy it manually)</source>
        <translation>Modèle introuvable&#xa0;: placez Hy-MT2-1.8B-Q4_K_M.gguf (~1,1 Go, prêt pour Linux) dans %1 (hors ligne par défaut&#xa0;; copiez-le manuellement)</translation>
    </message>
</context>
<context>
    <name>tessaro::ModelLocator</name>
    <message>
        <source>Cannot write the unscrambled copy of %1 to %2: %3</source>
        <translation>Impossible d&apos;écrire la copie désembrouillée de %1 dans %2&#xa0;: %3</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>Impossible de lire %1&#xa0;: %2</translation>
    </message>
    <message>
        <source>cannot seek to byte %1</source>
        <translation>impossible de se placer à l&apos;octet %1</translation>
    </message>
    <message>
        <source>the file ended after %1 of %2 bytes</source>
        <translation>le fichier s&apos;est terminé après %1 octets sur %2</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>n’est pas un fichier ordinaire</translation>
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
        <translation>Faites glisser pour sélectionner · Enter pour valider · Esc / clic droit pour annuler</translation>
    </message>
</context>
<context>
    <name>tessaro::SettingsDialog</name>
    <message>
        <source>Settings · Tessaro</source>
        <translation>Paramètres · Tessaro</translation>
    </message>
    <message>
        <source>0 = CPU only; &gt;0 tries to offload that many layers to the GPU (requires a backend like ggml-cuda)</source>
        <translation>0 = CPU uniquement&#xa0;; &gt;0 tente de décharger ce nombre de couches sur le GPU (nécessite un backend tel que ggml-cuda)</translation>
    </message>
    <message>
        <source>GPU layers (n_gpu_layers)</source>
        <translation>Couches GPU (n_gpu_layers)</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Clair</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Sombre</translation>
    </message>
    <message>
        <source>Follow system</source>
        <translation>Suivre le système</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>Thème</translation>
    </message>
    <message>
        <source>Auto (system)</source>
        <translation>Automatique (système)</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>GPU backend detection</source>
        <translation>Détection du backend GPU</translation>
    </message>
    <message>
        <source>Apply suggested layers (%1)</source>
        <translation>Appliquer les couches suggérées (%1)</translation>
    </message>
    <message>
        <source>Open app folder</source>
        <translation>Ouvrir le dossier de l&apos;application</translation>
    </message>
    <message>
        <source>Translate selection</source>
        <translation>Traduire la sélection</translation>
    </message>
    <message>
        <source>Screenshot OCR</source>
        <translation>OCR de capture d&apos;écran</translation>
    </message>
    <message>
        <source>Settings are stored locally only. Changing GPU layers reloads the translation model.
Hotkeys should include Ctrl/Shift to avoid conflicts with the system.</source>
        <translation>Les paramètres sont enregistrés uniquement en local. Modifier les couches GPU recharge le modèle de traduction.
Les raccourcis doivent comporter Ctrl/Shift pour éviter les conflits avec le système.</translation>
    </message>
    <message>
        <source>GPU suggestion</source>
        <translation>Suggestion GPU</translation>
    </message>
    <message>
        <source>No ggml backend shared object detected; suggested layers set to 0 (CPU).
Please build and copy the CUDA/Vulkan shared objects first.</source>
        <translation>Aucune bibliothèque partagée de backend ggml détectée&#xa0;; couches suggérées réglées sur 0 (CPU).
Veuillez d&apos;abord compiler et copier les bibliothèques partagées CUDA/Vulkan.</translation>
    </message>
    <message>
        <source>GPU backend not ready</source>
        <translation>Backend GPU non prêt</translation>
    </message>
    <message>
        <source>No libggml-cuda.so / libggml-vulkan.so detected; layers &gt; 0 will likely have no effect.
Save this setting anyway?

Choose &quot;No&quot; to revert to 0.</source>
        <translation>Aucun fichier libggml-cuda.so / libggml-vulkan.so détecté&#xa0;; un nombre de couches &gt; 0 n&apos;aura probablement aucun effet.
Enregistrer ce paramètre malgré tout&#xa0;?

Choisissez «&#xa0;Non&#xa0;» pour revenir à 0.</translation>
    </message>
    <message>
        <source>Hotkey not saved</source>
        <translation>Raccourci non enregistré</translation>
    </message>
    <message>
        <source>The hotkey for &quot;%1&quot; needs Ctrl, Alt or Meta: Shift alone would take a key away from typing.</source>
        <translation>Le raccourci de « %1 » doit comporter Ctrl, Alt ou Méta : Maj seule retirerait une touche à la saisie.</translation>
    </message>
    <message>
        <source>%1 is an editing key that every application needs. Choose another combination for &quot;%2&quot;.</source>
        <translation>%1 est une touche d&apos;édition dont chaque application a besoin. Choisissez une autre combinaison pour « %2 ».</translation>
    </message>
    <message>
        <source>Both hotkeys are %1. Choose a different combination for each.</source>
        <translation>Les deux raccourcis sont %1. Choisissez une combinaison différente pour chacun.</translation>
    </message>
    <message>
        <source>Clear %1</source>
        <translation>Effacer %1</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Engine</source>
        <translation>Moteur</translation>
    </message>
    <message>
        <source>Local model</source>
        <translation>Modèle local</translation>
    </message>
    <message>
        <source>Inference server</source>
        <translation>Serveur d&apos;inférence</translation>
    </message>
    <message>
        <source>Translate with</source>
        <translation>Traduire avec</translation>
    </message>
    <message>
        <source>Server address</source>
        <translation>Adresse du serveur</translation>
    </message>
    <message>
        <source>List models</source>
        <translation>Lister les modèles</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Modèle</translation>
    </message>
    <message>
        <source>API key</source>
        <translation>Clé d&apos;API</translation>
    </message>
    <message>
        <source>allow unencrypted connections on this network</source>
        <translation>autoriser les connexions non chiffrées sur ce réseau</translation>
    </message>
    <message>
        <source>Plain http:// sends your texts and the API key unencrypted: anyone on this network can read them. Allow it only on a network you trust.</source>
        <translation>Le simple http:// envoie vos textes et la clé d&apos;API sans chiffrement : toute personne sur ce réseau peut les lire. Ne l&apos;autorisez que sur un réseau de confiance.</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>Parcourir…</translation>
    </message>
    <message>
        <source>CA file</source>
        <translation>Fichier d&apos;AC</translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>Tester la connexion</translation>
    </message>
    <message>
        <source>No secret store is available: the key is kept only until Tessaro quits.</source>
        <translation>Aucun coffre à secrets n&apos;est disponible : la clé n&apos;est conservée que jusqu&apos;à la fermeture de Tessaro.</translation>
    </message>
    <message>
        <source>The secret store could not be read: %1</source>
        <translation>Le coffre à secrets n&apos;a pas pu être lu : %1</translation>
    </message>
    <message>
        <source>The CA file %1 cannot be read.</source>
        <translation>Le fichier d&apos;AC %1 ne peut pas être lu.</translation>
    </message>
    <message>
        <source>The server address must start with http:// or https://, for example http://127.0.0.1:8080/v1.</source>
        <translation>L&apos;adresse du serveur doit commencer par http:// ou https://, par exemple http://127.0.0.1:8080/v1.</translation>
    </message>
    <message>
        <source>%1 is not this computer, and plain http:// would send your texts and the API key unencrypted. Use https://, or tick &quot;allow unencrypted connections on this network&quot;.</source>
        <translation>%1 n&apos;est pas cet ordinateur, et le simple http:// enverrait vos textes et la clé d&apos;API sans chiffrement. Utilisez https:// ou cochez « autoriser les connexions non chiffrées sur ce réseau ».</translation>
    </message>
    <message>
        <source>Certificates (*.pem *.crt);;All files (*)</source>
        <translation>Certificats (*.pem *.crt);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>Server not saved</source>
        <translation>Serveur non enregistré</translation>
    </message>
</context>
<context>
    <name>tessaro::TermBaseDialog</name>
    <message>
        <source>Glossary · Tessaro</source>
        <translation>Glossaire · Tessaro</translation>
    </message>
    <message>
        <source>When the source text matches a term during translation, the translation below is used first (local, offline).
CSV format: source,target[,note]</source>
        <translation>Lorsque le texte source contient un terme lors de la traduction, la traduction ci-dessous est utilisée en priorité (local, hors ligne).
Format CSV&#xa0;: source,target[,note]</translation>
    </message>
    <message>
        <source>Source term</source>
        <translation>Terme source</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>Traduction</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Note (optional)</source>
        <translation>Note (facultative)</translation>
    </message>
    <message>
        <source>Add/Update</source>
        <translation>Ajouter/Mettre à jour</translation>
    </message>
    <message>
        <source>Remove selected</source>
        <translation>Supprimer la sélection</translation>
    </message>
    <message>
        <source>Import CSV…</source>
        <translation>Importer un CSV…</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>Exporter en CSV…</translation>
    </message>
    <message>
        <source>Glossary</source>
        <translation>Glossaire</translation>
    </message>
    <message>
        <source>Please fill in both the source term and its translation.</source>
        <translation>Veuillez renseigner à la fois le terme source et sa traduction.</translation>
    </message>
    <message>
        <source>Import term CSV</source>
        <translation>Importer des termes (CSV)</translation>
    </message>
    <message>
        <source>CSV (*.csv);;All files (*.*)</source>
        <translation>CSV (*.csv);;Tous les fichiers (*.*)</translation>
    </message>
    <message>
        <source>Import failed</source>
        <translation>Échec de l&apos;importation</translation>
    </message>
    <message>
        <source>Import complete</source>
        <translation>Importation terminée</translation>
    </message>
    <message>
        <source>Terms imported. Total now %1.</source>
        <translation>Termes importés. Total actuel&#xa0;: %1.</translation>
    </message>
    <message>
        <source>Export term CSV</source>
        <translation>Exporter les termes (CSV)</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>Échec de l&apos;exportation</translation>
    </message>
    <message>
        <source>Export complete</source>
        <translation>Exportation terminée</translation>
    </message>
    <message>
        <source>A glossary term cannot contain a NUL character.</source>
        <translation>Un terme du glossaire ne peut pas contenir de caractère NUL.</translation>
    </message>
</context>
</TS>
