// Hands arbitrary bytes to the running instance as lines of its local channel: every line is either a push
// payload, a URL, or dropped with a reason.
#include "platform/Application.h"
#include "platform/InstanceChannel.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication core(argc, argv);
    static platform::Application application;
    static platform::InstanceChannel channel(application);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& line : bytes.split('\n')) {
        QString error;
        if (!channel.dispatch(line.trimmed(), &error) && error.isEmpty())
            std::abort();
    }
    return 0;
}
