#pragma once
// The SMP client over one serial line: opens the line (trying again while it will not open),
// sends one request at a time and waits a bounded time for the answer that carries the
// request's sequence number. Every failure is thrown as one of the kinds in smp_failures.h.
//
// A board answers every request it was given, also one whose client gave up on it or is gone,
// and that answer waits on the port for whoever opens it next, or arrives just after. So the
// client drops what waits when it opens the line, numbers its requests from a random first
// number, and until the board has answered one of its requests skips any answer but the one it
// awaits: the board answers in order, so all it still owed an earlier client comes before that.

#include "ostravel/dfu/serial_line.h"
#include "ostravel/dfu/smp_message.h"
#include "ostravel/dfu/smp_serial.h"

#include <QCborMap>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

namespace ostravel::dfu {

struct SmpTimeouts {
    Milliseconds connect{5000};        // to open the line, trying again meanwhile
    Milliseconds first_answer{40000};  // a write at offset 0 may wait for a flash erase
    Milliseconds answer{2500};         // every other answer
    Milliseconds write{5000};          // for the line to take one request
};

// The receive buffer assumed of a board that does not advertise its own: chunks sized for it
// pass any bootloader's serial recovery.
inline constexpr int FALLBACK_RECEIVE_BUFFER = 512;
// Smaller advertised buffers are taken for a bad answer: no useful chunk fits in them.
inline constexpr int SMALLEST_RECEIVE_BUFFER = 128;
// How often a wait looks at the stop test, so that a stop ends it within about this long.
inline constexpr Milliseconds STOP_CHECK{20};

// A wait ended because the client was told to stop: no failure of the board or the line.
class WaitStopped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SmpClient {
public:
    SmpClient(std::unique_ptr<SerialLine> line, SmpTimeouts timeouts);
    ~SmpClient();
    SmpClient(const SmpClient&) = delete;
    SmpClient& operator=(const SmpClient&) = delete;

    const SmpTimeouts& timeouts() const { return _timeouts; }
    // Asked during every wait (to open the line, for an answer); true ends the wait at once
    // with WaitStopped.
    void stop_when(std::function<bool()> stop) { _stop = std::move(stop); }
    // Numbers the requests from `first` on instead of from a random number.
    void number_from(std::uint8_t first) { _next_sequence = first; }

    // Opens the line, trying again until the connect time is over; then throws SmpTimeout. A
    // line that opens but cannot be set up throws SystemIoFailure at once. Whatever was waiting
    // on the line is dropped.
    void connect();
    // Closes the line; safe to repeat.
    void close() noexcept;

    // Sends one request and gives its answer, waiting at most `answer_timeout` for it.
    SmpMessage request(SmpOp op, std::uint16_t group, std::uint8_t command, const QCborMap& body,
                       Milliseconds answer_timeout);
    // The same for a message the caller writes: given the request's header (its sequence number
    // set), it returns the whole SMP message with the header's length filled in.
    using MessageWriter = std::function<QByteArray(const SmpHeader& header)>;
    SmpMessage request(SmpOp op, std::uint16_t group, std::uint8_t command, const MessageWriter& write,
                       Milliseconds answer_timeout);

    // The board's receive buffer in bytes from the parameters query; the fallback when the
    // board does not support the query, answers it with an error or stays silent.
    int receive_buffer();

    int requests_sent() const { return _requests; }
    qint64 bytes_written() const { return _bytes_written; }

private:
    SmpMessage await_answer(const SmpHeader& sent, Milliseconds answer_timeout);
    void stop_if_asked() const;

    std::unique_ptr<SerialLine> _line;
    SmpTimeouts _timeouts;
    std::function<bool()> _stop;
    FrameDecoder _decoder;
    bool _open = false;
    std::uint8_t _next_sequence;
    // Requests given up for want of an answer: their late answers are skipped, not taken
    // for an answer out of sequence.
    std::set<std::uint8_t> _expired;
    // The board has answered a request since the line opened; from then on an answer to any
    // other request than the awaited one is the board's fault.
    bool _answered = false;
    int _requests = 0;
    qint64 _bytes_written = 0;
};

}  // namespace ostravel::dfu
