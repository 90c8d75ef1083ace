#pragma once

#include <QByteArray>
#include <QString>

// One byte per two characters of the text, in order. Each pair reads as a base-16 number of its leading
// hexadecimal digits (a pair that starts with anything else gives 0). A trailing odd character is ignored.
QByteArray dataWithHexString(const QString& text);
