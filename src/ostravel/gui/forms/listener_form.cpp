/*
 * Builds a two-field form, a side selector and a language field, and keeps it in step with a
 * board. The constructor starts both fields unread and forwards their changes as `edited`;
 * `update_from` then applies the lock and the firmware floor before it passes polled values
 * through the load rule. That order matters, because loading depends on the lock and on whether
 * the user was in the language field when editing stopped. `settings` reads the fields back,
 * `choose` fills them from code and `shows` compares them with a given pair.
 */
#include "ostravel/gui/forms/listener_form.h"

#include "ostravel/gui/widgets/plain.h"
#include "ostravel/status/vocabulary.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ostravel::forms {

namespace {

QString text(const char* catalogued)
{
    return QString::fromUtf8(catalogued);
}

void set_tip(QWidget* widget, const QString& tip)
{
    const QString safe = gui::plain_tip(tip);
    if (widget->toolTip() != safe)
        widget->setToolTip(safe);
}

}  // namespace

QString SIDE_HINT()
{
    return strings::fill(text(strings::TIP_WITH_NOTE), {{QStringLiteral("tip"), text(strings::SIDE_HINT)},
                                                        {QStringLiteral("note"), text(ONE_STREAM_NOTE)}});
}

ListenerForm::ListenerForm(const QString& key, QWidget* parent) : QWidget(parent), key(key)
{
    setObjectName(QStringLiteral("listenerSettings"));
    setWindowFlags(Qt::Widget);

    _side = new QComboBox;
    _side->setObjectName(QStringLiteral("sideSelector"));
    // Each row carries the board's number as its item data; loading, `choose` and `settings` all
    // go by that number, never by the row's position.
    for (const auto& [number, word] : SINK_LOCATION_WORDS)
        _side->addItem(text(word), number);
    // Adding the first item to an empty selector selects it, so the selection is cleared again: no
    // side may look chosen before one is read or picked.
    _side->setCurrentIndex(-1);
    _side->setPlaceholderText(text(UNREAD_LABEL));
    _side->setToolTip(SIDE_HINT());
    _side->setAccessibleName(text(strings::SIDE_NAME));

    _language = new QLineEdit;
    _language->setObjectName(QStringLiteral("listenerLanguageField"));
    // The limit also applies to `setText`, so a longer language from a board or from `choose` is
    // cut to three characters.
    _language->setMaxLength(3);
    _language->setPlaceholderText(text(UNREAD_LABEL));
    _language->setToolTip(text(LISTENER_LANGUAGE_HINT));

    _form = new QFormLayout;
    _form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    _side->setMinimumWidth(110);
    _language->setFixedWidth(90);
    _form->addRow(text(strings::SIDE_LABEL), _side);
    _form->addRow(text(strings::LANGUAGE_LABEL), _language);

    // Connected only after the fields are set up, so building the form emits nothing.
    connect(_side, &QComboBox::currentIndexChanged, this, [this] { emit edited(); });
    connect(_language, &QLineEdit::textChanged, this, [this] { emit edited(); });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSizeConstraint(QLayout::SetMinimumSize);
    // The widgets were created without a parent; adding the form layout to the one installed on
    // this widget gives them their owner.
    outer->addLayout(_form);
    setMinimumWidth(420);
}

ListenerForm::Gates ListenerForm::_gates_for(const versions::Firmware& firmware)
{
    Gates gates;
    // One floor covers both fields, so they are enabled, disabled and explained together.
    gates.floored = versions::predates(firmware, versions::SINK_CONFIG_FLOOR);
    if (gates.floored) {
        gates.side_tip = strings::fill(text(strings::UNAVAILABLE),
                                       {{QStringLiteral("reason"), versions::sink_config_floor_clause(firmware)}});
        gates.language_tip = gates.side_tip;
    } else {
        gates.side_tip = SIDE_HINT();
        gates.language_tip = text(LISTENER_LANGUAGE_HINT);
    }
    return gates;
}

void ListenerForm::update_from(const FormBoard& board, const BoardStatus* status, bool locked)
{
    _locked = locked;
    const Gates& gates = _gates.get(board.firmware, &ListenerForm::_gates_for);
    const bool floored = gates.floored;
    const bool editable = !board.refusal && !_locked && !floored;
    // Before the fields are disabled, which takes the focus and with it the user's edit away.
    if (editable || _editable)
        _language_spared = !editable && _language->hasFocus();
    // Kept until the next refresh, where the condition above needs the earlier value. If the
    // language field has the focus when a lock arrives, it is marked as spared; the next locked
    // refresh finds both flags false and keeps the mark, although the focus has gone by then.
    _editable = editable;
    _side->setEnabled(editable);
    _language->setEnabled(editable);
    set_tip(_side, gates.side_tip);
    set_tip(_language, gates.language_tip);
    // The poller never asks firmware below the floor for the side or the language, and nothing
    // at all of a board in DFU mode: no value is on its way, so the fields show no "Reading…" (on
    // old firmware the tooltips say why they are empty). Once an update lifts the board past the
    // floor, or the board is back from DFU mode, they read again.
    const bool coming = !floored && !board.in_dfu;
    const QString side_unread = choice_placeholder(coming);
    if (_side->placeholderText() != side_unread)
        _side->setPlaceholderText(side_unread);
    // Only the placeholder is brought up to date here; the contents stay as they are. Below the
    // floor this holds even with a status at hand.
    if (!status || floored) {
        const QString unread = placeholder_for(nullptr, coming);
        if (_language->placeholderText() != unread)
            _language->setPlaceholderText(unread);
        return;
    }

    const std::optional<qint64> side =
        status->sink_location.unrecognised ? std::nullopt : status->sink_location_value;
    // An open list counts as busy, and a number that no row holds clears the selection through row
    // -1.
    _load<qint64>(QStringLiteral("side"), side, _current_side(),
                  [this](qint64 number) { _side->setCurrentIndex(row_holding(_side, number)); },
                  _side->view()->isVisible());

    const Reading& reading = status->sink_language;
    // Behind a language the board gave, the placeholder says what an empty one means.
    QString placeholder;
    std::optional<QString> language;
    if (!_given(&reading) || reading.unrecognised) {
        placeholder = placeholder_for(&reading, coming);
    } else {
        placeholder = text(strings::ANY_LANGUAGE);
        language = status->sink_language_value;
    }
    if (_language->placeholderText() != placeholder)
        _language->setPlaceholderText(placeholder);
    // While the form is not editable, the remembered mark stands in for the focus, which a
    // disabled field cannot hold.
    _load<QString>(QStringLiteral("language"), language, std::optional<QString>(_language->text().trimmed()),
                   [this](const QString& value) { _language->setText(value); },
                   editable ? _language->hasFocus() : _language_spared);
}

ListenerSettings ListenerForm::settings() const
{
    ListenerSettings chosen;
    const QVariant side = _side->currentData();
    // With no side selected, `location` keeps its default instead of turning into 0.
    if (side.isValid())
        chosen.location = side.toInt();
    chosen.language = _language->text().trimmed();
    return chosen;
}

void ListenerForm::choose(int side, const QString& language)
{
    // An unknown side leaves the selection alone, but the language is still written. Each field
    // that really changes emits `edited`, so one call can emit it twice.
    const int row = _side->findData(side);
    if (row >= 0)
        _side->setCurrentIndex(row);
    _language->setText(language);
}

bool ListenerForm::shows(int side, const QString& language) const
{
    // With no side selected this is false for every `side`. The field is trimmed but the argument
    // is not, so pass `language` without surrounding spaces.
    return _current_side() == side && _language->text().trimmed() == language;
}

QString ListenerForm::one_stream_note_text() const
{
    // Read back from the tooltip rather than kept as a flag, so the answer follows whatever text
    // the last refresh put there.
    return _side->toolTip().contains(text(ONE_STREAM_NOTE)) ? text(ONE_STREAM_NOTE) : QString();
}

void ListenerForm::set_label_width(int width)
{
    for (QWidget* field : {static_cast<QWidget*>(_side), static_cast<QWidget*>(_language)}) {
        if (QWidget* label = _form->labelForField(field))
            label->setMinimumWidth(width);
    }
}

std::optional<qint64> ListenerForm::_current_side() const
{
    const QVariant data = _side->currentData();
    return data.isValid() ? std::optional<qint64>(data.toLongLong()) : std::nullopt;
}

}  // namespace ostravel::forms
