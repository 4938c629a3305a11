#pragma once
// An in-memory serial port that hands out reads exactly as scripted, for tests that must control
// how the input is split into reads (a pseudo-terminal may merge or split writes, and holds at
// most 4096 unread bytes). Used by one thread at a time: a test, or a worker it was handed to.

#include "ostravel/at/serial_io.h"

#include <QByteArrayList>

namespace ostravel::test {

class ScriptedPort : public at::SerialIo
{
public:
    // A script entry equal to FAIL makes that read throw SerialError instead.
    static inline const QByteArray FAIL = QByteArrayLiteral("<port fails>");

    // `reads` are there from the start; each write makes the next of `answers` readable.
    explicit ScriptedPort(QByteArrayList reads, QByteArrayList answers = {})
        : _reads(std::move(reads)), _answers(std::move(answers))
    {
    }

    QByteArray read(qint64 max) override
    {
        ++_read_calls;
        if (_reads.isEmpty())
            return {};
        QByteArray next = _reads.takeFirst();
        if (next == FAIL)
            throw at::SerialError("Input/output error");
        if (next.size() > max) {
            _reads.prepend(next.mid(max));
            next.truncate(max);
        }
        return next;
    }
    void write(const QByteArray& bytes) override
    {
        _written += bytes;
        if (!_answers.isEmpty())
            _reads << _answers.takeFirst();
    }
    qint64 bytes_waiting() override { return _reads.isEmpty() ? 0 : _reads.first().size(); }
    void close() noexcept override { _closed = true; }

    bool exhausted() const { return _reads.isEmpty(); }
    int read_calls() const { return _read_calls; }
    QByteArray written() const { return _written; }
    bool closed() const { return _closed; }

private:
    QByteArrayList _reads;
    QByteArrayList _answers;
    QByteArray _written;
    int _read_calls = 0;
    bool _closed = false;
};

}  // namespace ostravel::test
