#include "ostravel/gui/window/status_bar.h"

#include "ostravel/gui/theme/theme.h"
#include "ostravel/strings.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>

#include <algorithm>

namespace ostravel::window {

namespace {

QString colour_style(const char* token)
{
    return QStringLiteral("color: ") + theme::colour(QString::fromLatin1(token)) + u';';
}

// `css` as the theme in force would have worked it out: each semantic colour of the theme stored
// under `from` becomes the colour of the same name in the theme in force; any other text stays.
QString recoloured(const QString& css, const QString& from)
{
    static const QRegularExpression hex(QStringLiteral("#[0-9a-fA-F]{6}\\b"));
    const theme::NamedTexts& before = theme::theme_for(from).colors;
    QString out;
    qsizetype done = 0;
    for (auto found = hex.globalMatch(css); found.hasNext();) {
        const QRegularExpressionMatch match = found.next();
        out += QStringView(css).mid(done, match.capturedStart() - done);
        QString colour = match.captured();
        for (const auto& [name, value] : before) {
            if (value.compare(colour, Qt::CaseInsensitive) == 0) {
                colour = theme::colour(name);
                break;
            }
        }
        out += colour;
        done = match.capturedEnd();
    }
    out += QStringView(css).mid(done);
    return out;
}

// The whole message as a tooltip. Qt guesses whether a tooltip is rich text, so board text
// is escaped inside an explicit rich-text paragraph and can never be taken for markup.
QString tooltip_for(const QString& text)
{
    if (text.isEmpty())
        return QString();
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

// A menu entry shows "&" as a mnemonic marker unless it is doubled.
QString menu_text(const QString& text)
{
    QString doubled = text;
    return doubled.replace(u'&', QStringLiteral("&&"));
}

}  // namespace

QString Message::display() const
{
    return strings::fill(strings::STATUS_MESSAGE, {{"board", board}, {"message", text}});
}

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent)
{
    _message = new QLabel(this);
    _message->setTextFormat(Qt::PlainText);
    _message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    _retry = new QPushButton(QString::fromUtf8(strings::RETRY), this);
    connect(_retry, &QPushButton::clicked, this, &StatusBar::_on_retry);

    _unsaved = new QLabel(QString::fromUtf8(strings::STATUS_UNSAVED), this);
    _unsaved->setTextFormat(Qt::PlainText);

    _history_button = new QToolButton(this);
    _history_button->setText(QString::fromUtf8(strings::STATUS_HISTORY_EMPTY));
    _history_button->setToolTip(QString::fromUtf8(strings::STATUS_HISTORY_TIP));
    _history_button->setPopupMode(QToolButton::InstantPopup);
    _menu = new QMenu(_history_button);
    // An entry cut to fit the screen carries its whole text as a tooltip.
    _menu->setToolTipsVisible(true);
    // Fitted as the menu is about to show: by then it knows the screen it opens on and has the
    // font of the theme in force, and the button places it only afterwards.
    connect(_menu, &QMenu::aboutToShow, this, &StatusBar::_fit_menu);
    _history_button->setMenu(_menu);

    setObjectName(QStringLiteral("statusBar"));
    setSizeGripEnabled(false);
    addWidget(_message, 1);
    addPermanentWidget(_retry);
    addPermanentWidget(_unsaved);
    addPermanentWidget(_history_button);
    _retry->hide();
    _unsaved->hide();
}

void StatusBar::note(const QString& key, const QString& board, const QString& text, const QString& style, bool retry,
                     bool progress)
{
    const auto last = _last.find(key);
    if (!text.isEmpty() && (last == _last.end() || last->second != text)) {
        _current = Message{key, board, text, style};
        _current_theme = theme::active().key;
        if (!progress) {
            _history.push_back(*_current);
            while (_history.size() > std::size_t(HISTORY_LENGTH))
                _history.pop_front();
            _rebuild_menu();
        }
    } else if (_current && _current->key == key && _current->text == text) {
        // Callers work the board's name and the style out afresh on every redraw: a message still
        // shown names the board as the window now does (a new name is read back after the
        // rename's own "done") and takes the colours of a theme switched on since it was noted.
        _current->board = board;
        _current->style = style;
        _current_theme = theme::active().key;
    }
    _last[key] = text;
    if (_current && _current->key == key)
        _retry_offered = retry && _current->text == text;
    _render();
}

void StatusBar::forget(const QString& key)
{
    _last.erase(key);
    if (_current && _current->key == key)
        _retry_offered = false;
    _render();
}

void StatusBar::set_transient(const std::optional<QString>& text)
{
    if (text == _transient)
        return;
    _transient = text;
    _render();
}

void StatusBar::set_unsaved(bool unsaved)
{
    _unsaved->setVisible(unsaved);
    // Worked out on every call, so the mark follows a change of theme.
    theme::style(_unsaved, colour_style("caution"));
}

QString StatusBar::message_text() const
{
    return _message->text();
}

QStringList StatusBar::history() const
{
    QStringList texts;
    for (const Message& message : _history)
        texts.append(message.display());
    return texts;
}

bool StatusBar::retry_visible() const
{
    return !_retry->isHidden();
}

bool StatusBar::unsaved_visible() const
{
    return !_unsaved->isHidden();
}

void StatusBar::_render()
{
    QString text;
    QString style;
    if (_transient) {
        text = *_transient;
        style = colour_style("muted");
    } else if (_current) {
        // A message noted once, and never again (an update's report), takes a new theme here.
        if (_current_theme != theme::active().key) {
            _current->style = recoloured(_current->style, _current_theme);
            _current_theme = theme::active().key;
        }
        text = _current->display();
        style = _current->style;
    }
    if (_message->text() != text) {
        _message->setText(text);
        _message->setToolTip(tooltip_for(text));
    }
    theme::style(_message, style);
    _retry->setVisible(_retry_offered && !_transient);
}

void StatusBar::changeEvent(QEvent* event)
{
    // A theme switch restyles every widget before it makes the new theme the active one: the
    // line is worked out again once the switch is over, whether or not a redraw notes anything.
    if (event->type() == QEvent::StyleChange && !_render_due) {
        _render_due = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                _render_due = false;
                _render();
            },
            Qt::QueuedConnection);
    }
    QStatusBar::changeEvent(event);
}

void StatusBar::_rebuild_menu()
{
    _menu->clear();
    for (const Message& message : _history) {
        QAction* entry = _menu->addAction(menu_text(message.display()));
        entry->setEnabled(false);
    }
    _history_button->setText(
        strings::fill(strings::STATUS_HISTORY, {{"count", QString::number(qsizetype(_history.size()))}}));
    if (_menu->isVisible()) {
        // An open menu takes a new entry by growing where it stands, which can run past the
        // screen's edge: fitted again, it is brought back within the screen.
        _fit_menu();
        const QRect room = _menu->screen()->availableGeometry();
        const QRect frame = _menu->geometry();
        const int x = std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width()));
        const int y = std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height()));
        _menu->move(x, y);
    }
}

void StatusBar::_fit_menu()
{
    // The menu drops from its button: before it shows, only the button knows which screen that is.
    const QScreen* screen = _menu->isVisible() ? _menu->screen() : _history_button->screen();
    if (!screen)
        return;
    const int room = screen->availableGeometry().width();
    const QFontMetrics metrics = _menu->fontMetrics();
    // The menu holds one entry for each message of the history, in its order.
    const QList<QAction*> entries = _menu->actions();
    QStringList displays;
    for (const Message& message : _history)
        displays << message.display();
    // Whole texts first: what the menu adds around its widest text is known only from its own
    // size, and a wider screen or a smaller font since the last showing may need no cut at all.
    int widest = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        entries[i]->setText(menu_text(displays[i]));
        entries[i]->setToolTip(QString());
        widest = std::max(widest, metrics.horizontalAdvance(displays[i]));
    }
    int excess = _menu->sizeHint().width() - room;
    int width = widest;
    while (excess > 0 && width > 0) {
        width = std::max(0, width - excess);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QString shown = metrics.elidedText(displays[i], Qt::ElideRight, width);
            entries[i]->setText(menu_text(shown));
            entries[i]->setToolTip(shown == displays[i] ? QString() : tooltip_for(displays[i]));
        }
        // The menu measures its entries its own way: shrink again by whatever still sticks out.
        excess = _menu->sizeHint().width() - room;
    }
}

void StatusBar::_on_retry()
{
    if (_current)
        emit retry_requested(_current->key);
}

}  // namespace ostravel::window
