// The board panel's role box (role and preset selectors, the Source and Sink rows, the embedded
// settings forms, the start-reason line), the attached forms, and the band kept for the mark.

#include "ostravel/gui/panel/board_panel.h"

#include "ostravel/controller/roles.h"
#include "ostravel/gui/forms/config_dialog.h"
#include "ostravel/gui/forms/listener_form.h"
#include "ostravel/gui/panel/state_style.h"
#include "ostravel/gui/panel/tables.h"
#include "ostravel/gui/panel/widest.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/watermark.h"
#include "ostravel/strings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace panel = ostravel::panel;
namespace strings = ostravel::strings;

namespace {

// Builds the part of the board panel where the user picks a role and starts or stops it. One step
// creates the widgets and wires their signals, and a second measures the caption column and lays
// the rows into a frame. The settings forms are attached after that, because they take over the
// measured width and go into a layout that the frame holds. Edits that feed a configuration lead
// to _revalidate, which decides whether Start is enabled. Separately, the panel keeps room at its
// bottom edge for the mark and paints it.
QString text(const char* catalogued)
{
    return QString::fromUtf8(catalogued);
}

// The returned row has no parent, and its widgets join the box only when the finished layout is
// installed there. The caller must add the row to another layout and may append spacing or widgets
// first.
QHBoxLayout* role_row(std::initializer_list<QWidget*> widgets)
{
    auto* layout = new QHBoxLayout;
    layout->setSpacing(8);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    return layout;
}

}  // namespace

// Must run before _assemble_role_box, which uses these pointers. The choice of signal matters:
// activated fires only for a user's choice, whereas textChanged, currentIndexChanged and toggled
// also fire when code changes the value, unless signals are blocked.
void BoardPanel::_make_role_widgets()
{
    _broadcast_name_caption = new QLabel(panel::BROADCAST_NAME_LABEL());
    _broadcast_name = new QLineEdit;
    _broadcast_name->setPlaceholderText(text(strings::BROADCAST_NAME_PLACEHOLDER));
    _broadcast_name->setFixedWidth(180);
    connect(_broadcast_name, &QLineEdit::textChanged, this, [this] { _revalidate(); });

    // Empty until the forms are attached. Both share this slot, and _update_controls shows the one
    // that fits the role.
    _settings_host = new QVBoxLayout;
    _settings_host->setContentsMargins(0, 0, 0, 0);

    _input = new QComboBox;
    _input->setFixedWidth(140);
    connect(_input, &QComboBox::activated, this, &BoardPanel::_emit_input_source);

    _start = new QPushButton(text(strings::START));
    connect(_start, &QPushButton::clicked, this, &BoardPanel::_emit_start);
    _stop = new QPushButton(text(strings::STOP));
    _key_only(_stop, &BoardPanel::stop_requested);
    _share = new QPushButton(text(strings::SHARE));
    _key_only(_share, &BoardPanel::share_requested);
    _start_reason = new QLabel;
    _start_reason->setWordWrap(true);
    // _revalidate shows the line only while it has a fault in the panel's fields to report.
    _start_reason->hide();

    _role_caption = new QLabel(text(strings::ROLE_LABEL));
    _role = new QComboBox;
    _role->addItem(text(strings::ROLE_SOURCE), QString(ostravel::SOURCE));
    _role->addItem(text(strings::ROLE_LISTENER), QString(ostravel::LISTENER));
    _role->setFixedWidth(100);
    connect(_role, &QComboBox::activated, this, &BoardPanel::_emit_role);

    _mode = new QComboBox;
    // The item data is read back as a bool by _update_controls; with no current item it is
    // invalid, and the form is told of no shape.
    for (const auto& [label, split] : panel::PRESET_SHAPES())
        _mode->addItem(label, split);
    // Adding the first item made it current; no shape shows until the refresh chooses one.
    _mode->setCurrentIndex(-1);
    _mode->setFixedWidth(150);
    _mode->setAccessibleName(text(strings::MODE_NAME));
    connect(_mode, &QComboBox::activated, this, &BoardPanel::_mode_chosen);
    _mode_caption = new QLabel(text(strings::PRESET_LABEL));

    _scan = new QPushButton(text(strings::SCAN));
    _key_only(_scan, &BoardPanel::scan_requested);
    _found = new QComboBox;
    _found->setFixedWidth(220);
    // Both signals are needed, since typing can change the text while the index stays at -1.
    connect(_found, &QComboBox::currentIndexChanged, this, [this] { _target_changed(); });
    connect(_found, &QComboBox::editTextChanged, this, [this] { _target_changed(); });
    // Only the user's own choice may drop the field contents remembered for after a stop; if
    // selections made by code did so too, _put_back_field would have nothing to restore.
    connect(_found, &QComboBox::activated, this, [this] { _user_chose(); });
    _exact = new QCheckBox(text(strings::EXACT_NAME));
    connect(_exact, &QCheckBox::toggled, this, [this] { _revalidate(); });
    connect(_exact, &QCheckBox::clicked, this, [this] { _user_chose(); });
    _sink_code_caption = new QLabel(text(strings::SINK_PASSPHRASE_LABEL));
    _sink_code = new QLineEdit;
    // Shown as typed, like the Source form's: the user copies it from whoever runs the broadcast.
    _sink_code->setFixedWidth(220);
    connect(_sink_code, &QLineEdit::textChanged, this, [this] { _revalidate(); });

    _sink_start = new QPushButton(text(strings::START));
    // Both Start buttons share one handler; _revalidate works on the button of the board's current
    // role.
    connect(_sink_start, &QPushButton::clicked, this, &BoardPanel::_emit_start);
    _sink_stop = new QPushButton(text(strings::STOP));
    connect(_sink_stop, &QPushButton::clicked, this, &BoardPanel::_emit_sink_stop);
    _explore = new QPushButton(text(strings::EXPLORE));
    connect(_explore, &QPushButton::clicked, this, &BoardPanel::_emit_explore);
    _stream_caption = new QLabel(text(strings::STREAM_LABEL));
    _stream = new QComboBox;
    // Visible while the index is -1, which is where _offer_streams leaves the box after each
    // refill.
    _stream->setPlaceholderText(text(strings::STREAM_PLACEHOLDER));
    _stream->setFixedWidth(260);
    connect(_stream, &QComboBox::activated, this, &BoardPanel::_choose_stream);

    _save = new QPushButton(text(strings::SAVE));
    _key_only(_save, &BoardPanel::save_requested);
    _reset = new QPushButton(text(strings::FACTORY_DEFAULTS));
    _key_only(_reset, &BoardPanel::factory_reset_requested);
    _restart = new QPushButton(text(strings::RESTART));
    _key_only(_restart, &BoardPanel::reboot_requested);
    _refresh = new QPushButton(text(strings::REFRESH));
    _key_only(_refresh, &BoardPanel::refresh_requested);
}

QFrame* BoardPanel::_assemble_role_box()
{
    // One caption column for the box and the forms it embeds (they get the same width).
    _label_width = panel::_widest_caption({text(strings::ROLE_LABEL), panel::BROADCAST_NAME_LABEL(),
                                           text(strings::QUALITY_LABEL), text(strings::IDENTIFIER_LABEL),
                                           text(strings::LANGUAGE_LABEL), text(strings::STREAM_NAME_LABEL),
                                           text(strings::SIDE_LABEL), text(strings::STREAM_LABEL),
                                           text(strings::SINK_PASSPHRASE_LABEL)});
    // Scan stands where the other rows have their caption, so it takes the same width and the
    // fields line up.
    for (QWidget* caption : {static_cast<QWidget*>(_broadcast_name_caption), static_cast<QWidget*>(_stream_caption),
                             static_cast<QWidget*>(_sink_code_caption), static_cast<QWidget*>(_scan),
                             static_cast<QWidget*>(_role_caption)})
        caption->setFixedWidth(_label_width);

    auto* head = role_row({_role_caption, _role});
    head->addSpacing(16);
    head->addWidget(_mode_caption);
    head->addWidget(_mode);
    // The stretch takes the spare width, which keeps the controls at the left.
    head->addStretch(1);
    auto* source_row = role_row({_broadcast_name_caption, _broadcast_name, _start, _stop, _share});
    source_row->addStretch(1);
    auto* listener_row = role_row({_scan, _found, _exact, _sink_start, _sink_stop});
    listener_row->addStretch(1);
    auto* code_row = role_row({_sink_code_caption, _sink_code});
    code_row->addStretch(1);
    auto* stream_row = role_row({_stream_caption, _stream, _explore});
    stream_row->addStretch(1);

    auto* role_box = new QVBoxLayout;
    role_box->setContentsMargins(16, 12, 16, 14);
    role_box->setSpacing(10);
    role_box->addWidget(panel::_box_caption(text(strings::ROLE_BOX_CAPTION)));
    for (QHBoxLayout* layout : {head, source_row, listener_row, code_row, stream_row})
        role_box->addLayout(layout);
    // Nested while still empty, so a form added later appears here, above the start reason,
    // without rebuilding the box.
    role_box->addLayout(_settings_host);
    role_box->addWidget(_start_reason);

    _start->setProperty("accent", true);
    _sink_start->setProperty("accent", true);
    _stop->setProperty("danger", true);
    _sink_stop->setProperty("danger", true);

    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("roleBox"));
    // Installing the layout makes the box the parent of the widgets in the rows; the box itself is
    // returned without a parent.
    box->setLayout(role_box);
    return box;
}

void BoardPanel::attach_settings(ostravel::forms::ConfigDialog* form)
{
    // A dialog by class; placed in the box with these flags it is an ordinary child widget.
    form->setWindowFlags(Qt::Widget);
    // The width is measured in _assemble_role_box, so the form has to be attached after it.
    form->set_label_width(_label_width);
    _settings_form = form;
    _settings_host->addWidget(form);
    connect(form, &ostravel::forms::ConfigDialog::edited, this, [this] { _revalidate(); });
}

void BoardPanel::attach_listener_settings(ostravel::forms::ListenerForm* form)
{
    // Until this is set, _update_controls and _offer_streams skip their work on the listener form.
    _listener_form = form;
    form->set_label_width(_label_width);
    _settings_host->addWidget(form);
    connect(form, &ostravel::forms::ListenerForm::edited, this, [this] { _revalidate(); });
}

// Works from the stored base margin, not the current one, so repeated calls never add the reserve
// twice, and a theme without the mark gets the plain margin back. The panel must already have its
// layout.
void BoardPanel::_reserve_marks_band()
{
    const int wanted = _base_bottom + (ostravel::theme::active().watermark ? ostravel::watermark::RESERVE : 0);
    QMargins margins = layout()->contentsMargins();
    // An unchanged margin is left alone, which spares a needless new layout pass.
    if (margins.bottom() == wanted)
        return;
    margins.setBottom(wanted);
    layout()->setContentsMargins(margins);
}

void BoardPanel::paintEvent(QPaintEvent* event)
{
    // The frame is drawn first, so that it cannot cover the mark.
    QFrame::paintEvent(event);
    // On the panel itself, under its children; the marks band keeps that corner free of them.
    ostravel::watermark::paint(this);
}
