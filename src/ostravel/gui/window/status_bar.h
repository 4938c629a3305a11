#pragma once
// The bottom line of the main window: the newest message of any board (a running step, a
// failure, a result) or, while one is set, a transient text covering it; a Retry button for the
// board whose message is shown; the unsaved-changes mark; and a History menu of the last six
// messages from every board, an entry too wide for the screen cut there and whole in its
// tooltip. The bar keeps only the last text noted for each key: the window feeds it on every
// redraw and it never reads a board itself. A text repeated for the same key is taken once, so a
// board whose line did not change never takes the line back from another. Messages hold board
// text and are shown as plain text. The shown message follows a theme switch in the colours the
// new theme gives the same roles. GUI thread only.

#include <QStatusBar>
#include <QString>
#include <QStringList>

#include <deque>
#include <map>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace ostravel::window {

inline constexpr int HISTORY_LENGTH = 6;

struct Message {
    QString key;    // a board key, or a key of the caller's own such as "update:/dev/ttyACM3"
    QString board;  // the name shown for the board
    QString text;   // never empty
    QString style;  // a style sheet fragment for the message line; may be empty

    // "{board}: {message}", the only form in which the line and the menu show a message.
    QString display() const;
};

class StatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    // Takes `text` for `key` when it is not empty and differs from the text last noted for the
    // key; a progress message is shown but never enters the history. Retry is offered for the
    // shown message only by a note under its own key that offers it with the same text. Any note
    // under the shown message's key with the same text gives it that note's board name and style
    // (a rename or a theme switch since it was noted); the history keeps it as it was said.
    void note(const QString& key, const QString& board, const QString& text, const QString& style, bool retry,
              bool progress = false);
    // Forgets the last text of `key` (its next text counts as new) and withdraws Retry from
    // the shown message when it is the key's. The message stays shown and in the history.
    void forget(const QString& key);
    // A text that covers the message line in the `muted` colour until it is set to none.
    void set_transient(const std::optional<QString>& text);
    void set_unsaved(bool unsaved);

    QString message_text() const;
    // Each message of the history as displayed, oldest first.
    QStringList history() const;
    // The widgets' own visibility flags, true once shown even while the window is not on screen.
    bool retry_visible() const;
    bool unsaved_visible() const;
    QPushButton* retry_button() const { return _retry; }
    QToolButton* history_button() const { return _history_button; }

signals:
    void retry_requested(const QString& key);

protected:
    void changeEvent(QEvent* event) override;

private:
    void _render();
    void _rebuild_menu();
    // Cuts the History entries that would make the menu wider than its screen.
    void _fit_menu();
    void _on_retry();

    std::deque<Message> _history;
    std::optional<Message> _current;
    // The key of the theme in force when the current message's style was worked out.
    QString _current_theme;
    bool _render_due = false;
    std::map<QString, QString> _last;
    bool _retry_offered = false;
    std::optional<QString> _transient;

    QLabel* _message = nullptr;
    QPushButton* _retry = nullptr;
    QLabel* _unsaved = nullptr;
    QToolButton* _history_button = nullptr;
    QMenu* _menu = nullptr;
};

}  // namespace ostravel::window
