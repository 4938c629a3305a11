#pragma once
// The Source settings form of one board: quality preset, broadcast identifier, encryption with
// its passphrase, and the language and stream name of each of the two subgroups. The board
// panel embeds it as a plain child widget (it derives from QDialog, but Escape never closes or
// clears it) and refreshes it on every redraw with `update_from`, which:
//   - disables every field while the board's runner refuses control actions or the caller locks
//     the form;
//   - keeps a field whose feature the firmware predates visible but disabled, with the floor in
//     its tooltip, and the 24 kHz presets listed but not selectable;
//   - shows no "Reading…" for a value that cannot come: below its floor, or from a board waiting
//     in DFU mode, where nothing is read;
//   - loads the polled values through the load rule, so the user's edits survive until the
//     board reports something new (locked, the board's values come back);
//   - offers the subgroup rows of the chosen or reported stream layout, and warns beside the
//     passphrase when the board holds one that no sink on its firmware can take.
// Every change of a field, the user's or the refresh's own, emits `edited`; building the form
// and refreshing an unchanged board emit nothing. The form reads the board's firmware text,
// status and control refusal and reaches nothing else. GUI thread only.

#include "ostravel/control/runner.h"
#include "ostravel/control/worker_channel.h"
#include "ostravel/gui/forms/load_rule.h"
#include "ostravel/gui/forms/readings.h"
#include "ostravel/gui/widgets/firmware_memo.h"
#include "ostravel/status/record.h"
#include "ostravel/supervision/records.h"
#include "ostravel/versions.h"

#include <QDialog>
#include <QString>

#include <array>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;

namespace ostravel::forms {

inline constexpr const auto& LANGUAGE_HINT = strings::LANGUAGE_HINT;
inline constexpr const auto& NAME_HINT = strings::STREAM_NAME_HINT;

// The user's choices, from which the panel builds a SourceConfig with the broadcast name and
// the split choice. Texts are trimmed except the passphrase, which travels exactly as typed.
struct SourceSettings
{
    std::optional<int> preset;  // absent while no preset is selected
    bool encrypted = false;
    QString code;
    QString identifier;
    std::array<QString, 2> languages;  // subgroup 0, subgroup 1
    std::array<QString, 2> names;

    friend bool operator==(const SourceSettings& a, const SourceSettings& b)
    {
        return std::tie(a.preset, a.encrypted, a.code, a.identifier, a.languages, a.names) ==
               std::tie(b.preset, b.encrypted, b.code, b.identifier, b.languages, b.names);
    }
};

// What a refresh needs of the board besides its status: the firmware version text, why its
// controls are locked now (the runner's control refusal), if they are, and whether it waits in
// DFU mode, where nothing is read from it: a value it has not given is then not on its way.
struct FormBoard
{
    versions::Firmware firmware;
    std::optional<QString> refusal;
    bool in_dfu = false;
};

// The board as the forms see it: its record's firmware text and state and its runner's control
// refusal.
template <class Record>
FormBoard form_board(const Record& record, const BoardStatus* status, const OperationRunner& runner)
{
    return {record.firmware,
            runner.control_refusal(board_link(record.key, to_text(record.state), record.worker), status),
            record.state == BoardState::InDfuMode};
}

// The row of `selector` whose item data is `number`, or -1. The board's numbers are 64-bit and
// are compared as such: cut to `int`, 2^32 + 2 would select the item of 2.
int row_holding(const QComboBox* selector, qint64 number);

class ConfigDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ConfigDialog(const QString& key, QWidget* parent = nullptr);

    const QString key;

    QComboBox* preset_selector() const { return _preset; }
    QCheckBox* encrypted_box() const { return _encrypted; }
    QLineEdit* code_field() const { return _code; }
    // The passphrase warning's sentence while the warning is shown, else "".
    QString code_note_text() const;
    // Gives the form's row labels and the Encrypted box at least `width` pixels, so that they
    // line up with the caption column of the panel that embeds the form.
    void set_label_width(int width);
    QString caption_text(int subgroup) const;
    QLineEdit* identifier_field() const { return _identifier; }
    QLineEdit* language_field(int subgroup) const { return _languages.at(subgroup); }
    QString language_label(int subgroup) const;
    QLineEdit* name_field(int subgroup) const { return _names.at(subgroup); }
    QString name_label(int subgroup) const;
    std::vector<int> offered_languages() const { return _offered; }
    bool locked() const { return _locked; }

    // Shows or hides the advanced rows (identifier, encryption, subgroups); the quality row
    // always shows, and so does the encryption line while the passphrase warning stands.
    void set_advanced(bool shown);
    void _apply_rows();
    bool advanced_rows_visible() const;
    bool quality_visible() const;
    bool encryption_visible() const;

    SourceSettings settings() const;

    // The load rule over this form's memory and lock.
    template <class T, class Write>
    void _load(const QString& field, const std::optional<T>& value, const std::optional<T>& current,
               Write&& write, bool busy)
    {
        _loaded.load(field, value, current, std::forward<Write>(write), busy, _locked);
    }

    // "Subgroup 1 (left audio input)": the side the board reports for the subgroup while its
    // subgroup count fits the layout the form shows, else the side the layout implies.
    static QString _caption(int subgroup, const BoardStatus* status, bool split);
    // `split`: the layout chosen in the panel (true two subgroups, false one), absent while none.
    void update_from(const FormBoard& board, const BoardStatus* status, bool locked = false,
                     std::optional<bool> split = std::nullopt);
    template <class Record>
    void update_from(const Record& record, const BoardStatus* status, const OperationRunner& runner,
                     bool locked = false, std::optional<bool> split = std::nullopt)
    {
        update_from(form_board(record, status, runner), status, locked, split);
    }

public slots:
    // Escape leaves the embedded form as it is.
    void reject() override {}

signals:
    void edited();

private:
    // What the refresh decides from the firmware text alone: the floors, the offered presets,
    // the passphrase lengths and the tooltips and placeholder that go with them.
    struct Gates
    {
        bool id_floored = false;
        QString id_tip;
        bool lang_floored = false;
        QString lang_tip;
        bool names_floored = false;
        QString name_tip;
        std::map<int, QString> presets;
        QString preset_withheld_tip;  // already safe against markup
        bool encryption_withheld = false;
        QString encryption_reason;  // "" while encryption is offered
        QString code_placeholder;
        versions::PassphraseLength code_length;
        QString code_tip;
    };
    static Gates _gates_for(const versions::Firmware& firmware);

    // Whether the user is in `field`. While the fields are editable, the one with the keyboard
    // focus; while they are not, the one that had it when they stopped being editable (the focus
    // itself has moved on, and may pass through other fields as they are disabled).
    bool _busy(const QLineEdit* field) const;
    QLineEdit* _focused_field() const;
    void _show_presets(const Gates& gates);
    // Which values may still come, per field: none below the field's firmware floor, whether or
    // not the poller still asks for it, and none of a board in DFU mode. A field whose value
    // cannot come shows no "Reading…" and no refusal (placeholder_for); a floored one keeps the
    // floor's tooltip.
    struct Coming
    {
        bool preset = true;
        bool identifier = true;
        bool languages = true;
        bool names = true;
    };
    static Coming _coming(const FormBoard& board, const Gates& gates);
    void _load_values(const BoardStatus* status, const Coming& coming);
    void _show_stream(int subgroup, const BoardStatus* status, bool split, const Coming& coming);
    void _offer_subgroups(const BoardStatus* status, std::optional<bool> split);
    void _show_encryption(const Gates& gates, const BoardStatus* status, bool editable);

    gui::FirmwareMemo<Gates> _gates;
    LoadMemory _loaded;
    bool _locked = false;
    bool _editable = true;  // as the last refresh decided
    // Disabling a field takes the keyboard focus from it, so the field the user was typing in
    // when the fields stopped being editable is remembered here until they are editable again.
    QLineEdit* _spared = nullptr;
    QComboBox* _preset = nullptr;
    QCheckBox* _encrypted = nullptr;
    QLineEdit* _code = nullptr;
    QLineEdit* _identifier = nullptr;
    std::array<QLineEdit*, 2> _languages{};
    std::array<QLabel*, 2> _language_labels{};
    std::array<QLineEdit*, 2> _names{};
    std::array<QLabel*, 2> _name_labels{};
    std::vector<int> _offered;
    std::array<QLabel*, 2> _captions{};
    bool _advanced = true;
    // What `_apply_rows` last applied: advanced, offered subgroups, warned.
    std::optional<std::tuple<bool, std::vector<int>, bool>> _rows_applied;
    QLabel* _code_note = nullptr;
    QWidget* _encryption_line = nullptr;
    QFormLayout* _form = nullptr;
};

}  // namespace ostravel::forms
