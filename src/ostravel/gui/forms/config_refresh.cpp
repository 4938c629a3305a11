// The Source settings form's refresh from its board: locks, firmware gates, loaded values,
// offered subgroups and the passphrase warning, in a fixed order.

#include "ostravel/gui/forms/config_dialog.h"

#include "ostravel/control/source_check.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/plain.h"
#include "ostravel/sessionlog/redact.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>

#include <algorithm>
#include <array>

namespace ostravel::forms {

namespace {

using strings::fill;

QString text(const char* catalogued)
{
    return QString::fromUtf8(catalogued);
}

// Takes a finished reason, so callers pass either a plain clause or one already wrapped by
// `floor_note`; the two nest in that order.
QString unavailable(const QString& reason)
{
    return fill(text(strings::UNAVAILABLE), {{QStringLiteral("reason"), reason}});
}

QString floor_note(const QString& clause)
{
    return fill(text(strings::FLOOR_NOTE), {{QStringLiteral("clause"), clause}});
}

// Tooltips are decided on every refresh; writing only changes keeps a steady board from costing
// events. The floor clauses quote the firmware text as the board reported it, so every tooltip
// is made safe against markup.
void set_tip(QWidget* widget, const QString& tip)
{
    // The widget holds the converted text, so the comparison has to use it too. Comparing the raw
    // tip would rewrite the tooltip on each refresh whenever the conversion changes something.
    const QString safe = gui::plain_tip(tip);
    if (widget->toolTip() != safe)
        widget->setToolTip(safe);
}

void set_placeholder(QLineEdit* field, const QString& placeholder)
{
    if (field->placeholderText() != placeholder)
        field->setPlaceholderText(placeholder);
}

// The result is never absent: it is optional only to match the load rule's parameter. Trimming
// keeps stray spaces from counting as a different value, so " en " compares as "en", just as
// `settings` reports it.
std::optional<QString> trimmed_text(const QLineEdit* field)
{
    return field->text().trimmed();
}

// The load memory's keys of a subgroup's two fields, made once.
const QString& language_key(int subgroup)
{
    // `at` throws for a subgroup other than 0 or 1. Each key must differ from the others passed to
    // `_load`, because they all share one load memory.
    static const std::array<QString, 2> keys{QStringLiteral("lang0"), QStringLiteral("lang1")};
    return keys.at(subgroup);
}

const QString& name_key(int subgroup)
{
    static const std::array<QString, 2> keys{QStringLiteral("name0"), QStringLiteral("name1")};
    return keys.at(subgroup);
}

}  // namespace

// Uses nothing but the firmware, which is what lets the result be kept per firmware. Anything that
// depends on the status, the lock or DFU mode belongs in `_coming` or in the refresh itself.
ConfigDialog::Gates ConfigDialog::_gates_for(const versions::Firmware& firmware)
{
    Gates gates;
    gates.id_floored = versions::predates(firmware, versions::BROADCAST_ID_FLOOR);
    gates.id_tip = gates.id_floored ? unavailable(floor_note(versions::identifier_floor_clause(firmware)))
                                    : text(strings::IDENTIFIER_HINT);
    gates.lang_floored = versions::predates(firmware, versions::SUBGROUP_CONFIG_FLOOR);
    gates.names_floored = versions::predates(firmware, versions::SUBGROUP_NAME_FLOOR);
    gates.lang_tip =
        gates.lang_floored ? unavailable(floor_note(versions::subgroup_floor_clause(firmware))) : text(LANGUAGE_HINT);
    // The name and encryption clauses go straight into the reason, while the identifier, language
    // and 24 kHz clauses pass through `floor_note` first.
    gates.name_tip =
        gates.names_floored ? unavailable(versions::subgroup_name_floor_clause(firmware)) : text(NAME_HINT);
    gates.presets = offered_presets(firmware);
    // Converted here because `_show_presets` sets it on model items directly, without passing
    // through `set_tip`. It is filled in even when no preset is withheld.
    gates.preset_withheld_tip = gui::plain_tip(unavailable(floor_note(versions::preset_24k_floor_clause(firmware))));
    gates.encryption_withheld = versions::encryption_withheld(firmware);
    gates.encryption_reason =
        gates.encryption_withheld ? unavailable(versions::encryption_floor_clause(firmware)) : QString();
    gates.code_placeholder = fill(text(strings::PASSPHRASE_PLACEHOLDER),
                                  {{QStringLiteral("rule"), versions::passphrase_length_hint(firmware)}});
    gates.code_length = versions::passphrase_length(firmware);
    // Where encryption is withheld, the passphrase field gives the same reason as the box, since a
    // length rule would be of no use there.
    gates.code_tip = gates.encryption_withheld ? gates.encryption_reason : versions::passphrase_length_clause(firmware);
    return gates;
}

ConfigDialog::Coming ConfigDialog::_coming(const FormBoard& board, const Gates& gates)
{
    const bool read = !board.in_dfu;
    // The order must follow the members of `Coming`: preset, identifier, languages, names. The
    // preset has no floor of its own, so firmware that predates only the subgroup names gives
    // true, true, true, false, and a board in DFU mode gives four times false.
    return {read, read && !gates.id_floored, read && !gates.lang_floored, read && !gates.names_floored};
}

void ConfigDialog::update_from(const FormBoard& board, const BoardStatus* status, bool locked,
                               std::optional<bool> split)
{
    const Gates& gates = _gates.get(board.firmware, &ConfigDialog::_gates_for);
    const Coming coming = _coming(board, gates);
    // Set before any value is loaded, because `_load` hands `_locked` to the load rule.
    _locked = locked;
    const bool editable = !board.refusal && !_locked;
    // Before any field is disabled: that takes the focus away, and with it the user's edit.
    if (editable)
        _spared = nullptr;
    else if (_editable)
        _spared = _focused_field();
    // Updated only after the branch above, which needs the previous refresh's value: the focused
    // field is recorded on the step from editable to not editable, and a second locked refresh
    // leaves it alone. It must also precede the loads below, because `_busy` reads it.
    _editable = editable;

    _identifier->setEnabled(editable && !gates.id_floored);
    set_tip(_identifier, gates.id_tip);

    for (int subgroup : {0, 1}) {
        _languages[subgroup]->setEnabled(editable && !gates.lang_floored);
        set_tip(_languages[subgroup], gates.lang_tip);
        _names[subgroup]->setEnabled(editable && !gates.names_floored);
        set_tip(_names[subgroup], gates.name_tip);
    }

    // The selector stays usable on old firmware; `_show_presets` withholds single rows instead.
    _preset->setEnabled(editable);
    _show_presets(gates);

    _load_values(status, coming);

    // The offered rows are settled before the streams are shown, because both the loop and the
    // captions' layout follow from `_offered`. A subgroup that is not offered is neither loaded
    // nor given a new placeholder.
    _offer_subgroups(status, split);
    const bool shown_split = _offered.size() == 2;
    for (int subgroup : _offered)
        _show_stream(subgroup, status, shown_split, coming);

    // Comes after `_load_values`, which may tick or clear the Encrypted box that decides whether
    // the passphrase can be edited. `_apply_rows` follows last, since its rows depend on the
    // offered subgroups and on the warning set here.
    _show_encryption(gates, status, editable);
    _apply_rows();
}

bool ConfigDialog::_busy(const QLineEdit* field) const
{
    return _editable ? field->hasFocus() : field == _spared;
}

// Covers the text fields only. The preset selector counts as busy while its list is open, and the
// Encrypted box never does.
QLineEdit* ConfigDialog::_focused_field() const
{
    for (QLineEdit* field : {_code, _identifier, _languages[0], _languages[1], _names[0], _names[1]}) {
        if (field->hasFocus())
            return field;
    }
    return nullptr;
}

void ConfigDialog::_show_presets(const Gates& gates)
{
    // The selector must keep a `QStandardItemModel`, the default of `QComboBox`, because single
    // rows can be disabled and given tooltips only through its items.
    auto* model = qobject_cast<QStandardItemModel*>(_preset->model());
    for (int row = 0; row < _preset->count(); ++row) {
        QStandardItem* item = model->item(row);
        const bool available = gates.presets.count(item->data(Qt::UserRole).toInt()) > 0;
        item->setEnabled(available);
        item->setToolTip(available ? QString() : gates.preset_withheld_tip);
    }
}

void ConfigDialog::_load_values(const BoardStatus* held, const Coming& coming)
{
    const QString preset_placeholder = choice_placeholder(coming.preset);
    if (_preset->placeholderText() != preset_placeholder)
        _preset->setPlaceholderText(preset_placeholder);
    set_placeholder(_identifier, placeholder_for(held ? &held->identifier : nullptr, coming.identifier));
    // Without a status nothing is loaded and the fields keep their contents; the two placeholders
    // above are set first so that they still tell whether a value may come.
    if (!held)
        return;
    const BoardStatus& status = *held;

    // A disabled item can still be the current one: a board on older firmware that reports a
    // 24 kHz preset shows it.
    const std::optional<qint64> polled = status.preset.unrecognised ? std::nullopt : status.preset_value;
    // With no row selected, `currentData` is an invalid variant, which becomes an absent value
    // rather than preset 0.
    const QVariant selected = _preset->currentData();
    const std::optional<qint64> current =
        selected.isValid() ? std::optional<qint64>(selected.toLongLong()) : std::nullopt;
    // An open list counts as busy, so that a poll does not move the selection while the user is
    // choosing. A number that no row holds gives row -1, which clears the selection.
    _load<qint64>(QStringLiteral("preset"), polled, current,
                  [this](qint64 number) { _preset->setCurrentIndex(row_holding(_preset, number)); },
                  _preset->view()->isVisible());

    _load<bool>(QStringLiteral("encrypted"), status.encrypted, std::optional<bool>(_encrypted->isChecked()),
                [this](bool on) { _encrypted->setChecked(on); }, false);

    // Three cases: a board reporting no encryption gives an empty passphrase, one reporting
    // encryption with a readable passphrase gives that text, and anything else leaves the value
    // absent, which is not the same as empty.
    std::optional<QString> code;
    if (status.encrypted == false)
        code = QString();
    else if (status.encrypted == true && _understood(&status.code) && !status.code.placeholder)
        code = status.code.text;
    // Compared untrimmed, unlike the other text fields, because spaces belong to a passphrase.
    _load<QString>(QStringLiteral("code"), code, std::optional<QString>(_code->text()),
                   [this](const QString& value) { _code->setText(value); }, _busy(_code));

    const Reading& id = status.identifier;
    std::optional<QString> identifier;
    if (id.text && !id.text->isEmpty() && !id.unrecognised && !id.placeholder)
        identifier = id.text;
    _load<QString>(QStringLiteral("identifier"), identifier, trimmed_text(_identifier),
                   [this](const QString& value) { _identifier->setText(value); }, _busy(_identifier));
}

void ConfigDialog::_offer_subgroups(const BoardStatus* status, std::optional<bool> split)
{
    // The panel's choice wins over the board's report. A reported count is capped at the two
    // subgroups the form has, so 3 offers 0 and 1, 1 offers 0, and 0 offers none. With neither a
    // choice, a count nor a board known to be unconfigured, the previous offer stands, so a
    // missing status does not make rows vanish.
    if (split) {
        _offered = *split ? std::vector<int>{0, 1} : std::vector<int>{0};
    } else if (status && status->subgroup_count) {
        _offered.clear();
        for (qint64 subgroup = 0; subgroup < std::min<qint64>(*status->subgroup_count, 2); ++subgroup)
            _offered.push_back(int(subgroup));
    } else if (status && status->not_configured()) {
        _offered.clear();
    }
}

void ConfigDialog::_show_stream(int subgroup, const BoardStatus* status, bool split, const Coming& coming)
{
    const StreamStatus* entry = stream_entry(status, subgroup);
    const QString caption = _caption(subgroup, status, split);
    if (_captions[subgroup]->text() != caption)
        _captions[subgroup]->setText(caption);

    // A subgroup the board is known not to have shows an empty field, not the unread label.
    const bool missing = status && (status->not_configured() ||
                                    (status->subgroup_count && subgroup >= *status->subgroup_count));
    const struct {
        QLineEdit* field;
        const Reading* reading;
        QString key;
        bool coming;
    } rows[] = {
        {_languages[subgroup], entry ? &entry->lang : nullptr, language_key(subgroup), coming.languages},
        {_names[subgroup], entry ? &entry->name : nullptr, name_key(subgroup), coming.names},
    };
    for (const auto& row : rows) {
        // When the user chooses two subgroups and the board reports one, subgroup 1 has no reading
        // and 1 >= 1 makes it missing: its fields are blank, ready to fill in. An existing reading
        // takes its own placeholder even then.
        set_placeholder(row.field,
                        !row.reading && missing ? QString() : placeholder_for(row.reading, row.coming));
        QLineEdit* field = row.field;
        _load<QString>(row.key, _text_value(row.reading), trimmed_text(field),
                       [field](const QString& value) { field->setText(value); }, _busy(field));
    }
}

void ConfigDialog::_show_encryption(const Gates& gates, const BoardStatus* status, bool editable)
{
    const bool withheld = gates.encryption_withheld;
    _encrypted->setEnabled(editable && !withheld);
    _code->setEnabled(editable && !withheld && _encrypted->isChecked());

    const QString label = text(withheld ? strings::ENCRYPTED_WITHHELD : strings::ENCRYPTED);
    if (_encrypted->text() != label)
        _encrypted->setText(label);
    set_tip(_encrypted, gates.encryption_reason);

    set_placeholder(_code, gates.code_placeholder);

    // The warning tells only the stored passphrase's length, never the passphrase.
    const auto [shortest, longest] = gates.code_length;
    QString stored;
    // `encrypted` is optional, and an unknown state compares unequal to true, so it raises no
    // warning.
    if (status && status->encrypted == true) {
        const Reading& code = status->code;
        if (code.text && !code.text->isEmpty() && !code.unrecognised && !code.placeholder)
            stored = *code.text;
    }
    // `QString::size` would count UTF-16 units, giving 2 for a single character outside the basic
    // plane.
    const qsizetype length = code_point_count(stored);
    QString note;
    // Warns only where the firmware takes exactly one length. With both limits at 16, a stored
    // passphrase of 12 warns; with limits of 4 and 16 nothing is shown, whatever the length.
    if (!stored.isEmpty() && shortest == longest && length != shortest) {
        note = fill(text(strings::PASSPHRASE_TOO_SHORT_NOTE),
                    {{QStringLiteral("length"), QString::number(length)},
                     {QStringLiteral("expected"), QString::number(shortest)}});
    }
    // The tooltip doubles as the record of the note last shown. The label must therefore start
    // hidden with an empty tooltip: an empty note matches that, and nothing is written.
    if (_code_note->toolTip() != note) {
        _code_note->setText(note.isEmpty() ? QString() : text(strings::WARNING_GLYPH));
        _code_note->setToolTip(note);
        _code_note->setVisible(!note.isEmpty());
    }
    // Outside the check above, so the colour is looked up again on each refresh even if the note
    // has not changed.
    theme::style(_code_note, QStringLiteral("color: ") +
                                 theme::state_colour(QStringLiteral("identifying"), QStringLiteral("#c8891a")) +
                                 QLatin1Char(';'));

    const QString& tip = gates.code_tip;
    set_tip(_code, note.isEmpty() ? tip
                                  : fill(text(strings::PASSPHRASE_TIP_WITH_NOTE),
                                         {{QStringLiteral("tip"), tip}, {QStringLiteral("note"), note}}));
}

}  // namespace ostravel::forms
