#pragma once
// Keeps a theme switch short when many pages are hidden. A change of the application style
// unpolishes and polishes every polished widget, shown or not, and sends each a style change:
// with sixteen boards' pages that is thousands of widgets for the one page on screen. A
// `Restyle` takes hidden subtrees out of that pass (parked: marked as not polished, as a widget
// never shown is, and kept from the switch's style change) and afterwards does to each of their
// widgets what the switch would have done: one subtree per turn of the event loop, and any
// subtree at once when it is about to be shown. A parked widget keeps the old sheet's changes
// until then, and the new sheet's style undoes them, which only a style sheet style can do: so
// only a switch from one sheet to another parks anything. Needs an application object. GUI thread
// only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace ostravel::theme {

class Restyle : public QObject
{
public:
    explicit Restyle(QObject* parent = nullptr);

    // Puts the theme stored under `key` in force (`apply`) with the hidden `roots` parked around
    // it, when both the theme in force and the new one have a style sheet; a root that is shown,
    // or not polished yet, is left to the switch itself. The parked roots then take the new theme
    // one per turn of the event loop. An unknown key throws std::out_of_range before anything
    // changes; any other failure of the switch gives every parked root the look in force at once
    // and goes on.
    void apply(const std::vector<QWidget*>& roots, const QString& key);

    // Gives `root` the new look now when it still waits for it: before it is shown.
    void finish(QWidget* root);

    // Gives every waiting root the new look now.
    void finish_all();

    // How many roots still wait for the new look.
    int waiting() const { return int(_parked.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Parked {
        QPointer<QWidget> root;
        // Parents before children, as the switch's own pass goes.
        std::vector<QPointer<QWidget>> widgets;
    };

    void _park(QWidget* root);
    void _finish_at(std::size_t index);
    void _finish_next();
    void _finish_later();

    std::vector<Parked> _parked;
    bool _queued = false;
    // Never shown; its own (empty) sheet keeps a style sheet style alive, and with it the store
    // of what the old sheet changed, while the switch replaces the application's.
    std::unique_ptr<QWidget> _keeper;
};

}  // namespace ostravel::theme
