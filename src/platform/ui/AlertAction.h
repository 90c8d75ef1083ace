#pragma once

#include <QString>
#include <functional>

namespace platform {

// One button of an alert or action sheet and what a tap on it does.
struct AlertAction {
    enum class Style { Default, Cancel, Destructive };

    QString title;
    Style style = Style::Default;
    std::function<void()> handler;
};

} // namespace platform
