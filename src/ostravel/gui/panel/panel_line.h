#pragma once
// `PanelLine`: one of the board panel's three lines that no label of the panel draws: the status
// line (its text and tooltip go into the status chip's tooltip), the operation line and the
// retry offer (the main window shows both in its status bar). It keeps what a label would show,
// under a label's operation names, so the code that fills the lines treats it as a label and the
// readers query it the same way. Storing a value has no other effect; a new line is hidden and
// empty. GUI thread only.

#include <QString>

namespace ostravel::panel {

class PanelLine
{
public:
    QString text() const { return _text; }
    void setText(const QString& text) { _text = text; }
    QString styleSheet() const { return _style; }
    void setStyleSheet(const QString& css) { _style = css; }
    QString toolTip() const { return _tip; }
    void setToolTip(const QString& tip) { _tip = tip; }
    void setVisible(bool shown) { _shown = shown; }
    bool isHidden() const { return !_shown; }

private:
    QString _text;
    QString _style;
    QString _tip;
    bool _shown = false;
};

// The theme's `style` for a line: replaces the style sheet only when it differs.
inline void style(PanelLine* line, const QString& css)
{
    if (line->styleSheet() != css)
        line->setStyleSheet(css);
}

}  // namespace ostravel::panel
