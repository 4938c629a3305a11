/*
 * Implements the two settings stores, one answering from its own map and one passing each call on
 * to a QSettings, and the reading of a stored value as yes or no. The reading goes by the value's
 * type, because a QSettings kept in a text format can hand back a stored bool as a string.
 */
#include "ostravel/gui/window/settings_store.h"

#include <QSettings>

namespace ostravel::window {

QVariant RunOnlySettings::value(const QString& key, const QVariant& fallback) const
{
    // Looked up with find so that reading never adds an entry; a stored invalid value is returned
    // as it is, not replaced by the fallback.
    const auto found = _values.find(key);
    return found == _values.end() ? fallback : found->second;
}

void RunOnlySettings::setValue(const QString& key, const QVariant& value)
{
    _values[key] = value;
}

// QSettings takes the organisation and application names when constructed, so they must be set
// before this runs.
PersistedSettings::PersistedSettings() : _settings(std::make_unique<QSettings>()) {}

// Takes ownership; the pointer must not be null, since reads and writes use it unchecked.
PersistedSettings::PersistedSettings(std::unique_ptr<QSettings> settings) : _settings(std::move(settings)) {}

// Defined here because destroying the unique_ptr needs the full QSettings type, which the header
// only declares.
PersistedSettings::~PersistedSettings() = default;

QVariant PersistedSettings::value(const QString& key, const QVariant& fallback) const
{
    return _settings->value(key, fallback);
}

void PersistedSettings::setValue(const QString& key, const QVariant& value)
{
    _settings->setValue(key, value);
}

bool setting_truth(const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull())
        return false;
    switch (stored.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        // "  Yes " reads as yes, but the text "2" reads as no although the number 2 is yes.
        const QString word = stored.toString().trimmed().toLower();
        return word == QLatin1String("true") || word == QLatin1String("1") || word == QLatin1String("yes");
    }
    case QMetaType::Bool:
        return stored.toBool();
    case QMetaType::Double:
    case QMetaType::Float:
        return stored.toDouble() != 0.0;  // NaN is not zero, so it counts as yes
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // A negative number converts to a large unsigned one, so -1 still counts as yes.
        return stored.toULongLong() != 0;
    case QMetaType::QVariantList:
        return !stored.toList().isEmpty();
    case QMetaType::QStringList:
        return !stored.toStringList().isEmpty();
    case QMetaType::QVariantMap:
        return !stored.toMap().isEmpty();
    case QMetaType::QVariantHash:
        return !stored.toHash().isEmpty();
    default:
        return true;
    }
}

bool read_bool(const SettingsStore& settings, const QString& key)
{
    return setting_truth(settings.value(key, false));
}

}  // namespace ostravel::window
