<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>LlamaRuntime</name>
    <message>
        <source>Model not loaded</source>
        <translation>Modelo não carregado</translation>
    </message>
    <message>
        <source>Tokenization failed</source>
        <translation>Falha na tokenização</translation>
    </message>
    <message>
        <source>Inference decoding failed</source>
        <translation>Falha na decodificação da inferência</translation>
    </message>
    <message>
        <source>Token decode failed</source>
        <translation>Falha ao decodificar token</translation>
    </message>
    <message>
        <source>Context length insufficient; please shorten the source text</source>
        <translation>Comprimento de contexto insuficiente; encurte o texto de origem</translation>
    </message>
    <message>
        <source>Model produced no output</source>
        <translation>O modelo não gerou nenhuma saída</translation>
    </message>
    <message>
        <source>Translation stopped</source>
        <translation>Tradução interrompida</translation>
    </message>
</context>
<context>
    <name>LocalHistory</name>
    <message>
        <source>History not open</source>
        <translation>Histórico não aberto</translation>
    </message>
    <message>
        <source>History open failed: %1</source>
        <translation>Falha ao abrir o histórico: %1</translation>
    </message>
    <message>
        <source>History table creation failed</source>
        <translation>Falha ao criar a tabela do histórico</translation>
    </message>
    <message>
        <source>History not saved: %1</source>
        <translation>Histórico não salvo: %1</translation>
    </message>
    <message numerus="yes">
        <source>History · %n entries · local only</source>
        <translation>
            <numerusform>Histórico · %n entrada · somente local</numerusform>
            <numerusform>Histórico · %n entradas · somente local</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TermBase</name>
    <message>
        <source>Glossary not open</source>
        <translation>Glossário não aberto</translation>
    </message>
    <message>
        <source>Glossary open failed</source>
        <translation>Falha ao abrir o glossário</translation>
    </message>
    <message>
        <source>Glossary not ready</source>
        <translation>Glossário não está pronto</translation>
    </message>
    <message>
        <source>Cannot open CSV</source>
        <translation>Não foi possível abrir o CSV</translation>
    </message>
    <message>
        <source>No terms imported (need source,target columns)</source>
        <translation>Nenhum termo importado (são necessárias as colunas source,target)</translation>
    </message>
    <message>
        <source>Cannot write CSV</source>
        <translation>Não foi possível gravar o CSV</translation>
    </message>
    <message>
        <source>Rows with only one column: %1</source>
        <translation>Linhas com apenas uma coluna: %1</translation>
    </message>
    <message>
        <source>Rows without a source term or a translation: %1</source>
        <translation>Linhas sem termo de origem ou sem tradução: %1</translation>
    </message>
    <message>
        <source>Rows holding a NUL character: %1</source>
        <translation>Linhas com um caractere NUL: %1</translation>
    </message>
    <message>
        <source>%1 of %2 rows imported.</source>
        <translation>%1 de %2 linhas importadas.</translation>
    </message>
    <message>
        <source>The glossary could not be written, so nothing was imported: %1</source>
        <translation>Não foi possível gravar o glossário, então nada foi importado: %1</translation>
    </message>
    <message>
        <source>Glossary: %1 of %2 terms applied</source>
        <translation>Glossário: %1 de %2 termos aplicados</translation>
    </message>
    <message>
        <source>Glossary: %1 of %2 terms applied; missing: %3</source>
        <translation>Glossário: %1 de %2 termos aplicados; faltando: %3</translation>
    </message>
    <message numerus="yes">
        <source>Glossary: %n terms</source>
        <translation>
            <numerusform>Glossário: %n termo</numerusform>
            <numerusform>Glossário: %n termos</numerusform>
        </translation>
    </message>
    <message>
        <source>Rows repeating the source term of an earlier row, which they replaced: %1</source>
        <translation>Linhas que repetem o termo de origem de uma linha anterior, que elas substituíram: %1</translation>
    </message>
</context>
<context>
    <name>Tessaro</name>
    <message>
        <source>Batch Translate</source>
        <translation>Tradução em lote</translation>
    </message>
    <message>
        <source>Please wait for the translation model to finish loading.</source>
        <translation>Aguarde até que o modelo de tradução termine de carregar.</translation>
    </message>
    <message>
        <source>Select TXT / Markdown / Word / PDF (local translation)</source>
        <translation>Selecionar TXT / Markdown / Word / PDF (tradução local)</translation>
    </message>
    <message>
        <source>Documents (*.txt *.md *.markdown *.docx *.pdf);;Text (*.txt *.md *.markdown);;Word (*.docx);;PDF (*.pdf);;All files (*.*)</source>
        <translation>Documentos (*.txt *.md *.markdown *.docx *.pdf);;Texto (*.txt *.md *.markdown);;Word (*.docx);;PDF (*.pdf);;Todos os arquivos (*.*)</translation>
    </message>
    <message>
        <source>Batch translating…</source>
        <translation>Traduzindo em lote…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Translating: %1</source>
        <translation>Traduzindo: %1</translation>
    </message>
    <message>
        <source>Succeeded %1 / %2 files.
Translations written to *.translated.txt next to each source</source>
        <translation>%1 de %2 arquivos traduzidos com sucesso.
As traduções foram gravadas em *.translated.txt ao lado de cada original</translation>
    </message>
    <message>
        <source>Failed:</source>
        <translation>Falhas:</translation>
    </message>
    <message>
        <source>Batch translation complete</source>
        <translation>Tradução em lote concluída</translation>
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
        <translation>extraindo texto</translation>
    </message>
    <message>
        <source>%1 · %2 %3/%4</source>
        <translation>%1 · %2 %3/%4</translation>
    </message>
    <message>
        <source>%1: cannot read</source>
        <translation>%1: não foi possível ler</translation>
    </message>
    <message>
        <source>%1: file too large to translate as text (over 64 MiB)</source>
        <translation>%1: arquivo grande demais para traduzir como texto (mais de 64 MiB)</translation>
    </message>
    <message>
        <source>%1: empty text</source>
        <translation>%1: texto vazio</translation>
    </message>
    <message>
        <source>Translation failed</source>
        <translation>Falha na tradução</translation>
    </message>
    <message>
        <source>%1: cannot write translation</source>
        <translation>%1: não foi possível gravar a tradução</translation>
    </message>
    <message>
        <source>Filter history</source>
        <translation>Filtrar histórico</translation>
    </message>
    <message>
        <source>Lookup</source>
        <translation>Consulta</translation>
    </message>
    <message>
        <source>Examples</source>
        <translation>Exemplos</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>Tradução</translation>
    </message>
    <message>
        <source>Clear History</source>
        <translation>Limpar histórico</translation>
    </message>
    <message>
        <source>Clear all local translation history? This cannot be undone.</source>
        <translation>Limpar todo o histórico local de traduções? Esta ação não pode ser desfeita.</translation>
    </message>
    <message>
        <source>History cleared</source>
        <translation>Histórico limpo</translation>
    </message>
    <message>
        <source>Export History</source>
        <translation>Exportar histórico</translation>
    </message>
    <message>
        <source>Encrypted history (*.tessarohist)</source>
        <translation>Histórico criptografado (*.tessarohist)</translation>
    </message>
    <message>
        <source>JSON (*.json)</source>
        <translation>JSON (*.json)</translation>
    </message>
    <message>
        <source>History exported: %1</source>
        <translation>Histórico exportado: %1</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>Falha na exportação</translation>
    </message>
    <message>
        <source>Tessaro (tray resident)</source>
        <translation>Tessaro (na bandeja do sistema)</translation>
    </message>
    <message>
        <source>Translate (sentence)</source>
        <translation>Traduzir (frase)</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Histórico</translation>
    </message>
    <message>
        <source>Minimized to the tray. Click &quot;Quit Completely&quot; to actually exit.</source>
        <translation>Minimizado para a bandeja. Clique em &quot;Sair completamente&quot; para encerrar de fato.</translation>
    </message>
    <message>
        <source>GPU layers updated, reloading model…</source>
        <translation>Camadas de GPU atualizadas, recarregando o modelo…</translation>
    </message>
    <message>
        <source>Loading model in background…</source>
        <translation>Carregando o modelo em segundo plano…</translation>
    </message>
    <message>
        <source>Model ready · multi-language translation</source>
        <translation>Modelo pronto · tradução multilíngue</translation>
    </message>
    <message>
        <source>Model failed to load. Please check the model file.</source>
        <translation>Falha ao carregar o modelo. Verifique o arquivo do modelo.</translation>
    </message>
    <message>
        <source>Tessaro · Translate Selection</source>
        <translation>Tessaro · Traduzir seleção</translation>
    </message>
    <message>
        <source>Translating…</source>
        <translation>Traduzindo…</translation>
    </message>
    <message>
        <source>Running local OCR…</source>
        <translation>Executando OCR local…</translation>
    </message>
    <message>
        <source>Screenshot cancelled</source>
        <translation>Captura de tela cancelada</translation>
    </message>
    <message>
        <source>Tessaro · Screenshot OCR</source>
        <translation>Tessaro · OCR de captura de tela</translation>
    </message>
    <message>
        <source>OCR not completed</source>
        <translation>OCR não concluído</translation>
    </message>
    <message>
        <source>Tessaro · Screenshot Translate</source>
        <translation>Tessaro · Tradução de captura de tela</translation>
    </message>
    <message>
        <source>Offline mode · %1</source>
        <translation>Modo offline · %1</translation>
    </message>
    <message>
        <source>Model awaiting load</source>
        <translation>Modelo aguardando carregamento</translation>
    </message>
    <message>
        <source>History awaiting load</source>
        <translation>Histórico aguardando carregamento</translation>
    </message>
    <message>
        <source>Glossary awaiting load</source>
        <translation>Glossário aguardando carregamento</translation>
    </message>
    <message>
        <source>Offline mode · Initializing…</source>
        <translation>Modo offline · Inicializando…</translation>
    </message>
    <message>
        <source>Translate</source>
        <translation>Traduzir</translation>
    </message>
    <message>
        <source>Source text</source>
        <translation>Texto de origem</translation>
    </message>
    <message>
        <source>The text to translate. Ctrl+Enter translates it.</source>
        <translation>O texto a ser traduzido. Ctrl+Enter o traduz.</translation>
    </message>
    <message>
        <source>The translation of the source text, read-only.</source>
        <translation>A tradução do texto de origem, somente leitura.</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Páginas</translation>
    </message>
    <message>
        <source>Switches between translating and the translation history.</source>
        <translation>Alterna entre a tradução e o histórico de traduções.</translation>
    </message>
    <message>
        <source>Source language</source>
        <translation>Idioma de origem</translation>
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
        <translation>Geral</translation>
    </message>
    <message>
        <source>Technical</source>
        <translation>Técnico</translation>
    </message>
    <message>
        <source>Business</source>
        <translation>Negócios</translation>
    </message>
    <message>
        <source>Hotkeys: %1 Translate selection · %2 Screenshot OCR · Close to tray</source>
        <translation>Atalhos: %1 Traduzir seleção · %2 OCR de captura de tela · Fechar para a bandeja</translation>
    </message>
    <message>
        <source> (some failed to register — possibly in use)</source>
        <translation> (alguns não puderam ser registrados — possivelmente já em uso)</translation>
    </message>
    <message>
        <source>AI Translate</source>
        <translation>Tradução por IA</translation>
    </message>
    <message>
        <source>My Translations</source>
        <translation>Minhas traduções</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Atualizar</translation>
    </message>
    <message>
        <source>Enter a sentence and click Translate. All inference is local — nothing is uploaded.</source>
        <translation>Digite uma frase e clique em Traduzir. Toda a inferência é local — nada é enviado.</translation>
    </message>
    <message>
        <source>Local translation records. Export or clear.</source>
        <translation>Registros locais de tradução. Exporte ou limpe.</translation>
    </message>
    <message>
        <source>Enter a sentence or paragraph to translate…</source>
        <translation>Digite uma frase ou um parágrafo para traduzir…</translation>
    </message>
    <message>
        <source>History (read-only preview)</source>
        <translation>Histórico (visualização somente leitura)</translation>
    </message>
    <message>
        <source>Filter history…</source>
        <translation>Filtrar histórico…</translation>
    </message>
    <message>
        <source>Model not ready</source>
        <translation>Modelo não está pronto</translation>
    </message>
    <message>
        <source>The translation model is still loading. If this message keeps appearing, make sure the models folder is next to the program, then restart Tessaro.</source>
        <translation>O modelo de tradução ainda está carregando. Se esta mensagem continuar aparecendo, verifique se a pasta models está ao lado do programa e reinicie o Tessaro.</translation>
    </message>
    <message>
        <source>Translation complete (local)</source>
        <translation>Tradução concluída (local)</translation>
    </message>
    <message>
        <source>Tessaro · Notice</source>
        <translation>Tessaro · Aviso</translation>
    </message>
    <message>
        <source>Translation not completed</source>
        <translation>Tradução não concluída</translation>
    </message>
    <message>
        <source>Welcome to Tessaro.</source>
        <translation>Boas-vindas ao Tessaro.</translation>
    </message>
    <message>
        <source>• Translation runs locally — your text is not uploaded.</source>
        <translation>• A tradução é feita localmente — seu texto não é enviado.</translation>
    </message>
    <message>
        <source>• Place the Hy-MT model under the app&apos;s models folder (see status panel).</source>
        <translation>• Coloque o modelo Hy-MT na pasta models do aplicativo (veja o painel de status).</translation>
    </message>
    <message>
        <source>Help → About for version and support.</source>
        <translation>Ajuda → Sobre para ver a versão e obter suporte.</translation>
    </message>
    <message>
        <source>Welcome</source>
        <translation>Boas-vindas</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Tessaro&lt;/h3&gt;&lt;p&gt;Version %1 · %2&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Tessaro&lt;/h3&gt;&lt;p&gt;Versão %1 · %2&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;Offline AI translation, selection translate, screenshot OCR, glossary, and batch documents.&lt;/p&gt;</source>
        <translation>&lt;p&gt;Tradução offline por IA, tradução de seleção, OCR de captura de tela, glossário e documentos em lote.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>About Tessaro</source>
        <translation>Sobre o Tessaro</translation>
    </message>
    <message>
        <source>bind the command tessaro --translate-selection or tessaro --screenshot-ocr in your desktop&apos;s keyboard settings</source>
        <translation>associe o comando tessaro --translate-selection ou tessaro --screenshot-ocr nas configurações de teclado da sua área de trabalho</translation>
    </message>
    <message>
        <source> (waiting for the desktop to bind them)</source>
        <translation> (aguardando a área de trabalho associá-los)</translation>
    </message>
    <message>
        <source> (bound by the desktop)</source>
        <translation> (associados pela área de trabalho)</translation>
    </message>
    <message>
        <source> (the desktop bound only some of them; %1)</source>
        <translation> (a área de trabalho associou só alguns; %1)</translation>
    </message>
    <message>
        <source> (refused in the desktop&apos;s shortcut dialog; %1)</source>
        <translation> (recusados na caixa de atalhos da área de trabalho; %1)</translation>
    </message>
    <message>
        <source> (this desktop offers no global hotkeys; %1)</source>
        <translation> (esta área de trabalho não oferece atalhos globais; %1)</translation>
    </message>
    <message>
        <source>Screenshot cancelled: the desktop refused the screen capture</source>
        <translation>Captura de tela cancelada: a área de trabalho recusou a captura</translation>
    </message>
    <message>
        <source>Screenshot cancelled: this desktop offers no screenshot service</source>
        <translation>Captura de tela cancelada: esta área de trabalho não oferece serviço de captura</translation>
    </message>
    <message>
        <source>Screenshot cancelled: the desktop&apos;s screenshot could not be read</source>
        <translation>Captura de tela cancelada: não foi possível ler a captura da área de trabalho</translation>
    </message>
    <message>
        <source>No model file was found. Place Hy-MT2-1.8B-Q4_K_M.gguf (about 1.1 GB) in %1; Tessaro loads it as soon as the copy is complete.</source>
        <translation>Nenhum arquivo de modelo foi encontrado. Coloque Hy-MT2-1.8B-Q4_K_M.gguf (cerca de 1,1 GB) em %1; o Tessaro o carrega assim que a cópia terminar.</translation>
    </message>
    <message>
        <source>%1

Place a working model file in %2; Tessaro loads it as soon as the copy is complete.</source>
        <translation>%1

Coloque um arquivo de modelo válido em %2; o Tessaro o carrega assim que a cópia terminar.</translation>
    </message>
    <message>
        <source>Open models folder</source>
        <translation>Abrir pasta de modelos</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Parar</translation>
    </message>
    <message>
        <source>Batch: %1 blocks translated, %2 taken from earlier runs</source>
        <translation>Lote: %1 blocos traduzidos, %2 aproveitados de execuções anteriores</translation>
    </message>
    <message>
        <source>File %1 of %2 · block %3 of %4</source>
        <translation>Arquivo %1 de %2 · bloco %3 de %4</translation>
    </message>
    <message>
        <source>File %1 of %2</source>
        <translation>Arquivo %1 de %2</translation>
    </message>
    <message>
        <source>Elapsed %1</source>
        <translation>Decorrido %1</translation>
    </message>
    <message>
        <source>about %1 left</source>
        <translation>faltam cerca de %1</translation>
    </message>
    <message>
        <source>%1 tokens/s</source>
        <translation>%1 tokens/s</translation>
    </message>
    <message>
        <source>%1: block %2 of %3: the translation reached the answer limit and was cut off</source>
        <translation>%1: bloco %2 de %3: a tradução atingiu o limite de resposta e foi cortada</translation>
    </message>
    <message>
        <source>%1: block %2 of %3: %4</source>
        <translation>%1: bloco %2 de %3: %4</translation>
    </message>
    <message>
        <source>Hotkeys: %1 Translate selection · %2 Screenshot OCR · Closing the window quits</source>
        <translation>Atalhos: %1 Traduzir seleção · %2 OCR de captura de tela · Fechar a janela encerra o programa</translation>
    </message>
    <message>
        <source>&amp;Show main window</source>
        <translation>&amp;Mostrar janela principal</translation>
    </message>
    <message>
        <source>&amp;Quit Completely</source>
        <translation>&amp;Sair completamente</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Arquivo</translation>
    </message>
    <message>
        <source>&amp;Batch Translate TXT/MD/DOCX/PDF…</source>
        <translation>&amp;Traduzir em lote TXT/MD/DOCX/PDF…</translation>
    </message>
    <message>
        <source>&amp;Export History…</source>
        <translation>&amp;Exportar histórico…</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Ferramentas</translation>
    </message>
    <message>
        <source>&amp;Settings…</source>
        <translation>&amp;Configurações…</translation>
    </message>
    <message>
        <source>&amp;Glossary…</source>
        <translation>&amp;Glossário…</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>A&amp;juda</translation>
    </message>
    <message>
        <source>&amp;User guide (website)…</source>
        <translation>&amp;Guia do usuário (site)…</translation>
    </message>
    <message>
        <source>&amp;About Tessaro…</source>
        <translation>&amp;Sobre o Tessaro…</translation>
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
        <translation>Digite a chave de API do servidor em %1.</translation>
    </message>
    <message>
        <source>Enter a sentence and click Translate. The text is sent to the inference server for translation.</source>
        <translation>Digite uma frase e clique em Traduzir. O texto é enviado ao servidor de inferência para tradução.</translation>
    </message>
    <message>
        <source>Translation complete (server)</source>
        <translation>Tradução concluída (servidor)</translation>
    </message>
</context>
<context>
    <name>TessaroClass</name>
    <message>
        <source>Tessaro · AI Translator</source>
        <translation>Tessaro · Tradutor com IA</translation>
    </message>
    <message>
        <source>Tessaro</source>
        <translation>Tessaro</translation>
    </message>
    <message>
        <source>Offline · No Internet</source>
        <translation>Offline · Sem internet</translation>
    </message>
    <message>
        <source>Quick Actions</source>
        <translation>Ações rápidas</translation>
    </message>
    <message>
        <source>Translate Selection</source>
        <translation>Traduzir seleção</translation>
    </message>
    <message>
        <source>Look Up Selection</source>
        <translation>Consultar seleção</translation>
    </message>
    <message>
        <source>Screenshot OCR</source>
        <translation>OCR da tela</translation>
    </message>
    <message>
        <source>Status: Initializing…</source>
        <translation>Status: Inicializando…</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Origem</translation>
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
        <translation>Limpar histórico</translation>
    </message>
    <message>
        <source>Definitions and translations appear here</source>
        <translation>Definições e traduções aparecem aqui</translation>
    </message>
</context>
<context>
    <name>tessaro::BackgroundModelLoader</name>
    <message>
        <source>Model load failed: %1</source>
        <translation>Falha ao carregar o modelo: %1</translation>
    </message>
</context>
<context>
    <name>tessaro::FloatingResult</name>
    <message>
        <source>Tessaro · Translate Selection</source>
        <translation>Tessaro · Traduzir seleção</translation>
    </message>
    <message>
        <source>Tessaro</source>
        <translation>Tessaro</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Origem</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Resultado</translation>
    </message>
    <message>
        <source>Speak</source>
        <translation>Ouvir</translation>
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
        <translation>Exportar histórico</translation>
    </message>
    <message>
        <source>Plain JSON (.json)</source>
        <translation>JSON simples (.json)</translation>
    </message>
    <message>
        <source>Encrypted with a password (.tessarohist)</source>
        <translation>Criptografado com senha (.tessarohist)</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Senha:</translation>
    </message>
    <message>
        <source>Repeat password:</source>
        <translation>Repita a senha:</translation>
    </message>
    <message>
        <source>Export format:</source>
        <translation>Formato de exportação:</translation>
    </message>
    <message>
        <source>Enter the password that will open this file; it is not stored anywhere.</source>
        <translation>Digite a senha que abrirá este arquivo; ela não é guardada em lugar nenhum.</translation>
    </message>
    <message>
        <source>The two passwords differ.</source>
        <translation>As duas senhas são diferentes.</translation>
    </message>
</context>
<context>
    <name>tessaro::HyMtEngine</name>
    <message>
        <source>Model not loaded</source>
        <translation>Modelo não carregado</translation>
    </message>
    <message>
        <source>Loading model: %1 (GPU layers %2)…</source>
        <translation>Carregando modelo: %1 (camadas de GPU: %2)…</translation>
    </message>
    <message>
        <source>Ready · %1 · GPU layers %2 · local llama.cpp · offline by default</source>
        <translation>Pronto · %1 · camadas de GPU: %2 · llama.cpp local · offline por padrão</translation>
    </message>
    <message>
        <source>Model load failed: %1 is AngelSlim STQ quantized; the Linux-x64 bundled llama.cpp cannot load it. Use models/Hy-MT2-1.8B-Q4_K_M.gguf (~1.1GB) instead, downloadable via scripts/download_hymt_q4</source>
        <translation>Falha ao carregar o modelo: %1 usa quantização AngelSlim STQ; o llama.cpp incluído para Linux-x64 não consegue carregá-lo. Use models/Hy-MT2-1.8B-Q4_K_M.gguf (~1,1 GB), que pode ser baixado via scripts/download_hymt_q4</translation>
    </message>
    <message>
        <source> (check that the GGUF is intact)</source>
        <translation> (verifique se o arquivo GGUF está íntegro)</translation>
    </message>
    <message>
        <source>Model load failed: %1</source>
        <translation>Falha ao carregar o modelo: %1</translation>
    </message>
    <message>
        <source>No text to translate</source>
        <translation>Nenhum texto para traduzir</translation>
    </message>
    <message>
        <source>No word to generate examples for</source>
        <translation>Nenhuma palavra para gerar exemplos</translation>
    </message>
    <message>
        <source>Previous inference not finished yet, please wait</source>
        <translation>A inferência anterior ainda não terminou; aguarde</translation>
    </message>
    <message>
        <source>Translation failed</source>
        <translation>Falha na tradução</translation>
    </message>
    <message>
        <source>Engine busy</source>
        <translation>Mecanismo ocupado</translation>
    </message>
    <message>
        <source>The translation model is still loading. Please try again in a moment.</source>
        <translation>O modelo de tradução ainda está carregando. Tente novamente em instantes.</translation>
    </message>
    <message>
        <source>Model not found: place Hy-MT2-1.8B-Q4_K_M.gguf (~1.1GB, Linux-ready) in %1 (offline by default; copy it manually)</source>
        <translation>Modelo não encontrado: coloque Hy-MT2-1.8B-Q4_K_M.gguf (~1,1 GB, pronto para Linux) em %1 (offline por padrão; copie manualmente)</translation>
    </message>
</context>
<context>
    <name>tessaro::ModelLocator</name>
    <message>
        <source>Cannot write the unscrambled copy of %1 to %2: %3</source>
        <translation>Não é possível gravar a cópia decodificada de %1 em %2: %3</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>Não é possível ler %1: %2</translation>
    </message>
    <message>
        <source>cannot seek to byte %1</source>
        <translation>não é possível ir ao byte %1</translation>
    </message>
    <message>
        <source>the file ended after %1 of %2 bytes</source>
        <translation>o arquivo terminou após %1 de %2 bytes</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>não é um arquivo comum</translation>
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
        <translation>Arraste para selecionar · Enter para confirmar · Esc / clique direito para cancelar</translation>
    </message>
</context>
<context>
    <name>tessaro::SettingsDialog</name>
    <message>
        <source>Settings · Tessaro</source>
        <translation>Configurações · Tessaro</translation>
    </message>
    <message>
        <source>0 = CPU only; &gt;0 tries to offload that many layers to the GPU (requires a backend like ggml-cuda)</source>
        <translation>0 = somente CPU; &gt;0 tenta transferir esse número de camadas para a GPU (requer um backend como ggml-cuda)</translation>
    </message>
    <message>
        <source>GPU layers (n_gpu_layers)</source>
        <translation>Camadas de GPU (n_gpu_layers)</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Claro</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Escuro</translation>
    </message>
    <message>
        <source>Follow system</source>
        <translation>Seguir o sistema</translation>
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
        <translation>Detecção de backend de GPU</translation>
    </message>
    <message>
        <source>Apply suggested layers (%1)</source>
        <translation>Aplicar camadas sugeridas (%1)</translation>
    </message>
    <message>
        <source>Open app folder</source>
        <translation>Abrir pasta do aplicativo</translation>
    </message>
    <message>
        <source>Translate selection</source>
        <translation>Traduzir seleção</translation>
    </message>
    <message>
        <source>Screenshot OCR</source>
        <translation>OCR de captura de tela</translation>
    </message>
    <message>
        <source>Settings are stored locally only. Changing GPU layers reloads the translation model.
Hotkeys should include Ctrl/Shift to avoid conflicts with the system.</source>
        <translation>As configurações são armazenadas apenas localmente. Alterar as camadas de GPU recarrega o modelo de tradução.
Os atalhos devem incluir Ctrl/Shift para evitar conflitos com o sistema.</translation>
    </message>
    <message>
        <source>GPU suggestion</source>
        <translation>Sugestão de GPU</translation>
    </message>
    <message>
        <source>No ggml backend shared object detected; suggested layers set to 0 (CPU).
Please build and copy the CUDA/Vulkan shared objects first.</source>
        <translation>Nenhuma biblioteca compartilhada de backend ggml detectada; camadas sugeridas definidas como 0 (CPU).
Compile e copie primeiro as bibliotecas compartilhadas CUDA/Vulkan.</translation>
    </message>
    <message>
        <source>GPU backend not ready</source>
        <translation>Backend de GPU não está pronto</translation>
    </message>
    <message>
        <source>No libggml-cuda.so / libggml-vulkan.so detected; layers &gt; 0 will likely have no effect.
Save this setting anyway?

Choose &quot;No&quot; to revert to 0.</source>
        <translation>Nenhum libggml-cuda.so / libggml-vulkan.so detectado; camadas &gt; 0 provavelmente não terão efeito.
Salvar esta configuração mesmo assim?

Escolha &quot;Não&quot; para voltar a 0.</translation>
    </message>
    <message>
        <source>Hotkey not saved</source>
        <translation>Atalho não salvo</translation>
    </message>
    <message>
        <source>The hotkey for &quot;%1&quot; needs Ctrl, Alt or Meta: Shift alone would take a key away from typing.</source>
        <translation>O atalho de &quot;%1&quot; precisa de Ctrl, Alt ou Meta: só Shift tiraria uma tecla da digitação.</translation>
    </message>
    <message>
        <source>%1 is an editing key that every application needs. Choose another combination for &quot;%2&quot;.</source>
        <translation>%1 é uma tecla de edição de que todo aplicativo precisa. Escolha outra combinação para &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>Both hotkeys are %1. Choose a different combination for each.</source>
        <translation>Os dois atalhos são %1. Escolha uma combinação diferente para cada um.</translation>
    </message>
    <message>
        <source>Clear %1</source>
        <translation>Limpar %1</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Geral</translation>
    </message>
    <message>
        <source>Engine</source>
        <translation>Mecanismo</translation>
    </message>
    <message>
        <source>Local model</source>
        <translation>Modelo local</translation>
    </message>
    <message>
        <source>Inference server</source>
        <translation>Servidor de inferência</translation>
    </message>
    <message>
        <source>Translate with</source>
        <translation>Traduzir com</translation>
    </message>
    <message>
        <source>Server address</source>
        <translation>Endereço do servidor</translation>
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
        <translation>Chave de API</translation>
    </message>
    <message>
        <source>allow unencrypted connections on this network</source>
        <translation>permitir conexões não criptografadas nesta rede</translation>
    </message>
    <message>
        <source>Plain http:// sends your texts and the API key unencrypted: anyone on this network can read them. Allow it only on a network you trust.</source>
        <translation>O http:// simples envia seus textos e a chave de API sem criptografia: qualquer pessoa nesta rede pode lê-los. Permita apenas em uma rede confiável.</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>Procurar…</translation>
    </message>
    <message>
        <source>CA file</source>
        <translation>Arquivo de CA</translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>Testar conexão</translation>
    </message>
    <message>
        <source>No secret store is available: the key is kept only until Tessaro quits.</source>
        <translation>Nenhum cofre de segredos disponível: a chave é mantida apenas até o Tessaro ser fechado.</translation>
    </message>
    <message>
        <source>The secret store could not be read: %1</source>
        <translation>Não foi possível ler o cofre de segredos: %1</translation>
    </message>
    <message>
        <source>The CA file %1 cannot be read.</source>
        <translation>Não é possível ler o arquivo de CA %1.</translation>
    </message>
    <message>
        <source>The server address must start with http:// or https://, for example http://127.0.0.1:8080/v1.</source>
        <translation>O endereço do servidor deve começar com http:// ou https://, por exemplo http://127.0.0.1:8080/v1.</translation>
    </message>
    <message>
        <source>%1 is not this computer, and plain http:// would send your texts and the API key unencrypted. Use https://, or tick &quot;allow unencrypted connections on this network&quot;.</source>
        <translation>%1 não é este computador, e o http:// simples enviaria seus textos e a chave de API sem criptografia. Use https:// ou marque &quot;permitir conexões não criptografadas nesta rede&quot;.</translation>
    </message>
    <message>
        <source>Certificates (*.pem *.crt);;All files (*)</source>
        <translation>Certificados (*.pem *.crt);;Todos os arquivos (*)</translation>
    </message>
    <message>
        <source>Server not saved</source>
        <translation>Servidor não salvo</translation>
    </message>
</context>
<context>
    <name>tessaro::TermBaseDialog</name>
    <message>
        <source>Glossary · Tessaro</source>
        <translation>Glossário · Tessaro</translation>
    </message>
    <message>
        <source>When the source text matches a term during translation, the translation below is used first (local, offline).
CSV format: source,target[,note]</source>
        <translation>Quando o texto de origem corresponde a um termo durante a tradução, a tradução abaixo tem prioridade (local, offline).
Formato CSV: source,target[,note]</translation>
    </message>
    <message>
        <source>Source term</source>
        <translation>Termo de origem</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>Tradução</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Observação</translation>
    </message>
    <message>
        <source>Note (optional)</source>
        <translation>Observação (opcional)</translation>
    </message>
    <message>
        <source>Add/Update</source>
        <translation>Adicionar/Atualizar</translation>
    </message>
    <message>
        <source>Remove selected</source>
        <translation>Remover selecionados</translation>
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
        <translation>Glossário</translation>
    </message>
    <message>
        <source>Please fill in both the source term and its translation.</source>
        <translation>Preencha o termo de origem e a sua tradução.</translation>
    </message>
    <message>
        <source>Import term CSV</source>
        <translation>Importar CSV de termos</translation>
    </message>
    <message>
        <source>CSV (*.csv);;All files (*.*)</source>
        <translation>CSV (*.csv);;Todos os arquivos (*.*)</translation>
    </message>
    <message>
        <source>Import failed</source>
        <translation>Falha na importação</translation>
    </message>
    <message>
        <source>Import complete</source>
        <translation>Importação concluída</translation>
    </message>
    <message>
        <source>Terms imported. Total now %1.</source>
        <translation>Termos importados. Total atual: %1.</translation>
    </message>
    <message>
        <source>Export term CSV</source>
        <translation>Exportar CSV de termos</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>Falha na exportação</translation>
    </message>
    <message>
        <source>Export complete</source>
        <translation>Exportação concluída</translation>
    </message>
    <message>
        <source>A glossary term cannot contain a NUL character.</source>
        <translation>Um termo do glossário não pode conter um caractere NUL.</translation>
    </message>
</context>
</TS>
