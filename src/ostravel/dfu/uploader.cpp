/*
 * Runs one upload on its own thread and publishes its progress to readers on other threads.
 * start() creates the object and launches the thread; run() calls upload(), which opens the line,
 * connects and writes the image, and then records the outcome. Progress and flags travel through
 * atomics, the error sentence through a mutex, and the remaining members are constant. Abandoning
 * sets a flag that the upload thread polls, so the thread itself decides when to stop and reports
 * it as an error sentence.
 */
#include "ostravel/dfu/uploader.h"

#include "ostravel/dfu/smp_failures.h"
#include "ostravel/dfu/smp_logging.h"
#include "ostravel/dfu/smp_upload.h"
#include "ostravel/dfu/upload_errors.h"
#include "ostravel/strings.h"

#include <QThread>

#include <atomic>
#include <mutex>

namespace ostravel::dfu {

namespace {

class SmpUpload final : public Upload, public std::enable_shared_from_this<SmpUpload> {
public:
    SmpUpload(const QString& device, const QByteArray& image, int image_number,
              UploadSettings settings)
        : _device(device), _image(image), _image_number(image_number),
          _settings(std::move(settings))
    {
    }

    QString device() const override { return _device; }
    qint64 total() const override { return _image.size(); }
    qint64 offset() const override { return _offset.load(); }
    bool done() const override { return _done.load(); }
    bool opened() const override { return _opened.load(); }
    std::optional<QString> error() const override
    {
        // The copy is made under the lock, so a reader cannot see the sentence half assigned.
        const std::lock_guard<std::mutex> lock(_error_lock);
        return _error;
    }
    void abandon() override { _abandoned.store(true); }

    void launch()
    {
        // The thread holds the upload until it ends, so nothing it touches is freed early,
        // and lets go of it (and of the image) as it ends; its QThread object deletes itself
        // once the thread has finished.
        auto self = shared_from_this();
        // mutable, because a lambda's captures are otherwise const and self could not be reset.
        QThread* thread = QThread::create([self]() mutable {
            self->run();
            self.reset();
        });
        thread->setObjectName(QStringLiteral("ostravel-dfu-upload"));
        // Connected before start(), so that even a thread that ends at once has its finished
        // signal handled.
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
    }

private:
    // An exception that left a thread's function would end the program, so whatever upload()
    // throws becomes an error sentence here.
    void run() noexcept
    {
        try {
            if (_settings.thread_started)
                _settings.thread_started();
            upload();
        } catch (const std::exception& failure) {
            fail(failure);
            return;
        } catch (...) {
            set_error(strings::fill(strings::UPLOAD_UNEXPECTED,
                                    {{"kind", QStringLiteral("non-standard exception")}}));
            return;
        }
        // upload() returns normally both when the image is complete and when it was stopped, and
        // the flag tells them apart. An abandon that arrives after the last chunk but before this
        // check still counts: the outcome is the abandoned sentence, not done.
        if (_abandoned.load())
            set_error(QString::fromUtf8(strings::UPLOAD_ABANDONED));
        else
            _done.store(true);
    }

    void upload()
    {
        if (_abandoned.load())
            return;  // the port is never opened
        SmpClient client(_settings.open_line(_device), _settings.timeouts);
        if (_settings.first_sequence)
            client.number_from(*_settings.first_sequence);
        // An abandoned upload ends at once, also in the middle of a wait for the board.
        client.stop_when([this] { return _abandoned.load(); });
        try {
            client.connect();
            // Set once connect() has returned; if it throws, fail() decides from the kind of
            // failure whether the port had opened.
            _opened.store(true);
            if (_abandoned.load())
                return;  // leaving the scope closes the port
            // Runs on the upload thread after each answer. Returning false makes upload_image()
            // return without an exception. The stored offset may also fall, when the board reports
            // less than before.
            upload_image(client, _image, _image_number, [this](qint64 offset) {
                _offset.store(offset);
                return !_abandoned.load();
            });
        } catch (const WaitStopped&) {
            // Abandoned: run() tells it; leaving the scope closes the port.
        }
    }

    // Logging and telling the user are guarded separately, so trouble in the first cannot suppress
    // the second.
    void fail(const std::exception& failure) noexcept
    {
        try {
            const auto cause = failure_cause(failure);
            qCCritical(lcUploader).noquote()
                << QStringLiteral("the upload of image ") + QString::number(_image_number)
                       + QStringLiteral(" to ") + _device + QStringLiteral(" failed at offset ")
                       + QString::number(_offset.load()) + QStringLiteral(" of ")
                       + QString::number(_image.size()) + QStringLiteral(": ")
                       + failure_description(failure)
                       + (cause ? QStringLiteral(" (caused by ") + *cause + QLatin1Char(')')
                                : QString());
        } catch (...) {
            // A record that cannot be written must not keep the failure from being told.
        }
        try {
            // Updated before the sentence is made, because a time-out is worded by it, and before
            // the error is set, because a reader who sees the error takes the object as final.
            _opened.store(_opened.load() || proves_the_port_opened(failure));
            set_error(describe_upload_error(failure, _opened.load()));
        } catch (...) {
            // Falls back to a sentence that needs just the kind of the failure.
            set_error(
                strings::fill(strings::UPLOAD_UNEXPECTED, {{"kind", failure_kind_name(failure)}}));
        }
    }

    void set_error(const QString& sentence)
    {
        const std::lock_guard<std::mutex> lock(_error_lock);
        _error = sentence;
    }

    // Constant from construction on, so the upload thread and the readers use these without a
    // lock.
    const QString _device;
    const QByteArray _image;
    const int _image_number;
    const UploadSettings _settings;
    std::atomic<qint64> _offset{0};
    std::atomic<bool> _done{false};
    std::atomic<bool> _opened{false};
    std::atomic<bool> _abandoned{false};
    mutable std::mutex _error_lock;
    std::optional<QString> _error;
};

}  // namespace

// The object must belong to a shared_ptr before launch() runs: shared_from_this() throws
// std::bad_weak_ptr without an owner, so the constructor could not start the thread itself.
std::shared_ptr<Upload> Upload::start(const QString& device, const QByteArray& image,
                                      int image_number, UploadSettings settings)
{
    auto upload = std::make_shared<SmpUpload>(device, image, image_number, std::move(settings));
    upload->launch();
    return upload;
}

}  // namespace ostravel::dfu
