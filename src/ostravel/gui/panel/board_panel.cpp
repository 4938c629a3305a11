// The board panel's construction and its device box: the head row, the six facts in two
// wrapping blocks, and the row of board-wide actions.

#include "ostravel/gui/panel/board_panel.h"

#include "ostravel/gui/panel/tables.h"
#include "ostravel/gui/panel/widest.h"
#include "ostravel/gui/widgets/flow.h"
#include "ostravel/gui/widgets/roleart.h"
#include "ostravel/strings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <variant>

namespace panel = ostravel::panel;
namespace strings = ostravel::strings;

namespace {

QString text(const char* catalogued)
{
    return QString::fromUtf8(catalogued);
}

// Lays the widgets out left to right in the order given; without `spacing` the layout keeps the
// style's own gap. The layout has no parent yet, so the caller must put it into another one, which
// then takes charge of it.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets, std::optional<int> spacing = std::nullopt)
{
    auto* layout = new QHBoxLayout;
    if (spacing)
        layout->setSpacing(*spacing);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    return layout;
}

}  // namespace

BoardPanel::BoardPanel(const QString& key, QWidget* parent) : QFrame(parent), key(key)
{
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_StyledBackground, true);

    // Order matters: the status widgets put `_signal_icon` and `_signal_word` from the first step
    // into the chip, the naming reads the pointers set so far, and the two assembling steps lay
    // out widgets that must exist by then.
    _make_device_widgets();
    _make_role_widgets();
    _make_status_widgets();
    _name_controls();

    _device_box = _assemble_device_box();
    _role_frame = _assemble_role_box();

    // Installing the layout on the panel makes the boxes, and the labels laid out in them, its
    // descendants. The label loop below finds only descendants, so it has to come after this; a
    // label added later must set its own text format.
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(12, 12, 12, 12);
    page->setSpacing(12);
    page->addWidget(_device_box);
    page->addWidget(_role_frame);
    page->addStretch(1);
    // Taken before `_reserve_marks_band` can widen the margin, so it holds the built 12 and the
    // mark's band is added to that, not to a margin already widened.
    _base_bottom = page->contentsMargins().bottom();

    // Many labels show text from a board or from the air (names, versions, states, details); none
    // of the panel's own labels uses markup, so none is ever read as markup.
    for (QLabel* label : findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);

    _reserve_marks_band();
}

void BoardPanel::_name_controls()
{
    // The table copies the pointers as they are now, so a control created after this call stays
    // unnamed, and a null one is skipped.
    const std::pair<QWidget*, const char*> named[] = {
        {_label, "boardNameField"},       {_apply_board_name, "applyBoardName"},
        {_input, "inputSelector"},        {_usb_id_change, "changeUsbId"},
        {_details, "detailsButton"},      {_refresh, "refreshButton"},
        {_save, "saveButton"},            {_dismiss, "dismissButton"},
        {_reset, "factoryResetButton"},   {_restart, "restartButton"},
        {_role, "roleSelector"},          {_mode, "modeSelector"},
        {_broadcast_name, "broadcastNameField"}, {_start, "startButton"},
        {_stop, "stopButton"},            {_share, "shareButton"},
        {_scan, "scanButton"},            {_found, "foundSelector"},
        {_exact, "exactNameBox"},         {_sink_start, "joinButton"},
        {_sink_stop, "leaveButton"},      {_sink_code, "sinkPassphraseField"},
        {_stream, "streamSelector"},      {_explore, "exploreButton"},
        {fw_update, "updateButton"},      {_state, "stateText"},
        {_state_detail, "stateDetail"},   {_firmware, "firmwareText"},
        {_usb_id, "usbIdText"},           {_start_reason, "startReason"},
        {_version_flag, "versionFlag"},   {_signal_word, "signalWord"},
    };
    for (const auto& [widget, name] : named) {
        if (widget)
            widget->setObjectName(QString::fromLatin1(name));
    }
}

// A Qt signal is a member function, so calling `request` through its pointer emits it. Only
// signals whose sole argument is the key fit this signature; one that carries more needs a slot of
// its own.
void BoardPanel::_key_only(QPushButton* button, void (BoardPanel::*request)(const QString&))
{
    // The key is read when the button is clicked; the click's checked flag is ignored.
    connect(button, &QPushButton::clicked, this, [this, request] { (this->*request)(key); });
}

void BoardPanel::_make_device_widgets()
{
    _indicator = new QLabel(QStringLiteral("\u25cf"));
    // Fixed widths, so that a change of the symbol or the state word does not shift what stands
    // beside it.
    _indicator->setFixedWidth(16);
    _state = new QLabel;
    _state->setFixedWidth(110);
    _signal_icon = new QLabel(QStringLiteral("\u25cb"));
    _signal_icon->setFixedWidth(16);
    _signal_word = new QLabel;

    _board_name_caption = new QLabel(panel::BOARD_NAME_LABEL());
    _label = new QLineEdit;
    _label->setPlaceholderText(text(strings::BOARD_NAME_PLACEHOLDER));
    _label->setFixedWidth(160);
    connect(_label, &QLineEdit::returnPressed, this, &BoardPanel::_emit_board_name);
    _apply_board_name = new QPushButton(text(strings::APPLY));
    connect(_apply_board_name, &QPushButton::clicked, this, &BoardPanel::_emit_board_name);

    _identity = new QLabel;
    _identity->setWordWrap(true);
    _identity->setMaximumWidth(320);
    _firmware = new QLabel;
    _firmware->setMinimumWidth(90);
    _version_flag = new QLabel;
    // Hidden explicitly: Qt would otherwise show it together with its parent. It stays hidden
    // until code shows it.
    _version_flag->hide();
    _usb_id = new QLabel;
    _usb_id->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _usb_id_change = new QPushButton(text(strings::USB_ID_CHANGE));
    _key_only(_usb_id_change, &BoardPanel::usb_id_requested);
    fw_update = new QPushButton(text(strings::UPDATE));
    connect(fw_update, &QPushButton::clicked, this, &BoardPanel::_emit_update);
    _update_brief = new QLabel;
    _update_brief->setObjectName(QStringLiteral("updateBrief"));
    _update_brief->hide();

    _dismiss = new QPushButton(text(strings::DISMISS));
    _dismiss->setToolTip(text(strings::DISMISS_TIP));
    _key_only(_dismiss, &BoardPanel::dismiss_requested);
    _details = new QPushButton(text(strings::DETAILS));
    _details->setToolTip(text(strings::DETAILS_TIP));
    _key_only(_details, &BoardPanel::details_requested);
}

void BoardPanel::_make_status_widgets()
{
    _input_label = new QLabel(panel::INPUT_LABEL());
    _badge = new RoleBadge;
    _chip = new QWidget;
    _chip->setObjectName(QStringLiteral("statusChip"));
    _chip->setAttribute(Qt::WA_StyledBackground, true);
    auto* chip_row = new QHBoxLayout(_chip);
    chip_row->setContentsMargins(10, 4, 10, 4);
    chip_row->addWidget(_signal_icon);
    chip_row->addWidget(_signal_word);
    _state_detail = new QLabel;
    _state_caption = new QLabel(text(strings::SOURCE_STATE_LABEL));
}

QFrame* BoardPanel::_assemble_device_box()
{
    auto* name_cell = row({_label, _apply_board_name});
    name_cell->addStretch(1);
    auto* firmware_cell = row({_firmware, _version_flag, fw_update, _update_brief}, 10);
    firmware_cell->addStretch(1);
    auto* input_cell = row({_input});
    input_cell->addStretch(1);

    auto* port_cell = new QHBoxLayout;
    port_cell->addWidget(_identity);
    port_cell->addSpacing(8);
    port_cell->addWidget(_indicator);
    port_cell->addWidget(_state);
    port_cell->addStretch(1);
    auto* usb_cell = row({_usb_id, _usb_id_change}, 10);
    usb_cell->addStretch(1);
    auto* state_cell = row({_chip, _state_detail});
    state_cell->addStretch(1);

    using Fact = std::pair<QLabel*, QHBoxLayout*>;
    // The order counts: the first list becomes block 0 and the second block 1, and the code below,
    // `facts_wrapped` and `_facts_wrapped` address them by these indexes. Within a list, the
    // position is the grid row, with the caption in column 0 and its value cell in column 1.
    const std::vector<std::vector<Fact>> sides{
        {{_board_name_caption, name_cell},
         {new QLabel(text(strings::FIRMWARE_VERSION_LABEL)), firmware_cell},
         {_input_label, input_cell}},
        {{new QLabel(text(strings::COM_PORT_LABEL)), port_cell},
         {new QLabel(text(strings::USB_ID_LABEL)), usb_cell},
         {_state_caption, state_cell}},
    };
    // Collects the captions of both blocks, since the width they are aligned to is the widest of
    // all six: captions of 70, 95 and 60 in one block and 80, 50 and 88 in the other give 95.
    std::vector<QLabel*> captions;
    for (const auto& facts : sides) {
        auto* grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(6);
        for (int r = 0; r < int(facts.size()); ++r) {
            grid->addWidget(facts[r].first, r, 0);
            captions.push_back(facts[r].first);
            grid->addLayout(facts[r].second, r, 1);
        }
        auto* block = new QWidget;
        block->setLayout(grid);
        _fact_grids.push_back(grid);
        _fact_blocks.push_back(block);
    }
    // Measured once, with the texts the captions hold now ("Input:", "Source state:").
    for (QLabel* caption : captions)
        _caption_width = std::max(_caption_width, caption->sizeHint().width());
    // Block 0 keeps this minimum in either arrangement; block 1 gets it from `_facts_wrapped` only
    // when the blocks stack.
    _fact_grids[0]->setColumnMinimumWidth(0, _caption_width);

    // The callback indexes `_fact_grids` and reads `_caption_width`, so both must be filled before
    // the layout exists to report a wrap.
    _facts = new FlowLayout(nullptr, 96, 6, [this](bool wrapped) { _facts_wrapped(wrapped); });
    _facts->addWidget(_fact_blocks[0]);
    _facts->addWidget(_fact_blocks[1]);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addWidget(_details);
    actions->addWidget(_refresh);
    actions->addSpacing(20);
    actions->addWidget(_save);
    actions->addWidget(_dismiss);
    actions->addStretch(1);
    actions->addWidget(_reset);
    actions->addWidget(_restart);

    auto* device_head = new QHBoxLayout;
    device_head->setSpacing(10);
    device_head->addWidget(_badge, 0, Qt::AlignVCenter);
    device_head->addWidget(panel::_box_caption(text(strings::DEVICE_BOX_CAPTION)));
    device_head->addStretch(1);

    auto* band_box = new QVBoxLayout;
    band_box->setContentsMargins(16, 12, 16, 14);
    band_box->setSpacing(10);
    band_box->addLayout(device_head);
    band_box->addLayout(_facts);
    band_box->addSpacing(2);
    band_box->addLayout(actions);

    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("deviceBox"));
    // Hands the widgets in the nested layouts to the box as their parent, so their lifetime
    // follows the box's from here on.
    box->setLayout(band_box);
    return box;
}

// Judged from where the last layout pass put the blocks: tops at 0 and 0 mean side by side, 0 and
// 84 mean stacked. Before a first pass both stand at 0, so the answer is false.
bool BoardPanel::facts_wrapped() const
{
    return _fact_blocks[1]->y() > _fact_blocks[0]->y();
}

// Works through the column minimum alone: with a common width of 95 and 88 for this block's widest
// caption, the stacked column is 95 wide, while a minimum of 0 lets it fall back to 88.
void BoardPanel::_facts_wrapped(bool wrapped)
{
    // Stacked, both blocks' values start at the same place; side by side, the second block's
    // captions take only their own width.
    _fact_grids[1]->setColumnMinimumWidth(0, wrapped ? _caption_width : 0);
}
