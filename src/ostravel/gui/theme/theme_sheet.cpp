#include "ostravel/gui/theme/theme_tables.h"

#include <stdexcept>

// The images the sheet names live in a resource of this static library: nothing would pull it
// into a program unless it is initialised by name, which has to happen outside any namespace.
static void init_sheet_resource()
{
    Q_INIT_RESOURCE(sheet);
}

namespace ostravel::theme {

// The order of the rules matters: where two rules match with the same specificity the later one
// wins (a pressed `danger` button takes the plain pressed background, for one).
//
// The sheet draws a check box's square and tick and a combo box's drop-down itself: the base
// style takes their edges from the window colour, too faint on these surfaces, and frames the
// drop-down with a square box across the field's round corner. Each image serves both themes:
// the white tick sits on the accent, the same in both, and the grey arrow stands out at 3:1
// from either theme's field. The traffic strip colours its check boxes' text by object name,
// which outranks the plain disabled rule, so the strip repeats that rule for itself.
const QString& CARD_QSS()
{
    static const bool images = (init_sheet_resource(), true);
    Q_UNUSED(images);
    static const QString sheet = QStringLiteral(R"qss(
QMainWindow, QDialog, QMessageBox, QInputDialog {{ background: {window_bg}; }}
QLabel {{ color: {text}; background: transparent; }}
QCheckBox {{ color: {text}; }}
QScrollArea {{ border: none; background: transparent; }}
QWidget#boardArea {{ background: transparent; }}
BoardPanel {{ background: {card}; border: 1px solid {border}; border-radius: {card_radius}px; padding: 4px; }}
BoardPanel[offline="true"] {{ background: {card_offline}; border: 1px dashed {border}; }}
QFrame#deviceBox, QFrame#roleBox {{ background: transparent; border: 1px solid {border}; border-radius: 8px; }}
BoardPanel[offline="true"] QFrame#deviceBox, BoardPanel[offline="true"] QFrame#roleBox {{ border-style: dashed; }}
QLabel#boxCaption {{ color: {box_caption}; font-size: 11px; font-weight: 600; letter-spacing: 1px; }}
BoardPanel QDialog {{ background: transparent; }}
QLabel#pageTitle {{ font-size: 18px; font-weight: 600; }}
QWidget#sidebar {{ background: {sidebar}; }}
QWidget#sidebarBody {{ background: transparent; }}
QScrollArea#sidebarScroll {{ background: transparent; }}
QScrollArea#sidebarScroll > QWidget {{ background: transparent; }}
QScrollArea#sidebarScroll > QWidget > QWidget {{ background: transparent; }}
QScrollArea#detailScroll {{ background: transparent; }}
QScrollArea#detailScroll > QWidget {{ background: transparent; }}
QScrollArea#detailScroll > QWidget > QWidget {{ background: transparent; }}
QLabel#sidebarHeading {{ color: {sidebar_muted}; font-size: 11px; font-weight: 600; }}
SidebarEntry {{ background: transparent; border: none; border-radius: 6px; }}
SidebarEntry:hover {{ background: {sidebar_hover}; }}
SidebarEntry:focus {{ background: {sidebar_hover}; }}
SidebarEntry[selected="true"] {{ background: {sidebar_selected}; }}
SidebarEntry QLabel#sidebarName {{ color: {sidebar_text}; font-weight: 600; }}
SidebarEntry QLabel#sidebarSummary {{ color: {sidebar_muted}; font-size: 11px; }}
QWidget#statusChip {{ background: {button_hover}; border-radius: 12px; }}
QWidget#trafficStrip {{ background: {sidebar}; }}
QStatusBar#statusBar {{ background: {window_bg}; border-top: 1px solid {border}; }}
QStatusBar#statusBar::item {{ border: none; }}
QStatusBar#statusBar QLabel {{ color: {text}; padding: 0 6px; }}
QStatusBar#statusBar QToolButton {{ background: transparent; color: {text}; border: none; padding: 2px 8px; }}
QStatusBar#statusBar QToolButton:hover {{ color: {accent}; }}
QSplitter#pageSplit::handle {{ background: {sidebar}; border-top: 1px solid {border}; }}
QSplitter#pageSplit::handle:vertical {{ height: 6px; }}
QWidget#trafficStrip QPlainTextEdit#trafficView {{ background: transparent; color: {sidebar_text}; border: none; selection-background-color: {accent}; selection-color: {accent_text}; }}
QWidget#trafficStrip QCheckBox {{ color: {sidebar_muted}; }}
QPushButton[danger="true"] {{ background: {danger_bg}; color: #ffffff; border: none; font-weight: 600; padding: 5px 13px; }}
QPushButton[danger="true"]:hover {{ background: {danger_bg_hover}; }}
QPushButton[danger="true"]:disabled {{ background: {button_disabled}; color: {disabled}; border: 1px solid {border}; font-weight: 400; padding: 4px 12px; }}
QPushButton {{ background: {button}; color: {text}; border: 1px solid {border}; border-radius: 6px; padding: 4px 12px; }}
QPushButton:hover {{ background: {button_hover}; border-color: {accent}; }}
QPushButton:pressed {{ background: {button_pressed}; }}
QPushButton:disabled {{ color: {disabled}; background: {button_disabled}; }}
QPushButton[accent="true"] {{ background: {accent_bg}; color: {accent_text}; border: none; font-weight: 600; padding: 5px 13px; }}
QPushButton[accent="true"]:hover {{ background: {accent_bg_hover}; }}
QPushButton[accent="true"]:pressed {{ background: {accent_bg}; }}
QPushButton[accent="true"]:disabled {{ background: {button_disabled}; color: {disabled}; border: 1px solid {border}; font-weight: 400; padding: 4px 12px; }}
QLineEdit, QComboBox {{ background: {field}; color: {text}; border: 1px solid {border}; border-radius: 6px; padding: 3px 8px; selection-background-color: {accent}; selection-color: {accent_text}; }}
QLineEdit:focus, QComboBox:focus {{ border-color: {accent}; }}
QLineEdit:disabled, QComboBox:disabled {{ color: {disabled}; background: {field_disabled}; }}
QCheckBox:disabled {{ color: {disabled}; }}
QComboBox QAbstractItemView {{ background: {card}; color: {text}; border: 1px solid {border}; selection-background-color: {accent}; selection-color: {accent_text}; }}
QPlainTextEdit, QListWidget {{ background: {field}; color: {text}; border: 1px solid {border}; border-radius: 6px; }}
QMenuBar {{ background: transparent; color: {text}; }}
QMenuBar::item {{ background: transparent; padding: 4px 10px; }}
QMenuBar::item:selected {{ background: {button_hover}; border-radius: 4px; }}
QMenu {{ background: {card}; color: {text}; border: 1px solid {border}; }}
QMenu::item {{ padding: 4px 24px; }}
QMenu::item:selected {{ background: {accent}; color: {accent_text}; }}
QToolTip {{ background: {card}; color: {text}; border: 1px solid {border}; }}
QScrollBar:vertical {{ background: transparent; width: 10px; margin: 0; }}
QScrollBar:horizontal {{ background: transparent; height: 10px; margin: 0; }}
QScrollBar::handle {{ background: {control_edge}; border-radius: 5px; }}
QScrollBar::handle:vertical {{ min-height: 24px; }}
QScrollBar::handle:horizontal {{ min-width: 24px; }}
QScrollBar::add-line, QScrollBar::sub-line {{ width: 0; height: 0; }}
QScrollBar::add-page, QScrollBar::sub-page {{ background: transparent; }}
QWidget#titleBar {{ background: {card}; border-bottom: 1px solid {border}; }}
QLabel#titleText {{ color: {text}; font-weight: 600; }}
QPushButton#windowMin, QPushButton#windowMax, QPushButton#windowClose {{ background: transparent; color: {text}; border: none; border-radius: 0; padding: 6px 16px; font-weight: 400; }}
QPushButton#windowMin:hover, QPushButton#windowMax:hover {{ background: {button_hover}; }}
QPushButton#windowClose:hover {{ background: #e81123; color: #ffffff; }}
QCheckBox::indicator {{ width: 14px; height: 14px; border: 1px solid {control_edge}; border-radius: 3px; background: {field}; }}
QCheckBox::indicator:checked {{ background: {accent}; image: url(:/ostravel/sheet/check.png); }}
QCheckBox::indicator:disabled {{ border-color: {disabled}; background: {field_disabled}; }}
QCheckBox::indicator:checked:disabled {{ background: {disabled}; }}
QWidget#trafficStrip QCheckBox:disabled {{ color: {disabled}; }}
QComboBox::drop-down {{ subcontrol-origin: padding; subcontrol-position: center right; width: 14px; border: none; background: transparent; }}
QComboBox::down-arrow {{ image: url(:/ostravel/sheet/arrow.png); }}
)qss");
    return sheet;
}

// The base style draws the Close icon of a dialog's buttons black and the Cancel icon deep red,
// for light buttons: on the dark theme's buttons they would hardly show (1.7:1 and 2.5:1). The
// dark theme's own marks take the button text's colour and the alert red instead, well above
// 3:1. The light theme keeps the base style's icons, and the other standard icons show on either.
// The rules only ever follow the template, whose images share their resource.
const QString& MQT_QSS()
{
    static const QString sheet = QStringLiteral(R"qss(
QDialogButtonBox {{ dialog-close-icon: url(:/ostravel/sheet/dark-close.png); dialog-cancel-icon: url(:/ostravel/sheet/dark-cancel.png); }}
)qss");
    return sheet;
}

QString format_sheet(const QString& text, const NamedTexts& tokens)
{
    QString out;
    out.reserve(text.size() + text.size() / 4);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'}') {
            if (i + 1 < n && text.at(i + 1) == u'}') {
                out += c;
                i += 2;
                continue;
            }
            throw std::invalid_argument("single '}' in the style sheet template");
        }
        if (c != u'{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && text.at(i + 1) == u'{') {
            out += c;
            i += 2;
            continue;
        }
        const qsizetype close = text.indexOf(u'}', i + 1);
        const qsizetype reopen = text.indexOf(u'{', i + 1);
        if (close < 0 || (reopen >= 0 && reopen < close))
            throw std::invalid_argument("unclosed '{' in the style sheet template");
        const QString name = text.mid(i + 1, close - i - 1);
        const auto value = lookup(tokens, name);
        if (!value)
            throw std::out_of_range("style sheet token missing from the table: " + name.toStdString());
        out += *value;
        i = close + 1;
    }
    return out;
}

}  // namespace ostravel::theme
