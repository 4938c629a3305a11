#pragma once
// The Sink settings form of one board: which side of a broadcast the sink plays and which
// stream language it picks. The board panel embeds it, refreshes it on every redraw with
// `update_from` (locked while the sink runs), reads `settings` when Start is pressed, and sets
// it from a stream the user picks (`choose`, `shows`). It loads the polled side and language
// through the load rule, so the user's choice survives until the board reports another; on
// firmware that cannot configure a sink both fields stay disabled with the floor in their
// tooltips. Every change of a field, the user's, a load's or `choose`'s, emits `edited`;
// building the form emits nothing. It validates nothing and reaches nothing but the board's
// firmware text, status and control refusal. GUI thread only.

#include "ostravel/gui/forms/config_dialog.h"
#include "ostravel/gui/widgets/firmware_memo.h"

#include <QString>
#include <QWidget>

#include <optional>

class QComboBox;
class QFormLayout;
class QLineEdit;

namespace ostravel::forms {

// The side selector's tooltip: what a side does, and that a sink plays one stream.
QString SIDE_HINT();
inline constexpr const auto& LISTENER_LANGUAGE_HINT = strings::LISTENER_LANGUAGE_HINT;
inline constexpr const auto& ONE_STREAM_NOTE = strings::ONE_STREAM_NOTE;

struct ListenerSettings
{
    std::optional<int> location;  // the side number, absent while no side is selected
    QString language;             // trimmed; empty for any language

    friend bool operator==(const ListenerSettings& a, const ListenerSettings& b)
    {
        return a.location == b.location && a.language == b.language;
    }
};

class ListenerForm : public QWidget
{
    Q_OBJECT
public:
    explicit ListenerForm(const QString& key, QWidget* parent = nullptr);

    const QString key;

    void update_from(const FormBoard& board, const BoardStatus* status, bool locked = false);
    template <class Record>
    void update_from(const Record& record, const BoardStatus* status, const OperationRunner& runner,
                     bool locked = false)
    {
        update_from(form_board(record, status, runner), status, locked);
    }

    ListenerSettings settings() const;
    // Selects the side when the selector has it (else keeps the selection), then sets the
    // language as given (the field keeps at most three characters).
    void choose(int side, const QString& language);
    // Whether the form holds exactly this side and language (the language compared trimmed,
    // case included).
    bool shows(int side, const QString& language) const;
    bool locked() const { return _locked; }
    // The one-stream note while the side's tooltip carries it, else "".
    QString one_stream_note_text() const;
    void set_label_width(int width);
    QComboBox* side_selector() const { return _side; }
    QLineEdit* language_field() const { return _language; }

    template <class T, class Write>
    void _load(const QString& field, const std::optional<T>& value, const std::optional<T>& current,
               Write&& write, bool busy)
    {
        _loaded.load(field, value, current, std::forward<Write>(write), busy, _locked);
    }

signals:
    void edited();

private:
    // What the refresh decides from the firmware text alone.
    struct Gates
    {
        bool floored = false;  // the firmware predates the Sink's settings
        QString side_tip;
        QString language_tip;
    };
    static Gates _gates_for(const versions::Firmware& firmware);

    std::optional<qint64> _current_side() const;

    gui::FirmwareMemo<Gates> _gates;
    LoadMemory _loaded;
    bool _locked = false;
    // Whether the user was typing in the language field when the fields stopped being editable
    // (disabling takes the focus away); their text stays until the fields are editable again.
    bool _language_spared = false;
    bool _editable = true;  // as the last refresh decided
    QComboBox* _side = nullptr;
    QLineEdit* _language = nullptr;
    QFormLayout* _form = nullptr;
};

}  // namespace ostravel::forms
