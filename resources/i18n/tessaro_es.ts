<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>LlamaRuntime</name>
    <message>
        <source>Model not loaded</source>
        <translation>Modelo no cargado</translation>
    </message>
    <message>
        <source>Tokenization failed</source>
        <translation>Error de tokenización</translation>
    </message>
    <message>
        <source>Inference decoding failed</source>
        <translation>Error en la decodificación de la inferencia</translation>
    </message>
    <message>
        <source>Token decode failed</source>
        <translation>Error al decodificar los tokens</translation>
    </message>
    <message>
        <source>Context length insufficient; please shorten the source text</source>
        <translation>Longitud de contexto insuficiente; acorte el texto de origen</translation>
    </message>
    <message>
        <source>Model produced no output</source>
        <translation>El modelo no generó ninguna salida</translation>
    </message>
    <message>
        <source>Translation stopped</source>
        <translation>Traducción detenida</translation>
    </message>
</context>
<context>
    <name>LocalHistory</name>
    <message>
        <source>History not open</source>
        <translation>El historial no está abierto</translation>
    </message>
    <message>
        <source>History open failed: %1</source>
        <translation>No se pudo abrir el historial: %1</translation>
    </message>
    <message>
        <source>History table creation failed</source>
        <translation>No se pudo crear la tabla del historial</translation>
    </message>
    <message>
        <source>History not saved: %1</source>
        <translation>Historial no guardado: %1</translation>
    </message>
    <message numerus="yes">
        <source>History · %n entries · local only</source>
        <translation>
            <numerusform>Historial · %n entrada · solo local</numerusform>
            <numerusform>Historial · %n entradas · solo local</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TermBase</name>
    <message>
        <source>Glossary not open</source>
        <translation>El glosario no está abierto</translation>
    </message>
    <message>
        <source>Glossary open failed</source>
        <translation>No se pudo abrir el glosario</translation>
    </message>
    <message>
        <source>Glossary not ready</source>
        <translation>El glosario no está listo</translation>
    </message>
    <message>
        <source>Cannot open CSV</source>
        <translation>No se puede abrir el CSV</translation>
    </message>
    <message>
        <source>No terms imported (need source,target columns)</source>
        <translation>No se importó ningún término (se necesitan las columnas source,target)</translation>
    </message>
    <message>
        <source>Cannot write CSV</source>
        <translation>No se puede escribir el CSV</translation>
    </message>
    <message>
        <source>Rows with only one column: %1</source>
        <translation>Filas con una sola columna: %1</translation>
    </message>
    <message>
        <source>Rows without a source term or a translation: %1</source>
        <translation>Filas sin término de origen o sin traducción: %1</translation>
    </message>
    <message>
        <source>Rows holding a NUL character: %1</source>
        <translation>Filas con un carácter NUL: %1</translation>
    </message>
    <message>
        <source>%1 of %2 rows imported.</source>
        <translation>%1 de %2 filas importadas.</translation>
    </message>
    <message>
        <source>The glossary could not be written, so nothing was imported: %1</source>
        <translation>No se pudo escribir el glosario, así que no se importó nada: %1</translation>
    </message>
    <message>
        <source>Glossary: %1 of %2 terms applied</source>
        <translation>Glosario: %1 de %2 términos aplicados</translation>
    </message>
    <message>
        <source>Glossary: %1 of %2 terms applied; missing: %3</source>
        <translation>Glosario: %1 de %2 términos aplicados; faltan: %3</translation>
    </message>
    <message numerus="yes">
        <source>Glossary: %n terms</source>
        <translation>
            <numerusform>Glosario: %n término</numerusform>
            <numerusform>Glosario: %n términos</numerusform>
        </translation>
    </message>
    <message>
        <source>Rows repeating the source term of an earlier row, which they replaced: %1</source>
        <translation>Filas que repiten el término de origen de una fila anterior, a la que reemplazaron: %1</translation>
    </message>
</context>
<context>
    <name>Tessaro</name>
    <message>
        <source>Batch Translate</source>
        <translation>Traducción por lotes</translation>
    </message>
    <message>
        <source>Please wait for the translation model to finish loading.</source>
        <translation>Espere a que termine de cargarse el modelo de traducción.</translation>
    </message>
    <message>
        <source>Select TXT / Markdown / Word / PDF (local translation)</source>
        <translation>Seleccionar TXT / Markdown / Word / PDF (traducción local)</translation>
    </message>
    <message>
        <source>Documents (*.txt *.md *.markdown *.docx *.pdf);;Text (*.txt *.md *.markdown);;Word (*.docx);;PDF (*.pdf);;All files (*.*)</source>
        <translation>Documentos (*.txt *.md *.markdown *.docx *.pdf);;Texto (*.txt *.md *.markdown);;Word (*.docx);;PDF (*.pdf);;Todos los archivos (*.*)</translation>
    </message>
    <message>
        <source>Batch translating…</source>
        <translation>Traduciendo por lotes…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Translating: %1</source>
        <translation>Traduciendo: %1</translation>
    </message>
    <message>
        <source>Succeeded %1 / %2 files.
Translations written to *.translated.txt next to each source</source>
        <translation>Completados correctamente: %1 / %2 archivos.
Las traducciones se han guardado en *.translated.txt junto a cada archivo de origen</translation>
    </message>
    <message>
        <source>Failed:</source>
        <translation>Fallidos:</translation>
    </message>
    <message>
        <source>Batch translation complete</source>
        <translation>Traducción por lotes completada</translation>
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
        <translation>extrayendo texto</translation>
    </message>
    <message>
        <source>%1 · %2 %3/%4</source>
        <translation>%1 · %2 %3/%4</translation>
    </message>
    <message>
        <source>%1: cannot read</source>
        <translation>%1: no se puede leer</translation>
    </message>
    <message>
        <source>%1: file too large to translate as text (over 64 MiB)</source>
        <translation>%1: archivo demasiado grande para traducirlo como texto (más de 64 MiB)</translation>
    </message>
    <message>
        <source>%1: empty text</source>
        <translation>%1: texto vacío</translation>
    </message>
    <message>
        <source>Translation failed</source>
        <translation>Error en la traducción</translation>
    </message>
    <message>
        <source>%1: cannot write translation</source>
        <translation>%1: no se puede escribir la traducción</translation>
    </message>
    <message>
        <source>Filter history</source>
        <translation>Filtrar historial</translation>
    </message>
    <message>
        <source>Lookup</source>
        <translation>Consulta</translation>
    </message>
    <message>
        <source>Examples</source>
        <translation>Ejemplos</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>Traducción</translation>
    </message>
    <message>
        <source>Clear History</source>
        <translation>Borrar historial</translation>
    </message>
    <message>
        <source>Clear all local translation history? This cannot be undone.</source>
        <translation>¿Borrar todo el historial local de traducciones? Esta acción no se puede deshacer.</translation>
    </message>
    <message>
        <source>History cleared</source>
        <translation>Historial borrado</translation>
    </message>
    <message>
        <source>Export History</source>
        <translation>Exportar historial</translation>
    </message>
    <message>
        <source>Encrypted history (*.tessarohist)</source>
        <translation>Historial cifrado (*.tessarohist)</translation>
    </message>
    <message>
        <source>JSON (*.json)</source>
        <translation>JSON (*.json)</translation>
    </message>
    <message>
        <source>History exported: %1</source>
        <translation>Historial exportado: %1</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>Error al exportar</translation>
    </message>
    <message>
        <source>Tessaro (tray resident)</source>
        <translation>Tessaro (en la bandeja del sistema)</translation>
    </message>
    <message>
        <source>Translate (sentence)</source>
        <translation>Traducir (frase)</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Historial</translation>
    </message>
    <message>
        <source>Minimized to the tray. Click &quot;Quit Completely&quot; to actually exit.</source>
        <translation>Minimizado en la bandeja del sistema. Haga clic en «Salir por completo» para cerrar la aplicación.</translation>
    </message>
    <message>
        <source>GPU layers updated, reloading model…</source>
        <translation>Capas de GPU actualizadas; recargando el modelo…</translation>
    </message>
    <message>
        <source>Loading model in background…</source>
        <translation>Cargando el modelo en segundo plano…</translation>
    </message>
    <message>
        <source>Model ready · multi-language translation</source>
        <translation>Modelo listo · traducción multilingüe</translation>
    </message>
    <message>
        <source>Model failed to load. Please check the model file.</source>
        <translation>No se pudo cargar el modelo. Compruebe el archivo del modelo.</translation>
    </message>
    <message>
        <source>Tessaro · Translate Selection</source>
        <translation>Tessaro · Traducir selección</translation>
    </message>
    <message>
        <source>Translating…</source>
        <translation>Traduciendo…</translation>
    </message>
    <message>
        <source>Running local OCR…</source>
        <translation>Ejecutando OCR local…</translation>
    </message>
    <message>
        <source>Screenshot cancelled</source>
        <translation>Captura cancelada</translation>
    </message>
    <message>
        <source>Tessaro · Screenshot OCR</source>
        <translation>Tessaro · OCR de captura</translation>
    </message>
    <message>
        <source>OCR not completed</source>
        <translation>OCR no completado</translation>
    </message>
    <message>
        <source>Tessaro · Screenshot Translate</source>
        <translation>Tessaro · Traducir captura</translation>
    </message>
    <message>
        <source>Offline mode · %1</source>
        <translation>Modo sin conexión · %1</translation>
    </message>
    <message>
        <source>Model awaiting load</source>
        <translation>Modelo pendiente de carga</translation>
    </message>
    <message>
        <source>History awaiting load</source>
        <translation>Historial pendiente de carga</translation>
    </message>
    <message>
        <source>Glossary awaiting load</source>
        <translation>Glosario pendiente de carga</translation>
    </message>
    <message>
        <source>Offline mode · Initializing…</source>
        <translation>Modo sin conexión · Iniciando…</translation>
    </message>
    <message>
        <source>Translate</source>
        <translation>Traducir</translation>
    </message>
    <message>
        <source>Source text</source>
        <translation>Texto de origen</translation>
    </message>
    <message>
        <source>The text to translate. Ctrl+Enter translates it.</source>
        <translation>El texto que se va a traducir. Ctrl+Enter lo traduce.</translation>
    </message>
    <message>
        <source>The translation of the source text, read-only.</source>
        <translation>La traducción del texto de origen, de solo lectura.</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Páginas</translation>
    </message>
    <message>
        <source>Switches between translating and the translation history.</source>
        <translation>Alterna entre la traducción y el historial de traducciones.</translation>
    </message>
    <message>
        <source>Source language</source>
        <translation>Idioma de origen</translation>
    </message>
    <message>
        <source>Target language</source>
        <translation>Idioma de destino</translation>
    </message>
    <message>
        <source>Auto-detect</source>
        <translation>Detectar idioma</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Automático</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Technical</source>
        <translation>Técnico</translation>
    </message>
    <message>
        <source>Business</source>
        <translation>Empresarial</translation>
    </message>
    <message>
        <source>Hotkeys: %1 Translate selection · %2 Screenshot OCR · Close to tray</source>
        <translation>Atajos: %1 Traducir selección · %2 OCR de captura · Cerrar minimiza a la bandeja</translation>
    </message>
    <message>
        <source> (some failed to register — possibly in use)</source>
        <translation> (algunos no se pudieron registrar — posiblemente ya estén en uso)</translation>
    </message>
    <message>
        <source>AI Translate</source>
        <translation>Traducción con IA</translation>
    </message>
    <message>
        <source>My Translations</source>
        <translation>Mis traducciones</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Actualizar</translation>
    </message>
    <message>
        <source>Enter a sentence and click Translate. All inference is local — nothing is uploaded.</source>
        <translation>Escriba una frase y haga clic en Traducir. Toda la inferencia es local — no se sube nada.</translation>
    </message>
    <message>
        <source>Local translation records. Export or clear.</source>
        <translation>Registros locales de traducción. Puede exportarlos o borrarlos.</translation>
    </message>
    <message>
        <source>Enter a sentence or paragraph to translate…</source>
        <translation>Escriba una frase o un párrafo para traducir…</translation>
    </message>
    <message>
        <source>History (read-only preview)</source>
        <translation>Historial (vista previa de solo lectura)</translation>
    </message>
    <message>
        <source>Filter history…</source>
        <translation>Filtrar historial…</translation>
    </message>
    <message>
        <source>Model not ready</source>
        <translation>El modelo no está listo</translation>
    </message>
    <message>
        <source>The translation model is still loading. If this message keeps appearing, make sure the models folder is next to the program, then restart Tessaro.</source>
        <translation>El modelo de traducción aún se está cargando. Si este mensaje sigue apareciendo, asegúrese de que la carpeta models esté junto al programa y reinicie Tessaro.</translation>
    </message>
    <message>
        <source>Translation complete (local)</source>
        <translation>Traducción completada (local)</translation>
    </message>
    <message>
        <source>Tessaro · Notice</source>
        <translation>Tessaro · Aviso</translation>
    </message>
    <message>
        <source>Translation not completed</source>
        <translation>Traducción no completada</translation>
    </message>
    <message>
        <source>Welcome to Tessaro.</source>
        <translation>Le damos la bienvenida a Tessaro.</translation>
    </message>
    <message>
        <source>• Translation runs locally — your text is not uploaded.</source>
        <translation>• La traducción se realiza localmente — su texto no se sube a ningún servidor.</translation>
    </message>
    <message>
        <source>• Place the Hy-MT model under the app&apos;s models folder (see status panel).</source>
        <translation>• Coloque el modelo Hy-MT en la carpeta models de la aplicación (consulte el panel de estado).</translation>
    </message>
    <message>
        <source>Help → About for version and support.</source>
        <translation>Consulte Ayuda → Acerca de Tessaro para ver la versión y obtener soporte.</translation>
    </message>
    <message>
        <source>Welcome</source>
        <translation>Bienvenida</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Tessaro&lt;/h3&gt;&lt;p&gt;Version %1 · %2&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Tessaro&lt;/h3&gt;&lt;p&gt;Versión %1 · %2&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;Offline AI translation, selection translate, screenshot OCR, glossary, and batch documents.&lt;/p&gt;</source>
        <translation>&lt;p&gt;Traducción con IA sin conexión, traducción de la selección, OCR de capturas de pantalla, glosario y traducción de documentos por lotes.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>About Tessaro</source>
        <translation>Acerca de Tessaro</translation>
    </message>
    <message>
        <source>bind the command tessaro --translate-selection or tessaro --screenshot-ocr in your desktop&apos;s keyboard settings</source>
        <translation>asigne el comando tessaro --translate-selection o tessaro --screenshot-ocr en la configuración de teclado de su escritorio</translation>
    </message>
    <message>
        <source> (waiting for the desktop to bind them)</source>
        <translation> (esperando a que el escritorio los asigne)</translation>
    </message>
    <message>
        <source> (bound by the desktop)</source>
        <translation> (asignados por el escritorio)</translation>
    </message>
    <message>
        <source> (the desktop bound only some of them; %1)</source>
        <translation> (el escritorio solo asignó algunos; %1)</translation>
    </message>
    <message>
        <source> (refused in the desktop&apos;s shortcut dialog; %1)</source>
        <translation> (rechazados en el diálogo de atajos del escritorio; %1)</translation>
    </message>
    <message>
        <source> (this desktop offers no global hotkeys; %1)</source>
        <translation> (este escritorio no ofrece atajos globales; %1)</translation>
    </message>
    <message>
        <source>Screenshot cancelled: the desktop refused the screen capture</source>
        <translation>Captura cancelada: el escritorio rechazó la captura de pantalla</translation>
    </message>
    <message>
        <source>Screenshot cancelled: this desktop offers no screenshot service</source>
        <translation>Captura cancelada: este escritorio no ofrece un servicio de capturas</translation>
    </message>
    <message>
        <source>Screenshot cancelled: the desktop&apos;s screenshot could not be read</source>
        <translation>Captura cancelada: no se pudo leer la captura del escritorio</translation>
    </message>
    <message>
        <source>No model file was found. Place Hy-MT2-1.8B-Q4_K_M.gguf (about 1.1 GB) in %1; Tessaro loads it as soon as the copy is complete.</source>
        <translation>No se encontró ningún archivo de modelo. Coloque Hy-MT2-1.8B-Q4_K_M.gguf (aprox. 1,1 GB) en %1; Tessaro lo carga en cuanto termina la copia.</translation>
    </message>
    <message>
        <source>%1

Place a working model file in %2; Tessaro loads it as soon as the copy is complete.</source>
        <translation>%1

Coloque un archivo de modelo válido en %2; Tessaro lo carga en cuanto termina la copia.</translation>
    </message>
    <message>
        <source>Open models folder</source>
        <translation>Abrir la carpeta de modelos</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>Batch: %1 blocks translated, %2 taken from earlier runs</source>
        <translation>Lote: %1 bloques traducidos, %2 tomados de ejecuciones anteriores</translation>
    </message>
    <message>
        <source>File %1 of %2 · block %3 of %4</source>
        <translation>Archivo %1 de %2 · bloque %3 de %4</translation>
    </message>
    <message>
        <source>File %1 of %2</source>
        <translation>Archivo %1 de %2</translation>
    </message>
    <message>
        <source>Elapsed %1</source>
        <translation>Transcurrido %1</translation>
    </message>
    <message>
        <source>about %1 left</source>
        <translation>quedan unos %1</translation>
    </message>
    <message>
        <source>%1 tokens/s</source>
        <translation>%1 tokens/s</translation>
    </message>
    <message>
        <source>%1: block %2 of %3: the translation reached the answer limit and was cut off</source>
        <translation>%1: bloque %2 de %3: la traducción alcanzó el límite de respuesta y quedó cortada</translation>
    </message>
    <message>
        <source>%1: block %2 of %3: %4</source>
        <translation>%1: bloque %2 de %3: %4</translation>
    </message>
    <message>
        <source>Hotkeys: %1 Translate selection · %2 Screenshot OCR · Closing the window quits</source>
        <translation>Atajos: %1 Traducir selección · %2 OCR de captura · Cerrar la ventana sale del programa</translation>
    </message>
    <message>
        <source>&amp;Show main window</source>
        <translation>&amp;Mostrar ventana principal</translation>
    </message>
    <message>
        <source>&amp;Quit Completely</source>
        <translation>&amp;Salir por completo</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Archivo</translation>
    </message>
    <message>
        <source>&amp;Batch Translate TXT/MD/DOCX/PDF…</source>
        <translation>&amp;Traducir por lotes TXT/MD/DOCX/PDF…</translation>
    </message>
    <message>
        <source>&amp;Export History…</source>
        <translation>&amp;Exportar historial…</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Herramientas</translation>
    </message>
    <message>
        <source>&amp;Settings…</source>
        <translation>&amp;Configuración…</translation>
    </message>
    <message>
        <source>&amp;Glossary…</source>
        <translation>&amp;Glosario…</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>A&amp;yuda</translation>
    </message>
    <message>
        <source>&amp;User guide (website)…</source>
        <translation>&amp;Guía del usuario (sitio web)…</translation>
    </message>
    <message>
        <source>&amp;About Tessaro…</source>
        <translation>&amp;Acerca de Tessaro…</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Idioma</translation>
    </message>
    <message>
        <source>&amp;Auto (system)</source>
        <translation>&amp;Automático (sistema)</translation>
    </message>
    <message>
        <source>Enter the API key of the server at %1.</source>
        <translation>Introduzca la clave de API del servidor en %1.</translation>
    </message>
    <message>
        <source>Enter a sentence and click Translate. The text is sent to the inference server for translation.</source>
        <translation>Escriba una frase y haga clic en Traducir. El texto se envía al servidor de inferencia para traducirlo.</translation>
    </message>
    <message>
        <source>Translation complete (server)</source>
        <translation>Traducción completada (servidor)</translation>
    </message>
</context>
<context>
    <name>TessaroClass</name>
    <message>
        <source>Tessaro · AI Translator</source>
        <translation>Tessaro · Traductor con IA</translation>
    </message>
    <message>
        <source>Tessaro</source>
        <translation>Tessaro</translation>
    </message>
    <message>
        <source>Offline · No Internet</source>
        <translation>Sin conexión · Sin Internet</translation>
    </message>
    <message>
        <source>Quick Actions</source>
        <translation>Acciones rápidas</translation>
    </message>
    <message>
        <source>Translate Selection</source>
        <translation>Traducir selección</translation>
    </message>
    <message>
        <source>Look Up Selection</source>
        <translation>Consultar selección</translation>
    </message>
    <message>
        <source>Screenshot OCR</source>
        <translation>OCR de captura</translation>
    </message>
    <message>
        <source>Status: Initializing…</source>
        <translation>Estado: Iniciando…</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Origen</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>Destino</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>Estilo</translation>
    </message>
    <message>
        <source>Clear History</source>
        <translation>Borrar historial</translation>
    </message>
    <message>
        <source>Definitions and translations appear here</source>
        <translation>Aquí aparecerán las definiciones y traducciones</translation>
    </message>
</context>
<context>
    <name>tessaro::BackgroundModelLoader</name>
    <message>
        <source>Model load failed: %1</source>
        <translation>Error al cargar el modelo: %1</translation>
    </message>
</context>
<context>
    <name>tessaro::FloatingResult</name>
    <message>
        <source>Tessaro · Translate Selection</source>
        <translation>Tessaro · Traducir selección</translation>
    </message>
    <message>
        <source>Tessaro</source>
        <translation>Tessaro</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Origen</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Resultado</translation>
    </message>
    <message>
        <source>Speak</source>
        <translation>Leer en voz alta</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
</context>
<context>
    <name>tessaro::HistoryExportDialog</name>
    <message>
        <source>Export History</source>
        <translation>Exportar historial</translation>
    </message>
    <message>
        <source>Plain JSON (.json)</source>
        <translation>JSON sin cifrar (.json)</translation>
    </message>
    <message>
        <source>Encrypted with a password (.tessarohist)</source>
        <translation>Cifrado con contraseña (.tessarohist)</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Contraseña:</translation>
    </message>
    <message>
        <source>Repeat password:</source>
        <translation>Repita la contraseña:</translation>
    </message>
    <message>
        <source>Export format:</source>
        <translation>Formato de exportación:</translation>
    </message>
    <message>
        <source>Enter the password that will open this file; it is not stored anywhere.</source>
        <translation>Escriba la contraseña que abrirá este archivo; no se guarda en ningún sitio.</translation>
    </message>
    <message>
        <source>The two passwords differ.</source>
        <translation>Las dos contraseñas no coinciden.</translation>
    </message>
</context>
<context>
    <name>tessaro::HyMtEngine</name>
    <message>
        <source>Model not loaded</source>
        <translation>Modelo no cargado</translation>
    </message>
    <message>
        <source>Loading model: %1 (GPU layers %2)…</source>
        <translation>Cargando modelo: %1 (capas de GPU: %2)…</translation>
    </message>
    <message>
        <source>Ready · %1 · GPU layers %2 · local llama.cpp · offline by default</source>
        <translation>Listo · %1 · capas de GPU: %2 · llama.cpp local · sin conexión de forma predeterminada</translation>
    </message>
    <message>
        <source>Model load failed: %1 is AngelSlim STQ quantized; the Linux-x64 bundled llama.cpp cannot load it. Use models/Hy-MT2-1.8B-Q4_K_M.gguf (~1.1GB) instead, downloadable via scripts/download_hymt_q4</source>
        <translation>Error al cargar el modelo: %1 está cuantizado con AngelSlim STQ y el llama.cpp incluido para Linux-x64 no puede cargarlo. Use en su lugar models/Hy-MT2-1.8B-Q4_K_M.gguf (~1,1 GB), que puede descargar con scripts/download_hymt_q4</translation>
    </message>
    <message>
        <source> (check that the GGUF is intact)</source>
        <translation> (compruebe que el archivo GGUF esté íntegro)</translation>
    </message>
    <message>
        <source>Model load failed: %1</source>
        <translation>Error al cargar el modelo: %1</translation>
    </message>
    <message>
        <source>No text to translate</source>
        <translation>No hay texto para traducir</translation>
    </message>
    <message>
        <source>No word to generate examples for</source>
        <translation>No hay ninguna palabra para la que generar ejemplos</translation>
    </message>
    <message>
        <source>Previous inference not finished yet, please wait</source>
        <translation>La inferencia anterior aún no ha terminado; espere un momento</translation>
    </message>
    <message>
        <source>Translation failed</source>
        <translation>Error en la traducción</translation>
    </message>
    <message>
        <source>Engine busy</source>
        <translation>Motor ocupado</translation>
    </message>
    <message>
        <source>The translation model is still loading. Please try again in a moment.</source>
        <translation>El modelo de traducción aún se está cargando. Vuelva a intentarlo en un momento.</translation>
    </message>
    <message>
        <source>Model not found: place Hy-MT2-1.8B-Q4_K_M.gguf (~1.1GB, Linux-ready) in %1 (offline by default; copy it manually)</source>
        <translation>Modelo no encontrado: coloque Hy-MT2-1.8B-Q4_K_M.gguf (~1,1 GB, listo para Linux) en %1 (sin conexión por defecto; cópielo manualmente)</translation>
    </message>
</context>
<context>
    <name>tessaro::ModelLocator</name>
    <message>
        <source>Cannot write the unscrambled copy of %1 to %2: %3</source>
        <translation>No se puede escribir la copia descifrada de %1 en %2: %3</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>No se puede leer %1: %2</translation>
    </message>
    <message>
        <source>cannot seek to byte %1</source>
        <translation>no se puede ir al byte %1</translation>
    </message>
    <message>
        <source>the file ended after %1 of %2 bytes</source>
        <translation>el archivo terminó tras %1 de %2 bytes</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>no es un archivo normal</translation>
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
        <translation>Arrastre para seleccionar · Enter para confirmar · Esc / clic derecho para cancelar</translation>
    </message>
</context>
<context>
    <name>tessaro::SettingsDialog</name>
    <message>
        <source>Settings · Tessaro</source>
        <translation>Configuración · Tessaro</translation>
    </message>
    <message>
        <source>0 = CPU only; &gt;0 tries to offload that many layers to the GPU (requires a backend like ggml-cuda)</source>
        <translation>0 = solo CPU; &gt;0 intenta transferir ese número de capas a la GPU (requiere un backend como ggml-cuda)</translation>
    </message>
    <message>
        <source>GPU layers (n_gpu_layers)</source>
        <translation>Capas de GPU (n_gpu_layers)</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Claro</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Oscuro</translation>
    </message>
    <message>
        <source>Follow system</source>
        <translation>Según el sistema</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>Tema</translation>
    </message>
    <message>
        <source>Auto (system)</source>
        <translation>Automático (sistema)</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>GPU backend detection</source>
        <translation>Detección del backend de GPU</translation>
    </message>
    <message>
        <source>Apply suggested layers (%1)</source>
        <translation>Aplicar capas sugeridas (%1)</translation>
    </message>
    <message>
        <source>Open app folder</source>
        <translation>Abrir carpeta de la aplicación</translation>
    </message>
    <message>
        <source>Translate selection</source>
        <translation>Traducir selección</translation>
    </message>
    <message>
        <source>Screenshot OCR</source>
        <translation>OCR de captura</translation>
    </message>
    <message>
        <source>Settings are stored locally only. Changing GPU layers reloads the translation model.
Hotkeys should include Ctrl/Shift to avoid conflicts with the system.</source>
        <translation>La configuración solo se guarda localmente. Al cambiar las capas de GPU se recarga el modelo de traducción.
Los atajos deben incluir Ctrl/Shift para evitar conflictos con el sistema.</translation>
    </message>
    <message>
        <source>GPU suggestion</source>
        <translation>Sugerencia de GPU</translation>
    </message>
    <message>
        <source>No ggml backend shared object detected; suggested layers set to 0 (CPU).
Please build and copy the CUDA/Vulkan shared objects first.</source>
        <translation>No se detectó ninguna biblioteca compartida de backend ggml; las capas sugeridas se han fijado en 0 (CPU).
Compile y copie primero las bibliotecas compartidas de CUDA/Vulkan.</translation>
    </message>
    <message>
        <source>GPU backend not ready</source>
        <translation>Backend de GPU no disponible</translation>
    </message>
    <message>
        <source>No libggml-cuda.so / libggml-vulkan.so detected; layers &gt; 0 will likely have no effect.
Save this setting anyway?

Choose &quot;No&quot; to revert to 0.</source>
        <translation>No se detectó libggml-cuda.so / libggml-vulkan.so; es probable que un valor de capas &gt; 0 no tenga efecto.
¿Guardar este ajuste de todos modos?

Elija «No» para volver a 0.</translation>
    </message>
    <message>
        <source>Hotkey not saved</source>
        <translation>Atajo no guardado</translation>
    </message>
    <message>
        <source>The hotkey for &quot;%1&quot; needs Ctrl, Alt or Meta: Shift alone would take a key away from typing.</source>
        <translation>El atajo de «%1» necesita Ctrl, Alt o Meta: Mayús sola quitaría una tecla al escribir.</translation>
    </message>
    <message>
        <source>%1 is an editing key that every application needs. Choose another combination for &quot;%2&quot;.</source>
        <translation>%1 es una tecla de edición que todas las aplicaciones necesitan. Elija otra combinación para «%2».</translation>
    </message>
    <message>
        <source>Both hotkeys are %1. Choose a different combination for each.</source>
        <translation>Los dos atajos son %1. Elija una combinación distinta para cada uno.</translation>
    </message>
    <message>
        <source>Clear %1</source>
        <translation>Borrar %1</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Engine</source>
        <translation>Motor</translation>
    </message>
    <message>
        <source>Local model</source>
        <translation>Modelo local</translation>
    </message>
    <message>
        <source>Inference server</source>
        <translation>Servidor de inferencia</translation>
    </message>
    <message>
        <source>Translate with</source>
        <translation>Traducir con</translation>
    </message>
    <message>
        <source>Server address</source>
        <translation>Dirección del servidor</translation>
    </message>
    <message>
        <source>List models</source>
        <translation>Listar modelos</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Modelo</translation>
    </message>
    <message>
        <source>API key</source>
        <translation>Clave de API</translation>
    </message>
    <message>
        <source>allow unencrypted connections on this network</source>
        <translation>permitir conexiones sin cifrar en esta red</translation>
    </message>
    <message>
        <source>Plain http:// sends your texts and the API key unencrypted: anyone on this network can read them. Allow it only on a network you trust.</source>
        <translation>http:// sin cifrar envía sus textos y la clave de API sin cifrar: cualquiera en esta red puede leerlos. Permítalo solo en una red de confianza.</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>Examinar…</translation>
    </message>
    <message>
        <source>CA file</source>
        <translation>Archivo de CA</translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>Probar conexión</translation>
    </message>
    <message>
        <source>No secret store is available: the key is kept only until Tessaro quits.</source>
        <translation>No hay ningún almacén de secretos disponible: la clave se guarda solo hasta que Tessaro se cierre.</translation>
    </message>
    <message>
        <source>The secret store could not be read: %1</source>
        <translation>No se pudo leer el almacén de secretos: %1</translation>
    </message>
    <message>
        <source>The CA file %1 cannot be read.</source>
        <translation>No se puede leer el archivo de CA %1.</translation>
    </message>
    <message>
        <source>The server address must start with http:// or https://, for example http://127.0.0.1:8080/v1.</source>
        <translation>La dirección del servidor debe empezar por http:// o https://, por ejemplo http://127.0.0.1:8080/v1.</translation>
    </message>
    <message>
        <source>%1 is not this computer, and plain http:// would send your texts and the API key unencrypted. Use https://, or tick &quot;allow unencrypted connections on this network&quot;.</source>
        <translation>%1 no es este equipo, y http:// sin cifrar enviaría sus textos y la clave de API sin cifrar. Use https:// o marque «permitir conexiones sin cifrar en esta red».</translation>
    </message>
    <message>
        <source>Certificates (*.pem *.crt);;All files (*)</source>
        <translation>Certificados (*.pem *.crt);;Todos los archivos (*)</translation>
    </message>
    <message>
        <source>Server not saved</source>
        <translation>Servidor no guardado</translation>
    </message>
</context>
<context>
    <name>tessaro::TermBaseDialog</name>
    <message>
        <source>Glossary · Tessaro</source>
        <translation>Glosario · Tessaro</translation>
    </message>
    <message>
        <source>When the source text matches a term during translation, the translation below is used first (local, offline).
CSV format: source,target[,note]</source>
        <translation>Si durante la traducción el texto de origen coincide con un término, se usa con prioridad la traducción indicada abajo (local, sin conexión).
Formato CSV: source,target[,note]</translation>
    </message>
    <message>
        <source>Source term</source>
        <translation>Término de origen</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>Traducción</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Nota</translation>
    </message>
    <message>
        <source>Note (optional)</source>
        <translation>Nota (opcional)</translation>
    </message>
    <message>
        <source>Add/Update</source>
        <translation>Añadir/Actualizar</translation>
    </message>
    <message>
        <source>Remove selected</source>
        <translation>Eliminar seleccionados</translation>
    </message>
    <message>
        <source>Import CSV…</source>
        <translation>Importar CSV…</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>Exportar CSV…</translation>
    </message>
    <message>
        <source>Glossary</source>
        <translation>Glosario</translation>
    </message>
    <message>
        <source>Please fill in both the source term and its translation.</source>
        <translation>Rellene tanto el término de origen como su traducción.</translation>
    </message>
    <message>
        <source>Import term CSV</source>
        <translation>Importar CSV de términos</translation>
    </message>
    <message>
        <source>CSV (*.csv);;All files (*.*)</source>
        <translation>CSV (*.csv);;Todos los archivos (*.*)</translation>
    </message>
    <message>
        <source>Import failed</source>
        <translation>Error al importar</translation>
    </message>
    <message>
        <source>Import complete</source>
        <translation>Importación completada</translation>
    </message>
    <message>
        <source>Terms imported. Total now %1.</source>
        <translation>Términos importados. Total actual: %1.</translation>
    </message>
    <message>
        <source>Export term CSV</source>
        <translation>Exportar CSV de términos</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>Error al exportar</translation>
    </message>
    <message>
        <source>Export complete</source>
        <translation>Exportación completada</translation>
    </message>
    <message>
        <source>A glossary term cannot contain a NUL character.</source>
        <translation>Un término del glosario no puede contener un carácter NUL.</translation>
    </message>
</context>
</TS>
