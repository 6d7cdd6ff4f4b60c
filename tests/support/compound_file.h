#pragma once

// A compound file (the container of legacy Office files and of password-protected new ones) holding
// one small stream, written by hand for the readers' tests.

#include <QByteArray>
#include <QString>

namespace compound {

inline void put32(QByteArray& b, qsizetype at, quint32 v) {
    for (int k = 0; k < 4; ++k) b[at + k] = char((v >> (8 * k)) & 0xff);
}

inline void put_name(QByteArray& b, qsizetype at, const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        b[at + 2 * i] = char(name[i].unicode() & 0xff);
        b[at + 2 * i + 1] = char(name[i].unicode() >> 8);
    }
    b[at + 0x40] = char((name.size() + 1) * 2);
}

// A compound file holding `stream` under `name`, small enough to live in the mini stream: sector 0
// the allocation table, 1 the directory, 2 the mini table, then the mini stream itself.
inline QByteArray mini_compound(const QByteArray& stream, const QString& name = QStringLiteral("Workbook")) {
    constexpr quint32 END = 0xFFFFFFFE, FREE = 0xFFFFFFFF;
    QByteArray mini = stream + QByteArray((64 - stream.size() % 64) % 64, '\0');
    const int container = int((mini.size() + 511) / 512);
    QByteArray f(512 * (4 + container), '\0');
    f.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    f[0x18] = 0x3E; f[0x1A] = 3; f[0x1C] = char(0xFE); f[0x1D] = char(0xFF); f[0x1E] = 9; f[0x20] = 6;
    put32(f, 0x2C, 1);
    put32(f, 0x30, 1);
    put32(f, 0x38, 4096);
    put32(f, 0x3C, 2);
    put32(f, 0x40, 1);
    put32(f, 0x44, END);
    for (int i = 0; i < 109; ++i) put32(f, 0x4C + 4 * i, i == 0 ? 0 : FREE);
    for (int i = 0; i < 128; ++i) {
        const quint32 next = i == 0 ? 0xFFFFFFFD : i < 3 ? END : i < 3 + container - 1 ? quint32(i + 1) : i == 2 + container ? END : FREE;
        put32(f, 512 + 4 * i, next);
    }
    const qsizetype dir = 1024;
    for (int e = 0; e < 4; ++e)
        for (int k : {0x44, 0x48, 0x4C}) put32(f, dir + 128 * e + k, FREE);
    put_name(f, dir, QStringLiteral("Root Entry"));
    f[dir + 0x42] = 5;
    put32(f, dir + 0x4C, 1);
    put32(f, dir + 0x74, 3);
    put32(f, dir + 0x78, quint32(mini.size()));
    put_name(f, dir + 128, name);
    f[dir + 128 + 0x42] = 2;
    put32(f, dir + 128 + 0x74, 0);
    put32(f, dir + 128 + 0x78, quint32(stream.size()));
    const int sectors = int(mini.size() / 64);
    for (int i = 0; i < 128; ++i) put32(f, 1536 + 4 * i, i < sectors - 1 ? quint32(i + 1) : i == sectors - 1 ? END : FREE);
    f.replace(2048, mini.size(), mini);
    return f;
}

}  // namespace compound

namespace compound {

// A compound file holding `stream` (4096 bytes or more) in regular sectors: the allocation table
// from sector 0, then the directory, then the stream.
inline QByteArray regular_compound(const QByteArray& stream, const QString& name = QStringLiteral("Workbook")) {
    constexpr quint32 END = 0xFFFFFFFE, FREE = 0xFFFFFFFF, FAT = 0xFFFFFFFD;
    const QByteArray data = stream + QByteArray((512 - stream.size() % 512) % 512, '\0');
    const quint32 n = quint32(data.size() / 512);
    quint32 fat = 1;
    while (fat * 128 < fat + 1 + n) ++fat;
    QByteArray f(512 * qsizetype(1 + fat + 1), '\0');
    f.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    f[0x18] = 0x3E; f[0x1A] = 3; f[0x1C] = char(0xFE); f[0x1D] = char(0xFF); f[0x1E] = 9; f[0x20] = 6;
    put32(f, 0x2C, fat);
    put32(f, 0x30, fat);
    put32(f, 0x38, 4096);
    put32(f, 0x3C, END);
    put32(f, 0x44, END);
    for (quint32 i = 0; i < 109; ++i) put32(f, 0x4C + 4 * i, i < fat ? i : FREE);
    for (quint32 i = 0; i < fat * 128; ++i) {
        const quint32 next = i < fat ? FAT : i == fat ? END : i < fat + n ? i + 1 : i == fat + n ? END : FREE;
        put32(f, 512 + 4 * i, next);
    }
    const qsizetype dir = 512 * qsizetype(1 + fat);
    for (int e = 0; e < 4; ++e)
        for (int k : {0x44, 0x48, 0x4C}) put32(f, dir + 128 * e + k, FREE);
    put_name(f, dir, QStringLiteral("Root Entry"));
    f[dir + 0x42] = 5;
    put32(f, dir + 0x4C, 1);
    put32(f, dir + 0x74, END);
    put_name(f, dir + 128, name);
    f[dir + 128 + 0x42] = 2;
    put32(f, dir + 128 + 0x74, fat + 1);
    put32(f, dir + 128 + 0x78, quint32(stream.size()));
    return f + data;
}

}  // namespace compound
