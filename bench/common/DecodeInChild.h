#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

class QTemporaryDir;

// Decoding one picture file with decodePicture in a process of its own, so that its peak memory is its own:
// the benchmark starts itself again with --decode, and its main hands its arguments to decodeIfAsked first.

struct DecodeCost {
    // Whether the decoding ended within the time given, without aborting.
    bool finished = false;
    double growthMiB = 0;
    double wallMs = 0;
    double processorMs = 0;
    // Empty when the picture was refused.
    QSize decoded;
};

// The bytes written to a file of that name in the folder: its path, or an empty one when it could not be
// written.
QString writtenFile(QTemporaryDir& folder, const QString& name, const QByteArray& bytes);

// The cost of decoding the file for a view of that size, in this program started again.
DecodeCost decodeInChild(const QString& path, const QSize& view, int timeoutSeconds);

// When this program was started by decodeInChild: decodes the file, prints what it cost and gives the exit
// code; otherwise nothing.
std::optional<int> decodeIfAsked(const QStringList& arguments);
