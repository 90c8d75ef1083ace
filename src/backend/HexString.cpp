/*
 * Turns hexadecimal text into bytes, two characters per byte, using a digit helper that gives -1
 * for any character that is not a hex digit.
 */
#include "backend/HexString.h"

namespace {

int hexDigitValue(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

} // namespace

QByteArray dataWithHexString(const QString& text) {
    QByteArray data;
    data.reserve(text.size() / 2);
    // The i + 1 bound stops before a lone last character, so "abc" yields one byte from "ab".
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int high = hexDigitValue(text[i]);
        const int low = hexDigitValue(text[i + 1]);
        int value = 0;
        if (high >= 0)
            value = low >= 0 ? high * 16 + low : high;
        data.append(char(value));
    }
    return data;
}
