#include "floating_result.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace tessaro {

namespace {

constexpr int kWidth = 440;
constexpr int kCursorOffset = 16;
// How far inside the available area a popup that would cross its edge ends.
constexpr int kEdgeInset = 8;

} // namespace

FloatingResult::FloatingResult(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // Qt's default too, but stated: the popup is a window the user asked for and may be activated
    // by the window manager when it appears, unlike a passive notification.
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    // A plain QWidget subclass paints no style-sheet background of its own: without this the
    // theme's surface, border and radius never reach the popup.
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedWidth(kWidth);

    m_title = new QLabel(tr("Tessaro"), this);
    m_title->setObjectName(QStringLiteral("popupTitle"));
    QFont titleFont = m_title->font();
    titleFont.setPointSize(11);
    titleFont.setBold(true);
    m_title->setFont(titleFont);

    m_sourceCaption = new QLabel(this);
    m_sourceCaption->setObjectName(QStringLiteral("sourceCaption"));
    m_source = new QPlainTextEdit(this);
    m_source->setObjectName(QStringLiteral("sourcePane"));
    m_source->setReadOnly(true);
    m_source->setMaximumHeight(80);

    m_resultCaption = new QLabel(this);
    m_resultCaption->setObjectName(QStringLiteral("resultCaption"));
    m_result = new QPlainTextEdit(this);
    m_result->setObjectName(QStringLiteral("resultPane"));
    m_result->setReadOnly(true);
    m_result->setMinimumHeight(120);

    m_speak = new QPushButton(this);
    m_speak->setObjectName(QStringLiteral("speakButton"));
    m_copy = new QPushButton(this);
    m_copy->setObjectName(QStringLiteral("copyButton"));
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    // The captions name the two text fields for a screen reader (the label relation).
    m_sourceCaption->setBuddy(m_source);
    m_resultCaption->setBuddy(m_result);
    retranslate();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_speak);
    buttons->addStretch();
    buttons->addWidget(m_copy);
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(m_title);
    layout->addWidget(m_sourceCaption);
    layout->addWidget(m_source);
    layout->addWidget(m_resultCaption);
    layout->addWidget(m_result);
    layout->addLayout(buttons);

    connect(m_speak, &QPushButton::clicked, this, [this] { emit speakRequested(m_result->toPlainText()); });
    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (!showsNotice())
            QGuiApplication::clipboard()->setText(m_result->toPlainText(), QClipboard::Clipboard);
    });
    connect(m_close, &QPushButton::clicked, this, &FloatingResult::dismiss);
    // Whichever of its panes or buttons has the focus.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &FloatingResult::dismiss);
}

void FloatingResult::dismiss()
{
    hide();
    emit closed();
}

void FloatingResult::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

QString PopupTitle::translated() const
{
    if (isEmpty())
        return QString();
    return context ? QCoreApplication::translate(context, text) : QString::fromUtf8(text);
}

void FloatingResult::setTitle(const QString &text)
{
    m_titleSource = PopupTitle();
    m_title->setText(text);
}

void FloatingResult::setTitle(const PopupTitle &title)
{
    m_titleSource = title;
    m_title->setText(title.translated());
}

void FloatingResult::setSourceText(const QString &text)
{
    m_source->setPlainText(text);
}

void FloatingResult::setResultText(const QString &text)
{
    m_result->setPlainText(text);
    m_copy->setEnabled(true);
}

void FloatingResult::setNoticeText(const QString &text)
{
    m_result->setPlainText(text);
    m_copy->setEnabled(false);
}

bool FloatingResult::showsNotice() const
{
    return !m_copy->isEnabled();
}

QString FloatingResult::title() const
{
    return m_title->text();
}

QString FloatingResult::sourceText() const
{
    return m_source->toPlainText();
}

QString FloatingResult::resultText() const
{
    return m_result->toPlainText();
}

QPoint FloatingResult::placementFor(const QPoint &cursor, const QSize &size, const std::optional<QRect> &available)
{
    QPoint at = cursor + QPoint(kCursorOffset, kCursorOffset);
    if (!available)
        return at;
    // The edges here are the first pixel column and row outside the area (x + width, y + height),
    // not QRect::right() and bottom(), which are the last ones inside: a popup whose x + width equals
    // this edge just fits.
    const int rightEdge = available->x() + available->width();
    const int bottomEdge = available->y() + available->height();
    if (at.x() + size.width() > rightEdge)
        at.setX(rightEdge - size.width() - kEdgeInset);
    if (at.y() + size.height() > bottomEdge)
        at.setY(bottomEdge - size.height() - kEdgeInset);
    return at;
}

void FloatingResult::showNearCursor()
{
    adjustSize();
    const QPoint cursor = QCursor::pos();
    std::optional<QRect> available;
    // Within 16 pixels of a screen's right or bottom edge the starting point lies on no screen; the
    // screen under the cursor then keeps the popup on screen.
    const QScreen *screen = QGuiApplication::screenAt(cursor + QPoint(kCursorOffset, kCursorOffset));
    if (!screen)
        screen = QGuiApplication::screenAt(cursor);
    if (screen)
        available = screen->availableGeometry();
    move(placementFor(cursor, size(), available));
    show();
    raise();
}

void FloatingResult::changeEvent(QEvent *event)
{
    // The fixed texts follow the interface language, and so does a title given untranslated; a
    // title given as a text stays as it was set.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void FloatingResult::retranslate()
{
    m_sourceCaption->setText(tr("Source"));
    m_resultCaption->setText(tr("Result"));
    m_speak->setText(tr("Speak"));
    m_copy->setText(tr("Copy"));
    m_close->setText(tr("Close"));
    if (!m_titleSource.isEmpty())
        m_title->setText(m_titleSource.translated());
}

} // namespace tessaro

// The class's meta-object code compiled here rather than with the whole library's, so that a
// program linking only this class pulls in no other class of the library.
#include "moc_floating_result.cpp"
