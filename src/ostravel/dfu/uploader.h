#pragma once
// One firmware image written to a board in DFU mode, over SMP on the board's DFU-mode serial
// port, on a thread of its own ("ostravel-dfu-upload") so that the GUI thread never waits on
// the port. The update flow makes one Upload per image, reads its progress on every tick
// without blocking, and may ask it to stop. A failed upload logs one record under the
// "ostravel.dfu.uploader" channel and ends with a sentence in `error`.

#include "ostravel/dfu/serial_line.h"
#include "ostravel/dfu/smp_client.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace ostravel::dfu {

inline constexpr int APP_CORE_IMAGE = 0;
inline constexpr int NET_CORE_IMAGE = 3;
// Write time-out of the serial port: a board that takes no bytes for this long has stopped.
inline constexpr Milliseconds WRITE_TIMEOUT{5000};

// What an upload is made with besides the image: how its line is opened and how long it
// waits. The defaults are the real serial port and the protocol's waits.
struct UploadSettings {
    LineFactory open_line = serial_port_line;
    SmpTimeouts timeouts = {Milliseconds(5000), Milliseconds(40000), Milliseconds(2500),
                            WRITE_TIMEOUT};
    // Called first thing on the upload's thread, before anything is checked; lets a test
    // hold the thread there.
    std::function<void()> thread_started;
    // The sequence number of the upload's first request; absent, a random one.
    std::optional<std::uint8_t> first_sequence;
};

// What the update flow reads of a running upload, and its one request. Every accessor is
// safe to call from any thread at any time and never blocks. Once `done` or `error` is set
// the object changes no more; the two are never both set.
class Upload {
public:
    virtual ~Upload() = default;
    // The serial device path the upload writes to.
    virtual QString device() const = 0;
    // Bytes of the image.
    virtual qint64 total() const = 0;
    // The write offset of the board's latest answer: how much of the image it holds.
    virtual qint64 offset() const = 0;
    // The whole image was written, and the upload was not abandoned.
    virtual bool done() const = 0;
    // The port opened, or a failure proved that it had.
    virtual bool opened() const = 0;
    // Why the upload ended without success; absent while it runs and after success.
    virtual std::optional<QString> error() const = 0;
    // Asks the upload to stop at its next check point; returns at once.
    virtual void abandon() = 0;

    // Starts writing `image` as image `image_number` to `device` at once, on a new thread
    // that nobody joins; the thread keeps the upload alive until it ends.
    static std::shared_ptr<Upload> start(const QString& device, const QByteArray& image,
                                         int image_number, UploadSettings settings = {});
};

// How the flow makes uploads: (device path, image bytes, image number).
using UploadFactory =
    std::function<std::shared_ptr<Upload>(const QString&, const QByteArray&, int)>;

// The start-up self-check of the SMP client stack: frames a known request, reads it back and
// checks every layer on the way. Throws std::runtime_error when the stack is not usable.
void load_client_stack();

}  // namespace ostravel::dfu
