#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cmath>

namespace testsupport {

// A mono 16-bit PCM WAV file of `durationMs` of a 440 Hz tone; `durationMs` 0 gives a header with an empty
// data chunk.
inline QByteArray wavBytes(int durationMs, int sampleRate = 8000)
{
    const int frames = sampleRate * durationMs / 1000;
    const quint32 dataBytes = static_cast<quint32>(frames) * 2;
    QByteArray bytes;
    const auto put32 = [&bytes](quint32 value) {
        char raw[4];
        qToLittleEndian(value, raw);
        bytes.append(raw, 4);
    };
    const auto put16 = [&bytes](quint16 value) {
        char raw[2];
        qToLittleEndian(value, raw);
        bytes.append(raw, 2);
    };
    bytes.append("RIFF");
    put32(36 + dataBytes);
    bytes.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(static_cast<quint32>(sampleRate));
    put32(static_cast<quint32>(sampleRate) * 2);
    put16(2);
    put16(16);
    bytes.append("data");
    put32(dataBytes);
    for (int frame = 0; frame < frames; ++frame)
        put16(static_cast<quint16>(static_cast<qint16>(8000 * std::sin(2 * M_PI * 440 * frame / sampleRate))));
    return bytes;
}

} // namespace testsupport
