/*
 * Builds a form for a source's settings and reads it back as one SourceSettings value. The
 * constructor creates the fields, lays them out and connects them so that a change in a field
 * emits edited; settings then collects the current contents on request. Which rows show depends on
 * the advanced switch, the offered subgroups and whether the passphrase note carries a text, all
 * brought together in _apply_rows. That function has to run again after one of these three
 * changes, as set_advanced does for its own.
 */
#include "ostravel/gui/forms/config_dialog.h"

#include "ostravel/control/configs.h"
#include "ostravel/status/vocabulary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace ostravel::forms {

namespace {

QString text(const char* catalogued)
{
    return QString::fromUtf8(catalogued);
}

// The field has no parent yet; it gets one when the finished form is added to the dialog's layout.
QLineEdit* line_edit(int max_length, const char* tip)
{
    auto* field = new QLineEdit;
    field->setMaxLength(max_length);
    field->setPlaceholderText(text(UNREAD_LABEL));
    field->setToolTip(text(tip));
    return field;
}

}  // namespace

ConfigDialog::ConfigDialog(const QString& key, QWidget* parent) : QDialog(parent), key(key)
{
    setObjectName(QStringLiteral("sourceSettings"));
    setWindowTitle(text(strings::SETTINGS_TITLE));
    setModal(false);

    _preset = new QComboBox;
    _preset->setObjectName(QStringLiteral("presetSelector"));
    for (const auto& [number, name] : PRESETS)
        _preset->addItem(name, number);
    // Adding the first item to an empty combo box makes it current, so the choice is taken back.
    // Index -1 means no preset has been read, and settings then leaves the preset unset.
    _preset->setCurrentIndex(-1);
    _preset->setPlaceholderText(text(UNREAD_LABEL));

    _encrypted = new QCheckBox(text(strings::ENCRYPTED));
    _encrypted->setObjectName(QStringLiteral("encryptedBox"));

    _code = new QLineEdit;
    _code->setObjectName(QStringLiteral("passphraseField"));
    // Shown as typed: the user loads the board's passphrase here to read it back or pass it on,
    // and on older firmware a typo in its one accepted length shows only as a sink that never
    // plays. Where it must not appear (record, traffic, outcomes, status) it is redacted.
    _code->setFixedWidth(220);
    _code->setPlaceholderText(strings::fill(text(strings::PASSPHRASE_PLACEHOLDER),
                                            {{QStringLiteral("rule"), versions::passphrase_length_hint(std::nullopt)}}));
    // The passphrase can be edited only while the box is both ticked and enabled. This runs on a
    // toggle, so code that merely enables or disables the box has to update the field itself.
    connect(_encrypted, &QCheckBox::toggled, this,
            [this](bool on) { _code->setEnabled(on && _encrypted->isEnabled()); });
    // The box starts unticked without emitting toggled, so the matching field state is set by
    // hand.
    _code->setEnabled(false);

    _identifier = line_edit(6, strings::IDENTIFIER_HINT);
    _identifier->setObjectName(QStringLiteral("identifierField"));

    for (int subgroup : {0, 1}) {
        _languages[subgroup] = line_edit(3, LANGUAGE_HINT);
        _language_labels[subgroup] = new QLabel(text(strings::LANGUAGE_LABEL));
        _names[subgroup] = line_edit(32, NAME_HINT);
        _name_labels[subgroup] = new QLabel(text(strings::STREAM_NAME_LABEL));
        _captions[subgroup] = new QLabel;
        _captions[subgroup]->setStyleSheet(QStringLiteral("font-weight: 600;"));
    }

    _code_note = new QLabel;
    _code_note->setTextFormat(Qt::PlainText);
    _code_note->hide();

    auto* encryption_row = new QHBoxLayout;
    encryption_row->setContentsMargins(0, 0, 0, 0);
    encryption_row->addWidget(_encrypted);
    encryption_row->addWidget(_code);
    encryption_row->addWidget(_code_note);
    encryption_row->addStretch(1);
    // The box, the field and the note share one widget so that _apply_rows can show or hide them
    // as a single form row.
    _encryption_line = new QWidget;
    _encryption_line->setLayout(encryption_row);

    _form = new QFormLayout;
    _form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    _preset->setMinimumWidth(260);
    _identifier->setFixedWidth(100);
    for (int subgroup : {0, 1}) {
        _languages[subgroup]->setFixedWidth(70);
        _names[subgroup]->setMinimumWidth(220);
    }
    _form->addRow(text(strings::QUALITY_LABEL), _preset);
    _form->addRow(text(strings::IDENTIFIER_LABEL), _identifier);
    _form->addRow(_encryption_line);
    for (int subgroup : {0, 1}) {
        _form->addRow(_captions[subgroup]);
        _form->addRow(_language_labels[subgroup], _languages[subgroup]);
        _form->addRow(_name_labels[subgroup], _names[subgroup]);
    }

    // Connected only now, so that setting the fields up emits nothing.
    connect(_preset, &QComboBox::currentIndexChanged, this, [this] { emit edited(); });
    // Qt calls slots in connection order, so the passphrase field has already been enabled or
    // disabled when edited goes out.
    connect(_encrypted, &QCheckBox::toggled, this, [this] { emit edited(); });
    for (QLineEdit* field : {_code, _identifier, _languages[0], _languages[1], _names[0], _names[1]})
        connect(field, &QLineEdit::textChanged, this, [this] { emit edited(); });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(_form);
    outer->setSizeConstraint(QLayout::SetMinimumSize);
    setMinimumWidth(420);

    _apply_rows();
}

// Finds the first row whose item data equals the number, or gives -1, which as a combo box index
// means no selection.
int row_holding(const QComboBox* selector, qint64 number)
{
    for (int row = 0; row < selector->count(); ++row) {
        bool numeric = false;
        const qlonglong held = selector->itemData(row).toLongLong(&numeric);
        // Data that is not a number converts to 0, so without the flag a search for 0 would match
        // such a row.
        if (numeric && held == number)
            return row;
    }
    return -1;
}

// The note's full text is kept in its tooltip. isHidden looks at the label's own flag, so the
// answer does not depend on the dialog being open.
QString ConfigDialog::code_note_text() const
{
    return _code_note->isHidden() ? QString() : _code_note->toolTip();
}

void ConfigDialog::set_label_width(int width)
{
    for (QWidget* field : {static_cast<QWidget*>(_preset), static_cast<QWidget*>(_identifier),
                           static_cast<QWidget*>(_languages[0]), static_cast<QWidget*>(_languages[1]),
                           static_cast<QWidget*>(_names[0]), static_cast<QWidget*>(_names[1])}) {
        if (QWidget* label = _form->labelForField(field))
            label->setMinimumWidth(width);
    }
    // The encryption row spans the form and has no label, so the box itself takes the label width
    // and the passphrase field starts roughly in line with the other fields.
    _encrypted->setMinimumWidth(width);
}

QString ConfigDialog::caption_text(int subgroup) const
{
    return _captions.at(subgroup)->text();
}

QString ConfigDialog::language_label(int subgroup) const
{
    return _language_labels.at(subgroup)->text();
}

QString ConfigDialog::name_label(int subgroup) const
{
    return _name_labels.at(subgroup)->text();
}

void ConfigDialog::set_advanced(bool shown)
{
    if (shown == _advanced)
        return;
    _advanced = shown;
    _apply_rows();
}

void ConfigDialog::_apply_rows()
{
    // A non-empty tooltip on the note counts as a warning and brings up the encryption row even
    // with the advanced rows off; the identifier stays hidden then.
    const bool warned = !_code_note->toolTip().isEmpty();
    const auto wanted = std::make_tuple(_advanced, _offered, warned);
    // The last applied combination is remembered, so repeated calls with the same state do not
    // touch the layout.
    if (_rows_applied == wanted)
        return;
    _rows_applied = wanted;
    _form->setRowVisible(_identifier, _advanced);
    _form->setRowVisible(_encryption_line, _advanced || warned);
    for (int subgroup : {0, 1}) {
        // With just subgroup 0 offered, the rows of subgroup 1 stay hidden even in the advanced
        // view.
        const bool offered = std::find(_offered.begin(), _offered.end(), subgroup) != _offered.end();
        const bool shown = _advanced && offered;
        _form->setRowVisible(_captions[subgroup], shown);
        _form->setRowVisible(_languages[subgroup], shown);
        _form->setRowVisible(_names[subgroup], shown);
    }
}

bool ConfigDialog::advanced_rows_visible() const
{
    // Both rows are tested because a warning can show the encryption row alone.
    return !_identifier->isHidden() && !_encryption_line->isHidden();
}

bool ConfigDialog::quality_visible() const
{
    return !_preset->isHidden();
}

bool ConfigDialog::encryption_visible() const
{
    return !_encryption_line->isHidden();
}

// Reads all the fields, including those in hidden rows, so hiding a row does not drop its value.
SourceSettings ConfigDialog::settings() const
{
    SourceSettings chosen;
    const QVariant preset = _preset->currentData();
    if (preset.isValid())
        chosen.preset = preset.toInt();
    chosen.encrypted = _encrypted->isChecked();
    // The passphrase is taken exactly as typed, while the other texts are trimmed, because blanks
    // at its ends may belong to it.
    chosen.code = _code->text();
    chosen.identifier = _identifier->text().trimmed();
    for (int subgroup : {0, 1}) {
        chosen.languages[subgroup] = _languages[subgroup]->text().trimmed();
        chosen.names[subgroup] = _names[subgroup]->text().trimmed();
    }
    return chosen;
}

QString ConfigDialog::_caption(int subgroup, const BoardStatus* status, bool split)
{
    const StreamStatus* entry = stream_entry(status, subgroup);
    // Stays empty when the subgroup count is unknown, which is different from a known count other
    // than two.
    std::optional<bool> read_split;
    if (status && status->subgroup_count)
        read_split = *status->subgroup_count == 2;

    std::optional<QString> side;
    // The reported channel counts only if it came without an error and the reported layout does
    // not contradict the requested one. With a count of 1 read and split asked for, it is ignored,
    // and the fallback names subgroup 0 left and subgroup 1 right.
    if (entry && !entry->channel.error.has_value() && (!read_split || *read_split == split)) {
        // A missing channel value is treated as automatic, which names no side and so leads to the
        // fallback below.
        switch (entry->channel_value.value_or(AUD_SRC_AUTO)) {
        case AUD_SRC_LEFT: side = text(strings::SUBGROUP_SIDE_LEFT); break;
        case AUD_SRC_RIGHT: side = text(strings::SUBGROUP_SIDE_RIGHT); break;
        case AUD_SRC_STEREO: side = text(strings::SUBGROUP_SIDE_BOTH); break;
        default: break;
        }
    }
    if (!side) {
        if (!split)
            side = text(strings::SUBGROUP_SIDE_BOTH);
        else
            side = text(subgroup == 0 ? strings::SUBGROUP_SIDE_LEFT : strings::SUBGROUP_SIDE_RIGHT);
    }
    return strings::fill(text(strings::SUBGROUP_CAPTION),
                         {{QStringLiteral("subgroup"), QString::number(subgroup)}, {QStringLiteral("side"), *side}});
}

}  // namespace ostravel::forms
