// The board panel's read-only answers about what it shows. Shown states are the widgets' own
// hidden state (isHidden), so a panel off screen answers as one on screen; only the update brief
// looks through its parents (isVisibleTo the panel). None of these changes anything.

#include "ostravel/gui/panel/board_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <stdexcept>

namespace {

// A selector's entries in row order; its placeholder is not one of them.
QStringList item_texts(const QComboBox* selector)
{
    // Rows are copied in index order with nothing skipped, so position n in the result is row n of
    // the selector, and an empty selector gives an empty list.
    QStringList texts;
    for (int row = 0; row < selector->count(); ++row)
        texts << selector->itemText(row);
    return texts;
}

// The entries as the list shows them (display role), whatever an editable selector's item text.
QStringList shown_labels(const QComboBox* selector)
{
    // On an editable selector itemText reads the edit role, which can differ from the label drawn
    // in the popup, so the display role is asked for by name.
    QStringList labels;
    for (int row = 0; row < selector->count(); ++row)
        labels << selector->itemData(row, Qt::DisplayRole).toString();
    return labels;
}

}  // namespace

// The widget getters hand out the panel's own live widgets: const covers only the call, so a
// caller can still change or click what it receives, and must not delete it.
QFrame* BoardPanel::device_box() const { return _device_box; }
QFrame* BoardPanel::role_box() const { return _role_frame; }
QString BoardPanel::board_name_caption() const { return _board_name_caption->text(); }
QLineEdit* BoardPanel::board_name_field() const { return _label; }
QPushButton* BoardPanel::board_name_button() const { return _apply_board_name; }

// The match is exact and case-sensitive: "board" and "broadcast" are answered, while "Board"
// throws. Throwing keeps a mistyped name from reading as a hidden caption.
bool BoardPanel::caption_shown(const QString& which) const
{
    if (which == QLatin1String("board"))
        return !_board_name_caption->isHidden();
    if (which == QLatin1String("broadcast"))
        return !_broadcast_name_caption->isHidden();
    throw std::out_of_range("no caption named '" + which.toStdString() + "'");
}

// The text comes back even while the line is hidden; ask firmware_line_visible to learn whether it
// is shown.
QString BoardPanel::firmware_text() const { return _firmware->text(); }
bool BoardPanel::firmware_line_visible() const { return !_firmware->isHidden(); }
QString BoardPanel::version_flag_text() const { return _version_flag->text(); }
QString BoardPanel::version_flag_tooltip() const { return _version_flag->toolTip(); }
bool BoardPanel::version_flag_visible() const { return !_version_flag->isHidden(); }

QString BoardPanel::update_brief_text() const
{
    // This gives the full wording kept beside the label, not the label's own text. It is empty
    // when the label or a container between it and the panel is hidden; hiding the panel itself
    // does not matter.
    return _update_brief->isVisibleTo(this) ? _update_brief_full : QString();
}

// No visibility check here, so this can return text while update_brief_text returns an empty
// string.
QString BoardPanel::update_brief_drawn() const { return _update_brief->text(); }
QString BoardPanel::update_brief_tooltip() const { return _update_brief->toolTip(); }
int BoardPanel::update_brief_bound() const { return _update_brief_bound(); }

int BoardPanel::update_brief_width() const
{
    // A hidden widget still reports a width, so 0 stands for a brief that is not shown.
    return _update_brief->isVisibleTo(this) ? _update_brief->width() : 0;
}

// _enable_board_actions sets this caption by role, so it reflects the role at the last refresh.
QString BoardPanel::audio_device_label() const { return _input_label->text(); }
QComboBox* BoardPanel::input_selector() const { return _input; }
// Rows follow the order of the status's devices as last loaded by _enable_board_actions; without a
// status the list is empty.
QStringList BoardPanel::input_options() const { return item_texts(_input); }
QString BoardPanel::identity_text() const { return _identity->text(); }
bool BoardPanel::identity_visible() const { return !_identity->isHidden(); }
QString BoardPanel::indicator_style() const { return _indicator->styleSheet(); }
QString BoardPanel::state_text() const { return _state->text(); }
QString BoardPanel::usb_id_text() const { return _usb_id->text(); }
QPushButton* BoardPanel::usb_id_change_button() const { return _usb_id_change; }
QString BoardPanel::state_caption() const { return _state_caption->text(); }
QString BoardPanel::signal_icon() const { return _signal_icon->text(); }
QString BoardPanel::signal_style() const { return _signal_icon->styleSheet(); }
QString BoardPanel::signal_word() const { return _signal_word->text(); }
QString BoardPanel::signal_word_style() const { return _signal_word->styleSheet(); }
QString BoardPanel::state_detail_text() const { return _state_detail->text(); }
QString BoardPanel::state_tooltip() const { return _chip->toolTip(); }
QPushButton* BoardPanel::details_button() const { return _details; }
QPushButton* BoardPanel::refresh_button() const { return _refresh; }
QPushButton* BoardPanel::save_button() const { return _save; }
QString BoardPanel::save_style() const { return _save->styleSheet(); }
QPushButton* BoardPanel::dismiss_button() const { return _dismiss; }
QPushButton* BoardPanel::factory_reset_button() const { return _reset; }
QPushButton* BoardPanel::restart_button() const { return _restart; }
// Only the reset button is consulted, so the answer holds for Restart only while both are shown
// and hidden together.
bool BoardPanel::recovery_actions_visible() const { return !_reset->isHidden(); }
QComboBox* BoardPanel::role_selector() const { return _role; }
QComboBox* BoardPanel::mode_selector() const { return _mode; }
// False for a listener, and also for a Source while the advanced controls are off.
bool BoardPanel::mode_visible() const { return !_mode->isHidden(); }

QString BoardPanel::start_reason_text() const
{
    // A hidden label may still hold an earlier reason, so its text counts only while it is shown.
    return _start_reason->isHidden() ? QString() : _start_reason->text();
}

QString BoardPanel::broadcast_name_caption() const { return _broadcast_name_caption->text(); }
QLineEdit* BoardPanel::broadcast_name_field() const { return _broadcast_name; }
QPushButton* BoardPanel::start_button() const { return _start; }
QPushButton* BoardPanel::stop_button() const { return _stop; }
QPushButton* BoardPanel::share_button() const { return _share; }
// Start stands in for the broadcast name, its caption, Stop and Share, which _enable_role_controls
// switches in the same loop. The mode selector also depends on the advanced setting, so it has its
// own query.
bool BoardPanel::source_controls_visible() const { return !_start->isHidden(); }
QPushButton* BoardPanel::scan_button() const { return _scan; }
QComboBox* BoardPanel::found_selector() const { return _found; }
QStringList BoardPanel::found_options() const { return shown_labels(_found); }
QCheckBox* BoardPanel::exact_name_box() const { return _exact; }
QPushButton* BoardPanel::sink_start_button() const { return _sink_start; }
QPushButton* BoardPanel::sink_stop_button() const { return _sink_stop; }
// Scan stands in for the found list and the Sink's Start and Stop, switched together by role; the
// passphrase field and stream controls are asked about separately.
bool BoardPanel::listener_controls_visible() const { return !_scan->isHidden(); }
QLineEdit* BoardPanel::sink_passphrase_field() const { return _sink_code; }
bool BoardPanel::sink_passphrase_visible() const { return !_sink_code->isHidden(); }
QComboBox* BoardPanel::stream_selector() const { return _stream; }
QStringList BoardPanel::stream_options() const { return item_texts(_stream); }
QPushButton* BoardPanel::explore_button() const { return _explore; }
bool BoardPanel::stream_controls_visible() const { return !_explore->isHidden(); }
QString BoardPanel::status_text() const { return _status.text(); }
bool BoardPanel::status_visible() const { return !_status.isHidden(); }
QString BoardPanel::operation_text() const { return _operation.text(); }
QString BoardPanel::operation_style() const { return _operation.styleSheet(); }
// This reads a flag the panel keeps, not a widget's state, so it does not depend on what is shown.
bool BoardPanel::operation_in_progress() const { return _operation_progress; }
bool BoardPanel::retry_visible() const { return !_retry.isHidden(); }
