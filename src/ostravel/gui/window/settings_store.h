#pragma once
// Where the window keeps its one persisted choice, the Advanced switch. Start-up hands the
// window the application's persisted settings; a window made without them (tests, tools)
// keeps its choices in memory for as long as it lives. Both answer `value` and `setValue` as
// QSettings does, and `read_bool` reads a stored choice as yes or no, whatever form the store
// gave it back in. GUI thread only; nothing here takes a lock.

#include <QString>
#include <QVariant>

#include <map>
#include <memory>

class QSettings;

namespace ostravel::window {

inline constexpr char ADVANCED_KEY[] = "view/advanced";

class SettingsStore
{
public:
    virtual ~SettingsStore() = default;
    // The value stored under `key`, or `fallback` when nothing is stored there.
    virtual QVariant value(const QString& key, const QVariant& fallback = QVariant()) const = 0;
    // Stores `value` under `key`, replacing any earlier value.
    virtual void setValue(const QString& key, const QVariant& value) = 0;
};

// Values kept in memory only; a new store starts empty.
class RunOnlySettings : public SettingsStore
{
public:
    QVariant value(const QString& key, const QVariant& fallback = QVariant()) const override;
    void setValue(const QString& key, const QVariant& value) override;

private:
    std::map<QString, QVariant> _values;
};

// The application's persisted settings (QSettings under the application's organisation and
// name unless another QSettings is given).
class PersistedSettings : public SettingsStore
{
public:
    PersistedSettings();
    explicit PersistedSettings(std::unique_ptr<QSettings> settings);
    ~PersistedSettings() override;

    QVariant value(const QString& key, const QVariant& fallback = QVariant()) const override;
    void setValue(const QString& key, const QVariant& value) override;

private:
    std::unique_ptr<QSettings> _settings;
};

// A stored value as yes or no: text is yes exactly when, trimmed and lower-cased, it is "true",
// "1" or "yes"; otherwise a value counts as Python would count it (none, false, zero and an
// empty list or map are no; any other value is yes).
bool setting_truth(const QVariant& stored);

// `setting_truth` of what `settings` holds under `key`; an absent key reads as no.
bool read_bool(const SettingsStore& settings, const QString& key);

}  // namespace ostravel::window
