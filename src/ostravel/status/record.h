#pragma once
// What the tool knows of one board: a Reading per polled value, the StreamStatus of each
// subgroup of the Source broadcast, and the BoardStatus that holds them with the numbers parsed
// out of the answers. The status poller is the one writer; everyone else reads, mostly through
// the accessors declared on BoardStatus (defined in state_accessors.cpp, layout_accessors.cpp
// and name_accessors.cpp).
//
// Absent and empty are kept apart everywhere: an empty name or language is a value.
// Board text in these records is kept as the board sent it; it is escaped where it is shown.

#include <QFlags>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <map>
#include <optional>
#include <utility>

namespace ostravel {

// Answer lines: a response's lines without the echo and the final line.
using Lines = QStringList;

enum class AnswerFlag {
    Unrecognised = 0x1,   // the parser rejected the answer; the text is the lines joined
    Placeholder = 0x2,    // the text is a sentence of the program's own, not a value
    EmptyIsAValue = 0x4,  // an empty text is stored as a value, not as "no value"
};
Q_DECLARE_FLAGS(AnswerFlags, AnswerFlag)

// Marks a reading that holds a secret (the broadcast passphrase). The mark belongs to the slot:
// assigning another reading to a secret one, a fresh one included, keeps it secret, so the
// poller cannot unmask the passphrase by forgetting its reading.
class SecretMark
{
public:
    SecretMark() = default;
    explicit SecretMark(bool on) : _on(on) {}
    SecretMark(const SecretMark&) = default;
    SecretMark& operator=(const SecretMark& other)
    {
        _on = _on || other._on;
        return *this;
    }
    explicit operator bool() const { return _on; }

private:
    bool _on = false;
};

struct Reading {
    std::optional<QString> text;   // the value, or one of the program's own sentences
    Lines raw;                     // the answer lines the value came from
    bool unrecognised = false;
    bool placeholder = false;
    std::optional<QString> error;  // the failure of the latest read, as a sentence
    int unanswered = 0;            // timed-out reads since the reading was made
    bool responded = false;        // the board answered a read at least once
    SecretMark secret;             // never shown in the clear

    // Whether the value is still awaited.
    bool pending() const;
    // The text to show. An understood value comes back exactly as stored (unescaped, for the
    // label to escape); an unrecognised answer is escaped here; a secret value is masked; no
    // value shows as unread_text(coming).
    QString display(bool coming = true) const;
    // Stores an answer and clears the error; `responded` and `unanswered` stay.
    void answered(const QString& text, const Lines& lines, AnswerFlags flags = {});
};

// A fresh reading whose value is a secret.
Reading secret_reading();

// What a label shows for a value not read yet: "Reading…" while one may still come, a dash while
// none can, as from a board waiting in DFU mode, where nothing is read.
QString unread_text(bool coming);

// A reading counts as answered once it holds a text or an error.
bool is_answered(const Reading& reading);
// The latest read of the reading failed (an empty failure counts as none).
bool has_error(const Reading& reading);

// USB vendor and product identifiers, each 0 to 65535.
struct UsbIds {
    int vendor = 0;
    int product = 0;
    friend bool operator==(const UsbIds& a, const UsbIds& b)
    {
        return a.vendor == b.vendor && a.product == b.product;
    }
    friend bool operator!=(const UsbIds& a, const UsbIds& b) { return !(a == b); }
};

// The readings of one subgroup of the Source broadcast.
struct StreamStatus {
    Reading lang;
    Reading channel;                     // shown as a channel word
    std::optional<qint64> channel_value;
    Reading name;                        // an empty stream name is a value
    Reading stream_count;
    std::optional<qint64> stream_count_value;
    Reading location;                    // of stream 0
    std::optional<qint64> location_value;
};

// What a rebuilt split broadcast carries over for one subgroup.
struct SubgroupCarry {
    std::optional<QString> language;
    std::optional<qint64> channel;  // only the left or the right channel
    friend bool operator==(const SubgroupCarry& a, const SubgroupCarry& b)
    {
        return a.language == b.language && a.channel == b.channel;
    }
};
using SplitCarry = std::array<SubgroupCarry, 2>;

// What a rebuilt mono broadcast carries over: the stream's location, none while unread.
struct MonoCarry {
    std::optional<qint64> location;
    friend bool operator==(const MonoCarry& a, const MonoCarry& b) { return a.location == b.location; }
};

// The broadcast-wide settings a rebuild carries over.
struct SettingsCarry {
    std::optional<qint64> preset;
    std::optional<QString> passphrase;  // empty: encryption off
    std::optional<QString> identifier;
    friend bool operator==(const SettingsCarry& a, const SettingsCarry& b)
    {
        return a.preset == b.preset && a.passphrase == b.passphrase && a.identifier == b.identifier;
    }
};

struct BoardStatus {
    Reading broadcast;                        // state word, or the not-configured placeholder
    std::optional<qint64> broadcast_number;
    Reading name;                             // broadcast name of the polled instance
    std::optional<QString> name_last_read;
    Reading device_name;                      // an empty name is a value
    Reading source;                           // selected input, by name or index
    Reading inputs;                           // input names joined by ", "
    std::map<qint64, QString> devices;        // input index to name
    std::optional<qint64> source_index;
    bool instance_missing = false;
    int empty_wait = 0;
    int empty_waited = 0;
    std::optional<qint64> polled_instance;
    Reading subgroups;
    std::optional<qint64> subgroup_count;
    std::map<int, StreamStatus> streams;      // subgroup index (0 or 1) to its readings
    Reading preset;
    std::optional<qint64> preset_value;
    Reading code = secret_reading();          // passphrase, or the encryption-off placeholder
    std::optional<bool> encrypted;
    Reading identifier;                       // six upper-case hexadecimal digits
    Reading usb_id;
    std::optional<UsbIds> usb_ids;
    bool usb_id_floored = false;
    bool subgroup_name_floored = false;
    Reading sink_state;
    std::optional<qint64> sink_state_number;
    std::optional<QString> sink_source_id;
    bool sink_state_floored = false;
    Reading sink_location;                    // shown as a side word
    std::optional<qint64> sink_location_value;
    Reading sink_language;                    // or the any-language placeholder
    std::optional<QString> sink_language_value;
    bool sink_config_floored = false;
    bool refreshing = false;
    bool instance_owed = false;

    // Source layout and settings.
    bool not_configured() const;
    std::optional<bool> split() const;
    std::optional<SplitCarry> split_carry() const;
    std::optional<QString> language_read(qint64 subgroup) const;
    bool languages_pending() const;
    bool shape_pending() const;
    bool settings_pending() const;
    // Broadcast name.
    bool broadcast_name_answered() const;
    QSet<QString> names_held() const;  // a new set on every call, the caller's to change
    // Source layout and settings, continued.
    std::optional<QString> name_read(qint64 subgroup) const;
    bool names_pending() const;
    std::optional<MonoCarry> mono_carry() const;
    std::optional<bool> mono() const;
    // Listener state.
    std::optional<qint64> sink_state_key() const;
    bool sink_synced() const;
    std::optional<QString> sink_found_source() const;
    bool listener_pending() const;
    SettingsCarry settings_carry() const;
    // Source broadcast state.
    std::optional<qint64> broadcast_key() const;
    bool streaming() const;
    bool known() const;
    std::array<const Reading*, 4> _readings() const;  // broadcast, name, source, inputs
};

// The instance an operation created while the poller still reads another instance that shows
// only a placeholder; none otherwise.
std::optional<qint64> unpolled_created_instance(const BoardStatus& status,
                                                std::optional<qint64> created);

// "eng L · deu R" for a split broadcast; none unless split. Holds board text unescaped. `coming`
// as for Reading::display.
std::optional<QString> split_summary(const BoardStatus& status, bool coming = true);

}  // namespace ostravel

Q_DECLARE_OPERATORS_FOR_FLAGS(ostravel::AnswerFlags)
